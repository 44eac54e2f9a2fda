// "This throws that Error": the Error a call throws, for the test to check its text and code.
#pragma once

#include "win/Error.h"

#include <gtest/gtest.h>

namespace pellwick::tests
{

// The Error that `call` throws. When it throws none: a failure at `file` and `line`, and an
// Error "(none)". Any other exception goes on to the test, which fails with it.
template <class Call> pellwick::Error thrownError(const char* file, int line, Call&& call)
{
    try
    {
        call();
    }
    catch (const pellwick::Error& error)
    {
        return error;
    }
    ADD_FAILURE_AT(file, line) << "no error";
    return pellwick::Error("(none)");
}

} // namespace pellwick::tests

// The Error that the expression throws, a failure at this line when it throws none:
//   EXPECT_EQ(THROWN_ERROR(checkHost(E_FAIL)).code(), E_FAIL);
#define THROWN_ERROR(...)                                                                                    \
    ::pellwick::tests::thrownError(__FILE__, __LINE__, [&] { static_cast<void>(__VA_ARGS__); })
