#include "common/core/WindowsVersion.h"

#include <gtest/gtest.h>

using namespace qv;

namespace {
const DWORD k9x = VER_PLATFORM_WIN32_WINDOWS;
const DWORD kNt = VER_PLATFORM_WIN32_NT;

// What GetVersionEx reports: the platform, the version, the build field and the service-pack text.
struct Reported {
    DWORD PlatformId, Major, Minor, Build;
    const char* ServicePack;
};
struct RecordCase {
    Reported reported;
    TWindowsVersion expected;
};

// 9x builds carry major and minor in the high word of the build field.
constexpr DWORD Build9x(DWORD major, DWORD minor, DWORD build) { return (major << 24) | (minor << 16) | build; }

const RecordCase kRecords[] = {
    {{k9x, 4, 0, Build9x(4, 0, 950), ""}, wvWin95},
    {{k9x, 4, 0, Build9x(4, 0, 950), " A"}, wvWin95},         // service pack 1
    {{k9x, 4, 0, Build9x(4, 0, 1111), " B"}, wvWin95OSR2},
    {{k9x, 4, 3, Build9x(4, 3, 1214), " C"}, wvWin95OSR2},    // OSR 2.5
    {{k9x, 4, 0, Build9x(4, 0, 950), "b"}, wvWin95OSR2},      // letter without spaces, lower case
    {{k9x, 4, 0, Build9x(4, 0, 1212), ""}, wvWin95OSR2},      // OSR2 build without its letter
    {{k9x, 4, 10, Build9x(4, 10, 1998), " "}, wvWin98},
    {{k9x, 4, 10, Build9x(4, 10, 2222), " A "}, wvWin98SE},
    {{k9x, 4, 10, Build9x(4, 10, 1998), "A"}, wvWin98SE},
    {{k9x, 4, 10, Build9x(4, 10, 2222), ""}, wvWin98SE},
    {{k9x, 4, 10, Build9x(4, 10, 1998), " C"}, wvWin98},      // only "A" marks the second edition
    {{k9x, 4, 90, Build9x(4, 90, 3000), " "}, wvWinME},
    {{k9x, 4, 95, Build9x(4, 95, 3000), ""}, wvUnknown},
    {{k9x, 5, 0, 0, ""}, wvUnknown},
    {{kNt, 3, 10, 511, ""}, wvWinNT31},
    {{kNt, 3, 50, 807, ""}, wvWinNT35},
    {{kNt, 3, 51, 1057, ""}, wvWinNT351},
    {{kNt, 3, 0, 0, ""}, wvUnknown},
    {{kNt, 4, 0, 1381, "Service Pack 6a"}, wvWinNT4},
    {{kNt, 5, 0, 2195, "Service Pack 4"}, wvWin2000},
    {{kNt, 5, 1, 2600, "Service Pack 3"}, wvWinXP},
    {{kNt, 5, 2, 3790, "Service Pack 2"}, wvWin2003},
    {{kNt, 5, 3, 0, ""}, wvUnknown},
    {{kNt, 6, 0, 6002, "Service Pack 2"}, wvUnknown},
    {{kNt, 6, 1, 7601, "Service Pack 1"}, wvUnknown},
    {{VER_PLATFORM_WIN32s, 3, 10, 0, ""}, wvUnknown},
    {{3 /* CE */, 4, 0, 0, ""}, wvUnknown},
};
}  // namespace

TEST(ProcessListVersion, RecordsOfEveryKnownSystemAndSomeUnknownOnes) {
    for (const RecordCase& c : kRecords) {
        TWindowsVersionRecord r;
        r.PlatformId = c.reported.PlatformId;
        r.Major = c.reported.Major;
        r.Minor = c.reported.Minor;
        r.Build = c.reported.Build;
        r.ServicePack = c.reported.ServicePack;
        EXPECT_EQ(c.expected, ProcessListVersion(r))
            << "platform " << r.PlatformId << " " << r.Major << "." << r.Minor << " build " << LOWORD(r.Build)
            << " '" << r.ServicePack << "'";
    }
}

TEST(ProcessListVersion, NineXFamilyIsOneToFiveAndOnlyNtHasItsProcessFunctions) {
    for (int v = 0; v <= 12; ++v) {
        const TWindowsVersion w = static_cast<TWindowsVersion>(v);
        EXPECT_EQ(v >= 1 && v <= 5, IsWin9xFamily(w)) << v;
        EXPECT_EQ(v >= 6, HasNtProcessFunctions(w)) << v;
    }
}

namespace {
TWindowsVersionRecord Record(DWORD platform, DWORD major, DWORD minor, const char* sp = "", DWORD kernelMajor = 4,
                             DWORD kernelMinor = 10) {
    TWindowsVersionRecord r;
    r.PlatformId = platform;
    r.Major = major;
    r.Minor = minor;
    r.ServicePack = sp;
    r.KernelMajor = kernelMajor;
    r.KernelMinor = kernelMinor;
    r.ProductName = "Product From Registry";
    return r;
}
}  // namespace

TEST(DisplayedOSName, EveryReleaseOfBothFamilies) {
    struct Case {
        TWindowsVersionRecord v;
        const char* name;
    } cases[] = {
        {Record(k9x, 4, 0, "", 4, 0), "Windows 95"},
        {Record(k9x, 4, 0, " B", 4, 0), "Windows 95"},  // OSR2
        {Record(k9x, 4, 3, " C", 4, 3), "Windows 95"},
        {Record(k9x, 4, 10, ""), "Windows 98"},
        {Record(k9x, 4, 10, " A "), "Windows 98SE"},
        {Record(k9x, 4, 10, "A"), "Windows 98SE"},
        {Record(k9x, 4, 10, " B "), "Windows 98"},
        {Record(k9x, 4, 10, " A ", 4, 90), "Windows Me"},  // Me reporting 98 for an old program
        {Record(k9x, 4, 89, ""), "Windows 98"},
        {Record(k9x, 4, 90, "", 4, 90), "Windows Me"},
        {Record(k9x, 4, 91, ""), "Product From Registry"},
        {Record(k9x, 5, 0, ""), "Product From Registry"},
        {Record(kNt, 3, 10), "Windows NT 3.1"},
        {Record(kNt, 3, 50), "Windows NT 3.5"},
        {Record(kNt, 3, 51), "Windows NT 3.51"},
        {Record(kNt, 4, 0, "Service Pack 6"), "Windows NT4"},
        {Record(kNt, 5, 0), "Windows 2000"},
        {Record(kNt, 5, 1, "Service Pack 2"), "Windows XP"},
        {Record(kNt, 5, 2), "Windows 2003"},
        {Record(kNt, 5, 3), "Product From Registry"},
        {Record(kNt, 6, 0), "Product From Registry"},
        {Record(kNt, 10, 0), "Product From Registry"},
        {Record(0, 3, 10), "Product From Registry"},  // Win32s
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.name, DisplayedOSName(c.v)) << c.v.PlatformId << " " << c.v.Major << "." << c.v.Minor << " '"
                                       << c.v.ServicePack << "'";
    TWindowsVersionRecord unknown = Record(kNt, 6, 0);
    unknown.ProductName.clear();
    EXPECT_EQ("", DisplayedOSName(unknown));
}

TEST(WindowsVersionRecord, NtFamilyAndBuildNumber) {
    TWindowsVersionRecord nt;
    nt.PlatformId = VER_PLATFORM_WIN32_NT;
    nt.Build = 0x00010A28;  // no high word to strip on the NT family
    EXPECT_TRUE(IsNtFamily(nt));
    EXPECT_EQ(0x00010A28u, BuildNumber(nt));
    TWindowsVersionRecord nineX;
    nineX.PlatformId = VER_PLATFORM_WIN32_WINDOWS;
    nineX.Build = Build9x(4, 10, 2222);
    EXPECT_FALSE(IsNtFamily(nineX));
    EXPECT_EQ(2222u, BuildNumber(nineX));
    EXPECT_FALSE(IsNtFamily(TWindowsVersionRecord{}));
}
