// The NT family's own list of processes: one call of NtQuerySystemInformation gives every
// process with its id, creation time, image name, thread count, base priority and working set,
// which ToolHelp and PSAPI would otherwise need a snapshot and two opens per process for.
// Bound from ntdll at run time; the 9x family has no such call.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

struct TSystemProcess {
    DWORD ProcessID = 0;
    uint64_t CreationTime = 0;  // FILETIME units; 0 for the idle and system processes
    DWORD Threads = 0;
    LONG BasePriority = 0;
    uint64_t WorkingSet = 0;
    std::string ImageName;      // the file name in the ANSI code page; empty for process 0
};

class TSystemProcessReader {
public:
    // Whether the call exists here (the NT family).
    static bool Available();
    // Replaces `out` with the running processes; false (and `out` empty) when the call is
    // missing or fails. The reader keeps its buffer between calls.
    bool Read(std::vector<TSystemProcess>& out);

private:
    std::vector<uint8_t> buffer_;
};

// How a system numbers the base-priority field: Windows gives the class's base priority (4 idle,
// 6 below normal, 8 normal, 10 above normal, 13 high, 24 real-time); some compatible systems give
// the class's index instead (1 idle, 2 normal, 3 high, 4 real-time, 5 below, 6 above normal). The
// two overlap, so the numbering is learnt from a process whose class is known: our own.
enum class TBaseNumbering { Unknown, BasePriority, ClassIndex };

// The numbering under which `base` is the field of a process of class `knownClass`.
TBaseNumbering NumberingOf(DWORD knownClass, LONG base);
// The priority class of a base-priority field; 0 for a value outside the numbering or an
// unknown numbering.
DWORD PriorityClassOfBase(LONG base, TBaseNumbering numbering);

}  // namespace qv
