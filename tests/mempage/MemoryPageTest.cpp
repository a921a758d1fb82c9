// The Memory page's monitor on a window of its own: which figure goes into which control, the
// two ticks, the processor groups of the "CPU" tab, and the graphs' copies to the clipboard.
#include "quorvane/memory/MemoryPage.h"

#include <gtest/gtest.h>

#include <vector>

#include "UiTestSupport.h"
#include "common/core/Handles.h"
#include "common/core/WindowsVersion.h"
#include "common/ui/Clipboard.h"
#include "quorvane/memory/CpuUsage.h"
#include "quorvane/memory/MemoryFigures.h"
#include "quorvane/sysinfo/WindowsFacts.h"
#include "tests/monitor/FakeProbe.h"
#include "tests/support/MessagePump.h"

using namespace qv;
using namespace qv::quorvane;

namespace {
// MB and GB are 2^20 and 2^30 bytes; the fixture's figures are built from them so that each
// caption below can be worked out by hand.
constexpr uint64_t MB = 1048576, GB = 1073741824;

// Each test gets its own host form of 596 by 429, a monitor built on it and a FakeProbe; probe is
// declared first, so it is destroyed last and stays registered until the monitor is gone.
class MonitorOnAWindow : public test::UiTest {
protected:
    void SetUp() override {
        page = std::make_unique<test::HostForm>(596, 429);
        monitor = std::make_unique<TMemoryMonitor>(page.get());
        // Physical memory is 2048 MB with 512 MB plus one byte available, so the megabyte captions
        // show their rounding; the page file is 4 GB with 1 GB available.
        probe.Memory = {2048 * MB, 512 * MB + 1, 4 * GB, 1 * GB};
        probe.Tick = 0;
    }
    test::FakeProbe probe;
    std::unique_ptr<test::HostForm> page;
    std::unique_ptr<TMemoryMonitor> monitor;
};

// Every pixel of a bitmap, top row first.
std::vector<DWORD> PixelsOf(HBITMAP bmp, int& w, int& h) {
    BITMAP bm{};
    GetObjectA(bmp, sizeof bm, &bm);
    w = bm.bmWidth;
    h = bm.bmHeight;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    // A negative height asks GetDIBits for a top-down copy, so row 0 of the vector is the top row
    // of the bitmap.
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    // At 32 bits per pixel each pixel fills exactly one DWORD of the vector, with no row padding.
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    std::vector<DWORD> px(static_cast<size_t>(w) * h);
    // GetDIBits needs a device context, so the screen's is borrowed and given back straight after.
    HDC dc = GetDC(nullptr);
    GetDIBits(dc, bmp, 0, h, px.data(), &bi, DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    return px;
}

// The graph's own window as it is on the screen.
GdiObject OwnPixels(const ui::TScope* scope) {
    // The rectangle starts at the graph's own top-left corner and spans its full width and height,
    // the same area a correct copy must cover.
    RECT r{0, 0, scope->Width(), scope->Height()};
    return GdiObject(ui::CopyWindowPixels(scope->Handle(), r));
}

GdiObject ClipboardBitmap() {
    GdiObject copy;
    if (!OpenClipboard(nullptr)) return copy;
    // The clipboard keeps ownership of the handle it returns, so CopyImage makes a separate bitmap
    // that the GdiObject owns and that stays valid after CloseClipboard.
    if (HANDLE h = GetClipboardData(CF_BITMAP)) copy.reset(CopyImage(h, IMAGE_BITMAP, 0, 0, 0));
    CloseClipboard();
    return copy;
}

void EmptyTheClipboard() {
    // Emptying first means a bitmap left over from an earlier test cannot pass the check; if the
    // clipboard cannot be opened, the assertion ends the helper.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
}
}  // namespace

// What is on the clipboard is exactly the graph: its size, and pixel for pixel its own window.
void ExpectClipboardHoldsTheGraph(const ui::TScope* scope) {
    GdiObject clip = ClipboardBitmap();
    ASSERT_TRUE(clip) << scope->Name() << ": no bitmap on the clipboard";
    GdiObject own = OwnPixels(scope);
    int cw = 0, ch = 0, ow = 0, oh = 0;
    std::vector<DWORD> c = PixelsOf(static_cast<HBITMAP>(clip.get()), cw, ch);
    std::vector<DWORD> o = PixelsOf(static_cast<HBITMAP>(own.get()), ow, oh);
    EXPECT_EQ(scope->Width(), cw) << scope->Name();
    EXPECT_EQ(scope->Height(), ch) << scope->Name();
    size_t differing = 0;
    // Only the low 24 bits are compared, because the top byte of a 32-bit BI_RGB pixel carries no
    // colour; the loop stops at the shorter vector, and a size mismatch is reported by the width
    // and height checks above.
    for (size_t i = 0; i < c.size() && i < o.size(); ++i) differing += (c[i] & 0xFFFFFF) != (o[i] & 0xFFFFFF);
    EXPECT_EQ(0u, differing) << scope->Name() << ": pixels not those of the graph";
}

TEST_F(MonitorOnAWindow, GraphsHaveTheirSizesBaseLinesAndMenus) {
    // The CPU tab is built on the page itself, so that JvSimScope2 and PopupMenu4 exist next to
    // the two memory-page graphs.
    monitor->BuildCpuTabGroups(page.get(), 8, 200);
    struct Graph {
        ui::TScope* scope;
        int width, height, baseLine;
        ui::TPopupMenu* menu;
    } graphs[] = {{monitor->JvSimScope1, 275, 129, 75, &monitor->PopupMenu5},
                  {monitor->JvSimScope3, 257, 129, 88, &monitor->PopupMenu6},
                  {monitor->JvSimScope2, 443, 140, 75, &monitor->PopupMenu4}};
    for (const Graph& g : graphs) {
        ASSERT_NE(nullptr, g.scope);
        EXPECT_EQ(g.width, g.scope->Width()) << g.scope->Name();
        EXPECT_EQ(g.height, g.scope->Height()) << g.scope->Name();
        EXPECT_EQ(g.baseLine, g.scope->BaseLine()) << g.scope->Name();
        EXPECT_EQ(100, g.scope->Interval()) << g.scope->Name() << ": one move a second";
        // Building the groups sets no graph moving; Setup starts the memory graph, and the first
        // processor tick starts the processor graphs.
        EXPECT_FALSE(g.scope->Active()) << g.scope->Name() << ": still until set up or ticked";
        EXPECT_EQ(g.menu, g.scope->PopupMenu) << g.scope->Name();
        ASSERT_EQ(1u, g.menu->Items().Items().size()) << g.menu->Name();
        EXPECT_EQ("&Copy to Clipboard", g.menu->Items().Items()[0]->Caption);
    }
    EXPECT_TRUE(monitor->RzProgressBar4->Orientation() == ui::TBarOrientation::Vertical);
}

TEST_F(MonitorOnAWindow, StartUpAndMemoryTickPutEachFigureInItsPlace) {
    // Setup fills both the start-up-only captions and the first tick's figures.
    monitor->Setup();
    EXPECT_EQ("2048 MB", monitor->Label10->Caption());
    // 2048 MB minus (512 MB + 1 byte) is 1535 MB plus 1048575 bytes, which rounds up to 1536; the
    // available 512 MB + 1 byte likewise rounds up to 513.
    EXPECT_EQ("1536 MB", monitor->Label7->Caption()) << "2048 MB less 512 MB and a byte, rounded up";
    EXPECT_EQ("513 MB", monitor->Label6->Caption());
    EXPECT_EQ(FormatByteSize(4.0 * GB), monitor->Label21->Caption());
    EXPECT_EQ(FormatByteSize(3.0 * GB), monitor->Label20->Caption());
    EXPECT_EQ(FormatByteSize(1.0 * GB), monitor->Label17->Caption());
    EXPECT_EQ("2048", monitor->RzLabel15->Caption());
    // The axis runs from the total (2048) through half of it (1024) to 0.
    EXPECT_EQ("1024", monitor->RzLabel46->Caption());
    EXPECT_EQ("0", monitor->RzLabel47->Caption());
    EXPECT_EQ(ReadOSName(), monitor->Label30->Caption());
    // The available memory is 25.00005 % of the total, shown as 25; 1 GB free of 4 GB makes the
    // page file 75 % used.
    EXPECT_EQ(25, monitor->RzProgressBar1->Percent());
    EXPECT_EQ(75, monitor->RzProgressBar2->Percent());
    EXPECT_EQ(25, monitor->JvSimScope1->Position());
    EXPECT_TRUE(monitor->JvSimScope1->Active()) << "the memory graph scrolls from start-up on";
    EXPECT_FALSE(monitor->JvSimScope3->Active()) << "the processor graph waits for its first tick";

    // Now 1024 MB of 2048 MB + 1 byte is free, just under 50 %, which is shown as 50; the used
    // memory is 1024 MB + 1 byte, which makes 1025 MB.
    probe.Memory = {2048 * MB + 1, 1024 * MB, 8 * GB, 2 * GB};
    // 93784000 ms is 86400000 (one day) + 7200000 (2 h) + 180000 (3 min) + 4000 (4 s).
    probe.Tick = 93784000;
    monitor->MemoryTick();
    EXPECT_EQ(50, monitor->RzProgressBar1->Percent());
    EXPECT_EQ(75, monitor->RzProgressBar2->Percent());
    EXPECT_EQ("1025 MB", monitor->Label7->Caption());
    EXPECT_EQ("1024 MB", monitor->Label6->Caption());
    EXPECT_EQ("1 D 2 H 3 M 4 S ", monitor->Label32->Caption());
    EXPECT_EQ(50, monitor->JvSimScope1->Position()) << "the level the bar shows";
    // Set at start-up only.
    EXPECT_EQ("2048 MB", monitor->Label10->Caption());
    EXPECT_EQ(FormatByteSize(4.0 * GB), monitor->Label21->Caption());
    EXPECT_EQ(FormatByteSize(3.0 * GB), monitor->Label20->Caption());
    EXPECT_EQ("2048", monitor->RzLabel15->Caption());

    monitor->SetRunningProcesses(37);
    EXPECT_EQ("37", monitor->Label31->Caption());
}

TEST_F(MonitorOnAWindow, ProcessorTickFeedsTheBarAndBothGraphs) {
    if (!IsNtFamily()) GTEST_SKIP() << "the processor times come from the NT reader";
    test::HostForm cpuTab(600, 200);
    monitor->BuildCpuTabGroups(&cpuTab);
    probe.Times = {true, 1000, 5000, 2000};
    monitor->ProcessorTick();  // the first reading has nothing to compare with
    EXPECT_EQ(0, monitor->RzProgressBar4->Percent());
    EXPECT_TRUE(monitor->JvSimScope2->Active());
    EXPECT_TRUE(monitor->JvSimScope3->Active());
    // 1000 units passed (kernel 700 of which 300 idle, user 300): 70 % busy.
    probe.Times = {true, 1300, 5700, 2300};
    monitor->ProcessorTick();
    EXPECT_EQ(70, monitor->RzProgressBar4->Percent());
    EXPECT_EQ(70, monitor->JvSimScope2->Position());
    EXPECT_EQ(70, monitor->JvSimScope3->Position());
    // Setup is never called in this test, so the memory graph was never started and has taken no
    // step.
    EXPECT_FALSE(monitor->JvSimScope1->Active()) << "the processor tick leaves the memory graph alone";
    EXPECT_EQ(0, monitor->JvSimScope1->Steps());
}

// The graphs have no timers of their own (each would wake the sleeping program once more a
// second): the processor tick moves every moving graph once, the processor graphs from the tick
// after their first level on, and nothing else moves them.
TEST_F(MonitorOnAWindow, EachProcessorTickMovesEachMovingGraphOnce) {
    test::HostForm cpuTab(600, 200);
    monitor->BuildCpuTabGroups(&cpuTab);
    monitor->Setup();
    ui::TScope* const graphs[] = {monitor->JvSimScope1, monitor->JvSimScope2, monitor->JvSimScope3};
    // The first tick steps only the memory graph, which Setup has already started; the processor
    // graphs take their first level here and begin moving from the next tick.
    monitor->ProcessorTick();
    for (ui::TScope* g : graphs) EXPECT_EQ(g == monitor->JvSimScope1 ? 1 : 0, g->Steps()) << g->Name();
    monitor->ProcessorTick();
    for (ui::TScope* g : graphs) EXPECT_EQ(g == monitor->JvSimScope1 ? 2 : 1, g->Steps()) << g->Name();
    // The predicate never holds, so messages, including any timer's, are pumped for the full 1200
    // ms; step counts that stay the same show that nothing but the tick moves a graph.
    test::PumpMessagesUntil([] { return false; }, 1200);  // longer than a graph's interval
    for (ui::TScope* g : graphs) EXPECT_EQ(g == monitor->JvSimScope1 ? 2 : 1, g->Steps()) << g->Name();
}

TEST_F(MonitorOnAWindow, ProcessorTickWithoutTheCpuTabFeedsTheMemoryPageGraph) {
    if (!IsNtFamily()) GTEST_SKIP() << "the processor times come from the NT reader";
    probe.Times = {true, 1000, 5000, 2000};
    monitor->ProcessorTick();
    probe.Times = {true, 1300, 5700, 2300};
    monitor->ProcessorTick();
    EXPECT_EQ(70, monitor->JvSimScope3->Position());
    // Without BuildCpuTabGroups the CPU tab graph is never created, and the tick must cope with it
    // being null.
    EXPECT_EQ(nullptr, monitor->JvSimScope2);
}

TEST_F(MonitorOnAWindow, CopyOfTheCpuTabGraphIsExactlyItsPixels) {
    test::HostForm cpuTab(600, 200);
    monitor->BuildCpuTabGroups(&cpuTab);
    for (int i = 0; i < 30; ++i) {
        // Positions 0, 3, ..., 87 over 30 steps leave a varied trace, so a copy of the wrong
        // pixels would differ somewhere.
        monitor->JvSimScope2->SetPosition(i * 3);
        monitor->JvSimScope2->Step();
    }
    EmptyTheClipboard();
    // This clicks the menu's single item, checked above to be "&Copy to Clipboard".
    monitor->PopupMenu4.Items().Items()[0]->Click();
    ExpectClipboardHoldsTheGraph(monitor->JvSimScope2);
}
