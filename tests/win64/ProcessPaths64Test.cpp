// On a 64-bit Windows this 32-bit program sees 64-bit processes too: their rows carry the full
// path of their image (the module list cannot be read across the bitness line) and an icon.
#include <windows.h>

#include <gtest/gtest.h>

#include "common/core/Text.h"
#include "quorvane/processes/ProcessClass.h"
#include "tests/processes/ProbeProcess.h"
#include "tests/support/Wow64.h"

using namespace qv;
using namespace qv::quorvane;

namespace {
// A native program that stays until it is ended.
class NativeProgram {
public:
    explicit NativeProgram(const std::string& commandLine) {
        started_ = test::StartNative(commandLine, pi_);
        if (started_) WaitForInputIdle(pi_.hProcess, 10000);
    }
    ~NativeProgram() {
        if (!started_) return;
        TerminateProcess(pi_.hProcess, 0);
        WaitForSingleObject(pi_.hProcess, 10000);
        CloseHandle(pi_.hThread);
        CloseHandle(pi_.hProcess);
    }
    bool Started() const { return started_; }
    DWORD Id() const { return pi_.dwProcessId; }

private:
    PROCESS_INFORMATION pi_{};
    bool started_ = false;
};
}  // namespace

TEST(ProcessList64, ANativeProcessHasItsFullPathAndIconWhateverTheVersionByte) {
    ASSERT_TRUE(test::RunsUnderWow64());
    NativeProgram notepad("notepad.exe");
    ASSERT_TRUE(notepad.Started());
    char system[MAX_PATH] = "";
    GetSystemDirectoryA(system, MAX_PATH);
    const std::string expected = std::string(system) + "\\notepad.exe";

    for (TWindowsVersion v : {wvUnknown, wvWinXP, wvWin2003}) {
        TProcessList list(nullptr, nullptr);
        list.SetOSVersion(v);
        list.Refresh();
        TProcessItem* item = nullptr;
        for (int i = 0; i < list.Count(); ++i)
            if (list.Items(i)->ProcessID() == notepad.Id()) item = list.Items(i);
        ASSERT_NE(nullptr, item) << int(v);
        EXPECT_TRUE(SameTextAscii("notepad.exe", item->ProcessName())) << int(v) << ": " << item->ProcessName();
        EXPECT_TRUE(SameTextAscii(expected, item->Path())) << int(v) << ": " << item->Path();
        EXPECT_TRUE(item->Icon() && test::IsLiveIcon(item->Icon())) << int(v);
        for (int i = 0; i < list.Count(); ++i) EXPECT_NE(GetCurrentProcessId(), list.Items(i)->ProcessID());
    }
}
