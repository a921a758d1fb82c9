// Every window and page of Quorvane as the user sees it, at the screen resolution the run was
// started with (96 and 120 pixels per inch): each text fits its control, each control its
// parent, no two visible siblings overlap, list columns hold their header and values. Filled
// with the machine's real figures first, then with the widest figures the labels must hold.
#include <gtest/gtest.h>

#include "common/thread/Thread.h"
#include "common/ui/Application.h"
#include "quorvane/memory/MemoryPage.h"
#include "quorvane/memory/ProgressBarFrm.h"
#include "quorvane/settings/AutoClean.h"
#include "quorvane/shell/About.h"
#include "quorvane/shell/ErrorUnit.h"
#include "quorvane/shell/MainUnit.h"
#include "quorvane/shell/SplashScr.h"
#include "tests/layout/LayoutCheck.h"
#include "tests/monitor/FakeProbe.h"
#include "tests/support/RegistrySnapshot.h"

namespace qv::quorvane {}
using namespace qv;
using namespace qv::quorvane;

namespace {
constexpr uint64_t MB = 1048576;

// The click spots lie over the buttons painted in the header picture; the special folders'
// rows scroll; a process's full path may be longer than its column.
const test::LayoutRules kMainRules{
    {{"Label3", "Image1"}, {"Label8", "Image1"}}, {"RzScrollBox1"}, {{"RzListView1", "Path"}}};

void Settle() {
    for (int i = 0; i < 5; ++i) {
        ui::Application().ProcessMessages();
        Sleep(5);
    }
}

void ExpectFits(HWND window, const std::string& what, const test::LayoutRules& rules = {}) {
    Settle();
    test::SaveScreenshot(window, what);
    auto faults = test::CheckLayout(window, rules);
    EXPECT_TRUE(faults.empty()) << what << " at " << test::ScreenDpi() << " dpi:\n" << test::Describe(faults);
}

class QuorvaneLayout : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ui::Application().Initialize();
        if (!IsMainThread()) InitMainThread();
    }
    test::RegistrySnapshot keep{HKEY_LOCAL_MACHINE, "Software\\Zephlor"};
};
}  // namespace

TEST_F(QuorvaneLayout, RunsAtTheResolutionItWasStartedWith) {
    if (test::ExpectedDpi() == 0) GTEST_SKIP() << "started without a chosen resolution";
    EXPECT_EQ(test::ExpectedDpi(), test::ScreenDpi());
}

TEST_F(QuorvaneLayout, MainWindowEveryPageAndTab) {
    TMainForm form;
    form.Show();
    form.SetPosition(ui::TPosition::ScreenCenter);
    const char* pages[] = {"memory", "process", "startup", "system", "options"};
    for (int p = piMemory; p <= piOptions; ++p) {
        form.SelectPage(p);
        if (p == piSystem) {
            for (int t = 0; t < form.SystemPage->SystemTabs->TabCount(); ++t) {
                form.SystemPage->SystemTabs->SetTabIndex(t);
                ExpectFits(form.Handle(), std::string("main-system-tab") + std::to_string(t), kMainRules);
            }
            form.SystemPage->SystemTabs->SetTabIndex(0);
        } else {
            ExpectFits(form.Handle(), std::string("main-") + pages[p], kMainRules);
        }
    }

    // The widest figures the Memory page's labels are made for: 999,999 MB of memory (axis),
    // a page file near 1 TB, 49 days of uptime, five-digit process counts.
    form.SelectPage(piMemory);
    test::FakeProbe probe;
    probe.Memory = {999'999 * MB, 888'888 * MB, 1023ull * 1024 * MB - 1, 1000ull * 1024 * MB};
    probe.Tick = 0xFFFFFFFFu;
    form.MemoryMonitor->Setup();
    form.MemoryMonitor->SetRunningProcesses(88888);
    ExpectFits(form.Handle(), "main-memory-widest", kMainRules);
}

TEST_F(QuorvaneLayout, SmallWindows) {
    TAboutUsFrm about;
    about.Show();
    ExpectFits(about.Handle(), "about");

    TErrorDialog error;
    error.LabelError->SetCaption("Access violation at address 0041C0DE in module 'Quorvane.exe'. Read of address 00000000.");
    error.Show();
    ExpectFits(error.Handle(), "error");

    TProgressFrm progress;
    progress.RzProgressBar1->SetTotalParts(100);
    progress.RzProgressBar1->SetPartsComplete(40);
    progress.Show();
    ExpectFits(progress.Handle(), "progress");

    TSplashScreen splash;
    splash.Show();
    ExpectFits(splash.Handle(), "splash");
}
