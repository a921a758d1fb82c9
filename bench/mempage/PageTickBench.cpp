// What one tick of each monitor timer costs on the page: the memory tick (figures into their
// labels and bars, the graph's level, the low-memory test) and the processor tick (the reading
// into the bar and both graphs), each against an empty timer handler called the same way in
// the same run. The probe reports new figures at every query, so every label of the tick gets
// a new text each time, as on a machine whose memory is busy. Each tick follows the paint of
// the previous one (as in the message loop); the tick is timed alone and with its paint.
// Needs a display.
#include <windows.h>

#include <cstdio>
#include <vector>

#include "bench/support/Timing.h"
#include "common/ui/Application.h"
#include "common/ui/Form.h"
#include "common/ui/Timer.h"
#include "quorvane/memory/MemoryFigures.h"
#include "quorvane/memory/MemoryPage.h"
#include "quorvane/memory/SystemProbe.h"

namespace {

// Figures that move with every query: available memory and page file by a few MB, the clock
// by just over a second, the processor times by a varying share of idle time.
class ChangingProbe : public qv::quorvane::TSystemProbe {
public:
    qv::quorvane::TMemoryStatus MemoryStatus() const override {
        ++n_;
        qv::quorvane::TMemoryStatus s;
        s.TotalPhys = 4ull << 30;
        s.AvailPhys = (1ull << 30) + (n_ % 997) * 3'145'728ull + n_ % 1000;
        s.TotalPageFile = 6ull << 30;
        s.AvailPageFile = (2ull << 30) + (n_ % 991) * 5'242'880ull;
        return s;
    }
    DWORD TickCount() const override { return 93'784'000u + static_cast<DWORD>(n_) * 1001u; }
    qv::quorvane::TProcessorTimes ProcessorTimes() const override {
        ++n_;
        qv::quorvane::TProcessorTimes t;
        t.Ok = true;
        t.Idle = n_ * 600'000ull + (n_ % 7) * 50'000ull;
        t.Kernel = n_ * 800'000ull;
        t.User = n_ * 200'000ull;
        return t;
    }

private:
    mutable unsigned long long n_ = 0;
};

double Now() {
    static const double perUs = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart) / 1e6;
    }();
    LARGE_INTEGER c;
    QueryPerformanceCounter(&c);
    return static_cast<double>(c.QuadPart) / perUs;
}

// Microseconds per tick over n ticks. Before each tick the pending paints are let through
// (untimed unless withPaint, when the paint that follows each tick is timed with it).
double RoundPerTick(qv::ui::TTimer& timer, int n, bool withPaint) {
    double total = 0;
    qv::ui::Application().ProcessMessages();
    for (int i = 0; i < n; ++i) {
        const double a = Now();
        timer.OnTimer(&timer);
        if (withPaint) qv::ui::Application().ProcessMessages();
        total += Now() - a;
        if (!withPaint) qv::ui::Application().ProcessMessages();
    }
    return total / n;
}

}  // namespace

int main() {
    ChangingProbe probe;
    qv::quorvane::SetSystemProbe(&probe);
    qv::ui::Application().Initialize();
    qv::ui::TFormOptions o;
    o.Caption = "Memory page";
    o.ClientWidth = 596;
    o.ClientHeight = 429;
    qv::ui::TForm page("Page", o);
    page.Show();
    qv::ui::TForm tab("CpuTab", [] {
        qv::ui::TFormOptions t;
        t.Caption = "CPU";
        t.ClientWidth = 600;
        t.ClientHeight = 200;
        return t;
    }());
    tab.Show();
    qv::quorvane::TMemoryMonitor monitor(&page);
    monitor.BuildCpuTabGroups(&tab);
    monitor.Setup();

    qv::ui::TTimer empty("Empty", 1000, false), memory("MemoryTimer", 1000, false), cpu("CPUTimer", 1000, false);
    volatile int sink = 0;
    empty.OnTimer = [&](qv::ui::TTimer*) { sink = sink + 1; };
    memory.OnTimer = [&](qv::ui::TTimer*) {
        monitor.MemoryTick();
        if (qv::quorvane::LowMemoryWashDue(true, 1, false)) sink = sink + 1;
    };
    cpu.OnTimer = [&](qv::ui::TTimer*) { monitor.ProcessorTick(); };

    const int rounds = 7, n = 300;
    std::vector<double> base, mem, memPaint, proc, procPaint;
    // Subject and baseline alternate within every round, so a slower spell of the machine
    // weighs on both.
    for (int r = 0; r < rounds; ++r) {
        base.push_back(RoundPerTick(empty, n, false));
        mem.push_back(RoundPerTick(memory, n, false));
        memPaint.push_back(RoundPerTick(memory, n, true));
        proc.push_back(RoundPerTick(cpu, n, false));
        procPaint.push_back(RoundPerTick(cpu, n, true));
    }
    const double b = qv::bench::SpreadOf(base).Median;
    std::printf("%d rounds of %d ticks, every figure changing at every tick\n", rounds, n);
    std::printf("%-36s %10s %20s %10s\n", "", "median us", "min - max us", "x empty");
    auto row = [&](const char* name, const std::vector<double>& samples) {
        const qv::bench::TSpread s = qv::bench::SpreadOf(samples);
        std::printf("%-36s %10.2f %9.2f - %-9.2f %10.1f\n", name, s.Median, s.Min, s.Max, s.Median / b);
    };
    row("empty timer handler", base);
    row("memory tick (page + low-memory)", mem);
    row("memory tick with its paint", memPaint);
    row("processor tick (bar + 2 graphs)", proc);
    row("processor tick with its paint", procPaint);
    qv::quorvane::SetSystemProbe(nullptr);
    return 0;
}
