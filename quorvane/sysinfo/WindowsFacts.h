// The operating system's product type and the texts of the System page's " Windows " group.
// The product-type rule is a pure function over the version record, so that every family and
// release can be checked; the Read* calls take the facts from the running system.
#pragma once
#include <windows.h>
#include <string>

#include "common/core/WindowsVersion.h"

namespace qv::quorvane {

// "N/A", "Workstation", "Server", "Advanced Server", "Personal Edition", "Professional Edition"
// or "DC Server". Without the extended record the NT family says it through the registry value
// ProductOptions\ProductType (`registryProductType`).
std::string ProductTypeText(const TWindowsVersionRecord& v, const std::string& registryProductType);

// Registry value ProductType of SYSTEM\CurrentControlSet\Control\ProductOptions; empty when it
// cannot be read.
std::string ReadRegistryProductType();

// The displayed name of the running system, for "Windows:" and "Version:".
std::string ReadOSName();

// The texts of the " Windows " group, in the form the page shows them.
struct TWindowsFacts {
    std::string Version;      // the displayed name
    std::string ProductID;
    std::string ProductName;
    std::string ProductType;
    std::string ServicePack;  // major number, "0" when none
    std::string Build;
    std::string Major;
    std::string Minor;
};
TWindowsFacts ReadWindowsFacts();

// The major number in a service-pack text such as "Service Pack 3"; 0 when it names none.
unsigned ServicePackMajorFromText(const std::string& text);

}  // namespace qv::quorvane
