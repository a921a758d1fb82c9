// The startup list on a 64-bit Windows: the 64-bit programs' machine Run key and the 32-bit
// programs' one (Wow6432Node) are both listed, each entry changed in the view it lives in; the
// user's key, the same in both views, once. Checked from outside with the 64-bit reg.exe.
#include <gtest/gtest.h>

#include "quorvane/startup/StartupStore.h"
#include "tests/support/TestPaths.h"
#include "tests/support/Wow64.h"

using namespace qv;
using namespace qv::quorvane;

namespace {

const std::string kRun = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const std::string kRun32 = "Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Run";
const char* const kNames[] = {"QvView64", "QvView32", "QvViewUser"};

void SetValue(HKEY root, REGSAM view, const std::string& key, const char* name, const char* text) {
    HKEY k = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_WRITE | view, nullptr, &k, nullptr));
    RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), static_cast<DWORD>(strlen(text) + 1));
    RegCloseKey(k);
}
void RemoveValues() {
    for (REGSAM view : {REGSAM(KEY_WOW64_64KEY), REGSAM(KEY_WOW64_32KEY)}) {
        for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
            HKEY k = nullptr;
            if (RegOpenKeyExA(root, kRun.c_str(), 0, KEY_SET_VALUE | view, &k) != ERROR_SUCCESS) continue;
            for (const char* n : kNames) RegDeleteValueA(k, n);
            RegCloseKey(k);
        }
    }
}
TStartupItem* Find(TStartupList& list, const std::string& name, int* count = nullptr) {
    TStartupItem* found = nullptr;
    if (count) *count = 0;
    for (int i = 0; i < list.Count(); ++i)
        if (list.Items(i)->Name() == name) {
            found = list.Items(i);
            if (count) ++*count;
        }
    return found;
}

class StartupViews : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::RunsUnderWow64());
        RemoveValues();
        folder = test::MakeTempFolder("qvviews");
        files.Program = folder + "startup.dat";
    }
    void TearDown() override {
        RemoveValues();
        test::RemoveFolderTree(folder);
    }
    std::string folder;
    TStartupFiles files;
};

}  // namespace

TEST_F(StartupViews, BothMachineViewsAreListedAndChangedInTheirOwnView) {
    SetValue(HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY, kRun, "QvView64", "native.exe");
    SetValue(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, kRun, "QvView32", "wow.exe");
    SetValue(HKEY_CURRENT_USER, 0, kRun, "QvViewUser", "user.exe");
    ASSERT_TRUE(test::MachineValueExists64(kRun, "QvView64"));
    ASSERT_TRUE(test::MachineValueExists64(kRun32, "QvView32"));

    TStartupList list;
    list.ScanRegistry();
    list.ScanRegistry();  // a refresh adds nothing new
    int users = 0;
    Find(list, "QvViewUser", &users);
    EXPECT_EQ(1, users) << "the user's key is the same in both views";

    struct Case {
        const char* name;
        const std::string& key;     // where the value lives, as the 64-bit side names it
        const std::string& other;   // where the other machine value lives
        const char* otherName;
    } cases[] = {
        {"QvView64", kRun, kRun32, "QvView32"},
        {"QvView32", kRun32, kRun, "QvView64"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int count = 0;
        TStartupItem* e = Find(list, c.name, &count);
        ASSERT_NE(nullptr, e);
        EXPECT_EQ(1, count);
        EXPECT_EQ("HKEY_LOCAL_MACHINE\\" + c.key, e->Location());
        EXPECT_EQ("\\" + c.key, e->Key());
        EXPECT_TRUE(e->IsInRegistry());
        EXPECT_EQ(0, list.RemoveVanished()) << "the refresh keeps both";

        EXPECT_EQ("", ChangeEntryState(list, *e, false, &files));
        EXPECT_FALSE(e->Enabled());
        EXPECT_FALSE(test::MachineValueExists64(c.key, c.name));
        EXPECT_TRUE(test::MachineValueExists64(c.other, c.otherName)) << "the other view is untouched";

        EXPECT_EQ("", ChangeEntryState(list, *e, true, &files));
        EXPECT_TRUE(e->Enabled());
        EXPECT_TRUE(test::MachineValueExists64(c.key, c.name));
        EXPECT_FALSE(test::MachineValueExists64(c.key == kRun ? kRun32 : kRun, c.name)) << "not written to the other view";
    }

    // Deleting works in its own view too.
    TStartupItem* e = Find(list, "QvView32");
    ASSERT_NE(nullptr, e);
    EXPECT_TRUE(list.DeleteEntry(e));
    EXPECT_FALSE(test::MachineValueExists64(kRun32, "QvView32"));
    EXPECT_TRUE(test::MachineValueExists64(kRun, "QvView64"));
}
