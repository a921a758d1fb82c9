// What the main window costs while it sits on the Process page with N extra processes running:
// the processor time (user + system) of this process over S seconds of its message loop, as the
// system accounts it, and its share of one core. The baseline, measured in the same run in
// alternation with it, is the floor any program pays for waking as often: the main window's own
// timers stopped and bare timers at the same periods (memory tick, processor tick, list refresh)
// that do nothing. "memory" leaves the window on the Memory page instead, where the Process
// page's timer is off.
//   wine build/test/bin/process_idle_bench.exe [extra-processes=100] [seconds=60] [rounds=3] [process|memory]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/processes/BenchSupport.h"
#include "common/ui/Application.h"
#include "common/ui/Timer.h"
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

// Percent of one core used over `seconds` of the message loop; negative when unreadable.
double CoreShare(int seconds) {
    const double before = ProcessorSeconds();
    RunMessageLoopFor(static_cast<DWORD>(seconds) * 1000);
    const double after = ProcessorSeconds();
    return before < 0 || after < 0 ? -1 : (after - before) * 100.0 / seconds;
}
}  // namespace

int main(int argc, char** argv) {
    const int extra = argc > 1 ? std::atoi(argv[1]) : 100;
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 60;
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    const bool processPage = !(argc > 4 && std::string(argv[4]) == "memory");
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

    // The window's timers as they run on this page, and the same periods for the floor.
    std::vector<qv::ui::TTimer*> own = {&form.MemoryTimer, &form.CPUTimer, &form.ProcessTimer};
    std::vector<UINT> periods;
    for (qv::ui::TTimer* t : own)
        if (t->Enabled()) periods.push_back(t->Interval());
    std::vector<double> window, baseline;
    unsigned fills = 0;
    for (int round = 0; round < rounds; ++round) {
        const unsigned fillsBefore = form.ProcessPage->Fills();
        window.push_back(CoreShare(seconds));
        fills += form.ProcessPage->Fills() - fillsBefore;

        std::vector<bool> wasOn;
        for (qv::ui::TTimer* t : own) {
            wasOn.push_back(t->Enabled());
            t->SetEnabled(false);
        }
        {
            std::vector<std::unique_ptr<qv::ui::TTimer>> bare;
            for (UINT period : periods) {
                bare.push_back(std::make_unique<qv::ui::TTimer>("Floor", period, true));
                bare.back()->OnTimer = [](qv::ui::TTimer*) {};
            }
            baseline.push_back(CoreShare(seconds));
        }
        for (size_t i = 0; i < own.size(); ++i) own[i]->SetEnabled(wasOn[i]);
        form.CPUTimer.Restart();  // the two monitor ticks count from one moment, as at start-up
        form.MemoryTimer.Restart();
    }
    for (double v : window)
        if (v < 0) {
            std::printf("no processor account readable\n");
            return 1;
        }
    const qv::bench::TSpread w = qv::bench::SpreadOf(window), f = qv::bench::SpreadOf(baseline);
    std::printf("%s page, %d extra processes, %d rows, %.1f fills a minute, %d rounds of %d s:\n",
                processPage ? "Process" : "Memory", extra, form.ProcessPage->RzListView1->Count(),
                fills * 60.0 / (rounds * seconds), rounds, seconds);
    std::printf("  %-42s %6.3f %% of a core (%.3f-%.3f)\n", "bare timers at the same periods (baseline)", f.Median,
                f.Min, f.Max);
    std::printf("  %-42s %6.3f %% of a core (%.3f-%.3f)  ratio %.2f\n", "main window", w.Median, w.Min, w.Max,
                f.Median > 0 ? w.Median / f.Median : 0.0);
    form.Close();
    return 0;
}
