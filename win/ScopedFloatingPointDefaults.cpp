#include "win/ScopedFloatingPointDefaults.h"

#include <float.h>
#include <xmmintrin.h>

namespace pellwick
{

namespace
{

// What _control87 says of the x87 unit. On x86 the runtime's _control87 sets the SSE unit as
// well and merges the two in what it returns; the SSE register is read and written exactly
// through the compiler's intrinsics instead.
constexpr unsigned kX87Fields = _MCW_EM | _MCW_RC | _MCW_PC | _MCW_IC;
constexpr unsigned kSseDefaults = 0x1F80; // every exception masked, round to nearest, no flags
constexpr unsigned kSseMerging = 0x0000;  // unmasked, nearest: adds nothing to a merged answer

} // namespace

ScopedFloatingPointDefaults::ScopedFloatingPointDefaults() noexcept : mxcsr_(_mm_getcsr())
{
    // With no SSE exception masked and no flag set, the runtime's merged answer is the x87
    // unit's own.
    _mm_setcsr(kSseMerging);
    x87_ = _control87(0, 0) & kX87Fields;
    _control87(_CW_DEFAULT, kX87Fields);
    _mm_setcsr(kSseDefaults);
}

ScopedFloatingPointDefaults::~ScopedFloatingPointDefaults()
{
    // Our flags go first: one pending under an exception the host unmasks would trap in its next
    // floating-point instruction.
    _clearfp();
    _control87(x87_, kX87Fields);
    _mm_setcsr(mxcsr_);
}

} // namespace pellwick
