// The GNU runtime's per-thread exception state and emergency exception buffer, given back at
// unload.
//
// libstdc++ keeps each thread's exception state (the C++ ABI's __cxa_eh_globals) in a
// thread-local variable, which gcc emulates on this target. libgcc's emulation takes a TLS index
// and a semaphore on the module's first throw and never gives them back, and libstdc++'s
// emergency exception buffer (about 19 KB) stays allocated too: a host that loads and frees the
// module runs out of TLS indexes after about a thousand loads and dies. That variable is the
// module's only thread-local one, and the ABI's two functions are its only readers, so this file
// defines those two itself and the linker leaves out libstdc++'s (and with them the emulation):
// one TLS index taken at load, one small block per thread, all given back at unload.
// Microsoft's runtime releases its own; with it there is nothing to do here.
#include "module/StaticRuntime.h"

#if defined(__MINGW32__)

#include "win/KeepLastError.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <cxxabi.h>

namespace __gnu_cxx
{
// libstdc++'s: frees the emergency exception buffer.
void __freeres();
} // namespace __gnu_cxx

// The Itanium C++ ABI's layout, as libstdc++ uses it on this target (its unwind-cxx.h).
struct __cxxabiv1::__cxa_eh_globals
{
    __cxa_exception* caughtExceptions;
    unsigned int uncaughtExceptions;
};

namespace
{

using __cxxabiv1::__cxa_eh_globals;

// The threads' blocks come from a heap of the module's own: destroying it at unload frees the
// blocks of threads that are still running. Both are given back by releaseStaticRuntime, not by
// destructors, which run at process end too, when they must not.
HANDLE blockHeap = nullptr;
DWORD blockIndex = TLS_OUT_OF_INDEXES;

// For threads whose block cannot be allocated: a thread's first exception may be thrown because
// memory is gone.
constexpr int kReserveBlocks = 4;
__cxa_eh_globals reserveBlocks[kReserveBlocks];
std::atomic<bool> reserveTaken[kReserveBlocks];

__cxa_eh_globals* newBlock() noexcept
{
    if (void* memory = HeapAlloc(blockHeap, HEAP_ZERO_MEMORY, sizeof(__cxa_eh_globals)))
    {
        return static_cast<__cxa_eh_globals*>(memory);
    }
    for (int i = 0; i < kReserveBlocks; ++i)
    {
        if (!reserveTaken[i].exchange(true))
        {
            reserveBlocks[i] = {};
            return &reserveBlocks[i];
        }
    }
    return nullptr;
}

void freeBlock(__cxa_eh_globals* block) noexcept
{
    for (int i = 0; i < kReserveBlocks; ++i)
    {
        if (block == &reserveBlocks[i])
        {
            reserveTaken[i].store(false);
            return;
        }
    }
    HeapFree(blockHeap, 0, block);
}

} // namespace

__cxa_eh_globals* __cxxabiv1::__cxa_get_globals() noexcept
{
    // The callers read the thread's last error after this (TlsGetValue clears it).
    const auto keep = pellwick::keepLastError();
    auto* block = static_cast<__cxa_eh_globals*>(TlsGetValue(blockIndex));
    if (block == nullptr)
    {
        block = newBlock();
        if (block == nullptr || !TlsSetValue(blockIndex, block))
        {
            std::abort(); // as libgcc's own does: the ABI gives this function no way to fail
        }
    }
    return block;
}

// The same, as libstdc++'s own is when it has thread-local storage.
__cxa_eh_globals* __cxxabiv1::__cxa_get_globals_fast() noexcept
{
    return __cxa_get_globals();
}

namespace pellwick
{

bool acquireStaticRuntime() noexcept
{
    blockIndex = TlsAlloc();
    blockHeap = HeapCreate(0, 0, 0);
    return blockIndex != TLS_OUT_OF_INDEXES && blockHeap != nullptr;
}

void releaseThreadRuntime() noexcept
{
    if (blockIndex == TLS_OUT_OF_INDEXES)
    {
        return;
    }
    const auto keep = keepLastError();
    if (auto* block = static_cast<__cxa_eh_globals*>(TlsGetValue(blockIndex)))
    {
        TlsSetValue(blockIndex, nullptr);
        freeBlock(block);
    }
}

void releaseStaticRuntime() noexcept
{
    // TlsFree clears the slot in every thread.
    if (blockIndex != TLS_OUT_OF_INDEXES)
    {
        TlsFree(blockIndex);
        blockIndex = TLS_OUT_OF_INDEXES;
    }
    if (blockHeap != nullptr)
    {
        HeapDestroy(blockHeap);
        blockHeap = nullptr;
    }
    __gnu_cxx::__freeres();
}

} // namespace pellwick

#else

namespace pellwick
{

bool acquireStaticRuntime() noexcept
{
    return true;
}

void releaseThreadRuntime() noexcept
{
}

void releaseStaticRuntime() noexcept
{
}

} // namespace pellwick

#endif
