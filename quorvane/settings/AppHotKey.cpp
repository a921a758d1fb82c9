/*
 * Converts shortcut codes between the hot-key field, the system's modifier flags and the 16-bit
 * code through one table, and implements TAppHotKey. The constructor stores the object as a window
 * property and subclasses the window. Proc finds the object through that property, handles
 * WM_HOTKEY for the current identifier and passes every other message on. SetActive always
 * unregisters first, so at most one identifier is held at a time.
 */
#include "quorvane/settings/AppHotKey.h"

#include <commctrl.h>

#include <stdexcept>

#include "common/core/Unhandled.h"

namespace qv::quorvane {

namespace {
const char kProp[] = "QvAppHotKey";
// Applications may use the identifiers 0x0000 to 0xBFFF; 0 is kept for "none".
constexpr int kLastId = 0xBFFF;
// Shared by every TAppHotKey in the program.
int g_lastId = 0;

int NextId() {
    // Counts 1, 2 and so on up to 0xBFFF, then starts again at 1, so 0 is never issued.
    g_lastId = g_lastId >= kLastId ? 1 : g_lastId + 1;
    return g_lastId;
}

// Bits of the code, the hot-key field and the system, in the same order.
struct ModifierBits {
    TShortCut code;
    BYTE field;
    UINT system;
};
// Bits without a row, such as HOTKEYF_EXT, are dropped by every conversion.
const ModifierBits kModifiers[] = {
    {scShift, HOTKEYF_SHIFT, MOD_SHIFT},
    {scCtrl, HOTKEYF_CONTROL, MOD_CONTROL},
    {scAlt, HOTKEYF_ALT, MOD_ALT},
};
}  // namespace

TShortCut ShortCutFromHotKeyField(BYTE key, BYTE flags) {
    TShortCut code = key;
    for (const ModifierBits& m : kModifiers)
        if (flags & m.field) code |= m.code;
    return code;
}

void HotKeyFieldFromShortCut(TShortCut code, BYTE& key, BYTE& flags) {
    // Example: Ctrl+A, code 0x4041, gives key 0x41 and flags HOTKEYF_CONTROL.
    key = static_cast<BYTE>(VirtualKeyOf(code));
    flags = 0;
    for (const ModifierBits& m : kModifiers)
        if (code & m.code) flags |= m.field;
}

UINT SystemModifiersOf(TShortCut code) {
    UINT mods = 0;
    for (const ModifierBits& m : kModifiers)
        if (code & m.code) mods |= m.system;
    return mods;
}

TShortCut ShortCutFromSystem(UINT modifiers, UINT virtualKey) {
    TShortCut code = static_cast<TShortCut>(virtualKey & 0xFFu);
    for (const ModifierBits& m : kModifiers)
        if (modifiers & m.system) code |= m.code;
    return code;
}

TAppHotKey::TAppHotKey(HWND owner) : owner_(owner) {
    // The property is set before subclassing, so Proc finds the object from the first message; a
    // second object on one window throws before changing anything.
    if (GetPropA(owner, kProp)) throw std::logic_error("a window takes one program-wide shortcut");
    SetPropA(owner, kProp, this);
    next_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(owner, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TAppHotKey::Proc)));
}

TAppHotKey::~TAppHotKey() {
    // Unregisters while owner_ can still be passed to UnregisterHotKey.
    Unregister();
    if (!IsWindow(owner_)) return;
    // Put the window's procedure back only while ours is the one in force.
    if (reinterpret_cast<WNDPROC>(GetWindowLongPtrA(owner_, GWLP_WNDPROC)) == &TAppHotKey::Proc)
        SetWindowLongPtrA(owner_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(next_));
    RemovePropA(owner_, kProp);
}

void TAppHotKey::SetHotKey(TShortCut code) {
    if (code == code_) return;
    bool wasActive = registered_;
    Unregister();
    code_ = code;
    // Re-registering takes a fresh identifier.
    if (wasActive) SetActive(true);
}

void TAppHotKey::SetActive(bool on) {
    Unregister();
    // No key, no shortcut: there is nothing to register and nothing another program could hold.
    if (!on || VirtualKeyOf(code_) == 0) return;
    // A new identifier each time, so a WM_HOTKEY still queued for an older one is passed on
    // instead of handled.
    int id = NextId();
    if (RegisterHotKey(owner_, id, SystemModifiersOf(code_), VirtualKeyOf(code_))) {
        id_ = id;
        registered_ = true;
    } else if (OnHotKeyRegisterFailed) {
        OnHotKeyRegisterFailed(this);
    }
}

void TAppHotKey::Unregister() {
    if (!registered_) return;
    UnregisterHotKey(owner_, id_);
    registered_ = false;
}

LRESULT CALLBACK TAppHotKey::Proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    auto* self = static_cast<TAppHotKey*>(GetPropA(h, kProp));
    if (!self) return DefWindowProcA(h, msg, wp, lp);
    if (msg == WM_HOTKEY && self->registered_ && static_cast<int>(wp) == self->id_) {
        if (self->OnHotKey) Guarded([&] { self->OnHotKey(self); });
        return 0;
    }
    return CallWindowProcA(self->next_, h, msg, wp, lp);
}

}  // namespace qv::quorvane
