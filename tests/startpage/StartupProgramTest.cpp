// The shipped Quorvane.exe, driven from outside: an entry disabled on its Startup page stays
// disabled after "Exit" from the tray menu and a new start, and enabling it writes it back.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <string>

#include "common/core/Paths.h"
#include "common/core/Text.h"
#include "quorvane/startup/StartupStore.h"
#include "tests/startpage/RunKeys.h"
#include "tests/support/FileSnapshot.h"
#include "tests/support/MessageBoxCatcher.h"
#include "tests/support/TestPaths.h"

namespace {

// One window to look for: the owning process id, a class name compared case-insensitively, and an
// exact caption unless text is null. Match stores the first hit in found.
struct Search {
    DWORD pid;
    const char* cls;
    const char* text;  // nullptr: any
    HWND found = nullptr;
};
// Callback for EnumWindows and EnumChildWindows. Returning FALSE on the first match stops the
// enumeration, so found holds the first matching window in enumeration order. Class names over 63
// characters and captions over 127 are cut to fit the buffers, so they cannot equal a longer
// target.
BOOL CALLBACK Match(HWND h, LPARAM lp) {
    auto* s = reinterpret_cast<Search*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    char cls[64] = "", text[128] = "";
    GetClassNameA(h, cls, sizeof cls);
    GetWindowTextA(h, text, sizeof text);
    // The caption comparison is case-sensitive and includes an accelerator's ampersand, which is
    // why the buttons are named as "&Disable" and "&Enable".
    if (pid == s->pid && lstrcmpiA(cls, s->cls) == 0 && (!s->text || lstrcmpA(text, s->text) == 0)) {
        s->found = h;
        return FALSE;
    }
    return TRUE;
}

class StartupProgram : public ::testing::Test {
protected:
    // keptFile is a member, so it is constructed before SetUp runs and sees startup.dat as it was
    // before this deletion.
    void SetUp() override {
        DeleteFileA(file.c_str());
    }
    // A failed assertion can leave the program running; Stop closes or terminates it before the
    // member destructors run.
    void TearDown() override {
        Stop();
    }
    void Start() {
        // The quotes keep a folder with spaces from splitting the command line. &cmd[0] hands
        // CreateProcessA the writable buffer it requires.
        std::string cmd = "\"" + qv::test::ShippedProgramFolder() + "Quorvane.exe\"";
        STARTUPINFOA si{};
        si.cb = sizeof si;
        ASSERT_TRUE(CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, nullptr, &si,
                                   &pi));
        // The lambda assigns main on every poll, so after success main holds the window that was
        // found visible.
        ASSERT_TRUE(Until([&] { return (main = Top("QvContainer", "Quorvane")) && IsWindowVisible(main); }));
        // The Startup page's list: the one beside the page's "&Refresh" button (the Process
        // page has a list view too).
        HWND refresh = Button("&Refresh");
        ASSERT_NE(nullptr, refresh);
        Search s{pi.dwProcessId, WC_LISTVIEWA, nullptr};
        // Starting from the button's parent limits the search to the Startup page's controls. The
        // process id filter keeps other programs' list views out.
        EnumChildWindows(GetParent(refresh), Match, reinterpret_cast<LPARAM>(&s));
        list = s.found;
        ASSERT_NE(nullptr, list);
    }
    // Does nothing when no process is held. A running program is asked to close and gets 20 s
    // before it is terminated. The handles are closed and pi cleared, so a second call, as from
    // TearDown after a test's own Stop, is a no-op.
    void Stop() {
        if (!pi.hProcess) return;
        // A zero-timeout wait tells whether the program has already exited, as after the tray's
        // Exit; then no WM_CLOSE is posted.
        if (WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT) {
            PostMessageA(main, WM_CLOSE, 0, 0);
            if (WaitForSingleObject(pi.hProcess, 20000) == WAIT_TIMEOUT) TerminateProcess(pi.hProcess, 1);
        }
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
        pi = {};
    }
    HWND Top(const char* cls, const char* text) {
        Search s{pi.dwProcessId, cls, text};
        EnumWindows(Match, reinterpret_cast<LPARAM>(&s));
        return s.found;
    }
    // EnumChildWindows also walks grandchildren, so a button on any page under main is found by
    // its caption.
    HWND Button(const char* caption) {
        Search s{pi.dwProcessId, "Button", caption};
        EnumChildWindows(main, Match, reinterpret_cast<LPARAM>(&s));
        return s.found;
    }
    // Polls until cond holds; the bound is generous, for a loaded machine.
    template <class Cond>
    bool Until(Cond cond, DWORD ms = 60000) {
        // Returns true as soon as cond holds. On timeout, or once the program has exited, it
        // returns one last evaluation of cond, so a condition met at the deadline still counts.
        // Unsigned tick subtraction stays right across a GetTickCount wraparound.
        for (DWORD start = GetTickCount(); !cond(); Sleep(10))
            if (GetTickCount() - start > ms || WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0) return cond();
        return true;
    }
    // A cell of the program's list view, read through memory of its own process.
    std::string Cell(int row, int column) {
        // LVM_GETITEMTEXTA is handled inside the program's process, so the LVITEMA and its text
        // buffer must live in that address space. One Block holds both, so a single write and a
        // single read move them.
        struct Block {
            LVITEMA item;
            char text[260];
        };
        auto* remote = static_cast<char*>(VirtualAllocEx(pi.hProcess, nullptr, sizeof(Block), MEM_COMMIT, PAGE_READWRITE));
        Block local{};
        local.item.iSubItem = column;
        local.item.cchTextMax = sizeof local.text;
        // pszText gets an address that is valid only in the program's process. The text is
        // therefore taken from the copy read back, not from this pointer.
        local.item.pszText = remote + offsetof(Block, text);
        WriteProcessMemory(pi.hProcess, remote, &local, sizeof local, nullptr);
        // SendMessageA returns only after the list view has filled the remote buffer, so the read
        // that follows sees the text. wParam is the row.
        SendMessageA(list, LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(remote));
        ReadProcessMemory(pi.hProcess, remote, &local, sizeof local, nullptr);
        VirtualFreeEx(pi.hProcess, remote, 0, MEM_RELEASE);
        // Both the local block and the committed remote pages start zeroed, so a row the list view
        // does not fill reads back as an empty string.
        return local.text;
    }
    int Rows() { return static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0)); }
    // Clicks down the navigation bar's first group until the Startup page shows.
    void ShowStartupPage() {
        // ChildWindowFromPoint takes main's client coordinates and picks the navigation bar. The
        // loop then sends button-ups at x 90 and y 45, 57, … up to 189, stopping at the first one
        // that makes the list visible.
        POINT inBar{90, 127 + 40};
        HWND bar = ChildWindowFromPoint(main, inBar);
        ASSERT_NE(nullptr, bar);
        for (int y = 45; y < 200 && !IsWindowVisible(list); y += 12) SendMessageA(bar, WM_LBUTTONUP, 0, MAKELPARAM(90, y));
        ASSERT_TRUE(IsWindowVisible(list));
    }
    void SelectFirstRow() {
        // VK_HOME moves the selection to row 0. LVM_GETNEXTITEM from -1 with LVNI_SELECTED returns
        // the first selected index, which must be 0 so that Disable and Enable act on that row.
        SendMessageA(list, WM_KEYDOWN, VK_HOME, 0);
        ASSERT_EQ(LRESULT(0), SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    }

    // Members are built in declaration order. file must come before keptFile, which is built from
    // it. All of them outlive TearDown's Stop.
    qv::test::EmptiedRunKeys keep;
    std::string file = qv::test::ShippedProgramFolder() + "startup.dat";
    qv::test::FileSnapshot keptFile{file};
    PROCESS_INFORMATION pi{};
    HWND main = nullptr, list = nullptr;
};

}  // namespace

// Flow: one Run value is disabled on the page, the program leaves through the tray's Exit, and the
// new start must restore the entry from startup.dat as disabled. Enabling it then writes the value
// back.
TEST_F(StartupProgram, DisabledEntrySurvivesTrayExitAndEnablesAgain) {
    const std::string command = "C:\\Tools\\e2e.exe /quiet";
    qv::test::WriteRun(HKEY_CURRENT_USER, "QvEndToEnd", command);
    Start();
    ShowStartupPage();
    ASSERT_EQ(1, Rows());
    EXPECT_EQ("Active", Cell(0, 1));
    SelectFirstRow();
    SendMessageA(Button("&Disable"), BM_CLICK, 0, 0);
    EXPECT_EQ("Disabled", Cell(0, 1));
    // Once disabled, the value is gone from the Run key; ReadRun reports its type as REG_NONE.
    EXPECT_EQ(DWORD(REG_NONE), qv::test::ReadRun(HKEY_CURRENT_USER, "QvEndToEnd").first);

    // "Exit" is the tray menu's last item.
    HWND tray = Top("QvTrayIconWindow", nullptr);
    ASSERT_NE(nullptr, tray);
    // Posts WM_USER + 101 to the tray window with WM_RBUTTONUP as lParam. The test then polls for
    // a visible window of the popup menu class "#32768" in the program's process.
    PostMessageA(tray, WM_USER + 101, 1, WM_RBUTTONUP);
    HWND menu = nullptr;
    ASSERT_TRUE(Until([&] { return (menu = Top("#32768", nullptr)) && IsWindowVisible(menu); }));
    // Up on a menu with nothing selected goes to its last item, Exit; Return chooses it.
    for (WORD key : {VK_UP, VK_RETURN}) {
        PostMessageA(menu, WM_KEYDOWN, key, 0);
        // 0xC0000000 sets the previous-state and transition bits that a key-up message carries.
        PostMessageA(menu, WM_KEYUP, key, 0xC0000000);
    }
    // The program must end on its own within 30 s with exit code 0. code starts at 99, so a failed
    // GetExitCodeProcess cannot pass as 0.
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(pi.hProcess, 30000));
    DWORD code = 99;
    GetExitCodeProcess(pi.hProcess, &code);
    EXPECT_EQ(0u, code);
    // The process has already ended, so Stop only closes the handles and clears pi for the next
    // Start.
    Stop();

    Start();
    // The rows are read before the page is shown; the list view holds its items while hidden.
    ASSERT_EQ(1, Rows());
    EXPECT_EQ("QvEndToEnd", Cell(0, 0));
    EXPECT_EQ("Disabled", Cell(0, 1)) << "the disabled entry came back from startup.dat";
    EXPECT_EQ(command, Cell(0, 2));
    EXPECT_EQ("HKEY_CURRENT_USER\\" + qv::test::kRun, Cell(0, 3));
    ShowStartupPage();
    SelectFirstRow();
    SendMessageA(Button("&Enable"), BM_CLICK, 0, 0);
    EXPECT_EQ("Active", Cell(0, 1));
    // Enabling restores the value as REG_SZ with the command exactly as first written.
    EXPECT_EQ(std::make_pair(DWORD(REG_SZ), command), qv::test::ReadRun(HKEY_CURRENT_USER, "QvEndToEnd"));
}

// A damaged startup.dat is reported once the window is up, with where it was kept; the next
// start, after close-down wrote a sound file, says nothing.
TEST_F(StartupProgram, ADamagedFileIsReportedWithWhereItWasKept) {
    // These bytes are stored as startup.dat before the start so that the program's load of it
    // fails.
    const std::string damaged = std::string("\x02\x00\x00\x00", 4) + "TPF0" + "\x0C" "TStartupItem" +
                                std::string(1, '\0') + "\x04" "Nope" "\x09" + std::string(2, '\0');
    // A .bak left from an earlier run would push the backup to another name; the library test
    // shows .bak2 is taken when .bak exists. The report must name file + ".bak".
    DeleteFileA((file + ".bak").c_str());
    // The temporary stream is flushed and closed at the end of the statement, before Start.
    std::ofstream(file, std::ios::binary) << damaged;
    Start();
    {
        // The catcher's scope closes before Stop, so it is gone when the program is asked to
        // close.
        qv::test::MessageBoxCatcher boxes(IDOK, pi.dwProcessId);
        ASSERT_TRUE(boxes.WaitFor(1, 30000));
        // Both sides are upper-cased, so the path matches whatever case the program prints it in.
        const std::string text = qv::UpperCaseAscii(boxes.Texts()[0]);
        EXPECT_NE(std::string::npos, text.find("COULD NOT BE READ FROM " + qv::UpperCaseAscii(file))) << text;
        EXPECT_NE(std::string::npos, text.find("KEPT AS " + qv::UpperCaseAscii(file) + ".BAK")) << text;
    }
    Stop();
    // The first close-down wrote a sound file, so this start must show no box within 3 s; WaitFor
    // returning false is the pass.
    Start();
    qv::test::MessageBoxCatcher none(IDOK, pi.dwProcessId);
    EXPECT_FALSE(none.WaitFor(1, 3000));
    Stop();
    // The backup is removed so later runs of this test again expect plain ".bak".
    DeleteFileA((file + ".bak").c_str());
}

namespace {
// The program folder's file and the user's copy, spoiled for writing as a standard user on
// today's Windows finds them, and put back afterwards.
class StartupProgramUnwritable : public StartupProgram {
protected:
    void SetUp() override {
        StartupProgram::SetUp();
        // The user's copy is cleared of any read-only flag or folder left from a crashed run, then
        // deleted, so each case starts with it absent.
        user = qv::quorvane::StartupFiles().User;
        ASSERT_FALSE(user.empty());
        Unspoil(user);
        DeleteFileA(user.c_str());
    }
    // The program is stopped before its files are unspoiled. The base TearDown's own Stop then
    // does nothing.
    void TearDown() override {
        Stop();
        Unspoil(file);
        Unspoil(user);
        DeleteFileA(user.c_str());
        StartupProgram::TearDown();
    }
    // Clears a read-only flag. RemoveDirectoryA removes only an empty folder of that name and
    // simply fails when the path is a file.
    static void Unspoil(const std::string& path) {
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        RemoveDirectoryA(path.c_str());
    }
    static void MakeFolder(const std::string& path) {
        // The search starts at index 3 to skip a drive root such as "C:\". For "C:\a\b\c" it
        // creates C:\a and C:\a\b, whose failures when they exist are ignored, then asserts that
        // C:\a\b\c itself was created.
        for (size_t at = path.find('\\', 3); at != std::string::npos; at = path.find('\\', at + 1))
            CreateDirectoryA(path.substr(0, at).c_str(), nullptr);
        ASSERT_TRUE(CreateDirectoryA(path.c_str(), nullptr)) << path;
    }
    // Ends the program without its close-down, so only what Disable wrote at once can survive.
    void Kill() {
        TerminateProcess(pi.hProcess, 1);
        WaitForSingleObject(pi.hProcess, 10000);
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
        pi = {};
    }
    std::string user;
};
}  // namespace

// Disabled, then the program is ended without its close-down: the entry was written before
// its value left the registry, to the user's copy when the program folder's file is not
// writable, and the next start shows it disabled.
TEST_F(StartupProgramUnwritable, DisabledEntrySurvivesAnUnwritableFileAndAKill) {
    // Three states of the program folder's file: absent, a read-only file, and a folder under that
    // name.
    enum class Spoil { None, ReadOnlyFile, FolderOfThatName };
    for (Spoil how : {Spoil::None, Spoil::ReadOnlyFile, Spoil::FolderOfThatName}) {
        // Tags any failure with 0, 1 or 2 for the case in progress.
        SCOPED_TRACE(static_cast<int>(how));
        // Each pass resets both places and the Run value, so cases do not see each other's files.
        Unspoil(file);
        DeleteFileA(file.c_str());
        DeleteFileA(user.c_str());
        if (how == Spoil::ReadOnlyFile) {
            // Four zero bytes are an empty list, as the library test shows, so the read-only file
            // loads cleanly yet cannot be written.
            std::ofstream(file, std::ios::binary) << std::string(4, '\0');
            SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_READONLY);
        } else if (how == Spoil::FolderOfThatName) {
            MakeFolder(file);
        }
        qv::test::WriteRun(HKEY_CURRENT_USER, "QvKilled", "killed.exe");
        Start();
        ShowStartupPage();
        ASSERT_EQ(1, Rows());
        SelectFirstRow();
        SendMessageA(Button("&Disable"), BM_CLICK, 0, 0);
        EXPECT_EQ("Disabled", Cell(0, 1));
        EXPECT_EQ(DWORD(REG_NONE), qv::test::ReadRun(HKEY_CURRENT_USER, "QvKilled").first);
        Kill();
        // The user's copy is written only when the folder file could not be; with how == None it
        // must not exist.
        EXPECT_EQ(how != Spoil::None, qv::FileExists(user)) << "the user's copy serves when the file cannot be written";

        // No close-down ran, yet the new start must show the entry disabled from what Disable
        // wrote.
        Start();
        ASSERT_EQ(1, Rows());
        EXPECT_EQ("QvKilled", Cell(0, 0));
        EXPECT_EQ("Disabled", Cell(0, 1));
        Stop();
    }
}

// Both places are folders, so nothing can be written. The Disable must be refused with a box
// naming both paths, and the row and the Run value stay as they were.
TEST_F(StartupProgramUnwritable, NeitherPlaceWritableKeepsTheValueAndSaysWhy) {
    MakeFolder(file);
    MakeFolder(user);
    qv::test::WriteRun(HKEY_CURRENT_USER, "QvStays", "stays.exe");
    Start();
    ShowStartupPage();
    ASSERT_EQ(1, Rows());
    SelectFirstRow();
    qv::test::MessageBoxCatcher boxes(IDOK, pi.dwProcessId);
    // Posted rather than sent: a sent click would not return while the modal box is open, and
    // posting lets the test go on to WaitFor.
    PostMessageA(Button("&Disable"), BM_CLICK, 0, 0);
    ASSERT_TRUE(boxes.WaitFor(1, 30000));
    const std::string text = qv::UpperCaseAscii(boxes.Texts()[0]);
    EXPECT_NE(std::string::npos, text.find(qv::UpperCaseAscii(file))) << text;
    EXPECT_NE(std::string::npos, text.find(qv::UpperCaseAscii(user))) << text;
    EXPECT_EQ("Active", Cell(0, 1));
    EXPECT_EQ(std::make_pair(DWORD(REG_SZ), std::string("stays.exe")), qv::test::ReadRun(HKEY_CURRENT_USER, "QvStays"));
}
