#include "tests/layout/LayoutCheck.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "common/ui/Control.h"

namespace qv::test {

namespace {

std::string ClassOf(HWND h) {
    char name[64] = {0};
    GetClassNameA(h, name, sizeof name);
    return name;
}

std::string TextOf(HWND h) {
    int n = GetWindowTextLengthA(h);
    std::string s(static_cast<size_t>(n) + 1, '\0');
    n = GetWindowTextA(h, &s[0], n + 1);
    s.resize(static_cast<size_t>(n > 0 ? n : 0));
    return s;
}

std::string NameOf(HWND h) {
    if (ui::TControl* c = ui::TControl::FromHandle(h))
        if (!c->Name().empty()) return c->Name();
    std::string text = TextOf(h);
    return ClassOf(h) + (text.empty() ? "" : " \"" + text + "\"");
}

std::string PathOf(HWND h, HWND top) {
    std::string path = NameOf(h);
    for (HWND p = GetParent(h); p && p != top; p = GetParent(p)) path = NameOf(p) + "/" + path;
    return path;
}

// The font a window draws with: our controls' own, else what the window reports.
HFONT FontOf(HWND h) {
    if (ui::TControl* c = ui::TControl::FromHandle(h)) return ui::FontHandle(c->Font());
    return reinterpret_cast<HFONT>(SendMessageA(h, WM_GETFONT, 0, 0));
}

// A text's size in the window's own font: one line, or wrapped at width when wrap.
SIZE TextSize(HWND h, const std::string& text, bool wrap, int width) {
    HDC dc = GetDC(h);
    HGDIOBJ old = SelectObject(dc, FontOf(h));
    RECT r{0, 0, wrap ? width : 0, 0};
    UINT flags = DT_CALCRECT | DT_NOPREFIX | (wrap ? DT_WORDBREAK : DT_SINGLELINE);
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, flags);
    SelectObject(dc, old);
    ReleaseDC(h, dc);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

int LineHeight(HWND h) {
    HDC dc = GetDC(h);
    HGDIOBJ old = SelectObject(dc, FontOf(h));
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(h, dc);
    return tm.tmHeight;
}

RECT RectInParent(HWND h) {
    RECT r;
    GetWindowRect(h, &r);
    MapWindowPoints(nullptr, GetParent(h), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

bool Listed(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

struct Walker {
    HWND top;
    const LayoutRules& rules;
    std::vector<std::string> faults;

    void Fault(HWND h, const std::string& what) { faults.push_back(PathOf(h, top) + ": " + what); }

    void CheckText(HWND h) {
        const std::string cls = ClassOf(h);
        RECT client;
        GetClientRect(h, &client);
        const int w = client.right, hgt = client.bottom;
        const LONG style = GetWindowLongA(h, GWL_STYLE);
        const std::string text = TextOf(h);
        auto tooBig = [&](SIZE need, int roomW, int roomH) {
            if (need.cx > roomW)
                Fault(h, "text \"" + text + "\" needs " + std::to_string(need.cx) + " px, has " + std::to_string(roomW));
            if (need.cy > roomH)
                Fault(h, "text \"" + text + "\" needs " + std::to_string(need.cy) + " px of height, has " +
                             std::to_string(roomH));
        };
        if (cls == "Static") {
            if (text.empty() || (style & SS_TYPEMASK) > SS_LEFTNOWORDWRAP) return;
            const bool wrap = (style & SS_TYPEMASK) == SS_LEFT;
            tooBig(TextSize(h, text, wrap, w), w, hgt);
        } else if (cls == "Button") {
            const LONG type = style & BS_TYPEMASK;
            if (type == BS_GROUPBOX || type == BS_OWNERDRAW || text.empty()) return;
            SIZE need = TextSize(h, text, false, 0);
            if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON ||
                type == BS_AUTORADIOBUTTON || type == BS_3STATE || type == BS_AUTO3STATE) {
                // The box and the gap before the text, as the system draws them.
                const int room = w - GetSystemMetrics(SM_CXMENUCHECK) - 4;
                if (style & BS_MULTILINE) need = TextSize(h, text, true, room);
                tooBig(need, room, hgt);
            } else {
                tooBig(need, w - 6, hgt - 4);  // inside the button's edge
            }
        } else if (cls == "Edit") {
            const int line = LineHeight(h);
            if (!(style & ES_MULTILINE) && line > hgt)
                Fault(h, "a line of " + std::to_string(line) + " px in " + std::to_string(hgt));
        } else if (cls == "ComboBox") {
            CheckLines(h, CB_GETCOUNT, CB_GETLBTEXTLEN, CB_GETLBTEXT, w - GetSystemMetrics(SM_CXVSCROLL) - 6);
        } else if (cls == "ListBox") {
            // No horizontal scrolling: a line wider than the box is cut. An owner-drawn box
            // with check boxes draws its box before the text.
            int room = w - 4;
            if (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) room -= GetSystemMetrics(SM_CXMENUCHECK) + 4;
            CheckLines(h, LB_GETCOUNT, LB_GETTEXTLEN, LB_GETTEXT, room);
        } else if (cls == "QvContainer" && (style & WS_CHILD) && !text.empty()) {
            // Group boxes: the caption is drawn from x = 10 on the frame, 6 short of its right
            // end; a longer one wraps, and the group's controls must start below its lines.
            const int room = w - MulDiv(16, ScreenDpi(), 96);
            SIZE need = TextSize(h, text, false, 0);
            if (need.cx > room) {
                need = TextSize(h, text, true, room);
                if (need.cx > room)
                    Fault(h, "caption \"" + text + "\" needs " + std::to_string(need.cx) + " px, has " + std::to_string(room));
            }
            for (HWND c = GetWindow(h, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
                RECT r = RectInParent(c);
                if (IsWindowVisible(c) && r.top < need.cy && r.left < MulDiv(10, ScreenDpi(), 96) + need.cx)
                    Fault(c, "covers the caption of its group");
            }
        } else if (cls == "SysListView32") {
            CheckColumns(h);
        }
    }

    // The lines of a list or combo box, each against the room a line has.
    void CheckLines(HWND h, UINT countMsg, UINT lengthMsg, UINT textMsg, int room) {
        const int n = static_cast<int>(SendMessageA(h, countMsg, 0, 0));
        for (int i = 0; i < n; ++i) {
            std::string line = ui::LineText(h, lengthMsg, textMsg, i);
            SIZE need = TextSize(h, line, false, 0);
            if (need.cx > room)
                Fault(h, "line \"" + line + "\" needs " + std::to_string(need.cx) + " px, has " + std::to_string(room));
        }
    }

    bool Clipped(HWND list, const std::string& title) const {
        for (const auto& c : rules.ClippedColumns)
            if (c.first == NameOf(list) && c.second == title) return true;
        return false;
    }

    void CheckColumns(HWND h) {
        HWND header = reinterpret_cast<HWND>(SendMessageA(h, LVM_GETHEADER, 0, 0));
        const int columns = header ? static_cast<int>(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
        const int rows = static_cast<int>(SendMessageA(h, LVM_GETITEMCOUNT, 0, 0));
        const bool images = SendMessageA(h, LVM_GETIMAGELIST, LVSIL_SMALL, 0) != 0;
        for (int c = 0; c < columns; ++c) {
            const int width = static_cast<int>(SendMessageA(h, LVM_GETCOLUMNWIDTH, c, 0));
            char buf[512] = {0};
            LVCOLUMNA col{};
            col.mask = LVCF_TEXT;
            col.pszText = buf;
            col.cchTextMax = sizeof buf;
            SendMessageA(h, LVM_GETCOLUMNA, c, reinterpret_cast<LPARAM>(&col));
            std::string title = buf;
            // The list's own margins: 6 pixels either side of a text (12 for the header's).
            const int headerNeed = static_cast<int>(SendMessageA(h, LVM_GETSTRINGWIDTHA, 0, reinterpret_cast<LPARAM>(buf))) + 12;
            if (headerNeed > width)
                Fault(h, "column \"" + title + "\" is " + std::to_string(width) + " px, its header needs " +
                             std::to_string(headerNeed));
            int widest = 0;
            std::string widestText;
            for (int r = 0; r < rows; ++r) {
                char cell[1024] = {0};
                LVITEMA item{};
                item.iSubItem = c;
                item.pszText = cell;
                item.cchTextMax = sizeof cell;
                SendMessageA(h, LVM_GETITEMTEXTA, r, reinterpret_cast<LPARAM>(&item));
                int need = static_cast<int>(SendMessageA(h, LVM_GETSTRINGWIDTHA, 0, reinterpret_cast<LPARAM>(cell))) + 12;
                if (c == 0 && images) need += GetSystemMetrics(SM_CXSMICON) + 2;
                if (need > widest) {
                    widest = need;
                    widestText = cell;
                }
            }
            if (widest > width && !Clipped(h, title))
                Fault(h, "column \"" + title + "\" is " + std::to_string(width) + " px, \"" + widestText + "\" needs " +
                             std::to_string(widest));
        }
    }

    void CheckChildren(HWND parent) {
        std::vector<HWND> kids;
        for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            if (IsWindowVisible(c)) kids.push_back(c);
        RECT client;
        GetClientRect(parent, &client);
        const bool scrolled = Listed(rules.ScrolledContainers, NameOf(parent));
        const std::string parentClass = ClassOf(parent);
        // The edit inside a combo box, the arrows inside a spin edit: parts of one control.
        const bool compound = parentClass == "ComboBox" || parentClass == "SysListView32";
        for (size_t i = 0; i < kids.size(); ++i) {
            HWND k = kids[i];
            CheckText(k);
            RECT r = RectInParent(k);
            if (!compound && !scrolled &&
                (r.left < 0 || r.top < 0 || r.right > client.right || r.bottom > client.bottom))
                Fault(k, "leaves its parent: " + std::to_string(r.left) + "," + std::to_string(r.top) + " - " +
                             std::to_string(r.right) + "," + std::to_string(r.bottom) + " in " +
                             std::to_string(client.right) + " x " + std::to_string(client.bottom));
            if (!compound)
                for (size_t j = i + 1; j < kids.size(); ++j) {
                    RECT o = RectInParent(kids[j]), both;
                    if (!IntersectRect(&both, &r, &o)) continue;
                    const std::string a = NameOf(k), b = NameOf(kids[j]);
                    bool allowed = false;
                    for (auto& p : rules.AllowedOverlaps)
                        if ((p.first == a && p.second == b) || (p.first == b && p.second == a)) allowed = true;
                    if (!allowed) Fault(k, "overlaps " + b);
                }
            CheckChildren(k);
        }
    }
};

}  // namespace

std::vector<std::string> CheckLayout(HWND window, const LayoutRules& rules) {
    Walker w{window, rules, {}};
    w.CheckChildren(window);
    return w.faults;
}

std::string Describe(const std::vector<std::string>& faults) {
    std::string s;
    for (auto& f : faults) s += "  " + f + "\n";
    return s;
}

int ScreenDpi() {
    HDC dc = GetDC(nullptr);
    int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(nullptr, dc);
    return dpi;
}

int ExpectedDpi() {
    const char* v = std::getenv("QV_EXPECT_DPI");
    return v ? std::atoi(v) : 0;
}

void SaveScreenshot(HWND window, const std::string& name) {
    const char* dir = std::getenv("QV_SCREENSHOT_DIR");
    if (!dir || !*dir) return;
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    RECT r;
    GetWindowRect(window, &r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(mem, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
    GdiFlush();
    const int stride = ((w * 3) + 3) & ~3;
    BITMAPFILEHEADER fh{};
    fh.bfType = 0x4D42;
    fh.bfOffBits = sizeof fh + sizeof bi.bmiHeader;
    fh.bfSize = fh.bfOffBits + static_cast<DWORD>(stride * h);
    std::ofstream out(std::string(dir) + "\\" + name + "-" + std::to_string(ScreenDpi()) + ".bmp", std::ios::binary);
    out.write(reinterpret_cast<const char*>(&fh), sizeof fh);
    out.write(reinterpret_cast<const char*>(&bi.bmiHeader), sizeof bi.bmiHeader);
    out.write(static_cast<const char*>(bits), stride * h);
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

}  // namespace qv::test
