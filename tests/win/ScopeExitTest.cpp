// The scope-exit action and the last-error keeper built on it.
#include "win/ScopeExit.h"

#include "win/KeepLastError.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <stdexcept>

// The action runs once, when the scope ends, also when an exception leaves it.
TEST(ScopeExit, RunsOnceAtTheEndOfItsScopeHoweverItEnds)
{
    int runs = 0;
    {
        const auto count = pellwick::scopeExit([&]() noexcept { ++runs; });
        EXPECT_EQ(runs, 0);
    }
    EXPECT_EQ(runs, 1);
    EXPECT_THROW(
        {
            const auto count = pellwick::scopeExit([&]() noexcept { ++runs; });
            throw std::runtime_error("leaving");
        },
        std::runtime_error);
    EXPECT_EQ(runs, 2);
}

// What the system calls inside the scope set is gone when it ends: the caller reads the code the
// failure before it left.
TEST(KeepLastError, SetsTheCodeBackThatTheScopeFound)
{
    SetLastError(ERROR_ACCESS_DENIED);
    {
        const auto kept = pellwick::keepLastError();
        SetLastError(ERROR_SUCCESS);
        TlsGetValue(0);
    }
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}
