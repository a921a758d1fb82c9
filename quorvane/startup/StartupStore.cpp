#include "quorvane/startup/StartupStore.h"

#include "common/core/OSError.h"
#include "common/core/Paths.h"
#include "quorvane/sysinfo/SpecialFolders.h"

namespace qv::quorvane {

namespace {

const int kCsidlAppData = 26;  // spelled out: older shells know the number but not the name

// Last write time, 0 when the file is missing or cannot be asked. FindFirstFile, which every
// system has (Windows 95 lacks GetFileAttributesEx).
ULONGLONG LastWrite(const std::string& path) {
    WIN32_FIND_DATAA d{};
    HANDLE h = ::FindFirstFileA(path.c_str(), &d);
    if (h == INVALID_HANDLE_VALUE) return 0;
    ::FindClose(h);
    return (static_cast<ULONGLONG>(d.ftLastWriteTime.dwHighDateTime) << 32) | d.ftLastWriteTime.dwLowDateTime;
}

std::string DamageNotice(const std::string& path, const TStartupLoadResult& r) {
    if (r.State != TStartupFileState::Damaged && r.State != TStartupFileState::Unreadable) return {};
    if (!r.BackupPath.empty() && !r.BackupIsNew) return {};  // told when that copy was made
    std::string text = "Some startup entries could not be read from " + path;
    if (!r.Problem.empty()) text += " (" + r.Problem + ")";
    text += ".";
    if (!r.BackupPath.empty())
        text += " The damaged file was kept as " + r.BackupPath + ".";
    else
        text += " The damaged file could not be copied aside and stays as it is.";
    return text;
}

}  // namespace

TStartupFiles StartupFiles() {
    TStartupFiles f;
    f.Program = ProgramFolder() + "startup.dat";
    std::string appData = ShellFolderPath(kCsidlAppData);
    if (!appData.empty()) f.User = appData + "\\Zephlor\\Quorvane\\startup.dat";
    return f;
}

std::string TStartupStoreLoad::Notice() const {
    std::string a = DamageNotice(Program.Path, Program);
    std::string b = DamageNotice(User.Path, User);
    if (a.empty()) return b;
    if (b.empty()) return a;
    return a + "\n\n" + b;
}

TStartupStoreLoad LoadStartupList(TStartupList& list, const TStartupFiles& files) {
    TStartupStoreLoad r;
    if (files.User.empty() || !FileExists(files.User)) {
        r.Program = list.LoadFromFile(files.Program);
        return r;
    }
    // The newer file decides the state of an entry both hold.
    const bool userFirst = LastWrite(files.User) >= LastWrite(files.Program);
    const std::string& first = userFirst ? files.User : files.Program;
    const std::string& second = userFirst ? files.Program : files.User;
    TStartupLoadResult a = list.LoadFromFile(first);
    TStartupList other;
    TStartupLoadResult b = other.LoadFromFile(second);
    list.MergeFrom(other);
    r.Program = userFirst ? b : a;
    r.User = userFirst ? a : b;
    return r;
}

std::string TStartupSaveResult::FailureText() const {
    std::string text;
    for (const auto& f : Failed) {
        if (!text.empty()) text += "\n";
        text += f.first + ": " + SysErrorMessage(f.second);
    }
    return text;
}

TStartupSaveResult SaveStartupList(TStartupList& list, const TStartupFiles& files) {
    TStartupSaveResult r;
    DWORD err = list.SaveToFile(files.Program);
    if (err == ERROR_SUCCESS) {
        r.Saved = true;
        r.Where = files.Program;
        // Everything the user's copy held is in the list, and so now in the program folder's file.
        if (!files.User.empty()) ::DeleteFileA(files.User.c_str());
        return r;
    }
    r.Failed.emplace_back(files.Program, err);
    if (files.User.empty()) return r;
    // The folders below application data, one level at a time (an existing one is fine).
    const std::string folder = ExtractFilePath(files.User);
    for (size_t at = folder.find('\\', 3); at != std::string::npos; at = folder.find('\\', at + 1))
        ::CreateDirectoryA(folder.substr(0, at).c_str(), nullptr);
    err = list.SaveToFile(files.User);
    if (err == ERROR_SUCCESS) {
        r.Saved = true;
        r.Where = files.User;
        return r;
    }
    r.Failed.emplace_back(files.User, err);
    return r;
}

const char kEntryCannotBeChanged[] =
    "The name or command line of this startup entry holds characters that Quorvane cannot handle "
    "on this system. The entry was left as it is.";

std::string ChangeEntryState(TStartupList& list, TStartupItem& entry, bool enable, const TStartupFiles* files) {
    if (!entry.RoundTrips()) return kEntryCannotBeChanged;
    const std::string name = entry.Name().empty() ? std::string("(Default)") : entry.Name();
    if (enable) {
        LSTATUS st = entry.ApplyToRegistry(true);
        if (st != ERROR_SUCCESS)
            return "\"" + name + "\" could not be written back to the registry (" + entry.Location() +
                   "): " + SysErrorMessage(static_cast<DWORD>(st));
        if (files) SaveStartupList(list, *files);
        return {};
    }
    if (!entry.Enabled()) {
        entry.ApplyToRegistry(false);  // already disabled: only a value that came back goes
        return {};
    }
    if (files) {
        // The file first: once the value is gone, the file is the only place the entry lives.
        entry.MarkEnabled(false);
        TStartupSaveResult saved = SaveStartupList(list, *files);
        if (!saved.Saved) {
            entry.MarkEnabled(true);
            return "\"" + name + "\" was not disabled: the list of startup entries could not be saved, so the "
                   "entry would have been lost.\n\n" + saved.FailureText();
        }
        entry.MarkEnabled(true);
    }
    LSTATUS st = entry.ApplyToRegistry(false);
    if (st != ERROR_SUCCESS) {
        if (files) SaveStartupList(list, *files);  // the file says enabled again, as the registry does
        return "\"" + name + "\" could not be removed from the registry (" + entry.Location() +
               "): " + SysErrorMessage(static_cast<DWORD>(st));
    }
    return {};
}

}  // namespace qv::quorvane
