// startup.dat at the main window's creation and close-down, when the file is damaged and when
// it cannot be written. Close-down ends the loop for good, so each case has a process of its own.
#include <gtest/gtest.h>

#include <fstream>

#include "common/core/Paths.h"
#include "common/ui/Application.h"
#include "quorvane/shell/MainUnit.h"
#include "quorvane/startup/StartupStore.h"
#include "tests/startpage/RunKeys.h"
#include "tests/support/FileSnapshot.h"

using namespace qv;
using namespace qv::quorvane;

namespace {
// Writes the bytes exactly, truncating any earlier file; the stream closes at the end of the
// statement.
void Put(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}
// Returns the first row whose column 0 equals name, or -1 when there is none.
int Row(ui::TListView* v, const std::string& name) {
    for (int r = 0; r < v->Count(); ++r)
        if (v->ItemText(r, 0) == name) return r;
    return -1;
}

struct StartupFile : ::testing::Test {
    // Each case starts without startup.dat and with the application initialized.
    void SetUp() override {
        DeleteFileA(path.c_str());
        ui::Application().Initialize();
    }
    void TearDown() override {
        // The read-only flag is cleared first, because DeleteFileA fails on a read-only file. The
        // .tmp is removed in case a save left one.
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(path.c_str());
        DeleteFileA((path + ".tmp").c_str());
    }
    test::EmptiedRunKeys keep;
    std::string path = StartupFilePath();
};
}  // namespace

// The main form runs inside this test process. Despite the damage the window must come up, the
// state must be Damaged, the backup must hold the exact bytes, and the registry entry must still
// be listed.
TEST_F(StartupFile, DamagedFileStillBringsTheWindowUpAndIsKept) {
    test::WriteRun(HKEY_CURRENT_USER, "QvLive", "live.exe");
    // A count of 3, then one record with a property the class does not have.
    const std::string damaged = std::string("\x03\x00\x00\x00", 4) + "TPF0" + "\x0C" "TStartupItem" +
                                std::string(1, '\0') + "\x04" "Nope" "\x09" + std::string(2, '\0');
    Put(path, damaged);

    TMainForm f;
    f.Show();
    EXPECT_TRUE(IsWindowVisible(f.Handle()));
    EXPECT_EQ(TStartupFileState::Damaged, f.StartupLoad.State);
    ASSERT_FALSE(f.StartupLoad.BackupPath.empty());
    EXPECT_EQ(damaged, test::FileBytes(f.StartupLoad.BackupPath)) << "the damaged file is kept as it was";
    EXPECT_GE(Row(f.StartupPage->RzListView2, "QvLive"), 0) << "the page lists the registry all the same";

    f.Exit1->Click();
    // Exit must run close-down once, and the save must succeed. Rereading then gives a clean load
    // holding just the QvLive entry.
    EXPECT_EQ(1, f.CloseDownRuns());
    EXPECT_EQ(DWORD(ERROR_SUCCESS), f.StartupSaveError);
    TStartupList reread;
    EXPECT_EQ(TStartupFileState::Loaded, reread.LoadFromFile(path).State);
    EXPECT_EQ(1, reread.Count());
    DeleteFileA(f.StartupLoad.BackupPath.c_str());
}

// Neither the program folder's file nor the user's copy can be written.
TEST_F(StartupFile, UnwritableFileStillLetsCloseDownComplete) {
    // Turning the user's copy into a folder makes it unwritable. Gone removes that folder when the
    // test ends, even after a failed ASSERT.
    const std::string user = StartupFiles().User;
    ASSERT_FALSE(user.empty());
    DeleteFileA(user.c_str());
    for (size_t at = user.find('\\', 3); at != std::string::npos; at = user.find('\\', at + 1))
        CreateDirectoryA(user.substr(0, at).c_str(), nullptr);
    ASSERT_TRUE(CreateDirectoryA(user.c_str(), nullptr));
    struct Gone {
        std::string path;
        ~Gone() { RemoveDirectoryA(path.c_str()); }
    } gone{user};
    {
        // Saves a file holding one entry, QvKept, that has no Run value; the file is made
        // read-only afterwards.
        TStartupList kept;
        auto e = std::make_unique<TStartupItem>();
        e->SetName("QvKept");
        e->SetCommandLine("kept.exe");
        e->SetLocation("HKEY_CURRENT_USER\\" + test::kRun);
        kept.Add(std::move(e));
        ASSERT_EQ(DWORD(ERROR_SUCCESS), kept.SaveToFile(path));
    }
    // Bytes kept to prove later that the failed save left the file untouched.
    const std::string before = test::FileBytes(path);
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
    test::WriteRun(HKEY_CURRENT_USER, "QvLive", "live.exe");

    TMainForm f;
    f.Show();
    ui::TListView* v = f.StartupPage->RzListView2;
    ASSERT_GE(Row(v, "QvKept"), 0);
    EXPECT_EQ("Disabled", v->ItemText(Row(v, "QvKept"), 1));
    EXPECT_GE(Row(v, "QvLive"), 0);

    f.Exit1->Click();
    EXPECT_EQ(1, f.CloseDownRuns());
    // Close-down must finish despite the failed save: the application is terminated, the form is
    // hidden, and the error is kept in StartupSaveError.
    EXPECT_TRUE(ui::Application().Terminated());
    EXPECT_FALSE(f.Visible());
    EXPECT_NE(DWORD(ERROR_SUCCESS), f.StartupSaveError);
    EXPECT_EQ(before, test::FileBytes(path)) << "the old file with its disabled entry stays as it was";
    // The failed save must not leave its temporary file behind.
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((path + ".tmp").c_str()));
}
