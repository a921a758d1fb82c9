// The monitor's work per timer tick: one memory tick's figures and one processor reading, each
// against an empty call measured in the same run, in alternation; medians with their extremes.
#include <windows.h>

#include <cstdio>

#include "bench/support/Timing.h"
#include "quorvane/memory/CpuUsage.h"
#include "quorvane/memory/MemoryFigures.h"

namespace {

volatile int g_sink;

__attribute__((noinline)) void Empty() { g_sink = 0; }
__attribute__((noinline)) void MemoryTick() { g_sink = static_cast<int>(qv::quorvane::ReadMemoryTickFigures().UptimeText.size()); }
__attribute__((noinline)) void MemoryTickFiguresOnly() {
    static const qv::quorvane::TMemoryStatus s = qv::quorvane::SystemProbe().MemoryStatus();
    g_sink = static_cast<int>(qv::quorvane::ComputeMemoryTickFigures(s, 93784000).UsedText.size());
}
__attribute__((noinline)) void ProcessorReading() { g_sink = qv::quorvane::GetCpuUsage(); }

}  // namespace

int main() {
    const int n = 20000;
    struct {
        const char* name;
        void (*fn)();
    } cases[] = {
        {"empty call", Empty},
        {"memory tick (query, figures, texts)", MemoryTick},
        {"memory tick figures from a status", MemoryTickFiguresOnly},
        {"processor reading (GetCpuUsage)", ProcessorReading},
    };
    std::vector<std::function<void()>> calls;
    for (const auto& c : cases) calls.push_back(c.fn);
    const std::vector<qv::bench::TSpread> t = qv::bench::TimeAlternating(9, n, calls);
    std::printf("%-40s %12s %22s %10s\n", "", "us/call", "min-max", "x empty");
    for (size_t i = 0; i < t.size(); ++i)
        std::printf("%-40s %12.4f %10.4f-%-11.4f %10.1f\n", cases[i].name, t[i].Median, t[i].Min, t[i].Max,
                    t[i].Median / t[0].Median);
    return 0;
}
