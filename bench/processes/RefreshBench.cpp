// Refresh of the process list against a bare ToolHelp walk of the same processes, with N extra
// probe processes running; baseline and subjects alternate round by round (medians, min-max).
// The steady refresh is what every tick of the Process page pays; the first refresh of a new
// list also looks up every path and icon once.
//   wine build/test/bin/process_bench.exe [extra-processes=100] [rounds=7]
// The version byte is the system's: run it once as is and once with a per-program Windows
// version (bench/processes/run_benches.sh does both).
#include <windows.h>

#include <cstdio>

#include "bench/processes/BenchSupport.h"
#include "quorvane/processes/ProcessClass.h"

int main(int argc, char** argv) {
    qv::bench::TProbeRun run;
    if (!qv::bench::StartProbeRun(argc, argv, run)) return 1;
    qv::quorvane::TProcessList list(nullptr, nullptr);
    list.SetOSVersion(run.Version);
    list.Refresh();  // the items of this run, paths and icons looked up
    const std::vector<qv::bench::TSpread> t = qv::bench::TimeAlternating(
        run.Rounds, 3, {[] { qv::bench::BareWalk(); }, [&] { list.Refresh(); }});
    const std::vector<qv::bench::TSpread> first = qv::bench::TimeAlternating(
        run.Rounds, 1, {[] { qv::bench::BareWalk(); }, [&] {
                            qv::quorvane::TProcessList fresh(nullptr, nullptr);
                            fresh.SetOSVersion(run.Version);
                            fresh.Refresh();
                        }});
    std::printf("version byte %d, %d extra, %d processes walked, %d listed, %d rounds\n", int(run.Version), run.Extra,
                run.Walked, list.Count(), run.Rounds);
    qv::bench::PrintSpread("bare ToolHelp walk", t[0], t[0]);
    qv::bench::PrintSpread("Refresh", t[1], t[0]);
    qv::bench::PrintSpread("first Refresh of a new list", first[1], first[0]);
    return 0;
}
