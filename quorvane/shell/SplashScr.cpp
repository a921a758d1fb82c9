/*
 * Builds the splash window: a borderless, white-backed form of kSplashWidth by kSplashHeight
 * centred on the screen, whose one panel covers it and paints the picture, made once when the form
 * is built, at its top-left corner.
 */
#include "quorvane/shell/SplashScr.h"

#include "quorvane/shell/Pictures.h"

namespace qv::quorvane {

TSplashScreen::TSplashScreen()
    : ui::TForm("SplashScreen", ui::FormOptions("", ui::TBorderStyle::None, kSplashWidth, kSplashHeight,
                                                ui::TPosition::ScreenCenter, ui::clWhite)),
      picture_(MakeSplashPicture()) {
    Image1 = Add<ui::TPanel>("Image1");
    Image1->SetBounds(0, 0, kSplashWidth, kSplashHeight);
    Image1->OnPaint = [this](ui::TWinControl*, HDC dc, const RECT&) {
        DrawPicture(dc, static_cast<HBITMAP>(picture_.get()), 0, 0);
    };
}

}  // namespace qv::quorvane
