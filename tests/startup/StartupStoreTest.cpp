// Where the startup list is kept, and disabling that never loses an entry: the program folder's
// file, the user's copy when that file cannot be written, and the value left alone when neither
// can be. Real files in a temporary folder and the real HKEY_CURRENT_USER Run key.
#include "quorvane/startup/StartupStore.h"

#include <gtest/gtest.h>

#include <fstream>

#include "common/core/Paths.h"
#include "common/core/Text.h"
#include "tests/startpage/RunKeys.h"
#include "tests/support/FileSnapshot.h"
#include "tests/support/TestPaths.h"

using namespace qv;
using namespace qv::quorvane;

namespace {

// How one of the two places is spoiled for writing.
enum class Spoil { None, ReadOnlyFile, FolderOfThatName };

class StartupStore : public ::testing::Test {
protected:
    void SetUp() override {
        folder = test::MakeTempFolder("qvstore");
        CreateDirectoryA((folder + "prog").c_str(), nullptr);
        files.Program = folder + "prog\\startup.dat";
        files.User = folder + "user\\Zephlor\\Quorvane\\startup.dat";
    }
    void TearDown() override {
        for (const std::string& f : {files.Program, files.User}) SetFileAttributesA(f.c_str(), FILE_ATTRIBUTE_NORMAL);
        test::RemoveFolderTree(folder);
    }
    static void Apply(Spoil how, const std::string& path, const std::string& existing) {
        if (how == Spoil::FolderOfThatName) {
            std::string parent = ExtractFilePath(path);
            for (size_t at = parent.find('\\', 3); at != std::string::npos; at = parent.find('\\', at + 1))
                CreateDirectoryA(parent.substr(0, at).c_str(), nullptr);
            ASSERT_TRUE(CreateDirectoryA(path.c_str(), nullptr));
        } else if (how == Spoil::ReadOnlyFile) {
            std::ofstream(path, std::ios::binary) << existing;
            ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
        }
    }
    // The list as the main window has it: loaded from the files, then the registry scanned.
    void LoadAndScan(TStartupList& list) {
        LoadStartupList(list, files);
        list.ScanRegistry();
    }
    static TStartupItem* Find(TStartupList& list, const std::string& name) {
        for (int i = 0; i < list.Count(); ++i)
            if (list.Items(i)->Name() == name) return list.Items(i);
        return nullptr;
    }

    test::EmptiedRunKeys keep;
    std::string folder;
    TStartupFiles files;
};

}  // namespace

TEST_F(StartupStore, DisablingKeepsTheEntryWhereverItCanBeWritten) {
    struct Case {
        const char* what;
        Spoil program;
        Spoil user;
        bool disabled;         // the value left the registry
        bool inProgramFile;    // where the disabled entry can be read back from
        bool inUserFile;
    } cases[] = {
        {"program folder's file writable", Spoil::None, Spoil::None, true, true, false},
        {"program folder's file read-only", Spoil::ReadOnlyFile, Spoil::None, true, false, true},
        {"a folder named startup.dat", Spoil::FolderOfThatName, Spoil::None, true, false, true},
        {"neither place writable", Spoil::FolderOfThatName, Spoil::FolderOfThatName, false, false, false},
        {"read-only file, user's place a folder", Spoil::ReadOnlyFile, Spoil::FolderOfThatName, false, false, false},
    };
    const std::string old = TStartupList().SaveToBytes();  // an empty list: 4 zero bytes
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        Apply(c.program, files.Program, old);
        Apply(c.user, files.User, old);
        test::WriteRun(HKEY_CURRENT_USER, "QvStoreTest", "store.exe /x");

        TStartupList list;
        LoadAndScan(list);
        TStartupItem* e = Find(list, "QvStoreTest");
        ASSERT_NE(nullptr, e);
        std::string problem = ChangeEntryState(list, *e, false, &files);

        EXPECT_EQ(c.disabled, !e->Enabled());
        EXPECT_EQ(c.disabled ? REG_NONE : REG_SZ, test::ReadRun(HKEY_CURRENT_USER, "QvStoreTest").first);
        if (c.disabled) {
            EXPECT_EQ("", problem);
        } else {
            // The user is told which files could not be written.
            EXPECT_NE(std::string::npos, problem.find(files.Program)) << problem;
            EXPECT_NE(std::string::npos, problem.find(files.User)) << problem;
        }
        if (c.program == Spoil::ReadOnlyFile) {
            EXPECT_EQ(old, test::FileBytes(files.Program)) << "never replaced";
        }

        // What a new start finds, without any close-down in between (the program was ended).
        for (auto [path, expected] : {std::pair{files.Program, c.inProgramFile}, std::pair{files.User, c.inUserFile}}) {
            TStartupList back;
            TStartupLoadResult r = back.LoadFromFile(path);
            bool found = r.State == TStartupFileState::Loaded && Find(back, "QvStoreTest") &&
                         !Find(back, "QvStoreTest")->Enabled();
            EXPECT_EQ(expected, found) << path;
        }
        TStartupList next;
        LoadAndScan(next);
        ASSERT_NE(nullptr, Find(next, "QvStoreTest"));
        EXPECT_EQ(!c.disabled, Find(next, "QvStoreTest")->Enabled()) << "the next start shows what the registry has";

        // And back again: enabling writes the value and the list.
        if (c.disabled) {
            EXPECT_EQ("", ChangeEntryState(next, *Find(next, "QvStoreTest"), true, &files));
            EXPECT_EQ(REG_SZ, test::ReadRun(HKEY_CURRENT_USER, "QvStoreTest").first);
            EXPECT_EQ("store.exe /x", test::ReadRun(HKEY_CURRENT_USER, "QvStoreTest").second);
        }
        test::RemoveRun(HKEY_CURRENT_USER, "QvStoreTest");
    }
}

// The user's copy goes once the program folder's file can be written again; while both are
// there, the newer one decides an entry both hold and the other adds what only it has.
TEST_F(StartupStore, BothFilesAreReadAndTheNewerDecides) {
    auto entry = [](const std::string& name, bool enabled) {
        auto e = std::make_unique<TStartupItem>();
        e->SetName(name);
        e->MarkEnabled(enabled);
        e->SetCommandLine(name + ".exe");
        e->SetLocation("HKEY_CURRENT_USER\\" + test::kRun);
        return e;
    };
    TStartupList older, newer;
    older.Add(entry("QvBoth", true));
    older.Add(entry("QvOnlyInProgramFile", false));
    newer.Add(entry("QvBoth", false));
    newer.Add(entry("QvOnlyInUserFile", false));
    ASSERT_EQ(DWORD(ERROR_SUCCESS), older.SaveToFile(files.Program));
    Sleep(50);
    CreateDirectoryA((folder + "user").c_str(), nullptr);
    CreateDirectoryA((folder + "user\\Zephlor").c_str(), nullptr);
    CreateDirectoryA((folder + "user\\Zephlor\\Quorvane").c_str(), nullptr);
    ASSERT_EQ(DWORD(ERROR_SUCCESS), newer.SaveToFile(files.User));
    // Make the ages certain whatever the file system's clock grain.
    FILETIME t{};
    SYSTEMTIME st{2020, 1, 0, 1, 0, 0, 0, 0};
    SystemTimeToFileTime(&st, &t);
    HANDLE h = CreateFileA(files.Program.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    SetFileTime(h, nullptr, nullptr, &t);
    CloseHandle(h);

    TStartupList list;
    TStartupStoreLoad r = LoadStartupList(list, files);
    EXPECT_EQ(TStartupFileState::Loaded, r.Program.State);
    EXPECT_EQ(TStartupFileState::Loaded, r.User.State);
    EXPECT_EQ("", r.Notice());
    ASSERT_EQ(3, list.Count());
    ASSERT_NE(nullptr, Find(list, "QvBoth"));
    EXPECT_FALSE(Find(list, "QvBoth")->Enabled()) << "the user's copy is newer";
    EXPECT_NE(nullptr, Find(list, "QvOnlyInProgramFile"));
    EXPECT_NE(nullptr, Find(list, "QvOnlyInUserFile"));

    TStartupSaveResult saved = SaveStartupList(list, files);
    EXPECT_TRUE(saved.Saved);
    EXPECT_EQ(files.Program, saved.Where);
    EXPECT_FALSE(FileExists(files.User)) << "everything it held is in the program folder's file now";
    TStartupList back;
    EXPECT_EQ(TStartupFileState::Loaded, back.LoadFromFile(files.Program).State);
    EXPECT_EQ(3, back.Count());
}

// A damaged file is reported with where it was kept, once: a start that finds the same damage
// again (the file could not be replaced since) neither tells again nor makes another copy.
TEST_F(StartupStore, DamageIsToldOnce) {
    const std::string damaged = std::string("\x02\x00\x00\x00", 4) + "TPF0" + "\x0C" "TStartupItem" +
                                std::string(1, '\0') + "\x04" "Nope" "\x09" + std::string(2, '\0');
    std::ofstream(files.Program, std::ios::binary) << damaged;
    ASSERT_TRUE(SetFileAttributesA(files.Program.c_str(), FILE_ATTRIBUTE_READONLY));

    TStartupList first;
    std::string notice = LoadStartupList(first, files).Notice();
    EXPECT_NE(std::string::npos, notice.find("could not be read from " + files.Program)) << notice;
    EXPECT_NE(std::string::npos, notice.find(files.Program + ".bak")) << notice;
    EXPECT_EQ(damaged, test::FileBytes(files.Program + ".bak"));

    TStartupList second;
    TStartupStoreLoad again = LoadStartupList(second, files);
    EXPECT_EQ(TStartupFileState::Damaged, again.Program.State);
    EXPECT_EQ(files.Program + ".bak", again.Program.BackupPath);
    EXPECT_EQ("", again.Notice());
    EXPECT_FALSE(FileExists(files.Program + ".bak2"));
    SetFileAttributesA(files.Program.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A value whose name (or text) the code page cannot hold: listed for what it is, never changed.
TEST_F(StartupStore, NamesThatDoNotRoundTripAreRefused) {
    struct Case {
        const wchar_t* name;
        const wchar_t* text;
    } cases[] = {
        {L"Pr\u00fcfung\u2013\u65e5\u672c", L"pruefung.exe"},
        {L"QvPlainName", L"C:\\\u65e5\u672c\\tool.exe"},
    };
    for (const Case& c : cases) {
        HKEY k = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, AnsiToWide(test::kRun).c_str(), 0, KEY_ALL_ACCESS, &k));
        ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(k, c.name, 0, REG_SZ, reinterpret_cast<const BYTE*>(c.text),
                                                static_cast<DWORD>((wcslen(c.text) + 1) * sizeof(wchar_t))));
        TStartupList list;
        list.ScanRegistry();
        ASSERT_EQ(1, list.Count());
        TStartupItem* e = list.Items(0);
        EXPECT_FALSE(e->RoundTrips());
        EXPECT_TRUE(e->IsInRegistry()) << "a refresh keeps it";
        list.RemoveVanished();
        list.ScanRegistry();
        EXPECT_EQ(1, list.Count()) << "listed once";

        EXPECT_EQ(kEntryCannotBeChanged, ChangeEntryState(list, *e, false, &files));
        EXPECT_TRUE(e->Enabled());
        EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExW(k, c.name, nullptr, nullptr, nullptr, nullptr)) << "the value stays";
        EXPECT_FALSE(FileExists(files.Program)) << "nothing to save";
        RegDeleteValueW(k, c.name);
        RegCloseKey(k);
    }
}
