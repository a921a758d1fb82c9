#include "quorvane/processes/ProcessClass.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "common/core/Registry.h"
#include "common/core/Text.h"
#include "common/core/ToolHelp.h"
#include "tests/processes/ProbeProcess.h"
#include "tests/support/RegistrySnapshot.h"
#include "tests/support/TestPaths.h"

using namespace qv;
using namespace qv::quorvane;

namespace {
const int kMB = 1048576;
const char kProbeName[] = "qv_procprobe.exe";
const char kProbeDefaults[] = "Software\\Wine\\AppDefaults\\qv_procprobe.exe";

TProcessItem* Find(const TProcessList& list, DWORD pid) {
    for (int i = 0; i < list.Count(); ++i)
        if (list.Items(i)->ProcessID() == pid) return list.Items(i);
    return nullptr;
}

// The list read as a system of version byte v reads it, and the item of that process in it.
TProcessItem* ListedAs(TProcessList& list, TWindowsVersion v, DWORD pid) {
    list.SetOSVersion(v);
    list.Refresh();
    return Find(list, pid);
}

std::set<DWORD> ListedIds(const std::string& probeOutput) {
    std::set<DWORD> ids;
    std::istringstream in(probeOutput);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty()) ids.insert(std::strtoul(line.c_str(), nullptr, 10));
    return ids;
}

DWORD PriorityClassOf(HANDLE process) { return GetPriorityClass(process); }

// The 9x figure of a process straight from the snapshot: every module and every heap block.
uint64_t Win9xFigureFromSnapshot(DWORD pid) {
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE | TH32CS_SNAPHEAPLIST, pid);
    if (snap == INVALID_HANDLE_VALUE) return 0;
    uint64_t total = 0;
    MODULEENTRY32 m{};
    m.dwSize = sizeof m;
    for (BOOL ok = Module32First(snap, &m); ok; ok = Module32Next(snap, &m)) total += m.modBaseSize;
    HEAPLIST32 h{};
    h.dwSize = sizeof h;
    for (BOOL ok = Heap32ListFirst(snap, &h); ok; ok = Heap32ListNext(snap, &h)) {
        HEAPENTRY32 b{};
        b.dwSize = sizeof b;
        for (BOOL more = Heap32First(&b, pid, h.th32HeapID); more; more = Heap32Next(&b)) total += b.dwBlockSize;
    }
    CloseHandle(snap);
    return total;
}

}  // namespace

// On the NT family, whatever its version byte (0 is every release after Server 2003, and
// Wine's default), the path is the full one and the icon the file's.
TEST(ProcessList, StartedProgramIsListedWithItsDetails) {
    test::ProbeProcess probe = test::ProbeProcess::Sleeper(3, 8);
    ASSERT_NE(0u, probe.Id());
    for (TWindowsVersion v : {wvWinXP, wvUnknown, wvWin2003}) {
        TProcessList list(nullptr, nullptr);
        TProcessItem* item = ListedAs(list, v, probe.Id());
        ASSERT_NE(nullptr, item) << int(v);
        EXPECT_EQ(kProbeName, item->ProcessName()) << int(v);
        EXPECT_TRUE(SameTextAscii(test::ProbePath(), item->Path())) << item->Path();
        EXPECT_EQ(3, item->ThreadCount()) << int(v);
        EXPECT_EQ(NORMAL_PRIORITY_CLASS, static_cast<DWORD>(item->Priority())) << int(v);
        EXPECT_GE(item->MemoryUsage(), 8 * kMB) << int(v);  // the working set holds the touched heap
        EXPECT_NE(0u, item->CreationTime()) << int(v);
        EXPECT_TRUE(item->Icon() && test::IsLiveIcon(item->Icon())) << int(v);
        EXPECT_EQ(-1, item->ListIndex);
        EXPECT_EQ(&list, item->ProcessList());
        EXPECT_EQ(nullptr, Find(list, GetCurrentProcessId())) << int(v);
        EXPECT_EQ(nullptr, Find(list, 0)) << int(v);
        EXPECT_THROW(list.Items(list.Count()), std::out_of_range);
        EXPECT_THROW(list.Items(-1), std::out_of_range);
    }
}

// The 9x family walks ToolHelp, whose text is the path there (a bare name under Wine).
TEST(ProcessList, OnTheNineXFamilyThePathIsTheSnapshotText) {
    test::ProbeProcess probe = test::ProbeProcess::Sleeper(1);
    ASSERT_NE(0u, probe.Id());
    for (TWindowsVersion v : {wvWin98, wvWinME}) {
        TProcessList list(nullptr, nullptr);
        TProcessItem* item = ListedAs(list, v, probe.Id());
        ASSERT_NE(nullptr, item) << int(v);
        EXPECT_EQ(kProbeName, item->ProcessName()) << int(v);
        EXPECT_EQ(kProbeName, item->Path()) << int(v);
        EXPECT_EQ(1, item->ThreadCount()) << int(v);
        EXPECT_EQ(NORMAL_PRIORITY_CLASS, static_cast<DWORD>(item->Priority())) << int(v);
    }
}

// The priority class comes from the system's snapshot; a change between refreshes is told once.
TEST(ProcessList, RefreshReadsEachPriorityClassAndTellsTheChange) {
    test::ProbeProcess probe = test::ProbeProcess::Sleeper(1);
    ASSERT_NE(0u, probe.Id());
    for (TWindowsVersion v : {wvUnknown, wvWin98SE}) {
        TProcessList list(nullptr, nullptr);
        TProcessItem* item = ListedAs(list, v, probe.Id());
        ASSERT_NE(nullptr, item);
        int told = 0;
        item->OnPriorityChange = [&](TProcessItem&) { ++told; };
        int expectedTold = 0;
        for (DWORD c : {IDLE_PRIORITY_CLASS, BELOW_NORMAL_PRIORITY_CLASS, ABOVE_NORMAL_PRIORITY_CLASS,
                        HIGH_PRIORITY_CLASS, REALTIME_PRIORITY_CLASS, NORMAL_PRIORITY_CLASS, NORMAL_PRIORITY_CLASS}) {
            bool change = static_cast<DWORD>(item->Priority()) != c;
            ASSERT_TRUE(SetPriorityClass(probe.Handle(), c));
            list.Refresh();
            ASSERT_EQ(item, Find(list, probe.Id())) << "the same item across refreshes";
            EXPECT_EQ(c, static_cast<DWORD>(item->Priority())) << int(v) << " " << c;
            EXPECT_EQ(expectedTold += change, told) << int(v) << " " << c;
        }
    }
}

// Base-priority fields in either numbering, learnt from a process of known class.
TEST(ProcessList, BasePriorityNumberings) {
    const struct {
        DWORD known;
        LONG base;
        TBaseNumbering numbering;
    } learnt[] = {
        {NORMAL_PRIORITY_CLASS, 8, TBaseNumbering::BasePriority}, {NORMAL_PRIORITY_CLASS, 2, TBaseNumbering::ClassIndex},
        {HIGH_PRIORITY_CLASS, 13, TBaseNumbering::BasePriority},  {HIGH_PRIORITY_CLASS, 3, TBaseNumbering::ClassIndex},
        {NORMAL_PRIORITY_CLASS, 9, TBaseNumbering::Unknown},      {0, 8, TBaseNumbering::Unknown},
    };
    for (const auto& c : learnt) EXPECT_EQ(c.numbering, NumberingOf(c.known, c.base)) << c.known << " " << c.base;
    // 4 and 6 mean different classes in the two numberings.
    EXPECT_EQ(static_cast<DWORD>(IDLE_PRIORITY_CLASS), PriorityClassOfBase(4, TBaseNumbering::BasePriority));
    EXPECT_EQ(static_cast<DWORD>(REALTIME_PRIORITY_CLASS), PriorityClassOfBase(4, TBaseNumbering::ClassIndex));
    EXPECT_EQ(static_cast<DWORD>(BELOW_NORMAL_PRIORITY_CLASS), PriorityClassOfBase(6, TBaseNumbering::BasePriority));
    EXPECT_EQ(static_cast<DWORD>(ABOVE_NORMAL_PRIORITY_CLASS), PriorityClassOfBase(6, TBaseNumbering::ClassIndex));
    EXPECT_EQ(0u, PriorityClassOfBase(7, TBaseNumbering::BasePriority));
    EXPECT_EQ(0u, PriorityClassOfBase(8, TBaseNumbering::Unknown));
}

// Items are kept for as long as their process runs; an ended one is told before it is freed,
// and only new processes are listed as added.
TEST(ProcessList, ItemsLiveAcrossRefreshesUntilTheirProcessEnds) {
    test::ProbeProcess a = test::ProbeProcess::Sleeper(1), b = test::ProbeProcess::Sleeper(2);
    ASSERT_NE(0u, a.Id());
    ASSERT_NE(0u, b.Id());
    TProcessList list(nullptr, nullptr);
    list.SetOSVersion(wvUnknown);
    std::vector<TProcessItem*> removed;
    list.OnItemRemove = [&](TProcessItem& item) {
        EXPECT_EQ(&item, Find(list, item.ProcessID())) << "still listed while told";
        removed.push_back(&item);
    };
    list.Refresh();
    EXPECT_EQ(list.Count(), static_cast<int>(list.Added().size()));
    TProcessItem* itemA = Find(list, a.Id());
    TProcessItem* itemB = Find(list, b.Id());
    ASSERT_TRUE(itemA && itemB);
    list.Refresh();
    EXPECT_EQ(itemA, Find(list, a.Id()));
    for (TProcessItem* added : list.Added()) EXPECT_TRUE(added != itemA && added != itemB);

    a.End();
    test::ProbeProcess c = test::ProbeProcess::Sleeper(1);
    ASSERT_NE(0u, c.Id());
    list.Refresh();
    EXPECT_EQ(std::vector<TProcessItem*>{itemA}, removed);
    EXPECT_EQ(nullptr, Find(list, a.Id()));
    EXPECT_EQ(itemB, Find(list, b.Id()));
    TProcessItem* itemC = Find(list, c.Id());
    ASSERT_NE(nullptr, itemC);
    EXPECT_EQ(std::vector<TProcessItem*>{itemC}, list.Added());
    EXPECT_EQ(itemC, list.Find(c.Id(), itemC->CreationTime()));
    EXPECT_EQ(nullptr, list.Find(c.Id(), itemC->CreationTime() + 1));
}

// An id names a new process once its own has ended: another start time (or, where there is
// none, another file) is another item, and the old one is told as gone.
TEST(ProcessList, ANewProcessUnderAnOldIdIsAnotherItem) {
    const DWORD id = 0x7FFFFFF0;  // no process has it, so no path or icon is found
    TProcessList list(nullptr, nullptr);
    list.SetOSVersion(wvUnknown);
    std::vector<DWORD> removed;
    list.OnItemRemove = [&](TProcessItem& item) { removed.push_back(item.ProcessID()); };
    auto entry = [&](uint64_t created, const char* file) {
        TProcessSnapshotEntry e;
        e.ProcessID = id;
        e.CreationTime = created;
        e.Threads = 1;
        e.Priority = NORMAL_PRIORITY_CLASS;
        e.ExeFile = file;
        return std::vector<TProcessSnapshotEntry>{e};
    };
    list.Merge(entry(100, "old.exe"));
    ASSERT_EQ(1, list.Count());
    TProcessItem* first = list.Items(0);
    EXPECT_EQ("old.exe", first->Path());
    list.Merge(entry(100, "old.exe"));
    EXPECT_EQ(first, list.Items(0));
    EXPECT_TRUE(list.Added().empty());
    const struct {
        uint64_t created;
        const char* file;
    } successors[] = {{200, "old.exe"}, {200, "new.exe"}, {0, "new.exe"}, {0, "other.exe"}};
    size_t expectRemoved = 0;
    for (const auto& s : successors) {
        list.Merge(entry(s.created, s.file));
        ASSERT_EQ(1, list.Count());
        EXPECT_EQ(std::vector<TProcessItem*>{list.Items(0)}, list.Added()) << s.created << s.file;
        EXPECT_EQ(s.file, list.Items(0)->ProcessName());
        EXPECT_EQ(s.created, list.Items(0)->CreationTime());
        EXPECT_EQ(++expectRemoved, removed.size()) << "the old item was told: " << s.created << s.file;
    }
}

// The lister runs from the probe's file spelt in lower case while a sleeper runs from it in
// upper case: both are "this program" and neither is listed; a copy in another folder is.
TEST(ProcessList, OwnProgramIsNeverListedWhateverTheCaseOfItsPath) {
    {
        TProcessList list(nullptr, nullptr);
        list.SetOSVersion(wvWinXP);
        list.Refresh();
        EXPECT_GT(list.Count(), 0);
        EXPECT_EQ(nullptr, Find(list, GetCurrentProcessId()));
    }
    std::string probe = test::ProbePath();
    std::string folder = test::MakeTempFolder("copy");
    std::string copy = folder + kProbeName;
    ASSERT_TRUE(CopyFileA(probe.c_str(), copy.c_str(), FALSE));
    {
        test::ProbeProcess upper = test::ProbeProcess::Sleeper(1, 0, false, UpperCaseAscii(probe));
        test::ProbeProcess other = test::ProbeProcess::Sleeper(1, 0, false, copy);
        ASSERT_NE(0u, upper.Id());
        ASSERT_NE(0u, other.Id());

        std::string lower = probe;
        for (char& c : lower)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        for (const char* version : {"11", "0"}) {
            std::string out = test::RunProbe(std::string("list ") + version, lower);
            std::set<DWORD> listed = ListedIds(out);
            EXPECT_TRUE(listed.count(GetCurrentProcessId())) << version << out;
            EXPECT_TRUE(listed.count(other.Id())) << version << out;
            EXPECT_FALSE(listed.count(upper.Id())) << version << out;
            EXPECT_EQ(out.npos, UpperCaseAscii(out).find(UpperCaseAscii(probe))) << version << out;
        }
    }
    test::RemoveFolderTree(folder);
}

// A process that ends between the snapshot and the detail queries: nothing can be read of it.
TEST(ProcessList, ProcessEndedBeforeTheDetailsGetsZeros) {
    test::ProbeProcess probe = test::ProbeProcess::Sleeper(1);
    DWORD pid = probe.Id();
    ASSERT_NE(0u, pid);
    probe.End();
    for (TWindowsVersion v : {wvWinXP, wvWin98SE, wvUnknown}) {
        TProcessList list(nullptr, nullptr);
        list.SetOSVersion(v);
        EXPECT_EQ(0, list.GetProcessPriority(pid)) << int(v);
        EXPECT_EQ(0, list.GetProcessMemory(pid)) << int(v);
    }
    TProcessList list(nullptr, nullptr);
    TProcessItem item(&list, pid, 1, list.GetProcessPriority(pid), list.GetProcessMemory(pid), kProbeName, kProbeName);
    EXPECT_EQ(0, item.Priority());
    EXPECT_EQ(0, item.MemoryUsage());
    EXPECT_EQ(kProbeName, item.Path());
}

TEST(ProcessList, SetPriorityChangesTheClassOnlyWhenItDiffersAndTakes) {
    test::ProbeProcess probe = test::ProbeProcess::Sleeper(1);
    ASSERT_NE(0u, probe.Id());
    TProcessList list(nullptr, nullptr);
    const struct {
        const char* what;
        int32_t asked;
        bool fires;
    } cases[] = {
        {"a new class", IDLE_PRIORITY_CLASS, true},
        {"another new class", BELOW_NORMAL_PRIORITY_CLASS, true},
        {"no class at all", 0x12345, false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(SetPriorityClass(probe.Handle(), NORMAL_PRIORITY_CLASS));
        TProcessItem item(&list, probe.Id(), 1, NORMAL_PRIORITY_CLASS, 0, kProbeName, kProbeName);
        int fired = 0;
        item.OnPriorityChange = [&](TProcessItem& changed) {
            EXPECT_EQ(&item, &changed);
            ++fired;
        };
        item.SetPriority(c.asked);
        EXPECT_EQ(c.fires ? 1 : 0, fired) << c.what;
        DWORD expected = c.fires ? static_cast<DWORD>(c.asked) : NORMAL_PRIORITY_CLASS;
        EXPECT_EQ(expected, static_cast<DWORD>(item.Priority())) << c.what;
        EXPECT_EQ(expected, PriorityClassOf(probe.Handle())) << c.what;
    }

    // The class the item already has: the process is not touched, even when it has really
    // changed since (the item only knows what the last refresh saw).
    TProcessItem item(&list, probe.Id(), 1, NORMAL_PRIORITY_CLASS, 0, kProbeName, kProbeName);
    int fired = 0;
    item.OnPriorityChange = [&](TProcessItem&) { ++fired; };
    ASSERT_TRUE(SetPriorityClass(probe.Handle(), HIGH_PRIORITY_CLASS));
    item.SetPriority(NORMAL_PRIORITY_CLASS);
    EXPECT_EQ(0, fired);
    EXPECT_EQ(static_cast<DWORD>(HIGH_PRIORITY_CLASS), PriorityClassOf(probe.Handle()));

    // No handler: skipped. A process that has gone: nothing changes.
    item.OnPriorityChange = nullptr;
    item.SetPriority(IDLE_PRIORITY_CLASS);
    EXPECT_EQ(static_cast<DWORD>(IDLE_PRIORITY_CLASS), PriorityClassOf(probe.Handle()));
    probe.End();
    item.OnPriorityChange = [&](TProcessItem&) { ++fired; };
    item.SetPriority(HIGH_PRIORITY_CLASS);
    EXPECT_EQ(0, fired);
    EXPECT_EQ(IDLE_PRIORITY_CLASS, item.Priority());
}

TEST(ProcessList, TerminateEndsARunningProgram) {
    test::ProbeProcess probe = test::ProbeProcess::Sleeper(2);
    ASSERT_NE(0u, probe.Id());
    TProcessList list(nullptr, nullptr);
    list.SetOSVersion(wvWinXP);
    TProcessItem item(&list, probe.Id(), 2, NORMAL_PRIORITY_CLASS, 0, kProbeName, kProbeName);
    EXPECT_TRUE(item.Terminate());
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(probe.Handle(), 10000));
    DWORD code = 99;
    EXPECT_TRUE(GetExitCodeProcess(probe.Handle(), &code));
    EXPECT_EQ(0u, code);

    probe.End();  // now gone for good: nothing to open
    EXPECT_FALSE(item.Terminate());
}

// An item acts only on its own process: never on this program, and not on a process that has
// taken over its id (another start time).
TEST(ProcessList, ItemsNeverActOnThisProgramOrOnAnotherLifeOfTheirId) {
    TProcessList list(nullptr, nullptr);
    list.SetOSVersion(wvUnknown);
    TProcessItem self(&list, GetCurrentProcessId(), 1, NORMAL_PRIORITY_CLASS, 0, "self.exe", "self.exe");
    EXPECT_FALSE(self.Terminate());

    test::ProbeProcess probe = test::ProbeProcess::Sleeper(1);
    ASSERT_NE(0u, probe.Id());
    FILETIME created, exited, kernel, user;
    ASSERT_TRUE(GetProcessTimes(probe.Handle(), &created, &exited, &kernel, &user));
    uint64_t life = (static_cast<uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
    TProcessItem earlier(&list, probe.Id(), 1, NORMAL_PRIORITY_CLASS, 0, kProbeName, kProbeName, life - 1);
    int told = 0;
    earlier.OnPriorityChange = [&](TProcessItem&) { ++told; };
    earlier.SetPriority(IDLE_PRIORITY_CLASS);
    EXPECT_EQ(0, told);
    EXPECT_EQ(static_cast<DWORD>(NORMAL_PRIORITY_CLASS), GetPriorityClass(probe.Handle()));
    EXPECT_FALSE(earlier.Terminate());
    EXPECT_TRUE(probe.Running());

    TProcessItem same(&list, probe.Id(), 1, NORMAL_PRIORITY_CLASS, 0, kProbeName, kProbeName, life);
    same.SetPriority(IDLE_PRIORITY_CLASS);
    EXPECT_EQ(static_cast<DWORD>(IDLE_PRIORITY_CLASS), GetPriorityClass(probe.Handle()));
    EXPECT_TRUE(same.Terminate());
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(probe.Handle(), 10000));
}

// A process nobody may open: on the NT family the debug privilege is tried (and put back
// afterwards), on the 9x family not; Wine grants no bypass, so both fail and it lives on.
TEST(ProcessList, TerminateOfAProtectedProcessFailsAndLeavesThePrivilegeAsItWas) {
    test::ProbeProcess probe = test::ProbeProcess::Sleeper(1, 0, true);
    ASSERT_NE(0u, probe.Id());
    ASSERT_EQ(nullptr, OpenProcess(PROCESS_TERMINATE, FALSE, probe.Id()));
    ASSERT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());

    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    auto privileges = [token] {
        DWORD size = 0;
        GetTokenInformation(token, TokenPrivileges, nullptr, 0, &size);
        std::vector<BYTE> buf(size);
        GetTokenInformation(token, TokenPrivileges, buf.data(), size, &size);
        return buf;
    };
    std::vector<BYTE> before = privileges();
    for (TWindowsVersion v : {wvWinXP, wvWin2003, wvWin98SE, wvUnknown}) {
        TProcessList list(nullptr, nullptr);
        list.SetOSVersion(v);
        TProcessItem item(&list, probe.Id(), 1, NORMAL_PRIORITY_CLASS, 0, kProbeName, kProbeName);
        EXPECT_FALSE(item.Terminate()) << int(v);
        EXPECT_TRUE(probe.Running()) << int(v);
        EXPECT_EQ(before, privileges()) << int(v);
    }
    CloseHandle(token);
}

// Processes of one file share one icon; it is freed with the last item that shows it, and the
// list's own copy of the generic icon with the list.
TEST(ProcessList, IconsAreSharedByPathAndFreedWithTheirLastProcess) {
    std::string folder = test::MakeTempFolder("icons");
    std::string copy = folder + "qv_iconprobe.exe";
    ASSERT_TRUE(CopyFileA(test::ProbePath().c_str(), copy.c_str(), FALSE));
    HICON defaultIcon = nullptr, shared = nullptr, copyIcon = nullptr;
    {
        test::ProbeProcess a = test::ProbeProcess::Sleeper(1), b = test::ProbeProcess::Sleeper(1);
        test::ProbeProcess c = test::ProbeProcess::Sleeper(1, 0, false, copy);
        ASSERT_NE(0u, c.Id());
        TProcessList list(nullptr, LoadIcon(nullptr, IDI_APPLICATION));
        list.SetOSVersion(wvUnknown);
        defaultIcon = list.DefaultIcon();
        list.Refresh();
        ASSERT_TRUE(Find(list, a.Id()) && Find(list, b.Id()) && Find(list, c.Id()));
        shared = Find(list, a.Id())->Icon();
        copyIcon = Find(list, c.Id())->Icon();
        ASSERT_TRUE(shared && copyIcon);
        EXPECT_EQ(shared, Find(list, b.Id())->Icon()) << "one icon per path";
        EXPECT_NE(shared, copyIcon);
        list.Refresh();
        EXPECT_EQ(shared, Find(list, a.Id())->Icon()) << "not looked up again";

        a.End();
        list.Refresh();
        EXPECT_TRUE(test::IsLiveIcon(shared)) << "b still shows it";
        c.End();
        list.Refresh();
        EXPECT_FALSE(test::IsLiveIcon(copyIcon)) << "freed with its last process";
        EXPECT_TRUE(test::IsLiveIcon(defaultIcon));
    }
    EXPECT_FALSE(test::IsLiveIcon(shared));
    EXPECT_FALSE(test::IsLiveIcon(defaultIcon));
    test::RemoveFolderTree(folder);
}

TEST(ProcessList, PathSetterTakesTheNewIconAndTellsOnce) {
    TProcessList list(nullptr, nullptr);
    std::string probe = test::ProbePath();
    TProcessItem item(&list, 0, 1, 0, 0, kProbeName, "");
    EXPECT_EQ(nullptr, item.Icon());  // empty path: no icon asked for
    int fired = 0;
    item.OnPathChange = [&](TProcessItem&) { ++fired; };
    item.SetPath(probe);
    EXPECT_EQ(1, fired);
    EXPECT_EQ(probe, item.Path());
    HICON first = item.Icon();
    ASSERT_TRUE(first && test::IsLiveIcon(first));
    item.SetPath(probe);  // the same path: nothing at all
    EXPECT_EQ(1, fired);
    EXPECT_EQ(first, item.Icon());

    // Too long for any file: not looked up (the shell would overrun its buffers), the old icon
    // kept, the path stored whole and the change told.
    for (size_t length : {300u, 3000u}) {
        std::string longPath = "C:\\" + std::string(length, 'x') + ".exe";
        item.SetPath(longPath);
        EXPECT_EQ(longPath, item.Path());
        EXPECT_EQ(first, item.Icon());
    }
    EXPECT_EQ(3, fired);
    item.OnPathChange = nullptr;
    item.SetPath("C:\\windows\\system32\\notepad.exe");
    EXPECT_NE(first, item.Icon());
    EXPECT_FALSE(test::IsLiveIcon(first));  // replaced and freed
}

// The 9x measure run on Wine set to Windows 98 for the probe (as winecfg does per program):
// the probe reports its version and the figure of a sleeper, which must be every module and
// heap block of the sleeper counted once. Wine walks no heaps, so its figure is the modules'.
TEST(ProcessList, MemoryOnTheNineXFamilyIsModulesAndHeapBlocks) {
    test::RegistrySnapshot keep(HKEY_CURRENT_USER, kProbeDefaults);
    test::ProbeProcess sleeper = test::ProbeProcess::Sleeper(1, 4);
    ASSERT_NE(0u, sleeper.Id());
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_EQ(ERROR_SUCCESS, reg.OpenKey(kProbeDefaults, true));
    ASSERT_EQ(ERROR_SUCCESS, reg.WriteString("Version", "win98"));

    std::istringstream out(test::RunProbe("memory " + UIntToStr(sleeper.Id())));
    int version = -1;
    long figure = -1;
    out >> version >> figure;
    EXPECT_EQ(int(wvWin98SE), version);
    uint64_t expected = Win9xFigureFromSnapshot(sleeper.Id());
    EXPECT_GT(expected, 0u);
    EXPECT_EQ(static_cast<long>(expected), figure);
}

// The NT measure: the working set from PSAPI, and 0 when the library cannot be loaded (Wine's
// per-program "disabled" override stands for a system without it).
TEST(ProcessList, MemoryOnTheNTFamilyIsTheWorkingSetOrZeroWithoutPsapi) {
    test::RegistrySnapshot keep(HKEY_CURRENT_USER, kProbeDefaults);
    test::ProbeProcess sleeper = test::ProbeProcess::Sleeper(1, 16);
    ASSERT_NE(0u, sleeper.Id());
    TProcessList list(nullptr, nullptr);
    list.SetOSVersion(wvWinXP);
    EXPECT_GE(list.GetProcessMemory(sleeper.Id()), 16 * kMB);
    list.SetOSVersion(wvUnknown);
    EXPECT_GE(list.GetProcessMemory(sleeper.Id()), 16 * kMB);

    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_EQ(ERROR_SUCCESS, reg.OpenKey(std::string(kProbeDefaults) + "\\DllOverrides", true));
    ASSERT_EQ(ERROR_SUCCESS, reg.WriteString("psapi", ""));
    std::istringstream out(test::RunProbe("memory " + UIntToStr(sleeper.Id())));
    int version = -1;
    long figure = -1;
    out >> version >> figure;
    EXPECT_FALSE(IsWin9xFamily(static_cast<TWindowsVersion>(version)));
    EXPECT_EQ(0, figure);
}
