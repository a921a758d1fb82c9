/*
 * Draws the program's pictures with GDI at start and hands them out as owned handles. The private
 * Canvas holds a memory device context with a fresh bitmap selected. Its helpers (gradients,
 * waves, text, discs, buttons, the mark) paint into that bitmap, and Take hands the bitmap out so
 * the destructor deletes only the context. Each picture maker fills one Canvas and returns what
 * Take gives; the icon maker joins a colour canvas and a monochrome mask. DrawPicture copies a
 * bitmap onto a window's context and stretches it when the screen is scaled.
 */
#include "quorvane/shell/Pictures.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/ui/Control.h"

namespace qv::quorvane {

namespace {

// Per-channel linear blend, rounded to nearest: t = 0 gives a and t = 1 gives b; red 12 to 56 at t
// = 0.5 gives 12 + 22 + 0.5, truncated to 34.
COLORREF Mix(COLORREF a, COLORREF b, double t) {
    auto ch = [&](int x, int y) { return static_cast<int>(x + (y - x) * t + 0.5); };
    return RGB(ch(GetRValue(a), GetRValue(b)), ch(GetGValue(a), GetGValue(b)), ch(GetBValue(a), GetBValue(b)));
}

// A memory device context with a fresh bitmap selected; the bitmap outlives it.
class Canvas {
public:
    // The colour bitmap takes the screen's colour depth; the monochrome one has one plane at one
    // bit per pixel, as an icon mask needs. TRANSPARENT mode keeps Text from filling the box
    // behind its glyphs.
    Canvas(int w, int h, bool monochrome = false) : w_(w), h_(h) {
        HDC screen = GetDC(nullptr);
        dc_ = CreateCompatibleDC(screen);
        bmp_ = monochrome ? CreateBitmap(w, h, 1, 1, nullptr) : CreateCompatibleBitmap(screen, w, h);
        ReleaseDC(nullptr, screen);
        old_ = SelectObject(dc_, bmp_);
        SetBkMode(dc_, TRANSPARENT);
    }
    // The context's first bitmap goes back before the context is deleted; the bitmap itself is
    // deleted only if Take has not handed it out.
    ~Canvas() {
        SelectObject(dc_, old_);
        DeleteDC(dc_);
        if (bmp_) DeleteObject(bmp_);
    }
    HDC dc() const { return dc_; }
    // A bitmap still selected into a context cannot be selected into another, so it is taken out
    // first. old_ then holds the brush that the destructor puts back, and bmp_ is cleared so only
    // the returned GdiObject owns the bitmap.
    GdiObject Take() {
        SelectObject(dc_, old_);
        old_ = SelectObject(dc_, GetStockObject(NULL_BRUSH));  // anything: the bitmap is out
        HBITMAP b = bmp_;
        bmp_ = nullptr;
        return GdiObject(b);
    }

    // Fills one-pixel rows, each with the blend at y / (h - 1), so the first row is exactly top
    // and the last exactly bottom; for h = 127, row 63 gets t = 0.5. A one-row rectangle gets top
    // only.
    void VerticalGradient(const RECT& r, COLORREF top, COLORREF bottom) {
        int h = r.bottom - r.top;
        for (int y = 0; y < h; ++y) {
            RECT line{r.left, r.top + y, r.right, r.top + y + 1};
            FillRect(dc_, &line, ui::SolidBrushFor(Mix(top, bottom, h > 1 ? double(y) / (h - 1) : 0)));
        }
    }
    // The same as VerticalGradient, in one-pixel columns from left to right.
    void HorizontalGradient(const RECT& r, COLORREF left, COLORREF right) {
        int w = r.right - r.left;
        for (int x = 0; x < w; ++x) {
            RECT col{r.left + x, r.top, r.left + x + 1, r.bottom};
            FillRect(dc_, &col, ui::SolidBrushFor(Mix(left, right, w > 1 ? double(x) / (w - 1) : 0)));
        }
    }
    // The wave that runs through all our pictures: a sine band of the given colour.
    void Wave(int baseY, int amplitude, double period, double phase, int thickness, COLORREF c) {
        HPEN pen = CreatePen(PS_SOLID, thickness, c);
        HGDIOBJ old = SelectObject(dc_, pen);
        // Steps 2 pixels at a time up to and including the canvas width, joining the points with
        // segments. y = baseY + amplitude · sin(x / period + phase), truncated toward zero; a
        // period of 70 spans one full cycle in about 440 pixels.
        for (int x = 0; x <= w_; x += 2) {
            int y = baseY + static_cast<int>(amplitude * std::sin(x / period + phase));
            if (x == 0)
                MoveToEx(dc_, x, y, nullptr);
            else
                LineTo(dc_, x, y);
        }
        SelectObject(dc_, old);
        DeleteObject(pen);
    }
    // Text in the picture's own pixels: the font is sized as on a 96-pixels-per-inch screen, since
    // the whole picture is scaled with the screen's resolution when it is drawn. A negative x
    // puts the text's right end at -x.
    void Text(const std::string& s, int x, int y, int points, bool bold, COLORREF c, const char* face = "Tahoma") {
        LOGFONTA lf{};
        // A negative height asks for the character height rather than the cell height; 26 points
        // at 96/72 gives MulDiv(26, 96, 72) = 35 pixels, rounded.
        lf.lfHeight = -MulDiv(points, 96, 72);
        lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
        lf.lfCharSet = DEFAULT_CHARSET;
        lstrcpynA(lf.lfFaceName, face, LF_FACESIZE);
        HFONT font = CreateFontIndirectA(&lf);
        HGDIOBJ old = SelectObject(dc_, font);
        // Measured with the new font already selected, so the width matches the drawn text. In the
        // footer, x = -762 and text w pixels wide starts at 762 - w.
        if (x < 0) {
            SIZE sz{0, 0};
            GetTextExtentPoint32A(dc_, s.c_str(), static_cast<int>(s.size()), &sz);
            x = -x - sz.cx;
        }
        SetTextColor(dc_, c);
        TextOutA(dc_, x, y, s.c_str(), static_cast<int>(s.size()));
        SelectObject(dc_, old);
        DeleteObject(font);
    }
    void Disc(int cx, int cy, int r, COLORREF fill, COLORREF edge) {
        HPEN pen = CreatePen(PS_SOLID, 1, edge);
        HBRUSH br = CreateSolidBrush(fill);
        HGDIOBJ op = SelectObject(dc_, pen), ob = SelectObject(dc_, br);
        // Ellipse excludes the right and bottom edges, so the +1 makes the disc run from cx - r to
        // cx + r, 2r + 1 pixels across.
        Ellipse(dc_, cx - r, cy - r, cx + r + 1, cy + r + 1);
        SelectObject(dc_, op);
        SelectObject(dc_, ob);
        DeleteObject(pen);
        DeleteObject(br);
    }
    // A small square button with a light rim, as the header's minimize and close buttons.
    void Button(const RECT& r, bool close) {
        // Close gets a red gradient and minimize a blue one, under a light one-pixel frame. The
        // white 2-pixel pen then draws an X of ±4 pixels about the centre, or a 10-pixel bar 4
        // below it; for the close rect the centre x is (739 + 760) / 2 = 749.
        VerticalGradient(r, close ? RGB(232, 120, 96) : RGB(120, 170, 230), close ? RGB(184, 52, 32) : RGB(40, 92, 170));
        FrameRect(dc_, &r, ui::SolidBrushFor(RGB(230, 240, 255)));
        HPEN pen = CreatePen(PS_SOLID, 2, RGB(255, 255, 255));
        HGDIOBJ old = SelectObject(dc_, pen);
        int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
        if (close) {
            MoveToEx(dc_, cx - 4, cy - 4, nullptr);
            LineTo(dc_, cx + 4, cy + 4);
            MoveToEx(dc_, cx + 4, cy - 4, nullptr);
            LineTo(dc_, cx - 4, cy + 4);
        } else {
            MoveToEx(dc_, cx - 5, cy + 4, nullptr);
            LineTo(dc_, cx + 5, cy + 4);
        }
        SelectObject(dc_, old);
        DeleteObject(pen);
    }
    // The product mark: a disc with a ring and a tail, a stylised "Q" over a wave.
    void Mark(int cx, int cy, int r) {
        // Three concentric discs: white, blue at 3/4 r, white at 2/5 r, then an orange tail from
        // (r/5, r/5) off centre to (r, r). In the header, r = 30 gives radii 22 and 12, a pen 7
        // wide and a tail from (64, 60) to (88, 84).
        Disc(cx, cy, r, RGB(255, 255, 255), RGB(255, 255, 255));
        Disc(cx, cy, r * 3 / 4, RGB(30, 110, 200), RGB(30, 110, 200));
        Disc(cx, cy, r * 2 / 5, RGB(255, 255, 255), RGB(255, 255, 255));
        HPEN pen = CreatePen(PS_SOLID, std::max(2, r / 4), RGB(255, 170, 40));
        HGDIOBJ old = SelectObject(dc_, pen);
        MoveToEx(dc_, cx + r / 5, cy + r / 5, nullptr);
        LineTo(dc_, cx + r, cy + r);
        SelectObject(dc_, old);
        DeleteObject(pen);
    }

private:
    int w_, h_;
    HDC dc_;
    HBITMAP bmp_;
    HGDIOBJ old_;
};

}  // namespace

GdiObject MakeHeaderPicture() {
    // Each step paints over the ones before it. The buttons come last, so they sit unobscured at
    // kMinimizeButtonRect and kCloseButtonRect, where the main window lays its click spots.
    Canvas c(kHeaderWidth, kHeaderHeight);
    RECT all{0, 0, kHeaderWidth, kHeaderHeight};
    c.HorizontalGradient(all, RGB(12, 44, 100), RGB(56, 128, 210));
    c.Wave(92, 10, 70.0, 0.0, 3, RGB(80, 150, 225));
    c.Wave(100, 8, 55.0, 1.3, 2, RGB(110, 176, 240));
    c.Wave(108, 6, 40.0, 2.1, 1, RGB(150, 200, 250));
    RECT band{0, kHeaderHeight - 4, kHeaderWidth, kHeaderHeight};
    c.HorizontalGradient(band, RGB(255, 170, 40), RGB(255, 220, 120));
    c.Mark(58, 54, 30);
    c.Text("Quorvane", 104, 22, 26, true, RGB(255, 255, 255));
    c.Text("Memory care for your computer", 108, 68, 10, false, RGB(200, 224, 255));
    c.Button(kMinimizeButtonRect, false);
    c.Button(kCloseButtonRect, true);
    return c.Take();
}

GdiObject MakeFooterPicture() {
    // The gradient runs bottom to top compared with the header's, with a 2-pixel orange line along
    // the top edge.
    Canvas c(kFooterWidth, kFooterHeight);
    RECT all{0, 0, kFooterWidth, kFooterHeight};
    c.VerticalGradient(all, RGB(56, 128, 210), RGB(12, 44, 100));
    RECT line{0, 0, kFooterWidth, 2};
    c.HorizontalGradient(line, RGB(255, 170, 40), RGB(255, 220, 120));
    c.Text("Quorvane 5.1", 14, 15, 8, true, RGB(255, 255, 255));
    // Right-aligned as the version is left-aligned: 14 pixels from the edge, whatever the font's width.
    c.Text("Copyright (C) Zephlor. All rights reserved.", -(kFooterWidth - 14), 15, 8, false, RGB(200, 224, 255));
    return c.Take();
}

GdiObject MakeSplashPicture() {
    Canvas c(kSplashWidth, kSplashHeight);
    RECT all{0, 0, kSplashWidth, kSplashHeight};
    c.VerticalGradient(all, RGB(12, 44, 100), RGB(56, 128, 210));
    // For i = 0 to 3: base y 220, 232, 244, 256; amplitude 12, 10, 8, 6; period 60 to 90;
    // thickness 3, 3, 2, 2 (i / 2 is integer division).
    for (int i = 0; i < 4; ++i) c.Wave(220 + i * 12, 12 - 2 * i, 60.0 + 10 * i, i * 0.9, 3 - i / 2, RGB(90 + 20 * i, 160 + 15 * i, 235));
    c.Mark(92, 110, 46);
    c.Text("Quorvane", 160, 76, 32, true, RGB(255, 255, 255));
    c.Text("Version 5.1", 166, 132, 11, false, RGB(200, 224, 255));
    c.Text("Loading...", 20, 276, 8, false, RGB(230, 240, 255));
    RECT frame = all;
    // The orange one-pixel border is drawn last, so nothing covers it.
    FrameRect(c.dc(), &frame, ui::SolidBrushFor(RGB(255, 170, 40)));
    return c.Take();
}

IconHandle ProgramIcon(int resourceId, int size) {
    // Flags 0 load the icon from the module's resources at the requested size. A null result falls
    // back to the drawn icon.
    HANDLE h = LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(resourceId), IMAGE_ICON, size, size, 0);
    if (h) return IconHandle(static_cast<HICON>(h));
    return MakeProgramIcon(size);
}

IconHandle MakeProgramIcon(int size) {
    // The colour picture with black outside the round mark, and a mask that is transparent
    // (white) outside it: the form the system has wanted since the 9x family.
    Canvas color(size, size), mask(size, size, true);
    RECT all{0, 0, size, size};
    FillRect(color.dc(), &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    FillRect(mask.dc(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // For size 32, r = 15 and the centre is (15, 15), so the disc spans 0 to 30. Black in the
    // monochrome mask marks opaque pixels.
    int r = size / 2 - 1;
    color.Mark(size / 2 - 1, size / 2 - 1, r);
    mask.Disc(size / 2 - 1, size / 2 - 1, r, RGB(0, 0, 0), RGB(0, 0, 0));
    // The mark's tail reaches the corner: keep it opaque too.
    HPEN pen = CreatePen(PS_SOLID, std::max(2, r / 4), RGB(0, 0, 0));
    HGDIOBJ old = SelectObject(mask.dc(), pen);
    // Covers the tail that Mark draws: for size 32 it runs from (16, 16) to (30, 30), with a pen
    // as wide as the tail's, max(2, r / 4) = 3.
    MoveToEx(mask.dc(), size / 2, size / 2, nullptr);
    LineTo(mask.dc(), size - 1 - r / 8, size - 1 - r / 8);
    SelectObject(mask.dc(), old);
    DeleteObject(pen);
    // CreateIconIndirect makes its own copies of both bitmaps, so the icon does not depend on
    // colorBmp and maskBmp.
    GdiObject colorBmp = color.Take(), maskBmp = mask.Take();
    ICONINFO ii{};
    ii.fIcon = TRUE;
    ii.hbmColor = static_cast<HBITMAP>(colorBmp.get());
    ii.hbmMask = static_cast<HBITMAP>(maskBmp.get());
    return IconHandle(CreateIconIndirect(&ii));
}

void DrawPicture(HDC dc, HBITMAP bmp, int x, int y) {
    BITMAP info{};
    // Returns without drawing for a null handle or one that GetObjectA cannot describe.
    if (!bmp || !GetObjectA(bmp, sizeof info, &info)) return;
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, bmp);
    // Copies pixel for pixel when ui::Scaled leaves the width unchanged.
    if (ui::Scaled(info.bmWidth) == info.bmWidth) {
        BitBlt(dc, x, y, info.bmWidth, info.bmHeight, mem, 0, 0, SRCCOPY);
    } else {
        // HALFTONE calls for resetting the brush origin after it is set. The destination edges are
        // scaled rather than the size, so a picture that ends where the next begins meets it at
        // the same scaled pixel.
        const int mode = SetStretchBltMode(dc, HALFTONE);
        SetBrushOrgEx(dc, 0, 0, nullptr);
        StretchBlt(dc, ui::Scaled(x), ui::Scaled(y), ui::Scaled(x + info.bmWidth) - ui::Scaled(x),
                   ui::Scaled(y + info.bmHeight) - ui::Scaled(y), mem, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
        SetStretchBltMode(dc, mode);
    }
    SelectObject(mem, old);
    DeleteDC(mem);
}

}  // namespace qv::quorvane
