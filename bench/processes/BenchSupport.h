// What the process benchmarks share: the baseline walk, the extra probes and the command line.
#pragma once
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/support/Timing.h"
#include "common/core/ToolHelp.h"
#include "common/core/WindowsVersion.h"
#include "tests/processes/ProbeProcess.h"

namespace qv::bench {

// What any process lister pays at least: one process snapshot, walked to its end.
inline int BareWalk() {
    int n = 0;
    ForEachProcess([&](const TProcessEntry&) {
        ++n;
        return true;
    });
    return n;
}

// Starts `count` sleeping probes with 1 to 3 threads each; false (with a message) when one
// does not start.
inline bool StartProbes(int count, std::vector<test::ProbeProcess>& probes) {
    for (int i = 0; i < count; ++i) {
        probes.push_back(test::ProbeProcess::Sleeper(1 + i % 3, 0, false, test::ProbePath(), 1800));
        if (!probes.back().Id()) {
            std::printf("could not start probe %d\n", i);
            return false;
        }
    }
    return true;
}

// "[extra-processes=100] [rounds=7]" from the command line, and the probes running.
struct TProbeRun {
    int Extra = 100;
    int Rounds = 7;
    std::vector<test::ProbeProcess> Probes;
    int Walked = 0;  // processes in one walk
    TWindowsVersion Version = wvUnknown;
};

// False (with a message) when a probe does not start.
inline bool StartProbeRun(int argc, char** argv, TProbeRun& run) {
    run.Extra = argc > 1 ? std::atoi(argv[1]) : 100;
    run.Rounds = argc > 2 ? std::atoi(argv[2]) : 7;
    if (run.Rounds < 5) run.Rounds = 5;
    if (!StartProbes(run.Extra, run.Probes)) return false;
    run.Walked = BareWalk();
    run.Version = ReadProcessListVersion();
    return true;
}

// "name  median ms (min-max)  ratio to the baseline's median".
inline void PrintSpread(const char* name, const TSpread& s, const TSpread& baseline) {
    std::printf("  %-34s %9.3f ms (%.3f-%.3f)  ratio %5.2f\n", name, s.Median / 1e3, s.Min / 1e3, s.Max / 1e3,
                baseline.Median > 0 ? s.Median / baseline.Median : 0.0);
}

}  // namespace qv::bench
