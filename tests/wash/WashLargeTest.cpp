// Large-address-aware, as the shipped programs are: a wash of 3000 MB really takes 3000 MB into
// memory, which a 2 GB address space could not hold.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "common/core/Paths.h"
#include "quorvane/memory/WashCore.h"
#include "tests/support/TestPaths.h"
#include "tests/wash/PeakMemory.h"

using namespace qv;
using namespace qv::quorvane;

namespace {
// The file header's characteristics of an executable, 0 when it cannot be read.
WORD Characteristics(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    if (bytes.size() < sizeof(IMAGE_DOS_HEADER)) return 0;
    auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(bytes.data());
    size_t at = static_cast<size_t>(dos->e_lfanew);
    if (dos->e_magic != IMAGE_DOS_SIGNATURE || at + sizeof(IMAGE_NT_HEADERS32) > bytes.size()) return 0;
    auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(bytes.data() + at);
    return nt->Signature == IMAGE_NT_SIGNATURE ? nt->FileHeader.Characteristics : 0;
}
}  // namespace

TEST(WashLarge, TheShippedProgramsMayUseMoreThanTwoGigabytes) {
    for (const char* exe : {"Quorvane.exe", "Tidewell.exe"}) {
        WORD c = Characteristics(test::ShippedProgramFolder() + exe);
        ASSERT_NE(0, c) << exe;
        EXPECT_TRUE(c & IMAGE_FILE_LARGE_ADDRESS_AWARE) << exe;
    }
    EXPECT_TRUE(Characteristics(ModuleFileName()) & IMAGE_FILE_LARGE_ADDRESS_AWARE)
        << "this test is built as the programs are";
}

TEST(WashLarge, ThreeThousandMegabytesAreReallyTaken) {
    const uint64_t before = test::PeakWorkingSetBytes();
    TWashResult r = WashBlocks(3000, {});
    const uint64_t after = test::PeakWorkingSetBytes();
    EXPECT_FALSE(r.OutOfMemory);
    EXPECT_EQ(3000, r.Claimed);
    EXPECT_EQ(3000, r.Released);
    EXPECT_GE(after - before, 2868ull * 1048576) << "at least 2.8 GB; peak " << (after >> 20) << " MB, before " << (before >> 20) << " MB";
}
