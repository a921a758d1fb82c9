/*
 * Tests how startup entries are found in the Run keys, and how enabling, disabling, refreshing and
 * deleting them change the live registry. The RegistrySnapshot members are built with the fixture,
 * before SetUp runs, so they capture each key's values before SetUp deletes them. Each test then
 * starts from empty keys. The static helpers open a key writable and read or write one value,
 * failing the test when a write fails. Location texts are a root name followed by a key path that
 * starts with a backslash, and RootFromLocation and KeyFromLocation split them back apart.
 */
#include <gtest/gtest.h>

#include <memory>

#include "common/core/Registry.h"
#include "quorvane/startup/StartupClass.h"
#include "tests/support/RegistrySnapshot.h"

using namespace qv;
using namespace qv::quorvane;

namespace {

// Key path with a leading backslash, the form KeyFromLocation returns; substr(1) gives the
// snapshots the same path without it.
const std::string kRun = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const std::string kRunOnce = kRun + "Once";
const std::string kRunOnceEx = kRun + "OnceEx";
// No separator is added because kRun already begins with a backslash.
const std::string kUserRun = "HKEY_CURRENT_USER" + kRun;
const std::string kMachineRun = "HKEY_LOCAL_MACHINE" + kRun;

// The five Run keys emptied of values for each test and put back exactly as found afterwards.
class StartupRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // k.Key + 1 skips the leading backslash for CreateKey. The key is created first so that
        // OpenKey, with its second argument false, can succeed on a machine that lacks the key.
        for (const TRunKey& k : kStartupRunKeys) {
            test::CreateKey(RootHandle(k.Root), k.Key + 1);
            TRegistry reg;
            reg.SetRootKey(RootHandle(k.Root));
            // A fatal failure here ends SetUp, and gtest then skips the test body.
            ASSERT_EQ(ERROR_SUCCESS, reg.OpenKey(k.Key, false));
            std::vector<std::string> names;
            // Names are collected first and deleted afterwards, so deleting does not disturb the
            // enumeration of the same key.
            reg.GetValueNames(names);
            for (const auto& n : names) reg.DeleteValue(n);
        }
    }

    // Uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions
    // returning void. The true argument lets a missing key be made, which the write to
    // RunOnceEx\0001 in the scan test needs.
    static TRegistry& Open(TRegistry& reg, HKEY root, const std::string& key) {
        reg.SetRootKey(root);
        EXPECT_EQ(ERROR_SUCCESS, reg.OpenKey(key, true));
        return reg;
    }
    static void SetText(HKEY root, const std::string& key, const std::string& name, const std::string& text,
                        bool expand = false) {
        TRegistry reg;
        Open(reg, root, key);
        // With expand set, the value is written through WriteExpandString instead of WriteString.
        ASSERT_EQ(ERROR_SUCCESS, expand ? reg.WriteExpandString(name, text) : reg.WriteString(name, text));
    }
    static void SetNumber(HKEY root, const std::string& key, const std::string& name, int32_t v) {
        TRegistry reg;
        ASSERT_EQ(ERROR_SUCCESS, Open(reg, root, key).WriteInteger(name, v));
    }
    static void Remove(HKEY root, const std::string& key, const std::string& name) {
        TRegistry reg;
        ASSERT_EQ(ERROR_SUCCESS, Open(reg, root, key).DeleteValue(name));
    }
    // The value's type, or REG_NONE when it is missing.
    static DWORD TypeOf(HKEY root, const std::string& key, const std::string& name) {
        TRegistry reg;
        DWORD type = REG_NONE;
        // A missing value and any other read failure both come back as REG_NONE.
        if (Open(reg, root, key).GetDataType(name, type) != ERROR_SUCCESS) return REG_NONE;
        return type;
    }
    static std::string TextOf(HKEY root, const std::string& key, const std::string& name) {
        TRegistry reg;
        std::string s;
        // ReadString's status is not checked; the result is whatever s holds afterwards.
        Open(reg, root, key).ReadString(name, s);
        return s;
    }
    // Matches on both name and location because one name can appear under several keys. Returns
    // the first match, or nullptr when none matches.
    static TStartupItem* Find(const TStartupList& list, const std::string& name, const std::string& location) {
        for (int i = 0; i < list.Count(); ++i)
            if (list.Items(i)->Name() == name && list.Items(i)->Location() == location) return list.Items(i);
        return nullptr;
    }

    test::RegistrySnapshot keep1{HKEY_CURRENT_USER, kRun.substr(1)};
    test::RegistrySnapshot keep2{HKEY_CURRENT_USER, kRunOnce.substr(1)};
    test::RegistrySnapshot keep3{HKEY_LOCAL_MACHINE, kRun.substr(1)};
    test::RegistrySnapshot keep4{HKEY_LOCAL_MACHINE, kRunOnce.substr(1)};
    test::RegistrySnapshot keep5{HKEY_LOCAL_MACHINE, kRunOnceEx.substr(1)};
};

}  // namespace

// RootFromLocation looks for a root name anywhere in the text, trying names in its table's order,
// and KeyFromLocation removes that one occurrence. For example, "HKEY_USERS\\HKEY_USERS" gives
// kRootUsers and "\\HKEY_USERS". With no match the root is 0 and the key is the whole text.
TEST(StartupLocationTest, RootsAndKeysFromLocationTexts) {
    struct Case {
        std::string text;
        uint32_t root;
        std::string key;
    } cases[] = {
        {kUserRun, kRootCurrentUser, kRun},
        {kMachineRun, kRootLocalMachine, kRun},
        {"HKEY_CLASSES_ROOT\\exefile", kRootClassesRoot, "\\exefile"},
        {"HKEY_USERS\\.DEFAULT", kRootUsers, "\\.DEFAULT"},
        {"HKEY_CURRENT_CONFIG\\x", kRootCurrentConfig, "\\x"},
        {"", 0, ""},
        {"hkey_current_user\\x", 0, "hkey_current_user\\x"},  // the search is case-sensitive
        {"\\Software", 0, "\\Software"},
        // The root table's order decides, and only the first occurrence goes.
        {"HKEY_LOCAL_MACHINE\\HKEY_CLASSES_ROOT", kRootClassesRoot, "HKEY_LOCAL_MACHINE\\"},
        {"HKEY_USERS\\HKEY_USERS", kRootUsers, "\\HKEY_USERS"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.root, RootFromLocation(c.text)) << c.text;
        EXPECT_EQ(c.key, KeyFromLocation(c.text)) << c.text;
    }
    // LocationOf joins the root's name to the key. A root value not in the table yields the key
    // alone.
    EXPECT_EQ(kUserRun, LocationOf(kRootCurrentUser, kRun));
    EXPECT_EQ("HKEY_CURRENT_CONFIG\\k", LocationOf(kRootCurrentConfig, "\\k"));
    EXPECT_EQ("\\k", LocationOf(0x80000004u, "\\k"));

    // A default item has root 0, is disabled and has list index -1.
    TStartupItem item;
    EXPECT_EQ(0u, item.Root());
    EXPECT_FALSE(item.Enabled());
    EXPECT_EQ(-1, item.ListIndex());
    // SetLocation also fills Root and Key by splitting the text.
    item.SetLocation(kMachineRun);
    EXPECT_EQ(kRootLocalMachine, item.Root());
    EXPECT_EQ(kRun, item.Key());
}

// Name, command line and location are compared with ASCII letters folded. The non-ASCII bytes 0xC9
// and 0xE9 are not folded, so they differ. An empty command line does not match a stored one.
TEST(StartupLocationTest, ContainsEntryIgnoresTheCaseOfAsciiLettersOnly) {
    TStartupList list;
    auto item = std::make_unique<TStartupItem>();
    item->SetName("Tool");
    item->SetCommandLine("C:\\Tool\xC9.exe");
    item->SetLocation(kUserRun);
    // The list takes ownership of the item through the unique_ptr.
    list.Add(std::move(item));
    EXPECT_TRUE(list.ContainsEntry("TOOL", "c:\\tool\xC9.EXE", "hkey_current_user" + kRun));
    EXPECT_FALSE(list.ContainsEntry("Tool", "C:\\Tool\xE9.exe", kUserRun));
    EXPECT_FALSE(list.ContainsEntry("Tool", "C:\\Tool\xC9.exe", kMachineRun));
    EXPECT_FALSE(list.ContainsEntry("Tool", "", kUserRun));
}

// The expected rows show the scan order: user Run, user RunOnce, machine Run, machine RunOnce,
// then machine RunOnceEx. Every entry comes back enabled, with Root and Key matching its location.
TEST_F(StartupRegistryTest, ScanReadsTheFiveKeysInOrder) {
    SetText(HKEY_LOCAL_MACHINE, kRunOnceEx, "Later", "later.exe");
    SetNumber(HKEY_LOCAL_MACHINE, kRunOnceEx, "Flags", 20);
    // This value sits in a subkey, and no Inner row is expected, so only values directly in each
    // key are listed.
    SetText(HKEY_LOCAL_MACHINE, kRunOnceEx + "\\0001", "Inner", "inner.exe");
    SetText(HKEY_LOCAL_MACHINE, kRunOnce, "Once", "once.exe");
    SetText(HKEY_LOCAL_MACHINE, kRun, "Tool", "tool.exe");
    SetText(HKEY_CURRENT_USER, kRunOnce, "Setup", "%TEMP%\\setup.exe", true);
    SetText(HKEY_CURRENT_USER, kRun, "Tool", "tool.exe");
    // The key's default value, whose name is empty; it is listed with an empty name.
    SetText(HKEY_CURRENT_USER, kRun, "", "default.exe");

    // Wine enumerates a key's values sorted by name: the keys' order is what is seen here.
    TStartupList list;
    list.ScanRegistry();
    struct Row {
        const char* name;
        const char* command;
        std::string location;
    } want[] = {
        {"", "default.exe", kUserRun},
        {"Tool", "tool.exe", kUserRun},
        {"Setup", "%TEMP%\\setup.exe", "HKEY_CURRENT_USER" + kRunOnce},
        {"Tool", "tool.exe", kMachineRun},  // same name and text, other key: its own entry
        {"Once", "once.exe", "HKEY_LOCAL_MACHINE" + kRunOnce},
        {"Flags", "", "HKEY_LOCAL_MACHINE" + kRunOnceEx},  // no text: listed with no command line
        {"Later", "later.exe", "HKEY_LOCAL_MACHINE" + kRunOnceEx},
    };
    ASSERT_EQ(static_cast<int>(std::size(want)), list.Count());
    for (int i = 0; i < list.Count(); ++i) {
        const TStartupItem& it = *list.Items(i);
        EXPECT_EQ(want[i].name, it.Name()) << i;
        EXPECT_EQ(want[i].command, it.CommandLine()) << i;
        EXPECT_EQ(want[i].location, it.Location()) << i;
        EXPECT_EQ(RootFromLocation(want[i].location), it.Root()) << i;
        EXPECT_EQ(KeyFromLocation(want[i].location), it.Key()) << i;
        EXPECT_TRUE(it.Enabled()) << i;
    }
    // Scanning the same registry again adds nothing, so entries already listed are matched rather
    // than added twice.
    list.ScanRegistry();
    EXPECT_EQ(static_cast<int>(std::size(want)), list.Count());
}

// Disabling deletes the value, so TypeOf reports REG_NONE and IsInRegistry turns false. Enabling
// writes the kept text back as REG_SZ rather than REG_EXPAND_SZ, with %TEMP% still unexpanded.
TEST_F(StartupRegistryTest, DisableThenEnableWritesAnExpandableTextBackAsPlainText) {
    SetText(HKEY_CURRENT_USER, kRunOnce, "Setup", "%TEMP%\\setup.exe", true);
    TStartupList list;
    list.ScanRegistry();
    ASSERT_EQ(1, list.Count());
    TStartupItem& it = *list.Items(0);
    ASSERT_TRUE(it.IsInRegistry());

    it.SetEnabled(false);
    EXPECT_FALSE(it.Enabled());
    EXPECT_EQ(DWORD(REG_NONE), TypeOf(HKEY_CURRENT_USER, kRunOnce, "Setup"));
    EXPECT_FALSE(it.IsInRegistry());

    it.SetEnabled(true);
    EXPECT_EQ(DWORD(REG_SZ), TypeOf(HKEY_CURRENT_USER, kRunOnce, "Setup"));
    EXPECT_EQ("%TEMP%\\setup.exe", TextOf(HKEY_CURRENT_USER, kRunOnce, "Setup"));
    EXPECT_TRUE(it.IsInRegistry());
}

// When the value already exists, enabling does not overwrite it with the item's own command line,
// and enabling twice changes nothing either.
TEST_F(StartupRegistryTest, EnablingLeavesAnExistingValueAlone) {
    SetText(HKEY_CURRENT_USER, kRun, "Tool", "tool.exe");
    TStartupItem it;
    it.SetName("Tool");
    it.SetCommandLine("other.exe");
    it.SetLocation(kUserRun);
    it.SetEnabled(true);
    EXPECT_EQ("tool.exe", TextOf(HKEY_CURRENT_USER, kRun, "Tool"));
    it.SetEnabled(true);
    EXPECT_EQ("tool.exe", TextOf(HKEY_CURRENT_USER, kRun, "Tool"));
}

// Three locations that cannot be opened: an empty text, a path under a missing key, and a path
// with no root name. Enabled still follows SetEnabled, but IsInRegistry stays false and nothing is
// written.
TEST_F(StartupRegistryTest, KeysThatDoNotOpenLeaveTheRegistryAlone) {
    const std::string missing = "\\Software\\QuorvaneTest\\NoSuchKey";
    // Removes the parent so that the final KeyExists check shows enabling did not create it.
    test::DeleteKeyTree(HKEY_CURRENT_USER, "Software\\QuorvaneTest");
    struct Case {
        std::string location;
    } cases[] = {{""}, {"HKEY_CURRENT_USER" + missing}, {kRun}};
    for (const Case& c : cases) {
        TStartupItem it;
        it.SetName("Tool");
        it.SetCommandLine("tool.exe");
        it.SetLocation(c.location);
        it.SetEnabled(true);
        EXPECT_TRUE(it.Enabled()) << c.location;
        EXPECT_FALSE(it.IsInRegistry()) << c.location;
        it.SetEnabled(false);
        EXPECT_FALSE(it.Enabled()) << c.location;
    }
    TRegistry reg;
    EXPECT_FALSE(reg.KeyExists("Software\\QuorvaneTest"));
    EXPECT_EQ(DWORD(REG_NONE), TypeOf(HKEY_CURRENT_USER, kRun, "Tool"));
}

// An integer value is listed with no command line, and after a disable and enable cycle it still
// reads back as 20.
TEST_F(StartupRegistryTest, DisablingAValueWithoutTextKeepsItsData) {
    SetNumber(HKEY_LOCAL_MACHINE, kRunOnceEx, "Flags", 20);
    TStartupList list;
    list.ScanRegistry();
    ASSERT_EQ(1, list.Count());
    list.Items(0)->SetEnabled(false);
    list.Items(0)->SetEnabled(true);
    TRegistry reg;
    int32_t v = 0;
    EXPECT_EQ(ERROR_SUCCESS, Open(reg, HKEY_LOCAL_MACHINE, kRunOnceEx).ReadInteger("Flags", v));
    EXPECT_EQ(20, v);
}

// A disabled entry whose value is written back, differing only in ASCII case, is not removed by
// RemoveVanished. The next scan matches it instead of adding a second entry, and it stays disabled
// while IsInRegistry is true. Text that differs in any other way becomes a new, enabled entry at
// index 1.
TEST_F(StartupRegistryTest, ADisabledEntryWhoseValueReturnsStaysOneDisabledEntry) {
    SetText(HKEY_CURRENT_USER, kRun, "Tool", "tool.exe");
    TStartupList list;
    list.ScanRegistry();
    ASSERT_EQ(1, list.Count());
    list.Items(0)->SetEnabled(false);

    SetText(HKEY_CURRENT_USER, kRun, "Tool", "TOOL.EXE");  // another program writes it back
    // RemoveVanished returns how many entries it removed.
    EXPECT_EQ(0, list.RemoveVanished());
    list.ScanRegistry();
    ASSERT_EQ(1, list.Count());
    EXPECT_FALSE(list.Items(0)->Enabled());
    EXPECT_TRUE(list.Items(0)->IsInRegistry());

    SetText(HKEY_CURRENT_USER, kRun, "Tool", "tool.exe /other");  // a changed text is a new entry
    list.ScanRegistry();
    ASSERT_EQ(2, list.Count());
    EXPECT_TRUE(list.Items(1)->Enabled());
}

// RemoveVanished removes enabled entries whose value is gone or is no longer text, calling the
// callback for each in list order. The disabled Off entry stays even though disabling removed its
// value, and the remaining entries keep their order.
TEST_F(StartupRegistryTest, EnabledEntriesWhoseValueVanishedAreRemoved) {
    SetText(HKEY_CURRENT_USER, kRun, "Gone", "gone.exe");
    SetText(HKEY_CURRENT_USER, kRun, "Typed", "typed.exe");
    SetText(HKEY_CURRENT_USER, kRun, "Kept", "kept.exe");
    SetText(HKEY_CURRENT_USER, kRun, "Off", "off.exe");
    TStartupList list;
    list.ScanRegistry();
    ASSERT_EQ(4, list.Count());
    Find(list, "Off", kUserRun)->SetEnabled(false);
    Remove(HKEY_CURRENT_USER, kRun, "Gone");
    // A REG_DWORD under the same name makes IsInRegistry false, just as a deleted value does.
    SetNumber(HKEY_CURRENT_USER, kRun, "Typed", 1);  // no longer text

    EXPECT_FALSE(Find(list, "Gone", kUserRun)->IsInRegistry());
    EXPECT_FALSE(Find(list, "Typed", kUserRun)->IsInRegistry());
    std::vector<std::string> seen;
    EXPECT_EQ(2, list.RemoveVanished([&](TStartupItem& it) { seen.push_back(it.Name()); }));
    EXPECT_EQ((std::vector<std::string>{"Gone", "Typed"}), seen);
    ASSERT_EQ(2, list.Count());
    EXPECT_EQ("Kept", list.Items(0)->Name());
    EXPECT_EQ("Off", list.Items(1)->Name());
}

// DeleteEntry acts only on an item the list holds. A separate item with the same name and location
// returns false and leaves the value alone. For a listed item, it deletes only that item's value
// and removes the entry.
TEST_F(StartupRegistryTest, DeleteEntryRemovesValueAndEntry) {
    SetText(HKEY_CURRENT_USER, kRun, "Tool", "tool.exe");
    SetText(HKEY_LOCAL_MACHINE, kRun, "Tool", "tool.exe");
    TStartupList list;
    list.ScanRegistry();
    ASSERT_EQ(2, list.Count());
    TStartupItem stranger;
    stranger.SetName("Tool");
    stranger.SetLocation(kMachineRun);
    EXPECT_FALSE(list.DeleteEntry(&stranger));
    EXPECT_EQ(DWORD(REG_SZ), TypeOf(HKEY_LOCAL_MACHINE, kRun, "Tool"));

    EXPECT_TRUE(list.DeleteEntry(Find(list, "Tool", kUserRun)));
    EXPECT_EQ(DWORD(REG_NONE), TypeOf(HKEY_CURRENT_USER, kRun, "Tool"));
    EXPECT_EQ(DWORD(REG_SZ), TypeOf(HKEY_LOCAL_MACHINE, kRun, "Tool"));
    ASSERT_EQ(1, list.Count());
    EXPECT_EQ(kMachineRun, list.Items(0)->Location());
    // Items checks its index and throws std::out_of_range past the end.
    EXPECT_THROW(list.Items(1), std::out_of_range);
}
