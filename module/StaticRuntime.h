// What the statically linked C++ runtime holds in the host's process, given back when the module
// is unloaded: a host may load and free the module any number of times.
#pragma once

namespace pellwick
{

// DLL_PROCESS_ATTACH and DLL_THREAD_ATTACH: the thread's runtime storage, made while memory is
// there, so that a thread can throw its first exception when allocations fail.
void prepareThreadRuntime() noexcept;
// DLL_THREAD_DETACH: the ending thread's runtime storage.
void releaseThreadRuntime() noexcept;
// DLL_PROCESS_DETACH through FreeLibrary, last: everything the runtime took for the module's
// lifetime. Not when the process ends, when other threads may have died holding the heap lock.
void releaseStaticRuntime() noexcept;

} // namespace pellwick
