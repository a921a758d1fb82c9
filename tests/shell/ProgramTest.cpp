// The shipped Quorvane.exe, started as the user starts it and watched from outside.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/options/HotKeyTool.h"
#include "tests/support/FileSnapshot.h"
#include "tests/support/FindWindows.h"
#include "tests/support/RegistrySnapshot.h"
#include "tests/support/TestPaths.h"

namespace {
// Lies under Software\Zephlor, which the fixture's snapshot covers.
const char kOptionsKey[] = "Software\\Zephlor\\Quorvane\\Settings";

// A failed ASSERT_EQ returns only from this helper, not from the test.
void SetOption(const char* name, DWORD v) {
    qv::test::CreateKey(HKEY_LOCAL_MACHINE, kOptionsKey);
    HKEY k;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, kOptionsKey, 0, KEY_SET_VALUE, &k));
    RegSetValueExA(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
    RegCloseKey(k);
}

class Program : public ::testing::Test {
protected:
    void SetUp() override {
        std::string exe = qv::test::ShippedProgramFolder() + "Quorvane.exe";
        ASSERT_TRUE(FileExists(exe)) << exe;
        // Quoted, so a folder with spaces stays one argument.
        cmd = "\"" + exe + "\"";
    }
    static bool FileExists(const std::string& p) { return GetFileAttributesA(p.c_str()) != INVALID_FILE_ATTRIBUTES; }
    void Start() {
        STARTUPINFOA si{};
        si.cb = sizeof si;
        // The handles in pi are kept until TearDown closes them.
        ASSERT_TRUE(CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, nullptr, &si,
                                   &pi));
        started = true;
    }
    // Only after Start has run. A program still running is first asked to close through its main
    // window, given 15 s, and then ended with exit code 1; the handles are closed in every case.
    void TearDown() override {
        if (!started) return;
        if (WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT) {
            if (HWND m = Window("Quorvane", 776)) PostMessageA(m, WM_CLOSE, 0, 0);
            if (WaitForSingleObject(pi.hProcess, 15000) == WAIT_TIMEOUT) TerminateProcess(pi.hProcess, 1);
        }
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
    }
    std::string startupFile = qv::test::ShippedProgramFolder() + "startup.dat";
    // The program saves its startup list beside itself when it closes: what was there is put back.
    qv::test::FileSnapshot keptStartupFile{startupFile};
    // Finds a QvContainer window of the started process, shown or hidden, with exactly this title.
    // A width of 0 accepts any client width; otherwise it must match, e.g. 776 for the main window
    // or 500 for the splash.
    HWND Window(const char* title, int width = 0) {
        return qv::test::FindProcessWindowShownOrHidden(pi.dwProcessId, [&](HWND h) {
            RECT r{};
            GetClientRect(h, &r);
            return qv::test::WindowClass(h) == "QvContainer" && qv::test::WindowText(h) == title &&
                   (width == 0 || r.right == width);
        });
    }
    // Polls until cond holds; the bound is generous, for a loaded machine.
    template <class Cond>
    bool Until(Cond cond, DWORD ms = 60000) {
        // The unsigned difference of GetTickCount values stays right across its wraparound.
        for (DWORD start = GetTickCount(); !cond();) {
            // Gives up when the bound runs out or the process has ended, returning cond's last
            // result so a late success still counts.
            if (GetTickCount() - start > ms || WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0) return cond();
            Sleep(5);
        }
        return true;
    }
    bool Ended(DWORD ms) { return WaitForSingleObject(pi.hProcess, ms) == WAIT_OBJECT_0; }
    // The main window once the set-up has run and the loop answers.
    HWND Running() {
        HWND m = nullptr;
        DWORD_PTR r;
        // First waits for the window, then a WM_NULL answered within 30 s shows the message loop
        // is running; either failure gives nullptr.
        if (!Until([&] { return (m = Window("Quorvane", 776)) != nullptr; })) return nullptr;
        return SendMessageTimeoutA(m, WM_NULL, 0, 0, SMTO_NORMAL, 30000, &r) ? m : nullptr;
    }
    // The stored shortcut pressed in another program washes; CloseQVAfterWash then ends the program.
    void ShortcutWashes(bool inTray) {
        const WORD code = 0x4000 | 0x8000 | VK_F9;  // Ctrl+Alt+F9
        SetOption("LoadQVSystemTray", inTray ? 1 : 0);
        SetOption("CloseQVAfterWash", 1);
        // The stored shortcut is the same word the test then sends.
        SetOption("Shortcut", code);
        Start();
        HWND main = Running();
        ASSERT_NE(nullptr, main);
        if (!inTray) {
            EXPECT_TRUE(Until([&] { return IsWindowVisible(main) != FALSE; }));
        }
        // Visible exactly when the program was not started in the tray.
        EXPECT_EQ(!inTray, IsWindowVisible(main) != FALSE);
        ASSERT_TRUE(qv::test::SendShortcutFromAnotherProgram(code));
        bool progressSeen = false;
        // Ends when the process exits, checking each poll whether the progress window is showing.
        bool ended = Until([&] {
            HWND p = Window("Processing...");
            if (p && IsWindowVisible(p)) progressSeen = true;
            return WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0;
        });
        EXPECT_TRUE(ended) << "the wash ran to its end";
        EXPECT_EQ(!inTray, progressSeen) << "the progress window only while the window is shown";
    }

    // Members are destroyed after TearDown has closed the program, so the registry and startup.dat
    // are put back only once it is gone.
    qv::test::RegistrySnapshot keep{HKEY_LOCAL_MACHINE, "Software\\Zephlor"};
    std::string cmd;
    PROCESS_INFORMATION pi{};
    bool started = false;
};
}  // namespace

TEST_F(Program, StartInTrayNeverShowsTheMainWindow) {
    SetOption("LoadQVSystemTray", 1);
    Start();
    bool mainSeen = false, splashSeen = false;
    // Records whether the main window or the splash was ever visible at a poll, and returns the
    // main window.
    auto watch = [&] {
        HWND m = Window("Quorvane", 776);
        if (m && IsWindowVisible(m)) mainSeen = true;
        HWND s = Window("", 500);
        if (s && IsWindowVisible(s)) splashSeen = true;
        return m;
    };
    ASSERT_TRUE(Until([&] { return watch() && splashSeen; })) << "the splash shows also when starting in the tray";
    // The splash goes after its two seconds; the loop then answers.
    ASSERT_TRUE(Until([&] {
        watch();
        HWND s = Window("", 500);
        return !s || !IsWindowVisible(s);
    }));
    DWORD_PTR r;
    // The loop answering shows the start-up has finished.
    EXPECT_TRUE(SendMessageTimeoutA(watch(), WM_NULL, 0, 0, SMTO_NORMAL, 20000, &r));
    // Keeps watching for about half a second (50 × 10 ms), to catch the main window being shown
    // late.
    for (int i = 0; i < 50; ++i) {
        watch();
        Sleep(10);
    }
    EXPECT_FALSE(mainSeen);
    PostMessageA(watch(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(Ended(20000));
}

TEST_F(Program, WithoutTheOptionsKeyItStartsShown) {
    qv::test::DeleteKeyTree(HKEY_LOCAL_MACHINE, kOptionsKey);
    Start();
    ASSERT_TRUE(Until([&] {
        HWND m = Window("Quorvane", 776);
        return m && IsWindowVisible(m);
    }));
    HKEY k;
    // Running and closing the program does not create the options key.
    EXPECT_NE(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, kOptionsKey, 0, KEY_READ, &k)) << "never created";
    PostMessageA(Window("Quorvane", 776), WM_CLOSE, 0, 0);
    EXPECT_TRUE(Ended(20000));
    // Set to 99 first, so a failed GetExitCodeProcess cannot pass for 0.
    DWORD code = 99;
    GetExitCodeProcess(pi.hProcess, &code);
    EXPECT_EQ(0u, code);
}

// "Clean Now" in the real program: the progress window comes and goes, and with
// CloseQVAfterWash set the program ends by itself.
TEST_F(Program, CleanNowWashesAndEndsTheProgramWhenAskedTo) {
    SetOption("LoadQVSystemTray", 0);
    SetOption("CloseQVAfterWash", 1);
    Start();
    HWND main = nullptr;
    ASSERT_TRUE(Until([&] {
        main = Window("Quorvane", 776);
        return main && IsWindowVisible(main);
    }));
    HWND button = qv::test::FindChildWindow(main, [](HWND h) {
        return lstrcmpiA(qv::test::WindowClass(h).c_str(), "Button") == 0 && qv::test::WindowText(h) == "Clean Now";
    });
    ASSERT_NE(nullptr, button);
    // Posted rather than sent, so the test is not held while the program handles the click.
    PostMessageA(button, BM_CLICK, 0, 0);

    bool progressSeen = false, mainDisabledSeen = false;
    auto progressShown = [&] {
        HWND p = Window("Processing...");
        bool shown = p && IsWindowVisible(p);
        if (shown) progressSeen = true;
        // Counts if the main window was disabled at any poll while the progress window was
        // watched.
        if (IsWindow(main) && !IsWindowEnabled(main)) mainDisabledSeen = true;
        return shown;
    };
    ASSERT_TRUE(Until(progressShown)) << "the progress window comes";
    EXPECT_TRUE(Until([&] { return !progressShown(); })) << "and goes";
    EXPECT_TRUE(progressSeen);
    EXPECT_TRUE(mainDisabledSeen) << "the main window waits while the wash runs";
    // Once the progress window is gone, the program must exit by itself within 60 s.
    EXPECT_TRUE(Ended(60000)) << "CloseQVAfterWash ends the program after the wash";
    DWORD code = 99;
    GetExitCodeProcess(pi.hProcess, &code);
    EXPECT_EQ(0u, code);
}

TEST_F(Program, TheShortcutFromAnotherProgramWashes) { ShortcutWashes(false); }

TEST_F(Program, TheShortcutFromAnotherProgramWashesAlsoInTheTray) { ShortcutWashes(true); }
