// The model behind the Process page: one item per running process. Items live across
// refreshes, one per process life (its id and creation time), so the page can keep its rows and
// whatever it holds of an item until the list tells it the process has gone. No window code here.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/core/Handles.h"
#include "common/core/SystemProcesses.h"
#include "common/core/WindowsVersion.h"

namespace qv::quorvane {

class TProcessList;
class TProcessItem;

// An unassigned (empty) event is skipped.
using TProcessItemEvent = std::function<void(TProcessItem&)>;

// What one snapshot says of one process.
struct TProcessSnapshotEntry {
    DWORD ProcessID = 0;
    uint64_t CreationTime = 0;  // 0 where the system gives none (the 9x family)
    int32_t Threads = 0;
    int32_t Priority = 0;       // a priority class; 0 when not known
    int32_t Memory = 0;
    std::string ExeFile;        // the snapshot's text: a file name on NT, the whole path on 9x
};

class TProcessItem {
public:
    // Stores the values, then sets the path through SetPath, which takes its icon.
    TProcessItem(TProcessList* list, DWORD processID, int32_t threadCount, int32_t priority,
                 int32_t memoryUsage, std::string name, const std::string& path, uint64_t creationTime = 0);
    ~TProcessItem();
    TProcessItem(const TProcessItem&) = delete;
    TProcessItem& operator=(const TProcessItem&) = delete;

    HICON Icon() const { return icon_; }
    int32_t MemoryUsage() const { return memoryUsage_; }
    DWORD ProcessID() const { return processID_; }
    // When the process started (FILETIME units); 0 when the system did not say.
    uint64_t CreationTime() const { return creationTime_; }
    int32_t ThreadCount() const { return threadCount_; }
    const std::string& ProcessName() const { return processName_; }
    const std::string& Path() const { return path_; }
    // A new path takes the icon the shell associates with it (the old one stays when there is
    // none, and a path of MAX_PATH characters or more is not looked up) and fires OnPathChange;
    // the same path does nothing. Items of one list share one icon per path.
    void SetPath(const std::string& path);
    int32_t Priority() const { return priority_; }
    TProcessList* ProcessList() const { return processList_; }

    // Changes the process's priority class; fires OnPriorityChange when it took. A class equal
    // to Priority, a process that cannot be opened, one that has ended (even when another now
    // has its id) and a refusal change nothing.
    void SetPriority(int32_t priorityClass);
    // Ends the process with exit code 0; false when it could not be ended, when it has ended
    // already (even when another now has its id), and always for this program's own process.
    bool Terminate();

private:
    friend class TProcessList;
    // A refresh's figures; each change fires its event.
    void Update(const TProcessSnapshotEntry& e);
    // The process opened for `access`; none when it has gone or is another one under its id.
    KernelHandle OpenSame(DWORD access) const;
    void TakeAssociatedIcon();
    void ReleaseIcon();

    HICON icon_ = nullptr;        // shared through the list's cache, or ownIcon_
    std::string iconKey_;         // the cache entry icon_ came from
    IconHandle ownIcon_;          // an item without a list keeps its own
    int32_t memoryUsage_;
    DWORD processID_;
    uint64_t creationTime_;
    int32_t threadCount_;
    std::string processName_;
    std::string path_;
    std::string exeFile_;         // the snapshot's text the item was made from
    int32_t priority_;

public:
    TProcessItemEvent OnPathChange;
    int32_t ListIndex = -1;  // the page's row; -1 until the page sets it

private:
    TProcessList* processList_;

public:
    TProcessItemEvent OnMemoryChange;
    TProcessItemEvent OnPriorityChange;
    TProcessItemEvent OnThreadsChange;
};

class TProcessList {
public:
    // images: the page's small-image list (not owned, may be null); genericIcon is copied.
    TProcessList(HIMAGELIST images, HICON genericIcon);
    ~TProcessList();
    TProcessList(const TProcessList&) = delete;
    TProcessList& operator=(const TProcessList&) = delete;

    HIMAGELIST Images() const { return images_; }
    HICON DefaultIcon() const { return defaultIcon_.get(); }
    TWindowsVersion OSVersion() const { return osVersion_; }
    void SetOSVersion(TWindowsVersion v) { osVersion_ = v; }

    // Brings the list up to date with the running processes, in snapshot order, without this
    // program's own: items of processes still running stay (their figures updated, each
    // change told through the item's events), items of ended processes are told to
    // OnItemRemove and freed, and new processes get items, listed by Added() until the next
    // refresh. On the NT family one system snapshot gives every figure, and a process is opened
    // only once in its life, for its full path; the 9x family walks ToolHelp and asks each
    // process for its priority and memory. Without either the list is empty.
    void Refresh();
    // What Refresh does with one snapshot.
    void Merge(const std::vector<TProcessSnapshotEntry>& snapshot);
    int Count() const { return static_cast<int>(items_.size()); }
    // 0-based; std::out_of_range outside 0..Count-1.
    TProcessItem* Items(int index) const;
    // The items the last refresh made.
    const std::vector<TProcessItem*>& Added() const { return added_; }
    // The item of this process life; nullptr when the list has none.
    TProcessItem* Find(DWORD processID, uint64_t creationTime) const;
    // Called with an item of an ended process just before the refresh frees it.
    TProcessItemEvent OnItemRemove;

    // The process's priority class; 0 when it cannot be opened.
    int32_t GetProcessPriority(DWORD processID) const;
    // Bytes in use: modules and heap blocks on the 9x family, the working set otherwise;
    // 0 when the process cannot be read.
    int32_t GetProcessMemory(DWORD processID) const;
    // The full path of the process's executable, 32-bit or 64-bit; empty when it cannot be read.
    std::string FullImagePath(DWORD processID) const;

    // The icon of a path, shared by every item that shows it; AcquireIcon and ReleaseIcon pair.
    HICON AcquireIcon(const std::string& key, const std::string& path);
    void ReleaseIcon(const std::string& key);

private:
    bool UsesSystemSnapshot() const;
    bool TakeSystemSnapshot(std::vector<TProcessSnapshotEntry>& out);
    void TakeToolHelpSnapshot(std::vector<TProcessSnapshotEntry>& out);
    int32_t Win9xProcessMemory(DWORD processID) const;
    int32_t NTProcessMemory(DWORD processID) const;

    struct TCachedIcon {
        IconHandle Icon;
        int Users = 0;
    };

    std::vector<std::unique_ptr<TProcessItem>> items_;
    std::vector<TProcessItem*> added_;
    // Processes started from this program's file under another id: looked at once in their life.
    std::map<std::pair<DWORD, uint64_t>, std::string> hidden_;
    std::map<std::string, TCachedIcon> icons_;
    HIMAGELIST images_;
    IconHandle defaultIcon_;
    TWindowsVersion osVersion_ = wvUnknown;

    std::string ownPathUpper_;
    DWORD ownID_;
    TSystemProcessReader reader_;
    std::vector<TSystemProcess> systemProcesses_;
    mutable LoadedModule psapi_;
    mutable bool psapiTried_ = false;
};

}  // namespace qv::quorvane
