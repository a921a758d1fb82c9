/*
 * Keeps the list of Run-key startup entries, turns registry locations to and from root numbers and
 * key paths, and stores the list in a component-stream file. ScanRegistry reads each Run key this
 * system has and adds the entries the list lacks. Where the Unicode registry functions exist,
 * names the code page cannot hold are kept by their real names. Enabling or disabling an entry
 * writes or deletes its value in the key its Location names, and entries that do not round-trip
 * are refused. LoadFromFile keeps every record that reads in full and copies a damaged file to a
 * backup name. UnsavedDamage_ stops SaveToFile from replacing that file until such a copy exists.
 */
#include "quorvane/startup/StartupClass.h"

#include <cstring>
#include <iterator>
#include <type_traits>
#include <stdexcept>

#include "common/core/OSError.h"
#include "common/core/Paths.h"
#include "common/core/Registry.h"
#include "common/core/SafeFile.h"
#include "common/core/Text.h"
#include "common/core/Wow64.h"

namespace qv::quorvane {

namespace {

// Pairs a root's 32-bit number with the name it has in a Location text.
struct TRootName {
    uint32_t Root;
    const char* Name;
};

// Searched in this order by RootFromLocation and KeyFromLocation.
const TRootName kRootNames[] = {
    {kRootClassesRoot, "HKEY_CLASSES_ROOT"},     {kRootCurrentUser, "HKEY_CURRENT_USER"},
    {kRootLocalMachine, "HKEY_LOCAL_MACHINE"},   {kRootUsers, "HKEY_USERS"},
    {kRootCurrentConfig, "HKEY_CURRENT_CONFIG"},
};

// Tries the names in kRootNames order and returns the first found anywhere in text, so table order
// wins over position in the text; for "HKEY_LOCAL_MACHINE\Software\X" the first two miss and the
// third is found at 0. With no match, at is left npos and the result is null.
const TRootName* FindRootName(const std::string& text, size_t& at) {
    for (const TRootName& r : kRootNames) {
        at = text.find(r.Name);
        if (at != std::string::npos) return &r;
    }
    return nullptr;
}

// Only the two string types count as text; REG_MULTI_SZ, REG_BINARY and the rest do not.
bool IsTextType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ; }

// The class name each entry's record carries in the stream.
const char kClassName[] = "TStartupItem";

// The Unicode registry functions, bound at run time: the 9x family only has stubs of them (and
// its names are all in its code page anyway), so they are reached on the NT family only.
struct TWideRegistry {
    using QueryInfoKeyFn = LSTATUS(WINAPI*)(HKEY, LPWSTR, LPDWORD, LPDWORD, LPDWORD, LPDWORD, LPDWORD, LPDWORD,
                                            LPDWORD, LPDWORD, LPDWORD, PFILETIME);
    using EnumValueFn = LSTATUS(WINAPI*)(HKEY, DWORD, LPWSTR, LPDWORD, LPDWORD, LPDWORD, LPBYTE, LPDWORD);
    using QueryValueExFn = LSTATUS(WINAPI*)(HKEY, LPCWSTR, LPDWORD, LPDWORD, LPBYTE, LPDWORD);
    // Each stays null when its export is not found; Ok needs all three, so one missing export
    // turns off every Unicode path.
    QueryInfoKeyFn QueryInfoKey = nullptr;
    EnumValueFn EnumValue = nullptr;
    QueryValueExFn QueryValueEx = nullptr;
    bool Ok() const { return QueryInfoKey && EnumValue && QueryValueEx; }
};

// Bound once, on first use, and shared by every caller afterwards; on the 9x family, or without
// advapi32, all three stay null.
const TWideRegistry& WideRegistry() {
    static const TWideRegistry w = [] {
        TWideRegistry r;
        // GetVersion sets its top bit on the 9x family only, so there the value read as signed is
        // negative.
        if (static_cast<LONG>(::GetVersion()) < 0) return r;  // the 9x family
        HMODULE m = ::GetModuleHandleA("advapi32.dll");
        if (!m) m = ::LoadLibraryA("advapi32.dll");
        if (!m) return r;
        auto bind = [m](auto& fn, const char* name) {
            // GetProcAddress gives a generic pointer, cast through void* to the type of the field
            // being filled.
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(reinterpret_cast<void*>(::GetProcAddress(m, name)));
        };
        bind(r.QueryInfoKey, "RegQueryInfoKeyW");
        bind(r.EnumValue, "RegEnumValueW");
        bind(r.QueryValueEx, "RegQueryValueExW");
        return r;
    }();
    return w;
}

// The names of a key's values as the registry holds them; false where the system has no
// Unicode registry.
bool WideValueNames(HKEY key, std::vector<std::wstring>& names) {
    const TWideRegistry& w = WideRegistry();
    if (!w.Ok()) return false;
    // count is the number of values and longest the length of the longest name in characters,
    // without its terminator.
    DWORD count = 0, longest = 0;
    if (w.QueryInfoKey(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, &longest, nullptr, nullptr,
                       nullptr) != ERROR_SUCCESS)
        return false;
    // Room for the longest name, its terminator and one spare character.
    std::vector<wchar_t> buf(longest + 2);
    for (DWORD i = 0;; ++i) {
        // len is reset on each pass because RegEnumValueW takes the buffer size in characters and
        // gives back the name's length without its terminator.
        DWORD len = static_cast<DWORD>(buf.size());
        LSTATUS st = w.EnumValue(key, i, buf.data(), &len, nullptr, nullptr, nullptr, nullptr);
        if (st == ERROR_MORE_DATA) {  // a value added since the count was taken
            buf.resize(buf.size() * 2 + 256);
            // Undoes the loop's increment so the same index is asked again with the larger buffer;
            // a 20-character buffer becomes 296 on the next try.
            --i;
            continue;
        }
        // ERROR_NO_MORE_ITEMS ends the loop after the last value; any other failure ends it too,
        // keeping the names read so far and still returning true.
        if (st != ERROR_SUCCESS) break;
        names.emplace_back(buf.data(), len);
    }
    return true;
}

// A text value read by its real name; false for a missing value or one of another type.
bool ReadWideText(HKEY key, const std::wstring& name, std::wstring& text) {
    const TWideRegistry& w = WideRegistry();
    DWORD type = 0, size = 0;
    if (!w.Ok() || w.QueryValueEx(key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        !IsTextType(type))
        return false;
    // size is in bytes: a 10-byte value gives 5 characters plus 2, a zeroed 7-character buffer.
    std::vector<wchar_t> buf(size / sizeof(wchar_t) + 2, L'\0');
    // All but the last character are offered, so the buffer keeps a terminator even when the
    // stored text has none; a value that grew since the first query gives ERROR_MORE_DATA and so
    // false.
    DWORD got = static_cast<DWORD>((buf.size() - 1) * sizeof(wchar_t));
    if (w.QueryValueEx(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &got) !=
            ERROR_SUCCESS ||
        !IsTextType(type))
        return false;
    text.assign(buf.data());  // up to the first NUL; a missing terminator is tolerated
    return true;
}

// True only when turning ansi back into wide text gives w again; ansi is set either way.
bool RoundTripsAnsi(const std::wstring& w, std::string& ansi) {
    ansi = WideToAnsi(w);
    return AnsiToWide(ansi) == w;
}

}  // namespace

// Key paths start with a backslash so that LocationOf(kRootCurrentUser, key) reads
// "HKEY_CURRENT_USER\Software\...\Run", and KeyFromLocation gives the same path back.
const TRunKey kStartupRunKeys[5] = {
    {kRootCurrentUser, "\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"},
    {kRootCurrentUser, "\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce"},
    {kRootLocalMachine, "\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"},
    {kRootLocalMachine, "\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce"},
    {kRootLocalMachine, "\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnceEx"},
};

const TRunKey kStartupRunKeys32[3] = {
    {kRootLocalMachine, "\\Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Run"},
    {kRootLocalMachine, "\\Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\RunOnce"},
    {kRootLocalMachine, "\\Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\RunOnceEx"},
};

// Five keys, or eight under WOW64.
std::vector<TRunKey> StartupRunKeys() {
    std::vector<TRunKey> keys(std::begin(kStartupRunKeys), std::end(kStartupRunKeys));
    if (RunsOnWow64()) keys.insert(keys.end(), std::begin(kStartupRunKeys32), std::end(kStartupRunKeys32));
    return keys;
}

uint32_t RootFromLocation(const std::string& text) {
    size_t at = 0;
    const TRootName* r = FindRootName(text, at);
    return r ? r->Root : 0;
}

// Only that first occurrence is erased, wherever it stands: "HKEY_USERS\X" becomes "\X".
std::string KeyFromLocation(const std::string& text) {
    size_t at = 0;
    const TRootName* r = FindRootName(text, at);
    if (!r) return text;
    std::string key = text;
    key.erase(at, strlen(r->Name));
    return key;
}

// Looked up by number; a number outside kRootNames, 0 for one, gives just key.
std::string LocationOf(uint32_t root, const std::string& key) {
    for (const TRootName& r : kRootNames)
        if (r.Root == root) return r.Name + key;
    return key;
}

// Predefined roots are sign-extended 32-bit numbers.
HKEY RootHandle(uint32_t root) {
    // 0x80000001 becomes the int32 -2147483647 and widens to 0xFFFFFFFF80000001 on 64-bit builds,
    // the value windows.h gives HKEY_CURRENT_USER.
    return reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG_PTR>(static_cast<int32_t>(root))));
}

// ---- TStartupItem

void TStartupItem::SetLocation(const std::string& v) {
    // Root_ and Key_ follow the text; a Location without a root name gives Root 0 and a Key equal
    // to the whole text.
    Location_ = v;
    Root_ = RootFromLocation(v);
    Key_ = KeyFromLocation(v);
}

void TStartupItem::SetEnabled(bool v) {
    // The field changes whatever WriteState returns; ApplyToRegistry is the call that reports the
    // result.
    Enabled_ = v;
    WriteState(v);
}

LSTATUS TStartupItem::ApplyToRegistry(bool v) {
    LSTATUS st = WriteState(v);
    if (st == ERROR_SUCCESS) Enabled_ = v;
    return st;
}

LSTATUS TStartupItem::WriteState(bool v) {
    // The value this entry would write or delete is not the one the registry holds.
    if (!RoundTrips()) return ERROR_INVALID_NAME;
    // Root and key come from Location_, not from Root_ and Key_, so an entry whose record had Root
    // and Key but no Location is refused here.
    uint32_t root = RootFromLocation(Location_);
    if (root == 0) return ERROR_BAD_PATHNAME;
    // Under WOW64 the machine keys are reached in the 64-bit view; the 32-bit programs' keys
    // are named by their Wow6432Node path there.
    TRegistry reg(KEY_READ | KEY_WRITE | NativeRegistryView());
    reg.SetRootKey(RootHandle(root));
    LSTATUS st = reg.OpenKey(KeyFromLocation(Location_), false);
    if (st != ERROR_SUCCESS) return st;
    DWORD type = 0;
    // Any type counts as existing here, so a value already there is never overwritten.
    bool exists = reg.GetDataType(Name_, type) == ERROR_SUCCESS;
    if (v && !exists) return reg.WriteString(Name_, CommandLine_);
    // A value that holds no text starts nothing, and the entry could not give its data back
    // when enabled again: it stays.
    if (!v && exists && IsTextType(type)) return reg.DeleteValue(Name_);
    // Nothing to do: enabling a value that exists, or disabling one that is missing or holds no
    // text.
    return ERROR_SUCCESS;
}

bool TStartupItem::IsInRegistry() const {
    // An entry with no root number is never found.
    if (Root_ == 0) return false;
    TRegistry reg(KEY_READ | NativeRegistryView());
    reg.SetRootKey(RootHandle(Root_));
    if (reg.OpenKeyReadOnly(Key_) != ERROR_SUCCESS) return false;
    DWORD type = 0;
    // The ANSI name is not the registry's name, so the value is looked up by WideName_ on the same
    // opened key.
    if (!RoundTrips()) {
        const TWideRegistry& w = WideRegistry();
        return w.Ok() && w.QueryValueEx(reg.CurrentKey(), WideName_.c_str(), nullptr, &type, nullptr, nullptr) ==
                             ERROR_SUCCESS &&
               IsTextType(type);
    }
    return reg.GetDataType(Name_, type) == ERROR_SUCCESS && IsTextType(type);
}

std::string TStartupItem::StreamClassName() const { return kClassName; }

std::vector<TStreamProperty> TStartupItem::StreamProperties() const {
    std::vector<TStreamProperty> p;
    // Empty texts are left out of the record, while Root and Enabled are always written. Location
    // goes last, so on reading it sets Root and Key again over the earlier fields.
    if (!Name_.empty()) p.push_back({"Name", TStreamValue::OfText(Name_)});
    p.push_back({"Root", TStreamValue::OfInteger(static_cast<int32_t>(Root_))});
    if (!Key_.empty()) p.push_back({"Key", TStreamValue::OfText(Key_)});
    p.push_back({"Enabled", TStreamValue::OfBoolean(Enabled_)});
    if (!CommandLine_.empty()) p.push_back({"CommandLine", TStreamValue::OfText(CommandLine_)});
    if (!Location_.empty()) p.push_back({"Location", TStreamValue::OfText(Location_)});
    return p;
}

TStreamApply TStartupItem::ApplyStreamProperty(const TStreamProperty& p) {
    using K = TStreamValueKind;
    struct Rule {
        const char* Name;
        K Kind;
    };
    static const Rule kRules[] = {{"Name", K::Text},    {"Root", K::Integer},       {"Key", K::Text},
                                  {"Enabled", K::Boolean}, {"CommandLine", K::Text}, {"Location", K::Text},
                                  {"Tag", K::Integer}};
    const Rule* rule = nullptr;
    // Names match without ASCII case. The loop has no break and keeps the last match, but the
    // names all differ, so at most one matches.
    for (const Rule& r : kRules)
        if (SameTextAscii(p.Name, r.Name)) rule = &r;
    if (!rule) return TStreamApply::UnknownProperty;
    // A known name whose value has another kind is rejected, not converted: "Root" given as text
    // gives WrongKind.
    if (rule->Kind != p.Value.Kind) return TStreamApply::WrongKind;
    const std::string n = rule->Name;
    // Each branch only sets fields. Root's signed integer casts back to the same root, -2147483646
    // to 0x80000002, and Location, when present, sets Root and Key as well.
    if (n == "Name") SetName(p.Value.Text);
    else if (n == "Root") SetRoot(static_cast<uint32_t>(p.Value.Integer));
    else if (n == "Key") SetKey(p.Value.Text);
    // Only the field: reading a file never touches the registry, whatever order its records use.
    else if (n == "Enabled") Enabled_ = p.Value.Boolean;
    else if (n == "CommandLine") SetCommandLine(p.Value.Text);
    else if (n == "Location") SetLocation(p.Value.Text);
    // Tag belongs to every component and is always 0 here: accepted, not kept.
    return TStreamApply::Applied;
}

// ---- TStartupList

TStartupItem* TStartupList::Items(int index) const {
    // The message names the index asked for, and nothing in the list changes.
    if (index < 0 || index >= Count()) throw std::out_of_range("List index out of bounds (" + IntToStr(index) + ")");
    return Items_[static_cast<size_t>(index)].get();
}

int TStartupList::IndexOf(const TStartupItem* item) const {
    for (size_t i = 0; i < Items_.size(); ++i)
        if (Items_[i].get() == item) return static_cast<int>(i);
    return -1;
}

TStartupItem* TStartupList::Add(std::unique_ptr<TStartupItem> item) {
    Items_.push_back(std::move(item));
    return Items_.back().get();
}

void TStartupList::Delete(int index) {
    Items(index);  // bounds check
    Items_.erase(Items_.begin() + index);
}

void TStartupList::Clear() { Items_.clear(); }

bool TStartupList::ContainsEntry(const std::string& name, const std::string& commandLine,
                                 const std::string& location) const {
    // A linear search, so each call costs one comparison per entry.
    for (const auto& it : Items_)
        if (SameTextAscii(it->Name(), name) && SameTextAscii(it->CommandLine(), commandLine) &&
            SameTextAscii(it->Location(), location))
            return true;
    return false;
}

void TStartupList::ScanRegistry() {
    // A fresh TRegistry for each key, in the 64-bit view under WOW64; a key that does not open is
    // skipped.
    for (const TRunKey& rk : StartupRunKeys()) {
        TRegistry reg(KEY_READ | KEY_WRITE | NativeRegistryView());
        reg.SetRootKey(RootHandle(rk.Root));
        if (reg.OpenKey(rk.Key, false) != ERROR_SUCCESS) continue;
        const std::string location = LocationOf(rk.Root, rk.Key);
        // Entries already held, from the file or an earlier scan, are dropped here, so a repeated
        // scan adds only new values. Round-tripping entries are compared by their three texts, the
        // others by exact WideName and location; an empty WideName never matches a non-empty one.
        auto add = [&](std::unique_ptr<TStartupItem> item) {
            item->SetLocation(location);
            bool known = false;
            if (item->RoundTrips()) {
                known = ContainsEntry(item->Name(), item->CommandLine(), item->Location());
            } else {
                for (const auto& it : Items_)
                    known = known || (it->WideName() == item->WideName() && SameTextAscii(it->Location(), location));
            }
            if (!known) Add(std::move(item));
        };
        std::vector<std::wstring> wide;
        // False when the Unicode functions are missing or the key's info cannot be read; then the
        // ANSI listing below is used.
        if (WideValueNames(reg.CurrentKey(), wide)) {
            // The NT family: names and texts as the registry holds them, so that an entry whose
            // name or text the code page cannot hold is known for what it is.
            for (const std::wstring& w : wide) {
                auto item = std::make_unique<TStartupItem>();
                std::string name, text;
                // exact ends true only when the name and, for a text value, the command line both
                // convert back unchanged; a value that is not text leaves the command line empty,
                // and only the name counts.
                bool exact = RoundTripsAnsi(w, name);
                item->SetName(name);
                item->SetEnabled(true);  // no Location yet: the registry is not touched
                std::wstring wtext;
                if (ReadWideText(reg.CurrentKey(), w, wtext)) {
                    exact = RoundTripsAnsi(wtext, text) && exact;
                    item->SetCommandLine(text);
                }
                // A WideName makes RoundTrips false, which add checks next.
                if (!exact) item->SetWideName(w);
                add(std::move(item));
            }
            // The ANSI listing below runs only when the Unicode listing failed.
            continue;
        }
        std::vector<std::string> names;
        reg.GetValueNames(names);  // on a failure part way, the names read so far
        for (const std::string& name : names) {
            auto item = std::make_unique<TStartupItem>();
            item->SetName(name);
            item->SetEnabled(true);  // no Location yet: the registry is not touched
            std::string text;
            // A value that cannot be read as a string leaves the command line empty.
            if (reg.ReadString(name, text) == ERROR_SUCCESS) item->SetCommandLine(text);
            add(std::move(item));
        }
    }
}

void TStartupList::MergeFrom(TStartupList& other) {
    // i moves on only past entries this list already holds; after an erase the next entry has slid
    // into slot i.
    for (size_t i = 0; i < other.Items_.size();) {
        const TStartupItem& it = *other.Items_[i];
        if (ContainsEntry(it.Name(), it.CommandLine(), it.Location())) {
            ++i;
            continue;
        }
        Items_.push_back(std::move(other.Items_[i]));
        other.Items_.erase(other.Items_.begin() + static_cast<ptrdiff_t>(i));
    }
    // This list's own pending damage comes first; other's is taken only when this list has none.
    if (UnsavedDamage_.empty()) UnsavedDamage_ = other.UnsavedDamage_;
}

bool TStartupList::DeleteEntry(TStartupItem* item) {
    int i = IndexOf(item);
    if (i < 0) return false;
    // The value is deleted before the entry is freed; item must not be used after this returns
    // true.
    item->SetEnabled(false);
    Delete(i);
    return true;
}

int TStartupList::RemoveVanished(const std::function<void(TStartupItem&)>& beforeFree) {
    int removed = 0;
    for (size_t i = 0; i < Items_.size();) {
        TStartupItem& it = *Items_[i];
        // Disabled entries are absent from the registry by design and stay.
        if (it.Enabled() && !it.IsInRegistry()) {
            // Called while the entry is still alive, so the callback may use its address.
            if (beforeFree) beforeFree(it);
            Items_.erase(Items_.begin() + static_cast<ptrdiff_t>(i));
            ++removed;
        } else {
            ++i;
        }
    }
    return removed;
}

std::string TStartupList::SaveToBytes() const {
    std::string out;
    TStreamWriter w(out);
    // The count goes first, as LoadFromFile reads it, then one record per entry in list order.
    w.WriteInt32(Count());
    for (const auto& it : Items_) w.WriteComponent(*it);
    return out;
}

DWORD TStartupList::KeepDamagedFile(const std::string& path, std::string& backup, bool* isNew) {
    // Set first, so every failure below leaves the path marked and SaveToFile will not replace the
    // file.
    UnsavedDamage_ = path;
    std::string damaged;
    bool truncated = false;
    // A read failure empties damaged, which turns off the comparison with earlier copies below.
    if (ReadFileBounded(path, kMaxFileSize, damaged, truncated) != ERROR_SUCCESS) damaged.clear();
    for (int n = 1; n <= kMaxBackups; ++n) {
        // For "startup.dat", n=1 gives "startup.dat.bak", n=2 "startup.dat.bak2", and so on up to
        // "startup.dat.bak9".
        std::string name = path + ".bak" + (n > 1 ? IntToStr(n) : std::string());
        // TRUE makes the copy fail on a name already taken, so no earlier backup is overwritten.
        if (::CopyFileA(path.c_str(), name.c_str(), TRUE)) {
            backup = name;
            if (isNew) *isNew = true;
            UnsavedDamage_.clear();
            return ERROR_SUCCESS;
        }
        DWORD err = ::GetLastError();
        // Any error other than a taken name ends the search with that error.
        if (err != ERROR_FILE_EXISTS && err != ERROR_ALREADY_EXISTS) return err;
        // The same damage, kept at an earlier start (the file could not be replaced since):
        // that copy serves, and the backups do not fill up with copies of one file.
        std::string earlier;
        bool longer = false;
        // Only complete reads of both files count as the same damage; if either read was cut
        // short, the search moves on to the next name.
        if (!damaged.empty() && !truncated && ReadFileBounded(name, kMaxFileSize, earlier, longer) == ERROR_SUCCESS &&
            !longer && earlier == damaged) {
            backup = name;
            if (isNew) *isNew = false;
            UnsavedDamage_.clear();
            return ERROR_SUCCESS;
        }
    }
    // Every name holds other content, and UnsavedDamage_ stays set.
    return ERROR_FILE_EXISTS;
}

TStartupLoadResult TStartupList::LoadFromFile(const std::string& path) noexcept {
    TStartupLoadResult r;
    try {
        r.Path = path;
        // With no file, State stays Missing and the list is untouched.
        if (!FileExists(path)) return r;
        std::string data;
        bool tooLong = false;
        DWORD err = ReadFileBounded(path, kMaxFileSize, data, tooLong);
        if (err != ERROR_SUCCESS) {
            r.State = TStartupFileState::Unreadable;
            r.Problem = SysErrorMessage(err);
            KeepDamagedFile(path, r.BackupPath, &r.BackupIsNew);
            return r;
        }
        // Cleared only once the bytes are in hand, so an unreadable file leaves the old entries in
        // place.
        Clear();
        std::string problem;
        // A file past the cap still has its first kMaxFileSize bytes parsed.
        if (tooLong) problem = "the file is larger than " + UIntToStr(kMaxFileSize) + " bytes";
        int32_t count = 0;
        TStreamReader rd(data.data(), data.size());
        if (data.size() < 4) {
            problem = "the file is shorter than its count field";
        } else {
            count = rd.ReadInt32();
            // Every record that reads in full is kept; after a damaged one, reading goes on at
            // the next signature. Failed attempts may reread bytes (a text can cover the records
            // after it), so their total is bounded to keep a hostile file from taking for ever.
            size_t reread = 0;
            // For a 1000-byte file, failed attempts may read 8096 bytes in total before parsing
            // stops.
            const size_t rereadLimit = 4 * data.size() + 4096;
            while (rd.Remaining() > 0) {
                size_t start = rd.Position();
                auto item = std::make_unique<TStartupItem>();
                try {
                    rd.ReadComponent(*item);
                    Add(std::move(item));
                    ++r.Entries;
                } catch (const EStreamError& e) {
                    // Only the first fault is reported; later ones still move reading on.
                    if (problem.empty()) problem = e.what();
                    reread += rd.Position() - start;
                    if (reread > rereadLimit) break;
                    // Reading resumes at the signature FindSignature finds after the failed
                    // record's first byte.
                    rd.Seek(rd.FindSignature(start + 1));
                }
            }
            // A negative count is compared as 0. The count check runs only when no other fault was
            // found, so its message never hides an earlier one.
            if (problem.empty() && r.Entries != (count > 0 ? count : 0))
                problem = "the file holds " + IntToStr(r.Entries) + " entries but counts " + IntToStr(count);
        }
        if (problem.empty()) {
            r.State = TStartupFileState::Loaded;
            return r;
        }
        r.State = TStartupFileState::Damaged;
        r.Problem = problem;
        // The entries read so far stay in the list.
        KeepDamagedFile(path, r.BackupPath, &r.BackupIsNew);
    } catch (const std::exception& e) {
        r.State = TStartupFileState::Damaged;
        r.Problem = e.what();
        // With no backup made, the path is marked so SaveToFile copies the file before replacing
        // it; entries added before the exception stay.
        if (r.BackupPath.empty()) UnsavedDamage_ = path;
    } catch (...) {
        r.State = TStartupFileState::Damaged;
        if (r.BackupPath.empty()) UnsavedDamage_ = path;
    }
    return r;
}

DWORD TStartupList::SaveToFile(const std::string& path) noexcept {
    try {
        // Only a save to the damaged path waits for the copy; a save elsewhere goes ahead at once.
        if (!UnsavedDamage_.empty() && SameTextAscii(UnsavedDamage_, path)) {
            if (FileExists(path)) {
                std::string backup;
                // A failed copy returns its error before anything is written, so the damaged file
                // stays.
                DWORD err = KeepDamagedFile(path, backup);
                if (err != ERROR_SUCCESS) return err;
            }
            // A file gone since the load leaves nothing to keep.
            UnsavedDamage_.clear();
        }
        return WriteFileReplacing(path, SaveToBytes());
    } catch (...) {
        // Any exception, of any kind, is reported as this code, which keeps the noexcept promise.
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}

}  // namespace qv::quorvane
