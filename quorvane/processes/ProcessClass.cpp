#include "quorvane/processes/ProcessClass.h"

#include <psapi.h>
#include <shellapi.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "common/core/Paths.h"
#include "common/core/Text.h"
#include "common/core/ToolHelp.h"
#include "quorvane/processes/DebugPrivilege.h"

namespace qv::quorvane {

namespace {
// The shell writes back into the buffer it is given, so it gets a copy of this size.
const size_t kIconPathBuffer = 2048;

static_assert(sizeof(PROCESS_MEMORY_COUNTERS) == 40, "the 32-bit counters record");
using GetProcessMemoryInfoFn = BOOL(WINAPI*)(HANDLE, PPROCESS_MEMORY_COUNTERS, DWORD);

// Byte counts are kept in 32 signed bits; anything larger shows as the largest figure rather
// than as a negative one.
int32_t ClampBytes(uint64_t bytes) {
    const uint64_t most = static_cast<uint64_t>(std::numeric_limits<int32_t>::max());
    return static_cast<int32_t>(std::min(bytes, most));
}

std::string AfterLastBackslash(const std::string& path) {
    size_t p = path.rfind('\\');
    return p == std::string::npos ? path : path.substr(p + 1);
}

const DWORD kProcessQueryLimitedInformation = 0x1000;

uint64_t FileTimeValue(const FILETIME& t) {
    return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

// The icon the shell associates with a file; nullptr when none.
HICON AssociatedIcon(const std::string& path) {
    char buffer[kIconPathBuffer];
    size_t n = std::min(path.size(), kIconPathBuffer - 1);
    std::memcpy(buffer, path.data(), n);
    buffer[n] = '\0';
    WORD index = 0;
    return ::ExtractAssociatedIconA(::GetModuleHandleA(nullptr), buffer, &index);
}

// The full executable path from the first module of the process; false when it cannot be read.
bool ModulePath(DWORD processID, std::string& path) {
    const ToolHelpFunctions& th = ToolHelp();
    if (!th.CanWalkModules()) return false;
    KernelHandle snapshot(th.CreateSnapshot(TH32CS_SNAPMODULE, processID));
    if (!snapshot) return false;
    MODULEENTRY32 module{};
    module.dwSize = sizeof module;
    if (!th.ModuleFirst(snapshot.get(), &module)) return false;
    path = ToolHelpText(module.szExePath);
    return true;
}
}  // namespace

// --- TProcessItem ---

TProcessItem::TProcessItem(TProcessList* list, DWORD processID, int32_t threadCount, int32_t priority,
                           int32_t memoryUsage, std::string name, const std::string& path, uint64_t creationTime)
    : memoryUsage_(memoryUsage),
      processID_(processID),
      creationTime_(creationTime),
      threadCount_(threadCount),
      processName_(std::move(name)),
      exeFile_(processName_),
      priority_(priority),
      processList_(list) {
    SetPath(path);
}

TProcessItem::~TProcessItem() { ReleaseIcon(); }

void TProcessItem::SetPath(const std::string& path) {
    if (path == path_) return;
    path_ = path;
    // The shell's icon lookup works in MAX_PATH buffers and overruns them on anything longer;
    // no file that long can be opened through the ANSI functions anyway.
    if (path.size() < MAX_PATH) TakeAssociatedIcon();
    if (OnPathChange) OnPathChange(*this);
}

void TProcessItem::TakeAssociatedIcon() {
    if (processList_) {
        std::string key = UpperCaseAscii(path_);
        HICON icon = processList_->AcquireIcon(key, path_);
        if (!icon) {
            processList_->ReleaseIcon(key);
            return;
        }
        ReleaseIcon();
        icon_ = icon;
        iconKey_ = std::move(key);
        return;
    }
    if (HICON icon = AssociatedIcon(path_)) {
        ownIcon_.reset(icon);
        icon_ = icon;
    }
}

void TProcessItem::ReleaseIcon() {
    if (processList_ && !iconKey_.empty()) processList_->ReleaseIcon(iconKey_);
    iconKey_.clear();
    icon_ = nullptr;
}

void TProcessItem::Update(const TProcessSnapshotEntry& e) {
    if (e.Threads != threadCount_) {
        threadCount_ = e.Threads;
        if (OnThreadsChange) OnThreadsChange(*this);
    }
    if (e.Priority != priority_) {
        priority_ = e.Priority;
        if (OnPriorityChange) OnPriorityChange(*this);
    }
    if (e.Memory != memoryUsage_) {
        memoryUsage_ = e.Memory;
        if (OnMemoryChange) OnMemoryChange(*this);
    }
}

// An id names another process once its own has ended; where the creation time is known and
// can be read, a different one means the process of this item is gone.
KernelHandle TProcessItem::OpenSame(DWORD access) const {
    if (creationTime_ == 0) return KernelHandle(::OpenProcess(access, FALSE, processID_));
    KernelHandle process(::OpenProcess(access | PROCESS_QUERY_INFORMATION, FALSE, processID_));
    if (!process) {
        DWORD err = ::GetLastError();
        if (err != ERROR_ACCESS_DENIED) return process;
        process.reset(::OpenProcess(access | kProcessQueryLimitedInformation, FALSE, processID_));
        // Neither query right is granted: the id is all there is to go by.
        if (!process) return KernelHandle(::OpenProcess(access, FALSE, processID_));
    }
    // The 9x family has no GetProcessTimes (nor creation times), so it is bound at run time.
    using ProcessTimesFn = BOOL(WINAPI*)(HANDLE, LPFILETIME, LPFILETIME, LPFILETIME, LPFILETIME);
    static const ProcessTimesFn processTimes = reinterpret_cast<ProcessTimesFn>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "GetProcessTimes")));
    FILETIME created, exited, kernel, user;
    if (processTimes && processTimes(process.get(), &created, &exited, &kernel, &user) &&
        FileTimeValue(created) != creationTime_) {
        process.reset();
        ::SetLastError(ERROR_INVALID_PARAMETER);
    }
    return process;
}

void TProcessItem::SetPriority(int32_t priorityClass) {
    if (priorityClass == priority_) return;
    KernelHandle process = OpenSame(PROCESS_SET_INFORMATION);
    if (!process) return;
    if (!::SetPriorityClass(process.get(), static_cast<DWORD>(priorityClass))) return;
    priority_ = priorityClass;
    process.reset();
    if (OnPriorityChange) OnPriorityChange(*this);
}

bool TProcessItem::Terminate() {
    // Ending ourselves here would skip the close-down, which stores the disabled startup entries.
    if (processID_ == ::GetCurrentProcessId()) return false;
    KernelHandle process = OpenSame(PROCESS_TERMINATE);
    if (!process) {
        DWORD err = ::GetLastError();
        if (err != ERROR_ACCESS_DENIED) return false;
        if (!processList_ || !HasNtProcessFunctions(processList_->OSVersion())) return false;
        // Denied: try once more with the debug privilege, which lets an administrator end
        // processes of other users and of the system.
        TDebugPrivilege privilege;
        if (!privilege.Enabled()) return false;
        process = OpenSame(PROCESS_TERMINATE);
    }  // the previous privilege state is back from here on
    if (!process) return false;
    return ::TerminateProcess(process.get(), 0) != FALSE;
}

// --- TProcessList ---

TProcessList::TProcessList(HIMAGELIST images, HICON genericIcon)
    : images_(images), ownPathUpper_(UpperCaseAscii(ModuleFileName())), ownID_(::GetCurrentProcessId()) {
    if (genericIcon) defaultIcon_.reset(::CopyIcon(genericIcon));
}

TProcessList::~TProcessList() {
    // Items give their icons back to the cache, so they go first.
    items_.clear();
}

TProcessItem* TProcessList::Items(int index) const {
    if (index < 0 || index >= Count())
        throw std::out_of_range("List index out of bounds (" + IntToStr(index) + ")");
    return items_[static_cast<size_t>(index)].get();
}

TProcessItem* TProcessList::Find(DWORD processID, uint64_t creationTime) const {
    for (const auto& item : items_)
        if (item->ProcessID() == processID && item->CreationTime() == creationTime) return item.get();
    return nullptr;
}

HICON TProcessList::AcquireIcon(const std::string& key, const std::string& path) {
    auto it = icons_.find(key);
    if (it == icons_.end()) {
        it = icons_.emplace(key, TCachedIcon{}).first;
        it->second.Icon.reset(AssociatedIcon(path));
    }
    ++it->second.Users;
    return it->second.Icon.get();
}

void TProcessList::ReleaseIcon(const std::string& key) {
    auto it = icons_.find(key);
    if (it != icons_.end() && --it->second.Users <= 0) icons_.erase(it);
}

bool TProcessList::UsesSystemSnapshot() const {
    return !IsWin9xFamily(osVersion_) && TSystemProcessReader::Available();
}

void TProcessList::Refresh() {
    std::vector<TProcessSnapshotEntry> snapshot;
    if (!UsesSystemSnapshot() || !TakeSystemSnapshot(snapshot)) TakeToolHelpSnapshot(snapshot);
    Merge(snapshot);
}

bool TProcessList::TakeSystemSnapshot(std::vector<TProcessSnapshotEntry>& out) {
    if (!reader_.Read(systemProcesses_)) return false;
    TBaseNumbering numbering = TBaseNumbering::Unknown;
    for (const TSystemProcess& p : systemProcesses_)
        if (p.ProcessID == ownID_) numbering = NumberingOf(::GetPriorityClass(::GetCurrentProcess()), p.BasePriority);
    out.reserve(systemProcesses_.size());
    for (const TSystemProcess& p : systemProcesses_) {
        // Process 0 is the system's idle accounting, not a program.
        if (p.ProcessID == 0 || p.ProcessID == ownID_) continue;
        TProcessSnapshotEntry e;
        e.ProcessID = p.ProcessID;
        e.CreationTime = p.CreationTime;
        e.Threads = static_cast<int32_t>(p.Threads);
        // A numbering we cannot tell costs one open per process instead.
        e.Priority = numbering != TBaseNumbering::Unknown
                         ? static_cast<int32_t>(PriorityClassOfBase(p.BasePriority, numbering))
                         : GetProcessPriority(p.ProcessID);
        e.Memory = ClampBytes(p.WorkingSet);
        e.ExeFile = p.ImageName;
        out.push_back(std::move(e));
    }
    return true;
}

void TProcessList::TakeToolHelpSnapshot(std::vector<TProcessSnapshotEntry>& out) {
    const bool nt = !IsWin9xFamily(osVersion_);
    ForEachProcess([&](const TProcessEntry& entry) {
        if (entry.ProcessID == ownID_ || (nt && entry.ProcessID == 0)) return true;
        TProcessSnapshotEntry e;
        e.ProcessID = entry.ProcessID;
        e.Threads = static_cast<int32_t>(entry.Threads);
        e.Priority = GetProcessPriority(entry.ProcessID);
        e.Memory = GetProcessMemory(entry.ProcessID);
        e.ExeFile = entry.ExeFile;
        out.push_back(std::move(e));
        return true;
    });
}

void TProcessList::Merge(const std::vector<TProcessSnapshotEntry>& snapshot) {
    added_.clear();
    std::unordered_map<DWORD, size_t> byID;
    for (size_t i = 0; i < items_.size(); ++i) byID.emplace(items_[i]->ProcessID(), i);
    // The item each entry continues, if any. The same id with another start or another file is
    // another process.
    const size_t none = static_cast<size_t>(-1);
    std::vector<size_t> continues(snapshot.size(), none);
    std::vector<bool> kept(items_.size(), false);
    for (size_t j = 0; j < snapshot.size(); ++j) {
        const TProcessSnapshotEntry& e = snapshot[j];
        auto known = byID.find(e.ProcessID);
        if (known == byID.end() || kept[known->second]) continue;
        const TProcessItem& item = *items_[known->second];
        if (item.CreationTime() != e.CreationTime || item.exeFile_ != e.ExeFile) continue;
        continues[j] = known->second;
        kept[known->second] = true;
    }
    // Told while the list is still whole, so that a handler may look at it.
    if (OnItemRemove)
        for (size_t i = 0; i < items_.size(); ++i)
            if (!kept[i]) OnItemRemove(*items_[i]);

    const bool nt = !IsWin9xFamily(osVersion_);
    std::vector<std::unique_ptr<TProcessItem>> next;
    next.reserve(snapshot.size());
    std::map<std::pair<DWORD, uint64_t>, std::string> hidden;
    for (size_t j = 0; j < snapshot.size(); ++j) {
        const TProcessSnapshotEntry& e = snapshot[j];
        if (e.ProcessID == ownID_) continue;
        if (continues[j] != none) {
            std::unique_ptr<TProcessItem>& item = items_[continues[j]];
            item->Update(e);
            next.push_back(std::move(item));
            continue;
        }
        const std::pair<DWORD, uint64_t> life{e.ProcessID, e.CreationTime};
        auto seen = hidden_.find(life);
        if (seen != hidden_.end() && seen->second == e.ExeFile) {
            hidden.insert(*seen);
            continue;
        }
        std::string path = e.ExeFile;
        std::string name = AfterLastBackslash(path);
        if (nt) {
            std::string full = FullImagePath(e.ProcessID);
            if (!full.empty()) path = std::move(full);
        }
        // Another copy started from our own file is not listed either.
        if (UpperCaseAscii(path) == ownPathUpper_) {
            hidden.emplace(life, e.ExeFile);
            continue;
        }
        auto item = std::make_unique<TProcessItem>(this, e.ProcessID, e.Threads, e.Priority, e.Memory, name, path,
                                                   e.CreationTime);
        item->exeFile_ = e.ExeFile;
        added_.push_back(item.get());
        next.push_back(std::move(item));
    }
    hidden_ = std::move(hidden);
    items_ = std::move(next);
}

std::string TProcessList::FullImagePath(DWORD processID) const {
    // Vista and later name the image of any process, 64-bit ones too, with the least access;
    // the module list serves before that.
    using QueryFullNameFn = BOOL(WINAPI*)(HANDLE, DWORD, LPSTR, PDWORD);
    static const QueryFullNameFn queryFullName = reinterpret_cast<QueryFullNameFn>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "QueryFullProcessImageNameA")));
    if (queryFullName) {
        KernelHandle process(::OpenProcess(kProcessQueryLimitedInformation, FALSE, processID));
        char buffer[1024];
        DWORD size = sizeof buffer;
        if (process && queryFullName(process.get(), 0, buffer, &size) && size > 0 && size < sizeof buffer)
            return std::string(buffer, size);
    }
    std::string path;
    if (ModulePath(processID, path)) return path;
    return {};
}

int32_t TProcessList::GetProcessPriority(DWORD processID) const {
    KernelHandle process(::OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, processID));
    if (!process) return 0;
    return static_cast<int32_t>(::GetPriorityClass(process.get()));
}

int32_t TProcessList::GetProcessMemory(DWORD processID) const {
    if (IsWin9xFamily(osVersion_)) return Win9xProcessMemory(processID);
    return NTProcessMemory(processID);
}

// The 9x family has no working-set figure: what the process holds is its modules plus every
// block of every heap.
int32_t TProcessList::Win9xProcessMemory(DWORD processID) const {
    const ToolHelpFunctions& th = ToolHelp();
    if (!th.CreateSnapshot) return 0;
    KernelHandle snapshot(th.CreateSnapshot(TH32CS_SNAPMODULE | TH32CS_SNAPHEAPLIST, processID));
    if (!snapshot) return 0;
    uint64_t total = 0;
    if (th.CanWalkModules()) {
        MODULEENTRY32 module{};
        module.dwSize = sizeof module;
        for (BOOL more = th.ModuleFirst(snapshot.get(), &module); more; more = th.ModuleNext(snapshot.get(), &module))
            total += module.modBaseSize;
    }
    if (th.CanWalkHeaps()) {
        HEAPLIST32 heap{};
        heap.dwSize = sizeof heap;
        for (BOOL more = th.HeapListFirst(snapshot.get(), &heap); more; more = th.HeapListNext(snapshot.get(), &heap)) {
            HEAPENTRY32 block{};
            block.dwSize = sizeof block;
            for (BOOL b = th.HeapFirst(&block, processID, heap.th32HeapID); b; b = th.HeapNext(&block))
                total += block.dwBlockSize;
        }
    }
    return ClampBytes(total);
}

int32_t TProcessList::NTProcessMemory(DWORD processID) const {
    if (!psapiTried_) {
        psapiTried_ = true;
        UINT oldMode = ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
        psapi_.reset(::LoadLibraryA("PSAPI.dll"));
        ::SetErrorMode(oldMode);
    }
    if (!psapi_) return 0;
    auto getInfo = reinterpret_cast<GetProcessMemoryInfoFn>(
        reinterpret_cast<void*>(::GetProcAddress(psapi_.get(), "GetProcessMemoryInfo")));
    if (!getInfo) return 0;
    KernelHandle process(::OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, processID));
    if (!process) return 0;
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!getInfo(process.get(), &counters, sizeof counters)) return 0;
    return ClampBytes(counters.WorkingSetSize);
}

}  // namespace qv::quorvane
