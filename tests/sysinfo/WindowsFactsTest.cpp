#include "quorvane/sysinfo/WindowsFacts.h"

#include <gtest/gtest.h>

#include <map>

#include "common/core/Handles.h"
#include "common/core/Paths.h"
#include "common/core/Registry.h"
#include "tests/support/RegistrySnapshot.h"
#include "tests/support/ValueSnapshot.h"
#include "tests/support/WineVersion.h"

using namespace qv;
using namespace qv::quorvane;

namespace {
const DWORD k9x = VER_PLATFORM_WIN32_WINDOWS;
const DWORD kNt = VER_PLATFORM_WIN32_NT;
}  // namespace

TEST(ProductType, ExtendedRecordAndRegistryFallback) {
    // What the rule is given: the version record and, for the NT family without the extended
    // record, the registry's value.
    struct TypeSource {
        TWindowsVersionRecord v;
        std::string registry;
    };
    auto ext = [](DWORD platform, DWORD major, BYTE type, WORD suite) {
        TypeSource s;
        s.v.PlatformId = platform;
        s.v.Major = major;
        s.v.HaveExtended = true;
        s.v.ProductType = type;
        s.v.SuiteMask = suite;
        return s;
    };
    auto reg = [](DWORD platform, const char* value) {
        TypeSource s;
        s.v.PlatformId = platform;
        s.v.Major = 4;
        s.registry = value;
        return s;
    };
    struct Case {
        const char* what;
        TypeSource s;
        const char* text;
    } cases[] = {
        {"98", ext(k9x, 4, VER_NT_WORKSTATION, 0), "N/A"},
        {"98 with a registry value", reg(k9x, "WINNT"), "N/A"},
        {"NT 4 workstation SP6", ext(kNt, 4, VER_NT_WORKSTATION, 0), "Workstation"},
        {"XP Home", ext(kNt, 5, VER_NT_WORKSTATION, VER_SUITE_PERSONAL | VER_SUITE_SINGLEUSERTS),
         "Personal Edition"},
        {"XP Professional", ext(kNt, 5, VER_NT_WORKSTATION, VER_SUITE_SINGLEUSERTS), "Professional Edition"},
        {"2000 Professional", ext(kNt, 5, VER_NT_WORKSTATION, 0), "Professional Edition"},
        {"2003 Standard", ext(kNt, 5, VER_NT_SERVER, VER_SUITE_TERMINAL), "Server"},
        {"2003 Enterprise", ext(kNt, 5, VER_NT_SERVER, VER_SUITE_ENTERPRISE), "Advanced Server"},
        {"2003 Datacenter", ext(kNt, 5, VER_NT_SERVER, VER_SUITE_DATACENTER | VER_SUITE_ENTERPRISE),
         "DC Server"},
        {"domain controller", ext(kNt, 5, VER_NT_DOMAIN_CONTROLLER, 0), "Server"},
        {"unknown product type", ext(kNt, 5, 7, 0), "N/A"},
        {"NT 4 workstation from the registry", reg(kNt, "WINNT"), "Workstation"},
        {"registry, other case", reg(kNt, "WinNT"), "Workstation"},
        {"NT 4 server", reg(kNt, "LANMANNT"), "Server"},
        {"NT 4 enterprise server", reg(kNt, "SERVERNT"), "Advanced Server"},
        {"registry value missing", reg(kNt, ""), "N/A"},
        {"registry value garbage", reg(kNt, "WINNT2"), "N/A"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.text, ProductTypeText(c.s.v, c.s.registry)) << c.what;
}

// A value of another type or none at all reads as empty, as every machine string does.
TEST(ProductType, RegistryFallbackReadsProductOptions) {
    const char* key = "SYSTEM\\CurrentControlSet\\Control\\ProductOptions";
    test::ValueSnapshot keep(HKEY_LOCAL_MACHINE, key, "ProductType");
    ASSERT_TRUE(keep.KeyOpened());
    HKEY k;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_SET_VALUE, &k));
    RegSetValueExA(k, "ProductType", 0, REG_SZ, reinterpret_cast<const BYTE*>("LANMANNT"), 9);
    RegCloseKey(k);
    EXPECT_EQ("LANMANNT", ReadRegistryProductType());
}

TEST(ServicePack, MajorNumberFromTheText) {
    struct Case {
        const char* text;
        unsigned major;
    } cases[] = {{"", 0},  {" A ", 0}, {"Service Pack 3", 3}, {"Service Pack 6a", 6}, {"Service Pack 12", 12},
                 {"Service Pack ", 0}, {"Service Pack x", 0}, {"service pack 2", 2}};
    for (const Case& c : cases) EXPECT_EQ(c.major, ServicePackMajorFromText(c.text)) << c.text;
}

// What the report program prints under each of the versions Wine can pretend to be. The version
// is a per-user Wine setting read when a process starts, so each reading is a new process.
namespace {

std::map<std::string, std::string> Report() {
    return test::KeyValueLines(test::RunAndRead("\"" + ProgramFolder() + "sysinfo_report.exe\""));
}

}  // namespace

TEST(WindowsVersion, RealReadingsUnderWinesVersions) {
    test::WineVersionSwitch versions;
    ASSERT_TRUE(versions.CanRestore());
    test::RegistrySnapshot keepStats(HKEY_DYN_DATA, "PerfStats");
    test::CreateKey(HKEY_DYN_DATA, "PerfStats\\StatData");
    HKEY stats = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_DYN_DATA, "PerfStats\\StatData", 0, KEY_WRITE, &stats));
    const DWORD planted = 37;
    RegSetValueExA(stats, "KERNEL\\CPUUsage", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&planted), 4);
    RegCloseKey(stats);

    // The 9x reader gives the planted figure, the NT reader's first reading 0.
    const char* cpu[] = {"37", "0", "0"};
    const char* nt[] = {"0", "1", "1"};
    for (size_t i = 0; i < 3; ++i) {
        const test::WineWindowsFacts& f = test::kWineWindowsFacts[i];
        ASSERT_TRUE(versions.Set(f.version));
        auto r = Report();
        SCOPED_TRACE(f.version);
        EXPECT_EQ(nt[i], r["nt"]);
        EXPECT_EQ(f.name, r["name"]);
        test::ExpectWindowsFacts(f, r);
        EXPECT_EQ(cpu[i], r["cpu"]);
    }
    // Newer than the table: the registry's product name.
    ASSERT_TRUE(versions.Set("win7"));
    auto r = Report();
    EXPECT_EQ("Microsoft Windows 7", r["productname"]);
    EXPECT_EQ(r["productname"], r["name"]);
}
