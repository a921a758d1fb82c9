/*
 * Builds the About window's controls in its constructor: a large bold title, the version and
 * support labels, a clickable label that asks the shell to open the support page, a wrapped legal
 * notice in grey, and one Close button. CloseButton returns mrOk, is the default button and is
 * also assigned as the form's CancelButton, so the dialog has a single way out.
 */
#include "quorvane/shell/About.h"

#include "quorvane/shell/Launch.h"

namespace qv::quorvane {

TAboutUsFrm::TAboutUsFrm()
    : ui::TForm("AboutUsFrm", ui::FormOptions("About Us", ui::TBorderStyle::Single, 330, 206,
                                              ui::TPosition::MainFormCenter, ui::clWhite)) {
    ui::TFont title;
    title.Size = 16;
    title.Bold = true;
    title.Color = RGB(12, 44, 100);
    ProductName = Add<ui::TLabel>("ProductName", "Quorvane", 16, 14);
    ProductName->SetFont(title);
    Version = Add<ui::TLabel>("Version", "Version 5.1", 18, 48);
    SupportHome = Add<ui::TLabel>("SupportHome", "Support Home", 18, 74);
    ui::TFont link;
    link.Underline = true;
    link.Color = ui::clBlue;
    ClickHere = Add<ui::TLabel>("ClickHere", "Click Here", 100, 74);
    ClickHere->SetFont(link);
    ClickHere->SetLink(ui::clRed);
    // The dialog's own window handle is passed as the owner of the shell request.
    ClickHere->OnClick = [this](ui::TControl*) { OpenSupportPage(Handle()); };
    LegalNotice = Add<ui::TLabel>("LegalNotice",
                                  "Copyright (C) Zephlor. All rights reserved. This program is protected by "
                                  "copyright law and international treaties; copying or passing it on without "
                                  "permission is not allowed.",
                                  18, 100, 296, 56);
    LegalNotice->SetWordWrap(true);
    ui::TFont small;
    small.Color = RGB(96, 96, 96);
    LegalNotice->SetFont(small);
    CloseButton = Add<ui::TButton>("CloseButton", "Close", 239, 168, 75, 25);
    CloseButton->ModalResult = ui::mrOk;
    CloseButton->SetDefault(true);
    CancelButton = CloseButton;
}

}  // namespace qv::quorvane
