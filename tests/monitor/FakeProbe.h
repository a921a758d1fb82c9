// A probe that reports what the test sets; put in place for the fixture's lifetime.
#pragma once
#include "quorvane/memory/SystemProbe.h"

namespace qv::test {

class FakeProbe : public quorvane::TSystemProbe {
public:
    FakeProbe() { quorvane::SetSystemProbe(this); }
    ~FakeProbe() override { quorvane::SetSystemProbe(nullptr); }
    FakeProbe(const FakeProbe&) = delete;
    FakeProbe& operator=(const FakeProbe&) = delete;

    quorvane::TMemoryStatus MemoryStatus() const override {
        ++MemoryQueries;
        return Memory;
    }
    DWORD TickCount() const override { return Tick; }
    quorvane::TProcessorTimes ProcessorTimes() const override { return Times; }

    quorvane::TMemoryStatus Memory;
    DWORD Tick = 0;
    quorvane::TProcessorTimes Times;
    mutable int MemoryQueries = 0;
};

}  // namespace qv::test
