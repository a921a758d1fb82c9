/*
 * Tests that TDebugPrivilege turns on the debug privilege for as long as it lives, and puts the
 * token back as it was when it goes out of scope. It works on the thread's impersonation token
 * when there is one, and on the process token otherwise. DebugState reads the privilege's entry
 * straight from a token, so each test can compare the state before, during and after an object's
 * life. TearDown drops any impersonation a test set up.
 */
#include "quorvane/processes/DebugPrivilege.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace qv;
using namespace qv::quorvane;

namespace {
enum class Debug { Missing, Disabled, Enabled };

// The debug privilege's state in a token, read straight from the token.
Debug DebugState(HANDLE token) {
    LUID luid;
    EXPECT_TRUE(LookupPrivilegeValueA(nullptr, "SeDebugPrivilege", &luid));
    DWORD size = 0;
    // This first call passes no buffer, so it fails by design and only reports the size needed;
    // its result is therefore not checked.
    GetTokenInformation(token, TokenPrivileges, nullptr, 0, &size);
    // At least one byte is allocated, so data() is never null even when the size query gave 0.
    std::vector<BYTE> buf(size ? size : 1);
    EXPECT_TRUE(GetTokenInformation(token, TokenPrivileges, buf.data(), size, &size));
    auto* privileges = reinterpret_cast<TOKEN_PRIVILEGES*>(buf.data());
    for (DWORD i = 0; i < privileges->PrivilegeCount; ++i)
        if (!std::memcmp(&privileges->Privileges[i].Luid, &luid, sizeof luid))
            return (privileges->Privileges[i].Attributes & SE_PRIVILEGE_ENABLED) ? Debug::Enabled : Debug::Disabled;
    // The token has no entry for that LUID at all, as with a token from which the privilege was
    // deleted.
    return Debug::Missing;
}

KernelHandle ProcessToken() {
    KernelHandle t;
    EXPECT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE, t.put()));
    return t;
}

KernelHandle ThreadToken() {
    KernelHandle t;
    // OpenAsSelf is TRUE, so access is checked against the process's own context rather than the
    // impersonated token's.
    EXPECT_TRUE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, t.put()));
    return t;
}

class DebugPrivilegeTest : public ::testing::Test {
protected:
    // Removes the thread token set by ImpersonateSelf or SetThreadToken, so the next test starts
    // on the process token alone.
    void TearDown() override { RevertToSelf(); }
};
}  // namespace

TEST_F(DebugPrivilegeTest, ThreadWithoutTokenUsesTheProcessTokenAndPutsItBack) {
    KernelHandle process = ProcessToken();
    Debug before = DebugState(process.get());
    // The privilege must at least be present in the process token, or enabling it cannot succeed.
    ASSERT_NE(Debug::Missing, before);
    {
        TDebugPrivilege privilege;
        ASSERT_TRUE(privilege.Enabled()) << privilege.Error();
        EXPECT_FALSE(privilege.OnThreadToken());
        EXPECT_EQ(Debug::Enabled, DebugState(process.get()));
    }
    EXPECT_EQ(before, DebugState(process.get()));
}

TEST_F(DebugPrivilegeTest, ThreadTokenIsPreferredAndTheProcessTokenLeftAlone) {
    KernelHandle process = ProcessToken();
    Debug processBefore = DebugState(process.get());
    // Gives this thread a copy of the process token, so the object should adjust that copy
    // instead.
    ASSERT_TRUE(ImpersonateSelf(SecurityImpersonation));
    KernelHandle thread = ThreadToken();
    Debug threadBefore = DebugState(thread.get());
    {
        TDebugPrivilege privilege;
        ASSERT_TRUE(privilege.Enabled()) << privilege.Error();
        EXPECT_TRUE(privilege.OnThreadToken());
        EXPECT_EQ(Debug::Enabled, DebugState(thread.get()));
        EXPECT_EQ(processBefore, DebugState(process.get()));
    }
    EXPECT_EQ(threadBefore, DebugState(thread.get()));
}

// A token without the privilege takes the adjustment "successfully" and reports 1300.
TEST_F(DebugPrivilegeTest, TokenWithoutThePrivilegeIsNotEnabled) {
    KernelHandle process = ProcessToken();
    LUID_AND_ATTRIBUTES drop{};
    ASSERT_TRUE(LookupPrivilegeValueA(nullptr, "SeDebugPrivilege", &drop.Luid));
    KernelHandle restricted, impersonation;
    // The single entry in drop deletes the debug privilege from the restricted copy.
    ASSERT_TRUE(CreateRestrictedToken(process.get(), 0, 0, nullptr, 1, &drop, 0, nullptr, restricted.put()));
    // A thread token has to be an impersonation token, so the restricted primary token is
    // duplicated first.
    ASSERT_TRUE(DuplicateToken(restricted.get(), SecurityImpersonation, impersonation.put()));
    ASSERT_TRUE(SetThreadToken(nullptr, impersonation.get()));
    ASSERT_EQ(Debug::Missing, DebugState(ThreadToken().get()));

    TDebugPrivilege privilege;
    EXPECT_FALSE(privilege.Enabled());
    EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_ALL_ASSIGNED), privilege.Error());
}
