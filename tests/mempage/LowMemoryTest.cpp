// The monitor inside the real main window: its groups on the Memory page, the two monitor
// timers, the low-memory test at the end of every memory tick, and the copies of its graphs.
#include <gtest/gtest.h>

#include <vector>

#include "UiTestSupport.h"
#include "common/core/Handles.h"
#include "common/thread/Thread.h"
#include "common/ui/Application.h"
#include "quorvane/memory/MemoryFigures.h"
#include "quorvane/memory/MemoryPage.h"
#include "quorvane/memory/RelThrd.h"
#include "quorvane/settings/AutoClean.h"
#include "quorvane/shell/MainUnit.h"
#include "tests/monitor/FakeProbe.h"
#include "tests/support/MessagePump.h"
#include "tests/support/RegistrySnapshot.h"

using namespace qv;
using namespace qv::quorvane;

void ExpectClipboardHoldsTheGraph(const ui::TScope* scope);  // MemoryPageTest.cpp

namespace {
constexpr uint64_t MB = 1048576;

// One main window for the suite: its set-up holds the splash for two seconds.
class MemoryPageInMainWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ui::Application().Initialize();
        if (!IsMainThread()) InitMainThread();  // the washes hand their end back to this thread
        form = new TMainForm();
        form->Show();
    }
    static void TearDownTestSuite() {
        delete form;
        form = nullptr;
    }
    void SetUp() override {
        // Washes here are of 0 MB and never end the program.
        test::DeleteKeyTree(HKEY_LOCAL_MACHINE, kOptionsKeyPath);
        form->JvTrackBar1->SetPosition(0);
    }
    void TearDown() override {
        form->AutoClean->RzCheckBox7->SetChecked(false);
        ASSERT_TRUE(test::PumpMessagesUntil([] { return !form->WashRunningOrWaiting(); }));
    }
    static void MemoryTick() { form->MemoryTimer.OnTimer(&form->MemoryTimer); }
    // 10 MB free of 8 GB under a limit of 100 MB: every tick finds memory low.
    static void AlwaysBelowTheLimit(test::FakeProbe& probe) {
        probe.Memory = {8192 * MB, 10 * MB, 8192 * MB, 4096 * MB};
        form->AutoClean->RzCheckBox7->SetChecked(true);
        form->AutoClean->RzSpinEdit2->SetValue(100);
    }
    static TMainForm* form;
    test::RegistrySnapshot keep{HKEY_LOCAL_MACHINE, "Software\\Zephlor"};
};
TMainForm* MemoryPageInMainWindow::form = nullptr;

RECT BoundsOf(const ui::TControl* c) { return {c->Left(), c->Top(), c->Left() + c->Width(), c->Top() + c->Height()}; }
}  // namespace

TEST_F(MemoryPageInMainWindow, GroupsFillThePageAboveMemoryToFreeWithoutOverlapping) {
    TMemoryMonitor& m = *form->MemoryMonitor;
    struct Group {
        ui::TGroupBox* box;
        const char* caption;
    } groups[] = {{m.RzGroupBox1, "Memory Usage History"}, {m.RzGroupBox2, "CPU Usage"},
                  {m.RzGroupBox3, "Memory Usage"},         {m.RzGroupBox4, "System"},
                  {m.RzGroupBox5, "Paging File"},          {m.RzGroupBox6, "Memory Monitor"}};
    for (size_t i = 0; i < std::size(groups); ++i) {
        const Group& g = groups[i];
        EXPECT_EQ(form->Memory, g.box->Parent()) << g.caption;
        RECT r = BoundsOf(g.box);
        EXPECT_GE(r.left, 0) << g.caption;
        EXPECT_LE(r.right, 596) << g.caption;
        EXPECT_LE(r.bottom, form->RzGroupBox7->Top()) << g.caption << " reaches into \"Memory To Free\"";
        for (size_t j = i + 1; j < std::size(groups); ++j) {
            RECT o = BoundsOf(groups[j].box), both;
            EXPECT_FALSE(IntersectRect(&both, &r, &o)) << g.caption << " overlaps " << groups[j].caption;
        }
    }
    struct Caption {
        const char* value;
        const char* caption;
    } captions[] = {{"Label10", "Total:"},         {"Label7", "Used:"},
                    {"Label6", "Available:"},      {"Label21", "Max Size:"},
                    {"Label20", "Used:"},          {"Label17", "Available:"},
                    {"Label32", "System Uptime:"}, {"Label31", "Running Processes:"},
                    {"Label30", "Windows:"},       {"RzProgressBar1", "Physical Memory Available"},
                    {"RzProgressBar2", "Page File Usage"}};
    for (const Caption& c : captions) {
        ui::TControl* label = form->Memory->FindControl(std::string(c.value) + "Caption");
        ASSERT_NE(nullptr, label) << c.value;
        EXPECT_EQ(c.caption, label->Caption()) << c.value;
        EXPECT_NE(nullptr, form->Memory->FindControl(c.value));
    }
    EXPECT_FALSE(m.Label10->Caption().empty()) << "filled by the set-up";
    EXPECT_TRUE(m.JvSimScope1->Active());
}

TEST_F(MemoryPageInMainWindow, MonitorTimersRunFromTheStartAlsoInTheTray) {
    // The start-up applies the stored refresh rate (index i: (i + 1) x 500 ms).
    EXPECT_EQ(static_cast<UINT>((form->Settings->AutoRefreshInterval() + 1) * 500), form->MemoryTimer.Interval());
    EXPECT_EQ(1000u, form->CPUTimer.Interval());
    form->HideToTray();
    EXPECT_TRUE(form->MemoryTimer.Enabled());
    EXPECT_TRUE(form->CPUTimer.Enabled());
    // The ticks themselves come through the message loop while hidden too.
    std::string before = form->MemoryMonitor->Label32->Caption();
    test::FakeProbe probe;
    probe.Memory = {1024 * MB, 512 * MB, 1024 * MB, 512 * MB};
    probe.Tick = 93784000;
    EXPECT_TRUE(test::PumpMessagesUntil([&] { return form->MemoryMonitor->Label32->Caption() == "1 D 2 H 3 M 4 S "; },
                                        5000));
    EXPECT_TRUE(test::PumpMessagesUntil([&] { return form->MemoryMonitor->JvSimScope3->Active(); }, 5000));
    form->RestoreFromTray();
}

TEST_F(MemoryPageInMainWindow, LowMemoryLimitIsExactThroughTheProbe) {
    struct Case {
        const char* what;
        bool enabled;
        int limitMB;
        uint64_t available;
        bool washes;
    } cases[] = {
        {"exactly at the limit", true, 100, 100 * MB, false},
        {"one byte below it", true, 100, 100 * MB - 1, true},
        {"far above it", true, 100, 4096 * MB, false},
        {"switched off", false, 100, 0, false},
        {"limit of 1 MB, one byte below", true, 1, MB - 1, true},
    };
    test::FakeProbe probe;
    probe.Tick = 10'000'000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        probe.Tick += kLowMemoryWashPauseMs;  // clear of the previous case's wash
        form->AutoClean->RzCheckBox7->SetChecked(c.enabled);
        form->AutoClean->RzSpinEdit2->SetValue(c.limitMB);
        ASSERT_EQ(c.limitMB, form->AutoClean->LimitInForce());
        probe.Memory = {8192 * MB, c.available, 8192 * MB, 4096 * MB};
        MemoryTick();
        EXPECT_EQ(c.washes ? 1 : 0, form->WashesInFlight());
        EXPECT_EQ(!c.washes, form->RzButton1->Enabled()) << "a wash started as \"Clean Now\" does";
        ASSERT_TRUE(test::PumpMessagesUntil([] { return !form->WashRunningOrWaiting(); }));
        EXPECT_TRUE(form->RzButton1->Enabled());
    }
}

TEST_F(MemoryPageInMainWindow, NoFurtherLowMemoryWashWhileOneRunsOrWaits) {
    test::FakeProbe probe;
    probe.Tick = 20'000'000;
    AlwaysBelowTheLimit(probe);
    WashLock.Enter();  // the wash that starts waits for its turn
    MemoryTick();
    ASSERT_EQ(1, form->WashesInFlight());
    for (int i = 0; i < 3; ++i) MemoryTick();
    EXPECT_EQ(1, form->WashesInFlight()) << "low-memory ticks queue nothing behind a waiting wash";
    form->MemoryCleanTimer.OnTimer(&form->MemoryCleanTimer);
    EXPECT_EQ(2, form->WashesInFlight()) << "the periodic wash is not held back";
    WashLock.Leave();
    ASSERT_TRUE(test::PumpMessagesUntil([] { return !form->WashRunningOrWaiting(); }));
    probe.Tick += kLowMemoryWashPauseMs;
    MemoryTick();
    EXPECT_EQ(1, form->WashesInFlight()) << "a minute after the last wash ended the test runs as usual";
    // Its end is recorded on this probe's clock: once the probe has gone, the machine's own
    // clock would stamp it, and the next test's clock could fall within a minute of that.
    ASSERT_TRUE(test::PumpMessagesUntil([] { return !form->WashRunningOrWaiting(); }));
}

// A limit above what is ever free: the test holds at every tick. Each wash disables the main
// window while it runs, so the next one waits a minute from the end of the last automatic one,
// and the user can reach the box in between.
TEST_F(MemoryPageInMainWindow, LowMemoryWashesKeepAMinuteFromTheLastAutomaticWash) {
    test::FakeProbe probe;
    probe.Tick = 30'000'000;
    AlwaysBelowTheLimit(probe);
    std::vector<int> washedAt;  // seconds
    int disabledTicks = 0;
    for (int second = 0; second < 180; ++second) {
        MemoryTick();
        if (form->WashRunningOrWaiting()) {
            washedAt.push_back(second);
            ASSERT_TRUE(test::PumpMessagesUntil([] { return !form->WashRunningOrWaiting(); }));
        }
        test::PumpMessagesUntil([] { return false; }, 0);
        if (!form->Enabled()) ++disabledTicks;
        probe.Tick += 1000;
    }
    EXPECT_EQ((std::vector<int>{0, 60, 120}), washedAt);
    EXPECT_EQ(0, disabledTicks) << "enabled again after each wash";

    // The periodic wash counts as automatic: the low-memory one waits a minute after it too.
    form->MemoryCleanTimer.OnTimer(&form->MemoryCleanTimer);
    ASSERT_TRUE(test::PumpMessagesUntil([] { return !form->WashRunningOrWaiting(); }));
    probe.Tick += kLowMemoryWashPauseMs - 1;
    MemoryTick();
    EXPECT_FALSE(form->WashRunningOrWaiting());
    probe.Tick += 1;
    MemoryTick();
    EXPECT_TRUE(form->WashRunningOrWaiting());
    ASSERT_TRUE(test::PumpMessagesUntil([] { return !form->WashRunningOrWaiting(); }));

    // One click of the user's unticks the box between washes.
    form->SelectPage(piOptions);
    MemoryTick();
    ui::TCheckBox* box = form->AutoClean->RzCheckBox7;
    RECT r;
    GetClientRect(box->Handle(), &r);
    PostMessageA(box->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, r.bottom / 2));
    PostMessageA(box->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, r.bottom / 2));
    EXPECT_TRUE(test::PumpMessagesUntil([&] { return !box->Checked(); }, 2000));
    EXPECT_FALSE(form->Settings->CleanOnMemLimit());
    form->SelectPage(piMemory);
}

TEST_F(MemoryPageInMainWindow, EachGraphCopiesExactlyItsPixelsToTheClipboard) {
    form->SelectPage(piMemory);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
    // Through the real right-button release on the memory graph.
    ui::TScope* scope1 = form->MemoryMonitor->JvSimScope1;
    test::WhenMenuOpens(nullptr, {VK_DOWN, VK_RETURN});
    SendMessageA(scope1->Handle(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(10, 10));
    SendMessageA(scope1->Handle(), WM_RBUTTONUP, 0, MAKELPARAM(10, 10));
    ExpectClipboardHoldsTheGraph(scope1);
    // The processor graph's own menu copies the processor graph.
    form->MemoryMonitor->PopupMenu6.Items().Items()[0]->Click();
    ExpectClipboardHoldsTheGraph(form->MemoryMonitor->JvSimScope3);
}
