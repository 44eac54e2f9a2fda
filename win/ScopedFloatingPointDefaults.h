// The floating-point environment of the plug-in's own work, wherever the host enters it.
#pragma once

namespace pellwick
{

// Hosts built with some application runtimes unmask the x87 and SSE exceptions (invalid
// operation, zero divide, overflow): the plug-in's date arithmetic and the system's conversions
// it calls would then trap on a NaN or an infinity and take the host down. While alive, the
// thread runs with the platform defaults (every exception masked, round to nearest, 53-bit x87
// precision, no flush to zero: control words 0x27F and 0x1F80); on destruction, also during
// unwinding, the host's control words are back as it set them, with none of the flags our work
// raised left pending to trap in the host's next instruction.
//
// Declared first in every entry point of the module (COM methods, exported functions, window
// procedures and other callbacks): nested scopes cost a save and a restore each and change
// nothing.
class ScopedFloatingPointDefaults
{
  public:
    ScopedFloatingPointDefaults() noexcept;
    ScopedFloatingPointDefaults(const ScopedFloatingPointDefaults&) = delete;
    ScopedFloatingPointDefaults& operator=(const ScopedFloatingPointDefaults&) = delete;
    ~ScopedFloatingPointDefaults();

  private:
    unsigned x87_;   // the runtime's abstract form (_control87)
    unsigned mxcsr_; // exactly, flags included
};

} // namespace pellwick
