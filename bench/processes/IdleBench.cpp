// What the main window costs while it sits on the Process page with N extra processes running:
// the processor time (user + system) of this process over S seconds of its message loop, as the
// system accounts it, and its share of one core. "memory" leaves it on the Memory page instead,
// where the Process page's timer is off: the difference is the page's.
//   wine build/test/bin/process_idle_bench.exe [extra-processes=100] [seconds=60] [process|memory]
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/processes/BenchSupport.h"
#include "common/ui/Application.h"
#include "quorvane/shell/MainUnit.h"

namespace {
// User plus kernel time of this process in seconds, as the system accounts it (under Wine, from
// the host's record of this process's threads). The host's "/proc/self/stat" read through Z: is
// not this process's record: its figures grew while this process slept in its message loop,
// where the host's record of this process, read from outside, stood still.
double ProcessorSeconds() {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return -1;
    auto ticks = [](const FILETIME& t) { return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    return static_cast<double>(ticks(kernel) + ticks(user)) / 1e7;
}

void RunMessageLoopFor(DWORD milliseconds) {
    const DWORD start = GetTickCount();
    for (DWORD elapsed = 0; elapsed < milliseconds; elapsed = GetTickCount() - start) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds - elapsed, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
}
}  // namespace

int main(int argc, char** argv) {
    const int extra = argc > 1 ? std::atoi(argv[1]) : 100;
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 60;
    const bool processPage = !(argc > 3 && std::string(argv[3]) == "memory");
    std::vector<qv::test::ProbeProcess> probes;
    if (!qv::bench::StartProbes(extra, probes)) return 1;
    qv::ui::Application().Initialize();
    qv::quorvane::TMainForm form;
    form.Show();
    const int page = processPage ? qv::quorvane::piProcess : qv::quorvane::piMemory;
    RECT r = form.RzGroupBar1->ItemRect(0, page);
    SendMessageA(form.RzGroupBar1->Handle(), WM_LBUTTONUP, 0,
                 MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    if (form.JvPageList1->ActivePageIndex() != page) {
        std::printf("the page did not open\n");
        return 1;
    }
    RunMessageLoopFor(3000);  // settle: the splash, the first ticks
    const double before = ProcessorSeconds();
    const unsigned fillsBefore = form.ProcessPage->Fills();
    RunMessageLoopFor(static_cast<DWORD>(seconds) * 1000);
    const double after = ProcessorSeconds();
    const unsigned fills = form.ProcessPage->Fills() - fillsBefore;
    if (before < 0 || after < 0) {
        std::printf("no processor account readable\n");
        return 1;
    }
    const double used = after - before;
    std::printf("%s page, %d extra processes, %d rows, %u fills in %d s: %.2f s of processor time, %.3f %% of a core\n",
                processPage ? "Process" : "Memory", extra, form.ProcessPage->RzListView1->Count(), fills, seconds, used, used * 100.0 / seconds);
    form.Close();
    return 0;
}
