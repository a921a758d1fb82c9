/*
 * Tests TStartupList's startup.dat format and the file-replacement helpers its saves go through.
 * SetUp saves a two-record list in a fresh folder and keeps its bytes as sound. Tests write these,
 * patched copies or hand-built bytes, load them with LoadFromFile, and check the state, the
 * entries and the backups at path + ".bak" and its numbered names. A damaged file must keep its
 * whole records and leave a copy of its bytes. A save over a damaged file with no copy, or over an
 * unreadable file, is refused. Every save must leave no file at ReplacementTempName.
 */
#include <gtest/gtest.h>

#include <memory>

#include "common/core/Handles.h"
#include "common/core/Paths.h"
#include "common/core/Registry.h"
#include "common/core/SafeFile.h"
#include "common/core/Text.h"
#include "quorvane/startup/StartupClass.h"
#include "tests/startup/Bytes.h"
#include "tests/support/RegistrySnapshot.h"
#include "tests/support/TestPaths.h"

using namespace qv;
using namespace qv::quorvane;
using namespace qv::test;

namespace {

// The key path under HKEY_CURRENT_USER; kTestLocation is the full text an entry's Location holds.
const std::string kTestKey = "\\Software\\QuorvaneTest\\Run";
const std::string kTestLocation = "HKEY_CURRENT_USER" + kTestKey;

void WriteBytes(const std::string& path, const std::string& bytes) {
    // CREATE_ALWAYS truncates an existing file, so the file holds exactly these bytes.
    KernelHandle f(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(f.valid()) << path;
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(f.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr));
}

std::string ReadBytes(const std::string& path) {
    std::string data;
    bool longer = false;
    // Reads at most 1u << 20 = 1048576 bytes and ignores longer. A read failure is a non-fatal
    // expectation, and whatever was read is returned.
    EXPECT_EQ(DWORD(ERROR_SUCCESS), ReadFileBounded(path, 1u << 20, data, longer)) << path;
    return data;
}

// Holds a file open with no sharing, as another program might.
KernelHandle Lock(const std::string& path) {
    // A share mode of 0 makes every other open of the file fail while the handle lives.
    return KernelHandle(
        CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Builds one item for TStartupList::Add, which takes ownership of it.
std::unique_ptr<TStartupItem> Entry(const std::string& name, const std::string& command,
                                    const std::string& location, bool enabled) {
    auto it = std::make_unique<TStartupItem>();
    it->SetName(name);
    it->SetCommandLine(command);
    it->SetEnabled(enabled);  // before Location: the registry is not touched
    it->SetLocation(location);
    return it;
}

std::vector<std::string> Names(const TStartupList& list) {
    std::vector<std::string> n;
    for (int i = 0; i < list.Count(); ++i) n.push_back(list.Items(i)->Name());
    return n;
}

class StartupFileTest : public ::testing::Test {
protected:
    // Each test gets its own temporary folder, removed with all its backups in TearDown.
    void SetUp() override {
        folder = MakeTempFolder("startup");
        ASSERT_FALSE(folder.empty());
        path = folder + "startup.dat";
        // Two records: "A" disabled under the current user, "B" enabled under the local machine.
        TStartupList two;
        two.Add(Entry("A", "a.exe", kTestLocation, false));
        two.Add(Entry("B", "b.exe", "HKEY_LOCAL_MACHINE" + kTestKey, true));
        sound = two.SaveToBytes();
        // The count takes bytes 0 to 3 and the first record's signature starts at 4. Searching
        // from 5 finds the second signature, where the first record ends.
        firstEnd = sound.find("TPF0", 5);
    }
    void TearDown() override { RemoveFolderTree(folder); }

    // The list as the main window has it before loading: one entry the load must replace.
    static void Prefill(TStartupList& list) { list.Add(Entry("Old", "old.exe", kTestLocation, false)); }

    std::string folder, path, sound;
    size_t firstEnd = 0;
};

}  // namespace

// Loading an empty file replaces the prefilled entry with nothing. Neither a backup nor a
// temporary file may appear.
TEST_F(StartupFileTest, EmptyListIsFourZeroBytesAndLoadingItEmptiesTheList) {
    TStartupList empty;
    ASSERT_EQ(DWORD(ERROR_SUCCESS), empty.SaveToFile(path));
    EXPECT_EQ(Hex("00 00 00 00"), ReadBytes(path));

    TStartupList list;
    Prefill(list);
    TStartupLoadResult r = list.LoadFromFile(path);
    EXPECT_EQ(TStartupFileState::Loaded, r.State);
    EXPECT_EQ(0, list.Count());
    EXPECT_FALSE(FileExists(path + ".bak"));
    EXPECT_FALSE(FileExists(ReplacementTempName(path)));
}

// Missing differs from an empty file: the prefilled entry stays.
TEST_F(StartupFileTest, MissingFileLeavesTheListAsItWas) {
    TStartupList list;
    Prefill(list);
    EXPECT_EQ(TStartupFileState::Missing, list.LoadFromFile(path).State);
    EXPECT_EQ(1, list.Count());
}

// The entries cover an empty name, a 300-character command, non-ASCII bytes and an empty command
// and location. Order, Enabled and the Root and Key derived from Location must all survive the
// round trip.
TEST_F(StartupFileTest, SaveAndLoadKeepEveryEntryInOrder) {
    TStartupList list;
    list.Add(Entry("", "default.exe", kTestLocation, true));  // the key's default value
    list.Add(Entry("Long", std::string(300, 'x'), kTestLocation, false));
    list.Add(Entry("Caf\xE9", "C:\\Caf\xE9\\run.exe", "HKEY_LOCAL_MACHINE" + kTestKey, false));
    list.Add(Entry("Bare", "", "", false));
    ASSERT_EQ(DWORD(ERROR_SUCCESS), list.SaveToFile(path));
    EXPECT_EQ(list.SaveToBytes(), ReadBytes(path));

    TStartupList back;
    TStartupLoadResult r = back.LoadFromFile(path);
    EXPECT_EQ(TStartupFileState::Loaded, r.State) << r.Problem;
    EXPECT_EQ(4, r.Entries);
    ASSERT_EQ(4, back.Count());
    for (int i = 0; i < 4; ++i) {
        const TStartupItem &a = *list.Items(i), &b = *back.Items(i);
        EXPECT_EQ(a.Name(), b.Name()) << i;
        EXPECT_EQ(a.CommandLine(), b.CommandLine()) << i;
        EXPECT_EQ(a.Location(), b.Location()) << i;
        EXPECT_EQ(a.Enabled(), b.Enabled()) << i;
        EXPECT_EQ(a.Root(), b.Root()) << i;
        EXPECT_EQ(a.Key(), b.Key()) << i;
    }
}

TEST_F(StartupFileTest, LoadingNeverTouchesTheRegistry) {
    // keep covers HKEY_CURRENT_USER\Software\QuorvaneTest, where the test writes its Tool value.
    RegistrySnapshot keep(HKEY_CURRENT_USER, "Software\\QuorvaneTest");
    TRegistry reg;
    ASSERT_EQ(ERROR_SUCCESS, reg.OpenKey(kTestKey, true));
    ASSERT_EQ(ERROR_SUCCESS, reg.WriteString("Tool", "tool.exe"));
    // A record that names its key before it says "disabled", and one enabled whose value is missing.
    std::string file = Le32(2) + RecordHead() + Short("Name") + Ascii("Tool") + Short("Location") +
                       Ascii(kTestLocation) + Short("Enabled") + Hex("08") + RecordEnd() + RecordHead() +
                       Short("Name") + Ascii("New") + Short("Location") + Ascii(kTestLocation) +
                       Short("Enabled") + Hex("09") + RecordEnd();
    WriteBytes(path, file);
    TStartupList list;
    EXPECT_EQ(TStartupFileState::Loaded, list.LoadFromFile(path).State);
    ASSERT_EQ(2, list.Count());
    EXPECT_FALSE(list.Items(0)->Enabled());
    EXPECT_TRUE(list.Items(1)->Enabled());
    // Loading only sets items: the disabled record leaves Tool in place, and the enabled one does
    // not create New.
    EXPECT_TRUE(reg.ValueExists("Tool"));
    EXPECT_FALSE(reg.ValueExists("New"));
}

TEST_F(StartupFileTest, RecordsInOtherSoundFormsLoad) {
    // Another writer may use the wide and UTF-8 text forms, the component's Tag and other cases.
    std::string file = Le32(1) + RecordHead() + Short("Tag") + Hex("02 00") + Short("name") +
                       Hex("12 02 00 00 00 41 00 E9 00") + Short("CommandLine") + Hex("14 03 00 00 00 61 C3 A9") +
                       Short("Enabled") + Hex("09") + Short("Location") + Hex("0C") + Le32(kTestLocation.size()) +
                       kTestLocation + RecordEnd();
    WriteBytes(path, file);
    TStartupList list;
    TStartupLoadResult r = list.LoadFromFile(path);
    EXPECT_EQ(TStartupFileState::Loaded, r.State) << r.Problem;
    ASSERT_EQ(1, list.Count());
    EXPECT_EQ(WideToAnsi(L"A\u00E9"), list.Items(0)->Name());
    EXPECT_EQ(WideToAnsi(L"a\u00E9"), list.Items(0)->CommandLine());
    // Root and Key come from the Location text, which here is stored in yet another text form.
    EXPECT_EQ(kRootCurrentUser, list.Items(0)->Root());
    EXPECT_EQ(kTestKey, list.Items(0)->Key());
    EXPECT_TRUE(list.Items(0)->Enabled());
    EXPECT_FALSE(FileExists(path + ".bak"));
}

TEST_F(StartupFileTest, AFileOverTheCapReadsUpToItAndIsKeptWhole) {
    // Appends kMaxFileSize bytes of 'x' after sound, so the file exceeds the cap. Only the cap is
    // read, and both records before the padding load.
    const std::string big = sound + std::string(TStartupList::kMaxFileSize, 'x');
    WriteBytes(path, big);
    TStartupList list;
    TStartupLoadResult r = list.LoadFromFile(path);
    EXPECT_EQ(TStartupFileState::Damaged, r.State);
    EXPECT_EQ((std::vector<std::string>{"A", "B"}), Names(list));
    WIN32_FILE_ATTRIBUTE_DATA a{};
    ASSERT_TRUE(GetFileAttributesExA(r.BackupPath.c_str(), GetFileExInfoStandard, &a));
    // The backup keeps the whole file, not only the part that was read.
    EXPECT_EQ(big.size(), a.nFileSizeLow);
}

TEST_F(StartupFileTest, TruncatedAnywhereLoadsTheWholeRecordsAndKeepsTheFile) {
    // Every prefix of sound, from empty to one byte short. whole becomes 1 once cut reaches
    // firstEnd: at cut == firstEnd the count and all of "A" are present, so the list is ["A"].
    for (size_t cut = 0; cut < sound.size(); ++cut) {
        const std::string part = sound.substr(0, cut);
        WriteBytes(path, part);
        TStartupList list;
        Prefill(list);
        TStartupLoadResult r = list.LoadFromFile(path);
        int whole = cut >= firstEnd ? 1 : 0;
        EXPECT_EQ(TStartupFileState::Damaged, r.State) << cut;
        EXPECT_EQ(whole, r.Entries) << cut;
        ASSERT_EQ(whole, list.Count()) << cut;
        if (whole) {
            EXPECT_EQ("A", list.Items(0)->Name());
            EXPECT_EQ("a.exe", list.Items(0)->CommandLine());
            EXPECT_FALSE(list.Items(0)->Enabled());
        }
        EXPECT_EQ(path + ".bak", r.BackupPath) << cut;
        EXPECT_EQ(part, ReadBytes(path + ".bak")) << cut;
        // Deleting the backup lets the next cut reuse the plain ".bak" name.
        DeleteFileA(r.BackupPath.c_str());
    }
}

TEST_F(StartupFileTest, DamagedRecordsAreSkippedAndTheRestIsRead) {
    // at finds a text in sound; set overwrites bytes from pos with the hex given and returns the
    // patched copy.
    auto at = [&](const std::string& what, size_t from = 0) { return sound.find(what, from); };
    auto set = [&](size_t pos, const char* hex) {
        std::string s = sound;
        std::string b = Hex(hex);
        s.replace(pos, b.size(), b);
        return s;
    };
    using V = std::vector<std::string>;
    const V both{"A", "B"}, onlyA{"A"}, onlyB{"B"};
    struct Case {
        const char* what;
        std::string bytes;
        V names;
    } cases[] = {
        {"count 0x7FFFFFFF", set(0, "FF FF FF 7F"), both},
        {"count 0x40000000", set(0, "00 00 00 40"), both},
        {"count -1", set(0, "FF FF FF FF"), both},
        {"count 1 of 2", set(0, "01 00 00 00"), both},
        {"count 3 of 2", set(0, "03 00 00 00"), both},
        {"first signature", set(4, "54 50 46 31"), onlyB},
        {"second class name", set(at("TStartupItem", firstEnd) + 11, "58"), onlyA},
        {"unknown property", set(at("Enabled") + 6, "72"), onlyB},  // "Enabler"
        {"boolean tag on the root", set(at("Root") + 4, "09"), onlyB},
        {"integer tag on a text", set(at("Name") + 4, "02"), onlyB},
        {"unknown tag", set(at("Root", firstEnd) + 4, "07"), onlyA},
        {"huge text length", set(at("Name") + 4, "0C"), onlyB},
        {"huge wide count", set(at("Name") + 4, "12"), onlyB},
        {"owned components", set(firstEnd - 1, "01"), onlyB},
        {"trailing bytes", sound + "xyz", both},
        {"three bytes", Hex("02 00 00"), V{}},
    };
    // Counts that disagree with the records still load every whole record but mark the file
    // Damaged. Damage in the first record leaves only "B", damage in the second only "A".
    for (const Case& c : cases) {
        WriteBytes(path, c.bytes);
        TStartupList list;
        Prefill(list);
        TStartupLoadResult r = list.LoadFromFile(path);
        EXPECT_EQ(TStartupFileState::Damaged, r.State) << c.what;
        EXPECT_FALSE(r.Problem.empty()) << c.what;
        EXPECT_EQ(c.names, Names(list)) << c.what << ": " << r.Problem;
        EXPECT_EQ(c.bytes, ReadBytes(path + ".bak")) << c.what;
        DeleteFileA((path + ".bak").c_str());
    }
}

TEST_F(StartupFileTest, RecordsNestedInEachOthersTextsDoNotTakeForEver) {
    // Each record's name runs over all the records after it and the last byte breaks them all:
    // rereading every one from the start of the next would take time quadratic in the file.
    const int nested = 200000;
    const std::string head = RecordHead() + Short("Name") + "\x0C";
    const size_t step = head.size() + 4;
    std::string file = Le32(nested);
    // The size is known, so the 200000 appends do not reallocate.
    file.reserve(4 + nested * step + 1);
    for (int i = 0; i < nested; ++i) file += head + Le32(static_cast<uint32_t>((nested - 1 - i) * step));
    file += "\x20";
    WriteBytes(path, file);
    TStartupList list;
    TStartupLoadResult r = list.LoadFromFile(path);
    EXPECT_EQ(TStartupFileState::Damaged, r.State);
    EXPECT_EQ(0, list.Count());
    EXPECT_EQ(path + ".bak", r.BackupPath);
}

TEST_F(StartupFileTest, BackupsNeverOverwriteOlderOnesAndGuardTheSave) {
    const std::string damaged = Hex("05 00 00 00") + "garbage";
    // ".bak" is taken by other bytes, so the damaged copy goes to ".bak2". The later save is then
    // allowed to replace the file.
    WriteBytes(path + ".bak", "older");
    WriteBytes(path, damaged);
    TStartupList list;
    TStartupLoadResult r = list.LoadFromFile(path);
    EXPECT_EQ(path + ".bak2", r.BackupPath);
    EXPECT_EQ("older", ReadBytes(path + ".bak"));
    EXPECT_EQ(damaged, ReadBytes(path + ".bak2"));
    list.Add(Entry("A", "a.exe", kTestLocation, false));
    ASSERT_EQ(DWORD(ERROR_SUCCESS), list.SaveToFile(path));
    EXPECT_EQ(list.SaveToBytes(), ReadBytes(path));

    // Every backup name taken by other bytes (a copy of this very damage would serve): the
    // damaged file is not copied, so the save must not replace it.
    for (int n = 2; n <= TStartupList::kMaxBackups; ++n) WriteBytes(path + ".bak" + std::to_string(n), "older");
    WriteBytes(path, damaged);
    TStartupList full;
    r = full.LoadFromFile(path);
    EXPECT_EQ(TStartupFileState::Damaged, r.State);
    EXPECT_TRUE(r.BackupPath.empty());
    EXPECT_NE(DWORD(ERROR_SUCCESS), full.SaveToFile(path));
    EXPECT_EQ(damaged, ReadBytes(path));
    EXPECT_EQ(DWORD(ERROR_SUCCESS), full.SaveToFile(folder + "other.dat"));  // other paths are not held

    // Freeing ".bak5" gives the save a name. It copies the damage there before replacing the file
    // and leaves ".bak" alone.
    DeleteFileA((path + ".bak5").c_str());
    EXPECT_EQ(DWORD(ERROR_SUCCESS), full.SaveToFile(path));
    EXPECT_EQ(damaged, ReadBytes(path + ".bak5"));
    EXPECT_EQ(Hex("00 00 00 00"), ReadBytes(path));
    EXPECT_EQ("older", ReadBytes(path + ".bak"));
}

TEST_F(StartupFileTest, AFileThatCannotBeReadIsNotReplaced) {
    WriteBytes(path, sound);
    TStartupList list;
    Prefill(list);
    {
        KernelHandle held = Lock(path);
        ASSERT_TRUE(held.valid());
        TStartupLoadResult r = list.LoadFromFile(path);
        EXPECT_EQ(TStartupFileState::Unreadable, r.State);
        EXPECT_EQ(1, list.Count());
        EXPECT_NE(DWORD(ERROR_SUCCESS), list.SaveToFile(path));
    }
    EXPECT_EQ(sound, ReadBytes(path));
    // After the lock is released, the save first copies the unread bytes to ".bak", then writes
    // the list.
    ASSERT_EQ(DWORD(ERROR_SUCCESS), list.SaveToFile(path));
    EXPECT_EQ(sound, ReadBytes(path + ".bak"));
    EXPECT_EQ(list.SaveToBytes(), ReadBytes(path));
}

TEST_F(StartupFileTest, AFailedSaveLeavesTheOldFileAndNoTemporaryFile) {
    TStartupList list;
    list.Add(Entry("A", "a.exe", kTestLocation, false));
    const std::string temp = ReplacementTempName(path);
    struct Case {
        const char* what;
        std::function<void()> arrange, undo;
    } cases[] = {
        {"target held open by another program", {}, {}},
        {"temporary name taken by a folder", [&] { CreateDirectoryA(temp.c_str(), nullptr); },
         [&] { RemoveDirectoryA(temp.c_str()); }},
        {"read-only target", [&] { SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY); },
         [&] { SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL); }},
    };
    // Each failure is tried with both replace methods. The target always starts as sound, and
    // after each failure it must still hold it with no temporary file left.
    for (TReplaceMethod method : {TReplaceMethod::MoveFileEx, TReplaceMethod::DeleteThenMove}) {
        for (const Case& c : cases) {
            WriteBytes(path, sound);
            KernelHandle held;
            if (c.arrange) c.arrange();
            else held = Lock(path);
            EXPECT_NE(DWORD(ERROR_SUCCESS), WriteFileReplacing(path, list.SaveToBytes(), method)) << c.what;
            // The lock is dropped before undo and before the reads, which would fail on the held
            // file.
            held.reset();
            if (c.undo) c.undo();
            EXPECT_EQ(sound, ReadBytes(path)) << c.what;
            EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(temp.c_str())) << c.what;
        }
    }
    // Through the list: the same failure is a code, not an exception.
    WriteBytes(path, sound);
    KernelHandle held = Lock(path);
    EXPECT_NE(DWORD(ERROR_SUCCESS), list.SaveToFile(path));
    held.reset();
    EXPECT_EQ(sound, ReadBytes(path));
    // A missing folder is not created; the save just fails.
    EXPECT_NE(DWORD(ERROR_SUCCESS), list.SaveToFile(folder + "no such folder\\startup.dat"));
    // A folder nobody may create files in, not even root (the tests may run as root, for whom
    // Wine's read-only folders are writable).
    EXPECT_NE(DWORD(ERROR_SUCCESS), list.SaveToFile(WinePath("/proc/startup.dat")));
    EXPECT_FALSE(FileExists(WinePath("/proc/startup.dat.tmp")));
}

TEST_F(StartupFileTest, BothReplaceMethodsPutTheNewFileInPlace) {
    // Auto and both explicit methods must create the file, then overwrite it, each time leaving no
    // temporary file.
    for (TReplaceMethod method : {TReplaceMethod::Auto, TReplaceMethod::MoveFileEx, TReplaceMethod::DeleteThenMove}) {
        DeleteFileA(path.c_str());
        EXPECT_EQ(DWORD(ERROR_SUCCESS), WriteFileReplacing(path, "first", method));
        EXPECT_EQ("first", ReadBytes(path));
        EXPECT_EQ(DWORD(ERROR_SUCCESS), WriteFileReplacing(path, "second", method));
        EXPECT_EQ("second", ReadBytes(path));
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(ReplacementTempName(path).c_str()));
    }
}
