// The wash thread with real windows: a plain main window and the progress window, on the
// UI thread of this test, with the worker handing every window change over.
#include "quorvane/memory/RelThrd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/thread/Thread.h"
#include "common/ui/Application.h"
#include "common/ui/Timer.h"
#include "quorvane/memory/ProgressBarFrm.h"

using namespace qv;
using namespace qv::quorvane;

namespace {
class RelocateThread : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ui::Application().Initialize();
        InitMainThread();
    }
    void SetUp() override {
        ui::TFormOptions o;
        o.ClientWidth = 300;
        o.ClientHeight = 200;
        o.TaskbarButton = true;
        main = std::make_unique<ui::TForm>("Main", o);
        ui::Application().SetMainForm(main.get());
        progress = std::make_unique<TProgressFrm>();
        progress->OnShow = [this](ui::TForm*) { ++shows; };
        main->Show();
    }
    void TearDown() override {
        progress.reset();
        main.reset();
    }
    // Starts a wash as the program does; `ended` is set by its end notification.
    void StartWash(int32_t n, TProgressFrm* window) {
        auto* t = new TRelocateThread(main.get(), window, n);
        t->OnShortWash = [this](const std::string& r) { reports.push_back(r); };
        t->FreeOnTerminate = true;
        t->OnTerminate = [this](TThread*) { ++ended; };
        t->Start();
    }
    template <class Cond>
    static bool PumpUntil(Cond cond, DWORD ms = 60000) {
        for (DWORD start = GetTickCount(); !cond();) {
            if (GetTickCount() - start > ms) return false;
            ui::Application().ProcessMessages();
            Sleep(1);
        }
        return true;
    }
    void StartWash(int32_t n) { StartWash(n, progress.get()); }
    bool ProgressShownByWash() const { return progress->Visible() && !progress->ClosingByProgram; }

    std::unique_ptr<ui::TForm> main;
    std::unique_ptr<TProgressFrm> progress;
    int shows = 0, ended = 0;
    std::vector<std::string> reports;
};
}  // namespace

TEST_F(RelocateThread, VisibleWashShowsItsProgressAndPutsEverythingBack) {
    WashLock.Enter();  // hold the wash at the lock to look at it
    StartWash(40);
    ASSERT_TRUE(PumpUntil([&] { return ProgressShownByWash(); }));
    EXPECT_FALSE(main->Enabled()) << "the main window waits for the wash";
    EXPECT_EQ(0, progress->RzProgressBar1->PartsComplete());
    WashLock.Leave();
    ASSERT_TRUE(PumpUntil([&] { return ended == 1; }));
    EXPECT_FALSE(progress->Visible());
    EXPECT_TRUE(progress->ClosingByProgram);
    EXPECT_TRUE(main->Enabled());
    EXPECT_EQ(80, progress->RzProgressBar1->TotalParts()) << "one part per block claimed and released";
    EXPECT_EQ(80, progress->RzProgressBar1->PartsComplete());
    EXPECT_EQ(1, shows);
}

TEST_F(RelocateThread, UserClosingTheWindowStopsAfterAtLeastOneBlock) {
    enum class How { CancelButton, EscKey, CloseBox };
    for (How how : {How::CancelButton, How::EscKey, How::CloseBox}) {
        ended = 0;
        WashLock.Enter();
        StartWash(100);
        ASSERT_TRUE(PumpUntil([&] { return ProgressShownByWash(); }));
        if (how == How::CancelButton) {
            SendMessageA(progress->Button1->Handle(), BM_CLICK, 0, 0);
        } else if (how == How::EscKey) {
            ui::Application().SetActiveForm(progress.get());
            MSG m{progress->Button1->Handle(), WM_KEYDOWN, VK_ESCAPE, 0, 0, {0, 0}};
            ui::Application().DispatchOne(m);
        } else {
            SendMessageA(progress->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        EXPECT_FALSE(progress->Visible()) << "the window goes at once";
        EXPECT_FALSE(main->Enabled()) << "until the claimed blocks are back";
        WashLock.Leave();
        ASSERT_TRUE(PumpUntil([&] { return ended == 1; }));
        EXPECT_FALSE(progress->Visible()) << "a cancelled wash does not show itself again";
        EXPECT_EQ(200, progress->RzProgressBar1->TotalParts());
        EXPECT_EQ(2, progress->RzProgressBar1->PartsComplete()) << "one block claimed, one released";
        EXPECT_TRUE(main->Enabled());
    }
}

TEST_F(RelocateThread, NothingToWashStillShowsClosesAndEnds) {
    StartWash(0);
    ASSERT_TRUE(PumpUntil([&] { return ended == 1; }));
    EXPECT_EQ(1, shows);
    EXPECT_FALSE(progress->Visible());
    EXPECT_TRUE(main->Enabled());
}

TEST_F(RelocateThread, WashFromTheTrayShowsNothingAndCannotBeCancelled) {
    main->Hide();
    progress->RzProgressBar1->SetTotalParts(7);
    WashLock.Enter();
    StartWash(30);
    // The worker has nothing to show; whatever it does, the window stays untouched.
    for (int i = 0; i < 50; ++i) {
        ui::Application().ProcessMessages();
        Sleep(1);
    }
    EXPECT_FALSE(progress->Visible());
    EXPECT_FALSE(progress->OnCancel) << "nothing to cancel it with";
    WashLock.Leave();
    ASSERT_TRUE(PumpUntil([&] { return ended == 1; }));
    EXPECT_EQ(0, shows);
    EXPECT_EQ(7, progress->RzProgressBar1->TotalParts());
    EXPECT_TRUE(main->Enabled());
}

TEST_F(RelocateThread, ASecondVisibleWashWaitsThenShowsItself) {
    WashLock.Enter();
    StartWash(20);
    ASSERT_TRUE(PumpUntil([&] { return ProgressShownByWash(); }));
    StartWash(10);
    WashLock.Leave();
    ASSERT_TRUE(PumpUntil([&] { return ended == 2; }));
    EXPECT_FALSE(progress->Visible());
    EXPECT_TRUE(main->Enabled());
    EXPECT_EQ(2, shows) << "the second wash shows the window again once it runs";
    // The last one to run decides what the bar holds.
    EXPECT_EQ(progress->RzProgressBar1->TotalParts(), progress->RzProgressBar1->PartsComplete());
}

// A wash that ends while a modal window is open leaves the main window to that window, which
// enables it when it closes; the modal window cannot be opened a second time meanwhile.
TEST_F(RelocateThread, WashEndingUnderAModalWindowLeavesTheMainWindowToIt) {
    ui::TFormOptions o;
    o.Caption = "About";
    ui::TForm about("About", o);
    bool mainEnabledWhileModal = true;
    int secondShow = -1;
    ui::TTimer step("Step", 10, true);
    int phase = 0;
    step.OnTimer = [&](ui::TTimer*) {
        if (phase == 0) {
            phase = 1;
            StartWash(1);
        } else if (phase == 1 && ended == 1) {
            phase = 2;
            mainEnabledWhileModal = main->Enabled();
            secondShow = about.ShowModal();  // from a handler that reached the main window
            about.Close();
        }
    };
    about.ShowModal();
    step.SetEnabled(false);
    EXPECT_EQ(2, phase);
    EXPECT_FALSE(mainEnabledWhileModal) << "the wash's end does not enable it under About";
    EXPECT_EQ(ui::mrNone, secondShow) << "About is open already";
    EXPECT_TRUE(main->Enabled()) << "About closing gives it back";
    EXPECT_EQ(0, ui::Application().ModalLevel());
}

// Minimizing to the tray during a visible wash takes the progress window along; coming back
// brings it back while the wash still runs.
TEST_F(RelocateThread, ProgressWindowGoesToTheTrayWithTheMainWindow) {
    WashLock.Enter();
    StartWash(10);
    ASSERT_TRUE(PumpUntil([&] { return ProgressShownByWash(); }));
    main->Hide();
    progress->HideWithMainWindow();
    EXPECT_FALSE(progress->Visible());
    WashLock.Leave();
    // The wash takes the window over once it holds the lock: still hidden with the main window.
    ASSERT_TRUE(PumpUntil([&] { return ended == 1; }));
    EXPECT_FALSE(progress->Visible());
    EXPECT_FALSE(progress->Shown());

    main->Show();
    WashLock.Enter();
    StartWash(10);
    ASSERT_TRUE(PumpUntil([&] { return ProgressShownByWash(); })) << "the main window is visible again";
    main->Hide();
    progress->HideWithMainWindow();
    main->Show();
    progress->ShowWithMainWindow();
    EXPECT_TRUE(ProgressShownByWash());
    WashLock.Leave();
    ASSERT_TRUE(PumpUntil([&] { return ended == 2; }));
    EXPECT_FALSE(progress->Visible());
}

// More than a 32-bit address space holds: the wash ends when the allocator gives up and says how
// much it washed, in its window when it has one and to the main window (its tray balloon) when not.
TEST_F(RelocateThread, AWashThatRunsOutOfMemorySaysHowMuchItWashed) {
    const std::string asked = " MB of 5000 MB";
    StartWash(5000);
    ASSERT_TRUE(PumpUntil([&] { return ended == 1; }, 120000));
    EXPECT_TRUE(reports.empty()) << "the window tells it";
    EXPECT_TRUE(progress->Visible()) << "the report stays until the user closes it";
    EXPECT_TRUE(progress->ClosingByProgram);
    EXPECT_TRUE(main->Enabled());
    EXPECT_TRUE(progress->ResultLabel->Visible());
    EXPECT_FALSE(progress->RzProgressBar1->Visible());
    const std::string shown = progress->ResultLabel->Caption();
    EXPECT_EQ(0u, shown.find("Washed ")) << shown;
    EXPECT_NE(std::string::npos, shown.find(asked)) << shown;
    EXPECT_EQ("OK", progress->Button1->Caption());
    progress->Button1->Click();
    EXPECT_FALSE(progress->Visible());

    // The next wash has its bar back.
    StartWash(3);
    ASSERT_TRUE(PumpUntil([&] { return ended == 2; }));
    EXPECT_FALSE(progress->ResultLabel->Visible());
    EXPECT_EQ("Cancel", progress->Button1->Caption());
    EXPECT_EQ(6, progress->RzProgressBar1->PartsComplete());

    // Without a window, and with the window gone to the tray with the main window.
    StartWash(5000, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return ended == 3; }, 120000));
    StartWash(5000);
    ASSERT_TRUE(PumpUntil([&] { return ProgressShownByWash(); }));
    main->Hide();
    progress->HideWithMainWindow();
    ASSERT_TRUE(PumpUntil([&] { return ended == 4; }, 120000));
    EXPECT_FALSE(progress->Visible());
    EXPECT_FALSE(progress->Shown()) << "nothing waits for the main window";
    ASSERT_EQ(2u, reports.size());
    for (const std::string& r : reports) {
        EXPECT_EQ(0u, r.find("Washed ")) << r;
        EXPECT_NE(std::string::npos, r.find(asked)) << r;
    }
}
