// What the statically linked C++ runtime holds in the host's process, given back when the module
// is unloaded: a host may load and free the module any number of times.
#pragma once

namespace pellwick
{

// DLL_PROCESS_ATTACH, first: the TLS index and heap of the threads' exception state. False when
// the process has none to give; the load is then refused. Runs after the static constructors,
// which must not throw, not even to catch inside.
bool acquireStaticRuntime() noexcept;
// DLL_THREAD_DETACH: the ending thread's exception state.
void releaseThreadRuntime() noexcept;
// DLL_PROCESS_DETACH through FreeLibrary, last: everything the runtime took for the module's
// lifetime, also after a refused load. Not when the process ends, when other threads may have
// died holding the heap lock.
void releaseStaticRuntime() noexcept;

} // namespace pellwick
