// The floating-point environment of a host whose runtime unmasks exceptions, set by the test
// program itself around its calls into the plug-in, and read back exactly.
#pragma once

#include <float.h>

namespace pellwick::tests
{

// Both units as a host sees them: the x87 control word in the runtime's abstract form
// (_control87), the SSE control and status register, and the pending exception flags of both
// (_statusfp).
struct FloatingPointState
{
    unsigned x87 = 0;
    unsigned mxcsr = 0;
    unsigned flags = 0;
    bool operator==(const FloatingPointState&) const = default;
};
FloatingPointState floatingPointState() noexcept;

// The platform defaults: x87 0x27F, MXCSR 0x1F80, no flags.
inline constexpr FloatingPointState kPlatformDefaults{_CW_DEFAULT, 0x1F80, 0};
// The default of a widespread family of application runtimes: invalid operation, zero divide
// and overflow unmasked, 64-bit precision (x87 0x1332, MXCSR 0x1900), no flags.
inline constexpr FloatingPointState kUnmaskingHost{
    _EM_DENORMAL | _EM_UNDERFLOW | _EM_INEXACT | _PC_64 | _RC_NEAR | _IC_AFFINE, 0x1900, 0};

// While alive the thread runs as such a host does; the state found is back afterwards.
class ScopedUnmaskingHost
{
  public:
    ScopedUnmaskingHost() noexcept;
    ~ScopedUnmaskingHost();
    ScopedUnmaskingHost(const ScopedUnmaskingHost&) = delete;
    ScopedUnmaskingHost& operator=(const ScopedUnmaskingHost&) = delete;

  private:
    FloatingPointState found_;
};

// "x87 0x8001F, MXCSR 0x1900, flags 0x0", for a failure message.
const char* describe(const FloatingPointState& state);

} // namespace pellwick::tests
