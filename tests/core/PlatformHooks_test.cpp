/*
 * Checks that a set of platform hooks can be swapped for the length of a scope, and that the key
 * state and message pump functions follow the set in force. A guard takes either a whole new set
 * or a function that edits the current one, and its end brings back the set before it, so guards
 * must end in reverse order of their creation.
 */
#include "base/core/PlatformHooks.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <thread>

#include "base/core/KeyState.h"
#include "base/core/MessagePump.h"

namespace {

// A test that installs a fake and then fails an assertion (which returns from the test at once).
void FailWhileAFakeIsInstalled() {
    PlatformHooks fake;
    fake.dpiFactor = 3.0;
    fake.isKeyDown = [](int32_t) { return true; };
    // The failing ASSERT_EQ returns from this function, so restoring rests on the guard's
    // destructor; a reset written after the assertion would be skipped.
    ScopedPlatformHooks hooks(std::move(fake));
    ASSERT_EQ(1, 2) << "ends the test early";
}

TEST(PlatformHooks, GuardRestoresThePreviousSetAlsoAfterAFailedAssertion) {
    // This macro cannot use local variables of the test in its statement, so the failing code is a
    // separate function.
    EXPECT_FATAL_FAILURE(FailWhileAFakeIsInstalled(), "ends the test early");
    const auto hooks = CurrentPlatformHooks();
    EXPECT_EQ(hooks->dpiFactor, 1.0);
    EXPECT_FALSE(hooks->isKeyDown);
}

TEST(PlatformHooks, ChangedSetsNestAndKeepTheOtherHooks) {
    int pumps = 0;
    ScopedPlatformHooks outer([&](PlatformHooks& h) { h.pumpMessages = [&] { ++pumps; }; });
    {
        ScopedPlatformHooks inner([](PlatformHooks& h) { h.dpiFactor = 2.0; });
        EXPECT_EQ(CurrentPlatformHooks()->dpiFactor, 2.0);
        ProcessPendingMessages();  // the outer guard's pump is still in force
        EXPECT_EQ(pumps, 1);

        // A set in use stays valid while another replaces it.
        const auto inUse = CurrentPlatformHooks();
        {
            // The braces matter: with PlatformHooks() this line would declare a function and
            // install nothing.
            ScopedPlatformHooks empty(PlatformHooks{});
            EXPECT_FALSE(CurrentPlatformHooks()->pumpMessages);
            inUse->pumpMessages();
        }
        EXPECT_EQ(pumps, 2);
    }
    EXPECT_EQ(CurrentPlatformHooks()->dpiFactor, 1.0);
    ProcessPendingMessages();
    EXPECT_EQ(pumps, 3);
}

TEST(PlatformHooks, KeyStateAsksTheHook) {
    EXPECT_FALSE(IsKeyDown(kKeyControl));  // no window layer: no key is down
    ScopedPlatformHooks hooks(
        [](PlatformHooks& h) { h.isKeyDown = [](int32_t key) { return key == kKeyControl; }; });
    EXPECT_TRUE(IsKeyDown(kKeyControl));
    EXPECT_FALSE(IsKeyDown(kKeyShift));
}

TEST(PlatformHooks, OnlyTheInstallingThreadPumps) {
    int pumps = 0;
    ScopedPlatformHooks hooks([&](PlatformHooks& h) { h.pumpMessages = [&] { ++pumps; }; });
    EXPECT_TRUE(IsUiThread());
    EXPECT_TRUE(CanPumpMessages());
    // Both start as true, so the checks for false also prove that the worker stored its answers.
    bool workerIsUi = true, workerCanPump = true;
    std::thread worker([&] {
        workerIsUi = IsUiThread();
        workerCanPump = CanPumpMessages();
        ProcessPendingMessages();
        WaitWithMessagePump(2);
    });
    worker.join();
    EXPECT_FALSE(workerIsUi);
    EXPECT_FALSE(workerCanPump);
    EXPECT_EQ(pumps, 0);
    // Even a wait of 0 pumps once on the installing thread, which takes the count from 0 to 1.
    WaitWithMessagePump(0);
    EXPECT_EQ(pumps, 1);

    ScopedPlatformHooks noPump([](PlatformHooks& h) { h.pumpMessages = nullptr; });
    EXPECT_FALSE(CanPumpMessages());
}

}  // namespace
