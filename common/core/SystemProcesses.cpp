#include "common/core/SystemProcesses.h"

#include <cstddef>
#include <cstring>

namespace qv {

namespace {
const ULONG kSystemProcessInformation = 5;
const LONG kStatusInfoLengthMismatch = static_cast<LONG>(0xC0000004);

struct TCountedString {
    USHORT Length;  // bytes
    USHORT MaximumLength;
    PWSTR Buffer;
};

// The record as every NT release since 4.0 lays it out; only the fields read here are named.
struct TProcessRecord {
    ULONG NextEntryOffset;
    ULONG NumberOfThreads;
    BYTE Reserved1[24];
    LARGE_INTEGER CreateTime;
    LARGE_INTEGER UserTime;
    LARGE_INTEGER KernelTime;
    TCountedString ImageName;
    LONG BasePriority;
    HANDLE UniqueProcessId;
    HANDLE InheritedFromUniqueProcessId;
    ULONG HandleCount;
    ULONG SessionId;
    ULONG_PTR UniqueProcessKey;
    SIZE_T PeakVirtualSize;
    SIZE_T VirtualSize;
    ULONG PageFaultCount;
    SIZE_T PeakWorkingSetSize;
    SIZE_T WorkingSetSize;
};
#ifndef _WIN64
static_assert(offsetof(TProcessRecord, CreateTime) == 32, "32-bit layout");
static_assert(offsetof(TProcessRecord, ImageName) == 56, "32-bit layout");
static_assert(offsetof(TProcessRecord, UniqueProcessId) == 68, "32-bit layout");
static_assert(offsetof(TProcessRecord, WorkingSetSize) == 104, "32-bit layout");
#endif

using QueryFn = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);

QueryFn BindQuery() {
    HMODULE ntdll = ::GetModuleHandleA("ntdll.dll");
    if (!ntdll) return nullptr;
    return reinterpret_cast<QueryFn>(reinterpret_cast<void*>(::GetProcAddress(ntdll, "NtQuerySystemInformation")));
}

QueryFn Query() {
    static const QueryFn fn = BindQuery();
    return fn;
}

std::string Narrow(const wchar_t* text, int chars) {
    if (!text || chars <= 0) return {};
    int n = ::WideCharToMultiByte(CP_ACP, 0, text, chars, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string out(static_cast<size_t>(n), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, text, chars, &out[0], n, nullptr, nullptr);
    return out;
}
}  // namespace

bool TSystemProcessReader::Available() {
    // ntdll of the 9x family exports a handful of stubs, not this one.
    return Query() != nullptr;
}

bool TSystemProcessReader::Read(std::vector<TSystemProcess>& out) {
    out.clear();
    QueryFn query = Query();
    if (!query) return false;
    if (buffer_.empty()) buffer_.resize(256 * 1024);
    LONG status = 0;
    for (int attempt = 0; attempt < 8; ++attempt) {
        ULONG needed = 0;
        status = query(kSystemProcessInformation, buffer_.data(), static_cast<ULONG>(buffer_.size()), &needed);
        if (status != kStatusInfoLengthMismatch) break;
        // Processes may start between the two calls: leave room for more.
        size_t more = needed > buffer_.size() ? needed + needed / 4 : buffer_.size() * 2;
        if (more > 64u * 1024 * 1024) return false;
        buffer_.resize(more);
    }
    if (status < 0) return false;

    const size_t size = buffer_.size();
    size_t offset = 0;
    for (;;) {
        if (offset + sizeof(TProcessRecord) > size) break;
        TProcessRecord r;
        std::memcpy(&r, buffer_.data() + offset, sizeof r);
        TSystemProcess p;
        p.ProcessID = static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(r.UniqueProcessId));
        p.CreationTime = static_cast<uint64_t>(r.CreateTime.QuadPart);
        p.Threads = r.NumberOfThreads;
        p.BasePriority = r.BasePriority;
        p.WorkingSet = r.WorkingSetSize;
        // The name lies inside the buffer; a pointer elsewhere is not followed.
        const uint8_t* name = reinterpret_cast<const uint8_t*>(r.ImageName.Buffer);
        if (name >= buffer_.data() && name + r.ImageName.Length <= buffer_.data() + size)
            p.ImageName = Narrow(reinterpret_cast<const wchar_t*>(name), r.ImageName.Length / 2);
        out.push_back(std::move(p));
        if (r.NextEntryOffset == 0) break;
        offset += r.NextEntryOffset;
    }
    return true;
}

namespace {
struct TClassNumbers {
    DWORD PriorityClass;
    LONG Base;
    LONG Index;
};
constexpr TClassNumbers kClassNumbers[] = {
    {IDLE_PRIORITY_CLASS, 4, 1},          {BELOW_NORMAL_PRIORITY_CLASS, 6, 5}, {NORMAL_PRIORITY_CLASS, 8, 2},
    {ABOVE_NORMAL_PRIORITY_CLASS, 10, 6}, {HIGH_PRIORITY_CLASS, 13, 3},       {REALTIME_PRIORITY_CLASS, 24, 4},
};
}  // namespace

TBaseNumbering NumberingOf(DWORD knownClass, LONG base) {
    for (const TClassNumbers& n : kClassNumbers) {
        if (n.PriorityClass != knownClass) continue;
        if (n.Base == base) return TBaseNumbering::BasePriority;
        if (n.Index == base) return TBaseNumbering::ClassIndex;
    }
    return TBaseNumbering::Unknown;
}

DWORD PriorityClassOfBase(LONG base, TBaseNumbering numbering) {
    if (numbering == TBaseNumbering::Unknown) return 0;
    for (const TClassNumbers& n : kClassNumbers)
        if ((numbering == TBaseNumbering::BasePriority ? n.Base : n.Index) == base) return n.PriorityClass;
    return 0;
}

}  // namespace qv
