#include "tests/support/HostFloatingPoint.h"

#include <xmmintrin.h>

#include <cstdio>

namespace pellwick::tests
{

namespace
{

constexpr unsigned kX87Fields = _MCW_EM | _MCW_RC | _MCW_PC | _MCW_IC;

void setState(const FloatingPointState& state) noexcept
{
    // Flags first: a pending flag of an exception about to be unmasked would trap.
    _clearfp();
    _control87(state.x87, kX87Fields);
    _mm_setcsr(state.mxcsr);
}

} // namespace

FloatingPointState floatingPointState() noexcept
{
    return {_control87(0, 0) & kX87Fields, _mm_getcsr(), _statusfp()};
}

ScopedUnmaskingHost::ScopedUnmaskingHost() noexcept : found_(floatingPointState())
{
    setState(kUnmaskingHost);
}

ScopedUnmaskingHost::~ScopedUnmaskingHost()
{
    setState(found_);
}

const char* describe(const FloatingPointState& state)
{
    thread_local char text[64];
    std::snprintf(text, sizeof text, "x87 0x%X, MXCSR 0x%X, flags 0x%X", state.x87, state.mxcsr, state.flags);
    return text;
}

} // namespace pellwick::tests
