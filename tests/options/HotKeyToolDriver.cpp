/*
 * Runs HotKeyTool.exe from the program folder as a child process and talks to it through two named
 * manual-reset events and its exit code. ShortcutHolder starts it in hold mode, waits for ready or
 * exit, and its destructor signals release. SendShortcutFromAnotherProgram runs send mode and
 * reads the exit code.
 */
#include "tests/options/HotKeyTool.h"

#include "common/core/Paths.h"

namespace qv::test {

namespace {
// Starts the tool with arguments; the process handle, empty when it did not start.
KernelHandle StartTool(const std::string& args) {
    std::string cmd = "\"" + ProgramFolder() + "HotKeyTool.exe\" " + args;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return {};
    CloseHandle(pi.hThread);
    return KernelHandle(pi.hProcess);
}
}  // namespace

ShortcutHolder::ShortcutHolder(quorvane::TShortCut code) {
    std::string base = "QvShortcutHolder-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(code);
    ready_.reset(CreateEventA(nullptr, TRUE, FALSE, (base + "-ready").c_str()));
    release_.reset(CreateEventA(nullptr, TRUE, FALSE, (base + "-release").c_str()));
    process_ = StartTool("hold " + std::to_string(code) + " " + base + "-ready " + base + "-release");
    if (!process_) return;
    HANDLE waits[] = {ready_.get(), process_.get()};
    // Ready wins a tie, being first in the array. The tool exiting (exit code 2 when refused) or
    // the 30 s timeout leaves held_ false.
    held_ = WaitForMultipleObjects(2, waits, FALSE, 30000) == WAIT_OBJECT_0;
}

ShortcutHolder::~ShortcutHolder() {
    SetEvent(release_.get());
    if (process_ && WaitForSingleObject(process_.get(), 30000) != WAIT_OBJECT_0) TerminateProcess(process_.get(), 1);
}

bool SendShortcutFromAnotherProgram(quorvane::TShortCut code) {
    KernelHandle p = StartTool("send " + std::to_string(code));
    if (!p) return false;
    if (WaitForSingleObject(p.get(), 30000) != WAIT_OBJECT_0) {
        TerminateProcess(p.get(), 1);
        return false;
    }
    // Preset to 1 so that a failed read counts as failure.
    DWORD exitCode = 1;
    GetExitCodeProcess(p.get(), &exitCode);
    return exitCode == 0;
}

}  // namespace qv::test
