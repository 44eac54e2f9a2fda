// The module this code is linked into, and the holds that keep it loaded while something of it
// outlives the call that started it.
#pragma once

#include <windows.h>

namespace pellwick
{

// The module that holds this code (the DLL in the plug-in, the program in a static test).
HMODULE thisModule() noexcept;

// A hold keeps the module loaded while something of it outlives the call that started it, such
// as a window still open when control returns to the host: its window class and its window
// procedure live in the module's code, and a host that unloaded the module then would call into
// freed code. DllCanUnloadNow counts holds together with COM objects and server locks. Only the
// module's own code takes and gives back a hold (through ScopedModuleHold), so a host's
// LockServer(FALSE) cannot release one by mistake.
void holdModule() noexcept;
void releaseModuleHold() noexcept;
LONG moduleHoldCount() noexcept;

// Holds the module loaded (holdModule) from its creation to its destruction.
class ScopedModuleHold
{
  public:
    ScopedModuleHold() noexcept
    {
        holdModule();
    }
    ~ScopedModuleHold()
    {
        releaseModuleHold();
    }
    ScopedModuleHold(const ScopedModuleHold&) = delete;
    ScopedModuleHold& operator=(const ScopedModuleHold&) = delete;
};

} // namespace pellwick
