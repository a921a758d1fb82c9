// The Process page's fill (Refresh and the rows brought up to date) against a bare ToolHelp walk
// of the same processes, with N extra probe processes; baseline and subjects alternate round by
// round (medians, min-max). "changed" fills come after every probe's priority class was switched,
// so each probe's row is rewritten and the rows sorted again; pending paints run between rounds.
//   wine build/test/bin/process_page_bench.exe [extra-processes=100] [rounds=7]
#include <windows.h>

#include <cstdio>

#include "bench/processes/BenchSupport.h"
#include "common/ui/Application.h"
#include "common/ui/Form.h"
#include "quorvane/processes/ProcessPage.h"

namespace {
qv::ui::TFormOptions HostOptions() {
    qv::ui::TFormOptions o;
    o.ClientWidth = 596;
    o.ClientHeight = 429;
    return o;
}
}  // namespace

int main(int argc, char** argv) {
    qv::bench::TProbeRun run;
    if (!qv::bench::StartProbeRun(argc, argv, run)) return 1;
    qv::ui::Application().Initialize();
    qv::ui::TForm host("BenchHost", HostOptions());
    auto* panel = host.Add<qv::ui::TPanel>("Process");
    panel->SetBounds(0, 0, 596, 429);
    host.Show();
    qv::quorvane::TProcessPage page(panel, host.Handle());
    qv::quorvane::TProcessList list(page.IconList.Handle(), nullptr);
    list.SetOSVersion(run.Version);
    page.SetProcessList(&list);
    page.FillProcessView();  // the rows of this run
    page.ColumnClick(qv::quorvane::pcPriority);  // sorted by the column that changes
    auto paints = [] { qv::ui::Application().ProcessMessages(); };

    const std::vector<qv::bench::TSpread> steady = qv::bench::TimeAlternating(
        run.Rounds, 3, {[] { qv::bench::BareWalk(); }, [&] { list.Refresh(); }, [&] { page.FillProcessView(); }},
        paints);
    bool idle = false;
    auto switchAll = [&] {
        paints();
        idle = !idle;
        for (auto& p : run.Probes) SetPriorityClass(p.Handle(), idle ? IDLE_PRIORITY_CLASS : NORMAL_PRIORITY_CLASS);
    };
    const std::vector<qv::bench::TSpread> changed = qv::bench::TimeAlternating(
        run.Rounds, 1, {[] { qv::bench::BareWalk(); }, [&] { page.FillProcessView(); }}, switchAll);
    std::printf("version byte %d, %d extra, %d processes walked, %d rows, %d images, %d rounds\n", int(run.Version),
                run.Extra, run.Walked, page.RzListView1->Count(), page.IconList.Count(), run.Rounds);
    qv::bench::PrintSpread("bare ToolHelp walk", steady[0], steady[0]);
    qv::bench::PrintSpread("Refresh", steady[1], steady[0]);
    qv::bench::PrintSpread("FillProcessView", steady[2], steady[0]);
    qv::bench::PrintSpread("FillProcessView, every probe changed", changed[1], changed[0]);
    page.SetProcessList(nullptr);
    return 0;
}
