/*
 * Builds the wash's progress window and tracks who is closing it. ClosingByProgram decides whether
 * a close query calls OnCancel: ShowByProgram clears it, while ShowResultByProgram and
 * CloseByProgram set it first. heldBack_ records a show deferred while the main window is hidden,
 * and ShowWithMainWindow replays ShowByProgram for it.
 */
#include "quorvane/memory/ProgressBarFrm.h"

#include "common/ui/Application.h"

namespace qv::quorvane {

TProgressFrm::TProgressFrm()
    : ui::TForm("ProgressFrm", ui::FormOptions("Processing...", ui::TBorderStyle::Dialog, 390, 69,
                                               ui::TPosition::MainFormCenter, ui::clWhite)) {
    RzProgressBar1 = Add<ui::TProgressBar>("RzProgressBar1", 6, 8, 379, 20);
    Button1 = Add<ui::TButton>("Button1", "Cancel", 158, 37, 75, 25);
    Button1->OnClick = [this](ui::TControl*) { Button1Click(); };
    // The label sits over the bar's place; only one of the two is made visible at a time.
    ResultLabel = Add<ui::TLabel>("ResultLabel", "", 6, 2, 379, 34);  // two lines: the report wraps
    ResultLabel->SetAlignment(ui::TAlignment::Center);
    ResultLabel->SetVisible(false);
    CancelButton = Button1;
    OnCloseQuery = [this](ui::TForm*, bool& canClose) { FormCloseQuery(canClose); };
}

void TProgressFrm::Button1Click() { Close(); }

void TProgressFrm::FormCloseQuery(bool& canClose) {
    // canClose is always true; only a close while ClosingByProgram is false reaches OnCancel.
    if (!ClosingByProgram && OnCancel) OnCancel(this);
    canClose = true;
}

void TProgressFrm::ShowByProgram() {
    ClosingByProgram = false;
    SetCaption("Processing...");
    ResultLabel->SetVisible(false);
    RzProgressBar1->SetVisible(true);
    Button1->SetCaption("Cancel");
    ui::TForm* main = ui::Application().MainForm();
    // A hidden main window defers the show; heldBack_ keeps Shown() true meanwhile.
    if (main && main != this && !main->Visible()) {
        heldBack_ = true;
        return;
    }
    heldBack_ = false;
    SetPosition(ui::TPosition::MainFormCenter);  // the main window may have moved since last time
    Show();
    RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void TProgressFrm::ShowResultByProgram(const std::string& text) {
    ClosingByProgram = true;  // the wash is over: closing now cancels nothing
    heldBack_ = false;
    SetCaption("Wash ended early");
    RzProgressBar1->SetVisible(false);
    ResultLabel->SetCaption(text);
    ResultLabel->SetVisible(true);
    Button1->SetCaption("OK");
}

void TProgressFrm::CloseByProgram() {
    ClosingByProgram = true;
    heldBack_ = false;
    Close();
}

void TProgressFrm::HideWithMainWindow() {
    // A closed or program-closed window is not marked held back, so it never reappears.
    if (!Visible() || ClosingByProgram) return;
    heldBack_ = true;
    Hide();
}

void TProgressFrm::ShowWithMainWindow() {
    if (!heldBack_ || ClosingByProgram) return;
    ShowByProgram();
}

}  // namespace qv::quorvane
