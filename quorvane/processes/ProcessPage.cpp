/*
 * Shows a TProcessList as rows of a report list and keeps those rows current in place. Each row's
 * data pointer is its TProcessItem. Rows are added for items the refresh reports as added, cells
 * change through each item's change events, and rows go through the list's OnItemRemove.
 * FillProcessView drives each refresh, holding painting only once rows come or go and re-sorting
 * only when rows were added or a sort-column cell changed. Rows showing the same icon share one
 * IconList image by reference count. The priority menus and "End Process" act on a target
 * remembered by process ID and creation time while a menu is open.
 */
#include "quorvane/processes/ProcessPage.h"

#include <shellapi.h>

#include <algorithm>

#include "common/core/Rounding.h"
#include "common/core/Text.h"
#include "common/ui/Application.h"
#include "common/ui/Form.h"
#include "quorvane/memory/MemoryFigures.h"

namespace qv::quorvane {

namespace {
// The page is 596 x 429: the list fills it above one row of buttons.
constexpr int kMargin = 8, kListWidth = 580, kListHeight = 377;
// Buttons sit 393 pixels down, one gap of 8 below the list, and step 98 pixels across: 8, 106 and
// 204.
constexpr int kButtonTop = kMargin + kListHeight + 8, kButtonWidth = 90, kButtonHeight = 25;

// Indexed by TProcessColumn; kWidestValues follows the same order.
const char* const kCaptions[6] = {"Process", "Priority", "Memory Usage", "Path", "PID", "Threads"};
// The widest values a column shows; a column is at least as wide as these and its caption.
const char* const kWidestValues[6] = {"", "Above Normal", "1023.99 MB", "", "9999999", "9999"};
// Room the list leaves around a text in a column, and the least a shrunk column keeps.
constexpr int kTextPadding = 12, kLeastWidth = 60;

// Three-way compare giving -1, 0 or 1, used for the number columns and for the tie-break by PID.
int CompareNumbers(uint64_t a, uint64_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

// The order of kChoices matches the handler and item arrays in BuildMenus, PopupMenu1Popup and
// PopupMenu2Popup, index by index.
struct TPriorityChoice {
    const char* name1;  // the item of PopupMenu1
    const char* name2;  // the item of the same caption under "&Priority"
    const char* caption;
    int32_t priorityClass;
};
constexpr TPriorityChoice kChoices[6] = {
    {"High1", "High2", "&High", HIGH_PRIORITY_CLASS},
    {"AboveNormal1", "AboveNormal2", "&Above Normal", ABOVE_NORMAL_PRIORITY_CLASS},
    {"BelowNormal1", "BelowNormal2", "&Below Normal", BELOW_NORMAL_PRIORITY_CLASS},
    {"Normal1", "Normal2", "&Normal", NORMAL_PRIORITY_CLASS},
    {"Idle1", "Idle2", "&Idle", IDLE_PRIORITY_CLASS},
    {"RealTime1", "RealTime2", "&Real-Time", REALTIME_PRIORITY_CLASS},
};

// The wait cursor for the length of a fill; what was shown before comes back afterwards (a
// wash keeps its own hourglass).
class THourGlass {
public:
    // The cursor shown before is captured here so the destructor puts it back, even when a fill
    // leaves by an exception.
    THourGlass() : before_(ui::ScreenCursor()) { ui::SetScreenCursor(ui::TCursor::HourGlass); }
    ~THourGlass() { ui::SetScreenCursor(before_); }

private:
    ui::TCursor before_;
};

// Everything before the last backslash or slash: "C:\Tools\a.exe" gives "C:\Tools"; a bare name
// gives an empty string, which RzButton2Click passes on as no working folder.
std::string FolderOf(const std::string& file) {
    size_t p = file.find_last_of("\\/");
    return p == std::string::npos ? std::string() : file.substr(0, p);
}
}  // namespace

// Also the text the Priority column sorts by, so that column orders by these words rather than by
// class value.
std::string PriorityText(int32_t priorityClass) {
    switch (priorityClass) {
        case NORMAL_PRIORITY_CLASS: return "Normal";
        case IDLE_PRIORITY_CLASS: return "Idle";
        case HIGH_PRIORITY_CLASS: return "High";
        case REALTIME_PRIORITY_CLASS: return "Realtime";
        case BELOW_NORMAL_PRIORITY_CLASS: return "Below Normal";
        case ABOVE_NORMAL_PRIORITY_CLASS: return "Above Normal";
        default: return "Unknown";
    }
}

// For the 580-pixel list, 30 per cent is 174, giving 171 for Process and 170 for Path; 10 per cent
// is 58, giving 55 for Priority and Memory and 54 for PID and Threads, 559 in all.
std::array<int, 6> ProcessColumnWidths(int listWidth) {
    auto share = [listWidth](int percent, int less) {
        return static_cast<int>(RoundHalfEven(listWidth * percent / 100.0)) - less;
    };
    return {share(30, 3), share(10, 3), share(10, 3), share(30, 4), share(10, 4), share(10, 4)};
}

// Image 0 is added before any row, so TakeImage can hand out 0 for items without an icon and
// DropImage can skip it.
TProcessPage::TProcessPage(ui::TWinControl* page, HWND owner) : owner_(owner) {
    IconList.Add(::LoadIconA(nullptr, IDI_APPLICATION));

    RzListView1 = page->Add<ui::TListView>("RzListView1", kMargin, kMargin, kListWidth, kListHeight);
    RzListView1->SetSmallImages(&IconList);
    std::array<int, 6> widths = ProcessColumnWidths(kListWidth);
    for (int c = 0; c < 6; ++c) RzListView1->AddColumn(kCaptions[c], widths[static_cast<size_t>(c)]);

    RzButton2 = page->Add<ui::TButton>("RzButton2", "Create New", kMargin, kButtonTop, kButtonWidth, kButtonHeight);
    RzButton2->OnClick = [this](ui::TControl*) { RzButton2Click(); };
    RzMenuButton1 = page->Add<ui::TMenuButton>("RzMenuButton1", "Set Priority", kMargin + kButtonWidth + 8,
                                               kButtonTop, kButtonWidth, kButtonHeight);
    RzButton3 = page->Add<ui::TButton>("RzButton3", "End Process", kMargin + 2 * (kButtonWidth + 8), kButtonTop,
                                       kButtonWidth, kButtonHeight);
    RzButton3->OnClick = [this](ui::TControl*) { RzButton3Click(); };

    RzListView1->OnHeaderClick = [this](ui::TListView*, int column) { ColumnClick(column); };
    // Comes after the columns are added, since it sets the width of each of the six.
    SizeColumns();
    // The menus are built before they are attached to the menu button and the list below.
    BuildMenus();
    RzMenuButton1->DropDownMenu = &PopupMenu1;
    RzListView1->PopupMenu = &PopupMenu2;
    OpenDialog1.Title = "Open Program";
    OpenDialog1.Filter = "Exe Files (*.exe)|*.exe";
    OpenDialog1.DefaultExt = "Exe";
}

TProcessPage::~TProcessPage() {
    // The controls belong to the page container and may outlive this object by a moment.
    if (list_) list_->OnItemRemove = nullptr;
    // Rows are cleared while the items they point to may still exist; the menus detached below are
    // members of this object.
    RzListView1->Clear();
    RzListView1->SetSmallImages(nullptr);
    RzListView1->PopupMenu = nullptr;
    RzMenuButton1->DropDownMenu = nullptr;
}

// Both menus share one click lambda per priority, so "&High" in either menu ends in High1Click;
// index i ties kChoices, handlers, first and second together.
void TProcessPage::BuildMenus() {
    void (TProcessPage::*handlers[6])() = {&TProcessPage::High1Click,   &TProcessPage::AboveNormal1Click,
                                           &TProcessPage::BelowNormal1Click, &TProcessPage::Normal1Click,
                                           &TProcessPage::Idle1Click,   &TProcessPage::RealTime1Click};
    ui::TMenuItem** first[6] = {&High1, &AboveNormal1, &BelowNormal1, &Normal1, &Idle1, &RealTime1};
    ui::TMenuItem** second[6] = {&High2, &AboveNormal2, &BelowNormal2, &Normal2, &Idle2, &RealTime2};
    Priority1 = PopupMenu2.Add("Priority1", "&Priority");
    for (int i = 0; i < 6; ++i) {
        auto handler = handlers[i];
        auto click = [this, handler](ui::TMenuItem*) { (this->*handler)(); };
        *first[i] = PopupMenu1.Add(kChoices[i].name1, kChoices[i].caption, click);
        *second[i] = Priority1->Add(kChoices[i].name2, kChoices[i].caption, click);
    }
    // Until a menu opens for a row, Normal is the mark shown.
    Normal1->Checked = true;
    Normal2->Checked = true;
    PopupMenu2.AddSeparator();
    EndProcess1 = PopupMenu2.Add("EndProcess1", "&End Process", [this](ui::TMenuItem*) { RzButton3Click(); });
    // The target is recorded before the checks are set; OnClose below clears menuOpen_, so
    // TargetItem falls back to the focused row.
    PopupMenu1.OnPopup = [this](ui::TPopupMenu*) {
        RememberMenuTarget();
        PopupMenu1Popup();
    };
    PopupMenu2.OnPopup = [this](ui::TPopupMenu*) {
        RememberMenuTarget();
        PopupMenu2Popup();
    };
    PopupMenu1.OnClose = PopupMenu2.OnClose = [this](ui::TPopupMenu*) { menuOpen_ = false; };
}

// Rows are cleared before the old list is let go, since their data points at its items; the image
// cache and every icon but image 0 go with them.
void TProcessPage::SetProcessList(TProcessList* list) {
    RzListView1->Clear();
    images_.clear();
    freeImages_.clear();
    while (IconList.Count() > 1) IconList.Delete(IconList.Count() - 1);
    // The old list must stop calling RemoveRow on this page.
    if (list_) list_->OnItemRemove = nullptr;
    list_ = list;
    if (!list_) return;
    list_->OnItemRemove = [this](TProcessItem& item) { RemoveRow(item); };
    // Rows for what the list already holds; the next fill adds the rest.
    for (int i = 0; i < list_->Count(); ++i) AddRow(*list_->Items(i));
    // One sort once all rows are in. AddRow runs outside a fill here, so painting is not held.
    SortRows();
}

// Reads the data pointer AddRow stored; a negative row such as -1 for "no focus" gives nullptr.
TProcessItem* TProcessPage::ItemOf(int row) const {
    if (row < 0 || row >= RzListView1->Count()) return nullptr;
    return static_cast<TProcessItem*>(RzListView1->Data(row));
}

// Starts from ProcessColumnWidths of the list's actual width and widens Priority, Memory, PID and
// Threads to their measured caption or widest value plus kTextPadding. The added pixels are taken
// back from Path and Process.
void TProcessPage::SizeColumns() {
    std::array<int, 6> widths = ProcessColumnWidths(RzListView1->Width());
    auto textWidth = [this](const char* text) {
        return static_cast<int>(
            ::SendMessageA(RzListView1->Handle(), LVM_GETSTRINGWIDTHA, 0, reinterpret_cast<LPARAM>(text)));
    };
    // Pixels the widened columns took beyond their shares.
    int missing = 0;
    for (int c : {pcPriority, pcMemory, pcPID, pcThreads}) {
        int& w = widths[static_cast<size_t>(c)];
        int least = std::max(textWidth(kCaptions[c]), textWidth(kWidestValues[c])) + kTextPadding;
        if (w < least) {
            missing += least - w;
            w = least;
        }
    }
    // "Process" and "Path" give it in equal parts, as far as they can.
    for (int pass = 0; pass < 2 && missing > 0; ++pass) {
        // The first pass splits the shortfall, the odd pixel going to Path; the second asks for
        // whatever is still missing. Example: 25 missing gives a share of 13; if Path can give
        // only 5, Process gives 13 and the second pass asks for the remaining 7.
        int share = pass == 0 ? (missing + 1) / 2 : missing;
        for (int c : {pcPath, pcProcess}) {
            int& w = widths[static_cast<size_t>(c)];
            // Never below zero, so a column already at or under kLeastWidth gives nothing.
            int give = std::max(0, std::min({share, missing, w - kLeastWidth}));
            w -= give;
            missing -= give;
        }
    }
    for (int c = 0; c < 6; ++c) RzListView1->SetColumnWidth(c, widths[static_cast<size_t>(c)]);
}

// ---------------------------------------------------------------- filling

void TProcessPage::FillProcessView() {
    // Without a list there is nothing to refresh, and fills_ is not counted.
    if (!list_) return;
    THourGlass wait;
    // Its destructor runs on every way out, exception included, so filling_ is cleared and a held
    // BeginUpdate always gets its EndUpdate.
    struct EndOfFill {
        TProcessPage* page;
        ~EndOfFill() {
            page->filling_ = false;
            if (page->paintingHeld_) page->RzListView1->EndUpdate();
            page->paintingHeld_ = false;
        }
    } endOfFill{this};
    filling_ = true;
    // UpdateRow sets resort_ during the refresh whenever a cell of the sort column changes.
    resort_ = false;
    list_->Refresh();  // rows of ended processes go through OnItemRemove, changes through the items' events
    // Counted only once Refresh has returned.
    ++fills_;
    // Rows for new items are added after Refresh has already handled the removals.
    for (TProcessItem* item : list_->Added()) AddRow(*item);
    // Removing rows keeps the rest in order, so only new rows or a changed sort-column cell call
    // for a sort.
    if (resort_ || !list_->Added().empty()) SortRows();
}

// Outside a fill, or after the first call within one, this does nothing; EndOfFill ends the
// update.
void TProcessPage::HoldPaintingForFill() {
    if (!filling_ || paintingHeld_) return;
    paintingHeld_ = true;
    RzListView1->BeginUpdate();
}

void TProcessPage::AddRow(TProcessItem& item) {
    HoldPaintingForFill();
    // Cells follow TProcessColumn order; the item's address becomes the row's data, which ItemOf,
    // IndexOfData and SortRows rely on.
    int row = RzListView1->AddItem({item.ProcessName(), PriorityText(item.Priority()),
                                    FormatByteSize(static_cast<double>(item.MemoryUsage())), item.Path(),
                                    UIntToStr(item.ProcessID()), IntToStr(item.ThreadCount())},
                                   TakeImage(item.Icon()), &item);
    // Each handler finds its row again by item, since sorting moves rows.
    item.OnPriorityChange = [this](TProcessItem& it) { UpdateRow(it, pcPriority, PriorityText(it.Priority())); };
    item.OnMemoryChange = [this](TProcessItem& it) {
        UpdateRow(it, pcMemory, FormatByteSize(static_cast<double>(it.MemoryUsage())));
    };
    item.OnThreadsChange = [this](TProcessItem& it) { UpdateRow(it, pcThreads, IntToStr(it.ThreadCount())); };
    // Path changes leave the Path cell as it was.
    item.OnPathChange = [](TProcessItem&) {};
    // The row at insertion; later sorts move rows without changing it.
    item.ListIndex = row;
}

void TProcessPage::RemoveRow(TProcessItem& item) {
    // Looked up by data pointer rather than ListIndex, because sorting moves rows.
    int row = RzListView1->IndexOfData(&item);
    if (row < 0) return;  // ended through "End Process" already
    HoldPaintingForFill();
    // The image index is read from the row before the row is deleted.
    DropImage(RzListView1->ItemImage(row));
    RzListView1->Delete(row);
}

// Shares one IconList image among all rows showing the same HICON and counts them; a freed slot is
// reused before the list grows. Example: two rows with icon h get one index with Rows 2; once both
// go, the index lands in freeImages_ and the next new icon replaces that image.
int TProcessPage::TakeImage(HICON icon) {
    if (!icon) return 0;  // a file without an icon of its own shows the generic application icon
    auto shown = images_.find(icon);
    if (shown != images_.end()) {
        ++shown->second.Rows;
        return shown->second.Index;
    }
    int index = -1;
    // If Replace fails, the slot stays in freeImages_ and the icon is added instead.
    if (!freeImages_.empty() && IconList.Replace(freeImages_.back(), icon)) {
        index = freeImages_.back();
        freeImages_.pop_back();
    } else {
        index = IconList.Add(icon);
    }
    // A negative index from Add is not recorded.
    if (index >= 0) images_.emplace(icon, TImageSlot{index, 1});
    return index;
}

// Finds the slot by index, drops one row from its count and frees it at zero; the icon stays in
// IconList until TakeImage replaces it.
void TProcessPage::DropImage(int image) {
    if (image <= 0) return;  // none, or the generic icon
    for (auto it = images_.begin(); it != images_.end(); ++it) {
        if (it->second.Index != image) continue;
        if (--it->second.Rows == 0) {
            freeImages_.push_back(image);
            images_.erase(it);
        }
        return;
    }
}

// Ties fall through to ascending PID whatever the direction.
int TProcessPage::CompareItems(const TProcessItem& a, const TProcessItem& b) const {
    const bool up = sortAscending_;
    // Descending swaps the arguments rather than negating the result.
    auto numbers = [up](uint64_t x, uint64_t y) { return up ? CompareNumbers(x, y) : CompareNumbers(y, x); };
    int r = 0;
    switch (sortColumn_) {
        // Texts keep empty ones last whichever the direction.
        case pcProcess: r = ui::CompareListTexts(a.ProcessName(), b.ProcessName(), up); break;
        case pcPriority: r = ui::CompareListTexts(PriorityText(a.Priority()), PriorityText(b.Priority()), up); break;
        case pcPath: r = ui::CompareListTexts(a.Path(), b.Path(), up); break;
        case pcMemory: r = numbers(static_cast<uint32_t>(a.MemoryUsage()), static_cast<uint32_t>(b.MemoryUsage())); break;
        case pcPID: r = numbers(a.ProcessID(), b.ProcessID()); break;
        case pcThreads: r = numbers(static_cast<uint32_t>(a.ThreadCount()), static_cast<uint32_t>(b.ThreadCount())); break;
        default: break;
    }
    // Equal rows keep one order from refresh to refresh.
    return r != 0 ? r : CompareNumbers(a.ProcessID(), b.ProcessID());
}

// The comparison goes through each row's data pointer.
void TProcessPage::SortRows() {
    RzListView1->SortByData([this](const void* a, const void* b) {
        return CompareItems(*static_cast<const TProcessItem*>(a), *static_cast<const TProcessItem*>(b));
    });
}

// Columns outside pcProcess to pcThreads are ignored.
void TProcessPage::ColumnClick(int column) {
    if (column < pcProcess || column > pcThreads) return;
    // Descending only for a repeated click on the column already ascending; the first click ever,
    // a new column or a third click gives ascending. Example: Memory, Memory, Memory gives up,
    // down, up.
    sortAscending_ = !(userSorted_ && column == sortColumn_ && sortAscending_);
    sortColumn_ = column;
    userSorted_ = true;
    SortRows();
}

void TProcessPage::ProcessTimerTimer() {
    FillProcessView();
    // Reported after the fill, so the count includes processes just added and excludes those let
    // go.
    if (list_ && OnRunningProcesses) OnRunningProcesses(list_->Count());
}

// After sorting, row positions no longer match the order of filling: the row is the one that
// points at the item.
void TProcessPage::UpdateRow(TProcessItem& item, int column, const std::string& text) {
    int row = RzListView1->IndexOfData(&item);
    if (row >= 0) RzListView1->SetItemText(row, column, text);
    // Set even when no row was found; FillProcessView resets it at the start of each fill.
    if (column == sortColumn_) resort_ = true;
}

// ---------------------------------------------------------------- priority

void TProcessPage::RememberMenuTarget() {
    menuOpen_ = true;
    TProcessItem* item = ItemOf(RzListView1->ItemFocused());
    menuHasTarget_ = item != nullptr;
    // PID and creation time together, since a PID alone may be reused by a later process; both are
    // zero when no row is focused.
    menuProcess_ = item ? item->ProcessID() : 0;
    menuCreated_ = item ? item->CreationTime() : 0;
}

TProcessItem* TProcessPage::TargetItem() const {
    // With no menu open, the call comes from the button and acts on the focused row directly.
    if (!menuOpen_) return ItemOf(RzListView1->ItemFocused());
    // A refresh while the menu was open may have let the process go, and its row with it.
    if (!menuHasTarget_ || !list_) return nullptr;
    // Searched by the remembered PID and creation time; no pointer to the item is kept across the
    // menu.
    return list_->Find(menuProcess_, menuCreated_);
}

void TProcessPage::SetFocusedPriority(int32_t priorityClass) {
    // Does nothing without a target.
    if (TProcessItem* item = TargetItem()) item->SetPriority(priorityClass);
}

void TProcessPage::High1Click() { SetFocusedPriority(HIGH_PRIORITY_CLASS); }
void TProcessPage::AboveNormal1Click() { SetFocusedPriority(ABOVE_NORMAL_PRIORITY_CLASS); }
void TProcessPage::BelowNormal1Click() { SetFocusedPriority(BELOW_NORMAL_PRIORITY_CLASS); }
void TProcessPage::Normal1Click() { SetFocusedPriority(NORMAL_PRIORITY_CLASS); }
void TProcessPage::Idle1Click() { SetFocusedPriority(IDLE_PRIORITY_CLASS); }
void TProcessPage::RealTime1Click() { SetFocusedPriority(REALTIME_PRIORITY_CLASS); }

// Without a focused row the marks stay as they were.
void TProcessPage::CheckPriority(ui::TMenuItem* const (&items)[6]) {
    TProcessItem* item = ItemOf(RzListView1->ItemFocused());
    if (!item) return;
    // Only the entry whose class equals the item's priority is checked; an unknown class clears
    // all six.
    for (int i = 0; i < 6; ++i) items[i]->Checked = kChoices[i].priorityClass == item->Priority();
}

void TProcessPage::PopupMenu1Popup() {
    ui::TMenuItem* const items[6] = {High1, AboveNormal1, BelowNormal1, Normal1, Idle1, RealTime1};
    CheckPriority(items);
}

void TProcessPage::PopupMenu2Popup() {
    // Enabling follows selection, while the checks follow the focused row.
    bool selected = RzListView1->Selected() >= 0;
    Priority1->Enabled = selected;
    EndProcess1->Enabled = selected;
    ui::TMenuItem* const items[6] = {High2, AboveNormal2, BelowNormal2, Normal2, Idle2, RealTime2};
    CheckPriority(items);
}

// ---------------------------------------------------------------- buttons

void TProcessPage::RzButton3Click() {
    TProcessItem* item = TargetItem();
    if (!item) return;
    // The process timer keeps ticking inside the question's loop and may let the item go: keep
    // what names the process, and find it again after the answer.
    DWORD processID = item->ProcessID();
    uint64_t created = item->CreationTime();
    if (ui::MessageDlg("Are you sure you want to terminate this process?", ui::TMsgDlgType::Confirmation,
                       ui::mbYesNo) != ui::mrYes)
        return;
    // Searched again by the saved PID and creation time once the dialog returns.
    item = list_ ? list_->Find(processID, created) : nullptr;
    if (!item) return;  // gone meanwhile
    if (item->Terminate()) {
        // The row goes at once instead of on the next fill; when a later refresh lets the item go,
        // RemoveRow finds no row.
        RemoveRow(*item);
    } else {
        ui::MessageDlg("Quorvane couldn't terminate selected process.", ui::TMsgDlgType::Warning, ui::mbOK);
    }
}

void TProcessPage::RzButton2Click() {
    // A cancelled dialog starts nothing.
    if (!OpenDialog1.Execute(owner_)) return;
    const std::string& file = OpenDialog1.FileName;
    std::string folder = FolderOf(file);
    ::ShellExecuteA(owner_, "open", file.c_str(), nullptr, folder.empty() ? nullptr : folder.c_str(), SW_SHOWNORMAL);
    // Fills straight away rather than waiting for the next timer tick.
    FillProcessView();
}

}  // namespace qv::quorvane
