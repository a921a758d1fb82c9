// How long the main window's set-up takes apart from the splash's fixed 2000 ms, against
// making a bare window of the same size in the same run.
#include <windows.h>

#include <cstdio>
#include <vector>

#include "bench/support/Timing.h"

#include "common/ui/Application.h"
#include "common/ui/Form.h"
#include "quorvane/shell/MainUnit.h"

namespace {
double Ms(LARGE_INTEGER a, LARGE_INTEGER b) {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return double(b.QuadPart - a.QuadPart) * 1000.0 / double(f.QuadPart);
}
}  // namespace

int main() {
    qv::ui::Application().Initialize();
    const int rounds = 5;
    std::vector<double> bareMs, mainMs, setupMs;
    for (int r = 0; r < rounds; ++r) {
        LARGE_INTEGER t0, t1, t2;
        QueryPerformanceCounter(&t0);
        {
            qv::ui::TFormOptions o;
            o.Border = qv::ui::TBorderStyle::None;
            o.ClientWidth = 776;
            o.ClientHeight = 601;
            qv::ui::TForm bare("Bare", o);
            bare.Show();
            qv::ui::Application().ProcessMessages();
        }
        QueryPerformanceCounter(&t1);
        {
            qv::quorvane::TMainForm main;
            main.Show();
            qv::ui::Application().ProcessMessages();
            setupMs.push_back(static_cast<double>(main.SetupMilliseconds()));
        }
        QueryPerformanceCounter(&t2);
        bareMs.push_back(Ms(t0, t1));
        mainMs.push_back(Ms(t1, t2) - 2000.0);
    }
    const qv::bench::TSpread bare = qv::bench::SpreadOf(bareMs), main = qv::bench::SpreadOf(mainMs),
                             setup = qv::bench::SpreadOf(setupMs);
    std::printf("main window, %d alternating rounds, medians (min-max)\n", rounds);
    std::printf("  bare 776 x 601 window       %7.1f ms (%.1f-%.1f)\n", bare.Median, bare.Min, bare.Max);
    std::printf("  main window without splash  %7.1f ms (%.1f-%.1f; set-up steps alone: %.0f ms, %.0f-%.0f)\n",
                main.Median, main.Min, main.Max, setup.Median, setup.Min, setup.Max);
    std::printf("  ratio main window / bare window: %.1f\n", main.Median / bare.Median);
    return 0;
}
