/*
 * Builds the error window and shows it once per error through ShowErrorNotification. LabelError is
 * created empty and receives the caller's message, which wraps within 405 x 70 pixels. Send Error
 * Report returns mrOk and is the default button. Don't Send returns mrCancel and is the form's
 * cancel button.
 */
#include "quorvane/shell/ErrorUnit.h"

namespace qv::quorvane {

TErrorDialog::TErrorDialog()
    : ui::TForm("ErrorDialog", ui::FormOptions("Quorvane - Error occurred", ui::TBorderStyle::Dialog, 433, 258,
                                               ui::TPosition::ScreenCenter, ui::clWhite)) {
    ui::TFont bold;
    bold.Bold = true;
    Heading = Add<ui::TLabel>("Heading",
                              "Quorvane has encountered a problem. We are sorry for the inconvenience.", 14, 14,
                              405, 30);
    Heading->SetWordWrap(true);
    Heading->SetFont(bold);
    LabelError = Add<ui::TLabel>("LabelError", "", 14, 52, 405, 70);
    LabelError->SetWordWrap(true);
    TellUs = Add<ui::TLabel>("TellUs", "Please tell us about this problem.", 14, 134, 405, 16);
    TellUs->SetFont(bold);
    ReportText = Add<ui::TLabel>("ReportText",
                                 "We have created an error report that you can send to us. We will treat this "
                                 "report as confidential and anonymous. ",
                                 14, 156, 405, 44);
    ReportText->SetWordWrap(true);
    SendButton = Add<ui::TButton>("SendButton", "Send Error Report", 186, 220, 125, 25);
    SendButton->ModalResult = ui::mrOk;
    SendButton->SetDefault(true);
    DontSendButton = Add<ui::TButton>("DontSendButton", "Don't Send", 319, 220, 100, 25);
    DontSendButton->ModalResult = ui::mrCancel;
    CancelButton = DontSendButton;
}

bool ShowErrorNotification(const std::string& message) {
    TErrorDialog dialog;
    // A period is appended in every case, so "Access denied" shows as "Access denied." and a
    // message that already ends in a period shows two.
    dialog.LabelError->SetCaption(message + ".");
    // The hand sound plays before the window appears.
    MessageBeep(MB_ICONHAND);
    // Any modal result other than mrOk gives false, and the window is destroyed when the function
    // returns.
    return dialog.ShowModal() == ui::mrOk;
}

}  // namespace qv::quorvane
