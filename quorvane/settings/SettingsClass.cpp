/*
 * Keeps the program options in memory and writes each change straight to the registry. Load first
 * reads the auto-start state from the current user's Run key. It then opens the options key
 * through the shared Registry_ object and reads each option, writing a default back for any value
 * that is missing. Each setter updates its field and reopens the key for its own write.
 * StoredCloseAfterWash reads past the cache with its own read-only handle. SetRootKey and
 * SetSettingsKey must come before Load or any setter, since all of them open keys from those two.
 */
#include "quorvane/settings/SettingsClass.h"

#include "common/core/OSError.h"
#include "common/core/Paths.h"

namespace qv::quorvane {

const char* const kOptionsKeyPath = "Software\\Zephlor\\Quorvane\\Settings";
const char* const kRunKeyPath = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const char* const kRunValueName = "Quorvane";

namespace {
// These are the value names under the options key; renaming one makes Load write a fresh default
// and leave the old value unread.
const char kStartInTray[] = "LoadQVSystemTray";
const char kCloseAfterWash[] = "CloseQVAfterWash";
const char kCleanOnMemLimit[] = "CleanMemWhenMemReach";
const char kCleanOnTimer[] = "CleanMemoryOnTimer";
const char kShowSplash[] = "ShowSplashOnStartup";
const char kAutoRefreshInterval[] = "AutoRefreshTimerInt";
const char kCleanEveryMinutes[] = "CleanMemoryEveryMinute";
const char kCleanMemLimit[] = "CleanMemoryOnMemLimit";

// A value that exists but is not a 32-bit number (a text, binary data) is read as the option's
// default and left in the registry as it is: the store never destroys what it cannot read.
// The next change of that option through its setter replaces it with a proper number.
void LoadBool(TRegistry& reg, const char* name, bool def, bool& field) {
    // A missing value gets the default in the field and in the registry, so the next Load finds
    // it.
    if (!reg.ValueExists(name)) {
        field = def;
        reg.WriteBool(name, def);
    } else if (reg.ReadBool(name, field) != ERROR_SUCCESS) {
        field = def;
    }
}

// Follows the same rules as LoadBool for 32-bit numbers.
void LoadInt(TRegistry& reg, const char* name, int32_t def, int32_t& field) {
    if (!reg.ValueExists(name)) {
        field = def;
        reg.WriteInteger(name, def);
    } else if (reg.ReadInteger(name, field) != ERROR_SUCCESS) {
        field = def;
    }
}
}  // namespace

// RootKey_ starts as whatever root the new TRegistry has until SetRootKey replaces both.
TSettings::TSettings() : Registry_(new TRegistry(KEY_READ | KEY_WRITE)) { RootKey_ = Registry_->RootKey(); }

void TSettings::SetRootKey(HKEY root) {
    RootKey_ = root;
    // Both roots are kept in step: StoredCloseAfterWash opens its own handle from RootKey_, while
    // Load and the setters use Registry_.
    Registry_->SetRootKey(root);
}

bool TSettings::StoredCloseAfterWash() const {
    TRegistry reg(KEY_READ);
    reg.SetRootKey(RootKey_);
    if (reg.OpenKeyReadOnly(SettingsKey_) != ERROR_SUCCESS || !reg.ValueExists(kCloseAfterWash)) return false;
    bool closeAfterWash = false;
    LSTATUS st = reg.ReadBool(kCloseAfterWash, closeAfterWash);
    // A value that exists but cannot be read raises an error instead of returning false.
    if (st != ERROR_SUCCESS) RaiseOSError(static_cast<DWORD>(st));
    return closeAfterWash;
}

void TSettings::Load() {
    {
        TRegistry run(KEY_READ | KEY_WRITE);
        run.SetRootKey(HKEY_CURRENT_USER);
        // Only the presence of the value counts, not the path it holds. If the Run key does not
        // open, LoadAtWindowsStartup_ keeps its previous value.
        if (run.OpenKey(kRunKeyPath, false) == ERROR_SUCCESS) LoadAtWindowsStartup_ = run.ValueExists(kRunValueName);
    }
    TRegistry& reg = *Registry_;
    // A failed open returns before any option is read, so every field keeps its value, which is
    // false or 0 on a first Load.
    if (reg.OpenKey(SettingsKey_, false) != ERROR_SUCCESS) return;
    LoadBool(reg, kStartInTray, false, StartInTray_);
    LoadBool(reg, kCloseAfterWash, false, CloseAfterWash_);
    LoadBool(reg, kCleanOnMemLimit, false, CleanOnMemLimit_);
    LoadBool(reg, kCleanOnTimer, false, CleanOnTimer_);
    // Only the splash option defaults to true.
    LoadBool(reg, kShowSplash, true, ShowSplash_);
    LoadInt(reg, kAutoRefreshInterval, 0, AutoRefreshInterval_);
    LoadInt(reg, kCleanEveryMinutes, 0, CleanEveryMinutes_);
    LoadInt(reg, kCleanMemLimit, 0, CleanMemLimit_);
    // The key is closed so the setters can reopen it on the same Registry_ object.
    reg.CloseKey();
}

void TSettings::WriteBoolOption(const char* name, bool v) {
    // A key that will not open drops the write without notice, though the caller has already
    // changed the field.
    if (Registry_->OpenKey(SettingsKey_, false) != ERROR_SUCCESS) return;
    Registry_->WriteBool(name, v);
    Registry_->CloseKey();
}

void TSettings::WriteIntOption(const char* name, int32_t v) {
    if (Registry_->OpenKey(SettingsKey_, false) != ERROR_SUCCESS) return;
    Registry_->WriteInteger(name, v);
    Registry_->CloseKey();
}

// Each setter changes the field first and then writes, so the getter reflects the change even when
// the registry write is skipped.
void TSettings::SetCloseAfterWash(bool v) { CloseAfterWash_ = v; WriteBoolOption(kCloseAfterWash, v); }
void TSettings::SetCleanOnMemLimit(bool v) { CleanOnMemLimit_ = v; WriteBoolOption(kCleanOnMemLimit, v); }
void TSettings::SetCleanOnTimer(bool v) { CleanOnTimer_ = v; WriteBoolOption(kCleanOnTimer, v); }
void TSettings::SetShowSplash(bool v) { ShowSplash_ = v; WriteBoolOption(kShowSplash, v); }
void TSettings::SetStartInTray(bool v) { StartInTray_ = v; WriteBoolOption(kStartInTray, v); }
void TSettings::SetAutoRefreshInterval(int32_t v) { AutoRefreshInterval_ = v; WriteIntOption(kAutoRefreshInterval, v); }
void TSettings::SetCleanEveryMinutes(int32_t v) { CleanEveryMinutes_ = v; WriteIntOption(kCleanEveryMinutes, v); }
void TSettings::SetCleanMemLimit(int32_t v) { CleanMemLimit_ = v; WriteIntOption(kCleanMemLimit, v); }

void TSettings::SetLoadAtWindowsStartup(bool v) {
    LoadAtWindowsStartup_ = v;
    TRegistry run(KEY_READ | KEY_WRITE);
    run.SetRootKey(HKEY_CURRENT_USER);
    if (run.OpenKey(kRunKeyPath, false) != ERROR_SUCCESS) return;
    // True writes this executable's path as the value, and false deletes the value only if it
    // exists. If the Run key does not open, only the field changes.
    if (v)
        run.WriteString(kRunValueName, ModuleFileName());
    else if (run.ValueExists(kRunValueName))
        run.DeleteValue(kRunValueName);
}

}  // namespace qv::quorvane
