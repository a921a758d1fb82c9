// The small window a visible wash shows: a bar counted in parts and "Cancel". The user closing
// it in any way (Cancel, Esc, the close box) while a wash runs asks that wash to stop; the
// wash closing it itself does not.
#pragma once
#include "common/ui/Form.h"
#include "common/ui/ProgressBar.h"
#include "common/ui/StdCtrls.h"

namespace qv::quorvane {

class TProgressFrm : public ui::TForm {
public:
    TProgressFrm();

    ui::TProgressBar* RzProgressBar1;
    ui::TButton* Button1;  // "Cancel"
    ui::TLabel* ResultLabel;  // shown instead of the bar when a wash ended short

    // Called when the user closes the window while the wash has it shown; empty: skipped.
    ui::TNotifyEvent OnCancel;
    // False while the wash has the window shown; true from just before the wash closes it.
    bool ClosingByProgram = true;

    // Used by the wash, on the UI thread: shows without making it modal, and closes. While the
    // main window is hidden (minimized to the tray) showing waits for the main window.
    void ShowByProgram();
    void CloseByProgram();
    // The main window goes to the tray and comes back: a wash's window goes and comes with it.
    void HideWithMainWindow();
    void ShowWithMainWindow();
    // On the screen, or held back until the main window is back.
    bool Shown() const { return Visible() || heldBack_; }
    // The wash ended short of its size: the window stays, as the wash's last word, with text in
    // place of the bar and "OK" to close it. The next ShowByProgram puts the bar back.
    void ShowResultByProgram(const std::string& text);

private:
    void FormCloseQuery(bool& canClose);
    void Button1Click();
    bool heldBack_ = false;
};

}  // namespace qv::quorvane
