#include "quorvane/sysinfo/WindowsFacts.h"

#include "common/core/Registry.h"
#include "common/core/Text.h"

namespace qv::quorvane {

std::string ProductTypeText(const TWindowsVersionRecord& v, const std::string& registryProductType) {
    if (v.PlatformId != VER_PLATFORM_WIN32_NT) return "N/A";
    if (v.HaveExtended) {
        switch (v.ProductType) {
        case VER_NT_WORKSTATION:
            if (v.Major <= 4) return "Workstation";
            return (v.SuiteMask & VER_SUITE_PERSONAL) ? "Personal Edition" : "Professional Edition";
        case VER_NT_SERVER:
        case VER_NT_DOMAIN_CONTROLLER:  // a server that also runs the domain
            if (v.SuiteMask & VER_SUITE_DATACENTER) return "DC Server";
            if (v.SuiteMask & VER_SUITE_ENTERPRISE) return "Advanced Server";
            return "Server";
        default:
            return "N/A";
        }
    }
    // The values are kept in capitals, but the registry does not care about case.
    if (SameTextAscii(registryProductType, "WINNT")) return "Workstation";
    if (SameTextAscii(registryProductType, "LANMANNT")) return "Server";
    if (SameTextAscii(registryProductType, "SERVERNT")) return "Advanced Server";
    return "N/A";
}

std::string ReadRegistryProductType() {
    return ReadMachineString("SYSTEM\\CurrentControlSet\\Control\\ProductOptions", "ProductType");
}

unsigned ServicePackMajorFromText(const std::string& text) {
    static const char kPrefix[] = "Service Pack ";
    const size_t n = sizeof kPrefix - 1;
    if (text.size() <= n || !SameTextAscii(text.substr(0, n), kPrefix)) return 0;
    unsigned v = 0;
    for (size_t i = n; i < text.size() && text[i] >= '0' && text[i] <= '9' && v < 10000; ++i)
        v = v * 10 + static_cast<unsigned>(text[i] - '0');
    return v;
}

std::string ReadOSName() { return DisplayedOSName(ReadWindowsVersionRecord(TVersionReading::WithNameFacts)); }

TWindowsFacts ReadWindowsFacts() {
    const TWindowsVersionRecord r = ReadWindowsVersionRecord(TVersionReading::WithNameFacts);
    const bool nt = IsNtFamily(r);
    TWindowsFacts f;
    f.Version = DisplayedOSName(r);
    f.ProductID = ReadMachineString(CurrentVersionKey(r.PlatformId), "ProductID");
    f.ProductName = r.ProductName;
    // Only the NT family without the extended record keeps its product type in the registry.
    f.ProductType = ProductTypeText(r, nt && !r.HaveExtended ? ReadRegistryProductType() : std::string());
    unsigned sp = 0;
    if (nt) sp = r.HaveExtended ? r.ServicePackMajor : ServicePackMajorFromText(r.ServicePack);
    f.ServicePack = UIntToStr(sp);
    f.Build = UIntToStr(BuildNumber(r));
    f.Major = UIntToStr(r.Major);
    f.Minor = UIntToStr(r.Minor);
    return f;
}

}  // namespace qv::quorvane
