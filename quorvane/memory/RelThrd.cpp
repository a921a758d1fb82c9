#include "quorvane/memory/RelThrd.h"

#include "common/ui/Application.h"
#include "common/core/Text.h"
#include "common/ui/Dialogs.h"
#include "quorvane/memory/ProgressBarFrm.h"
#include "quorvane/memory/WashCore.h"

namespace qv::quorvane {

TCriticalSection WashLock;

std::string ShortWashReport(int washed, int32_t n) {
    return "Washed " + IntToStr(washed) + " MB of " + IntToStr(n) + " MB: no more memory could be claimed.";
}

TRelocateThread::TRelocateThread(ui::TForm* mainWindow, TProgressFrm* progress, int32_t n)
    : main_(mainWindow), progress_(progress), n_(n) {}

// On the UI thread: the progress window now reports this wash, and Cancel stops it.
void TRelocateThread::TakeProgressWindow(bool resetBar) {
    progress_->OnCancel = [this](ui::TControl*) { Terminate(); };
    main_->SetEnabled(false);
    if (resetBar) progress_->RzProgressBar1->SetPartsComplete(0);
    if (!progress_->Shown() || progress_->ClosingByProgram) progress_->ShowByProgram();
}

void TRelocateThread::Execute() {
    bool silent = true;
    Synchronize([&] { silent = !progress_ || !main_->Visible(); });

    if (!silent) {
        // A wash already showing the window keeps it (and its Cancel) until it ends; this
        // one takes the window over once it holds the lock.
        Synchronize([&] {
            if (progress_->Shown() && !progress_->ClosingByProgram)
                main_->SetEnabled(false);
            else
                TakeProgressWindow(true);
        });
    }

    TScopedLock hold(WashLock);
    if (!silent) {
        Synchronize([&] {
            // Cancelled while waiting: the window stays closed, the one block is still claimed.
            if (Terminated())
                main_->SetEnabled(false);
            else
                TakeProgressWindow(false);
            progress_->RzProgressBar1->SetTotalParts(n_ > 0 ? 2 * n_ : 0);
        });
    }

    TWashSteps steps;
    steps.StopRequested = [this] { return Terminated(); };
    if (!silent) {
        TProgressFrm* p = progress_;
        auto step = [this, p](int, void*) { Queue([p] { p->RzProgressBar1->IncPartsByOne(); }); };
        steps.Claimed = step;
        steps.Released = step;
    }
    steps.ReleaseFailed = [this](const std::string& message) {
        Synchronize([&] { ui::MessageDlg(message, ui::TMsgDlgType::Error, ui::mbOK); });
    };
    const TWashResult result = WashBlocks(n_, steps);
    // Out of memory or of address space (2 GB for a 32-bit process, up to 4 GB for ours on a
    // 64-bit system): the wash did less than asked, and says so rather than end quietly.
    const bool endedShort = result.OutOfMemory && result.Claimed < n_;
    const std::string report = endedShort ? ShortWashReport(result.Claimed, n_) : std::string();

    // While a modal window (About, a message) is open the main window stays disabled until
    // the modal window closes.
    Synchronize([&] { ui::Application().EnableAfterModal(main_->Handle()); });
    if (!silent) {
        Synchronize([&] {
            // The window stays with the report; one held back in the tray with the main window
            // closes, and the report goes the way of a wash without a window.
            const bool onScreen = progress_->Visible();
            if (endedShort && onScreen)
                progress_->ShowResultByProgram(report);
            else
                progress_->CloseByProgram();
            progress_->OnCancel = nullptr;  // this object is about to go
            if (endedShort && !onScreen && OnShortWash) OnShortWash(report);
        });
    } else if (endedShort && OnShortWash) {
        Synchronize([&] { OnShortWash(report); });
    }
}

}  // namespace qv::quorvane
