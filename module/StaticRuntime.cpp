// The GNU runtime's thread-local storage and emergency exception buffer, given back at unload.
//
// gcc's libstdc++ keeps each thread's exception state in emulated thread-local storage. libgcc's
// own emulation takes a TLS index and a semaphore on the first exception and never gives them
// back, and libstdc++'s emergency exception buffer (about 19 KB) stays allocated too: a host
// that loads and frees the module runs out of TLS indexes after about a thousand loads and dies.
// This file defines the emulation's two entry points itself, so the linker takes them instead of
// libgcc's: one TLS index, and one block per thread that holds the variables, all released at
// unload. Microsoft's runtime releases its own; with it there is nothing to do here.
#include "module/StaticRuntime.h"

#if defined(__MINGW32__)

#include <windows.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace __gnu_cxx
{
// libstdc++'s: frees the emergency exception buffer.
void __freeres();
} // namespace __gnu_cxx

extern "C"
{
    // What gcc emits for each thread-local variable it emulates.
    struct __emutls_object
    {
        std::uintptr_t size;
        std::uintptr_t align;
        union {
            std::uintptr_t offset; // the variable's number, from 1; 0 until first used
            void* ptr;
        } loc;
        void* templ; // initial bytes, or null for zeros
    };
    void* __emutls_get_address(__emutls_object* object);
    void __emutls_register_common(__emutls_object* object, std::uintptr_t size, std::uintptr_t align,
                                  void* templ);
}

namespace
{

// The module's thread-local variables: the runtime's exception state is one of them.
constexpr std::size_t kMaxVariables = 16;
// Room for them inside the thread's block, so that a thread needs one allocation.
constexpr std::size_t kInlineBytes = 256;

struct ThreadBlock
{
    ThreadBlock* previous;
    ThreadBlock* next;
    bool reserve; // one of the static blocks below, not allocated
    void* variables[kMaxVariables];
    void* allocations[kMaxVariables]; // for a variable that did not fit inline
    std::size_t inlineUsed;
    unsigned char inlineBytes[kInlineBytes];
};

// For threads whose block cannot be allocated: the first exception of a thread is thrown also
// when memory is gone.
constexpr std::size_t kReserveBlocks = 4;
ThreadBlock reserveBlocks[kReserveBlocks];
std::atomic<bool> reserveTaken[kReserveBlocks];

std::atomic<DWORD> tlsIndex{TLS_OUT_OF_INDEXES};
std::atomic<std::uintptr_t> variableCount{0};
// Every thread's block, for the release at unload.
SRWLOCK blocksLock = SRWLOCK_INIT;
ThreadBlock* blocks = nullptr;

DWORD threadIndex() noexcept
{
    DWORD index = tlsIndex.load(std::memory_order_acquire);
    if (index != TLS_OUT_OF_INDEXES)
    {
        return index;
    }
    const DWORD fresh = TlsAlloc();
    if (fresh == TLS_OUT_OF_INDEXES || tlsIndex.compare_exchange_strong(index, fresh))
    {
        return fresh;
    }
    TlsFree(fresh); // another thread's came first
    return index;
}

ThreadBlock* newBlock(bool mayUseReserve) noexcept
{
    if (void* memory = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(ThreadBlock)))
    {
        return static_cast<ThreadBlock*>(memory);
    }
    for (std::size_t i = 0; mayUseReserve && i < kReserveBlocks; ++i)
    {
        bool taken = false;
        if (reserveTaken[i].compare_exchange_strong(taken, true))
        {
            reserveBlocks[i] = ThreadBlock{};
            reserveBlocks[i].reserve = true;
            return &reserveBlocks[i];
        }
    }
    return nullptr;
}

void freeBlock(ThreadBlock* block) noexcept
{
    for (void* allocation : block->allocations)
    {
        if (allocation != nullptr)
        {
            HeapFree(GetProcessHeap(), 0, allocation);
        }
    }
    if (block->reserve)
    {
        reserveTaken[block - reserveBlocks].store(false);
    }
    else
    {
        HeapFree(GetProcessHeap(), 0, block);
    }
}

void unlink(ThreadBlock* block) noexcept
{
    AcquireSRWLockExclusive(&blocksLock);
    (block->previous != nullptr ? block->previous->next : blocks) = block->next;
    if (block->next != nullptr)
    {
        block->next->previous = block->previous;
    }
    ReleaseSRWLockExclusive(&blocksLock);
}

ThreadBlock* threadBlock(bool mayUseReserve) noexcept
{
    const DWORD index = threadIndex();
    if (index == TLS_OUT_OF_INDEXES)
    {
        return nullptr;
    }
    if (auto* block = static_cast<ThreadBlock*>(TlsGetValue(index)))
    {
        return block;
    }
    ThreadBlock* block = newBlock(mayUseReserve);
    if (block == nullptr)
    {
        return nullptr;
    }
    if (!TlsSetValue(index, block))
    {
        freeBlock(block);
        return nullptr;
    }
    AcquireSRWLockExclusive(&blocksLock);
    block->next = blocks;
    if (blocks != nullptr)
    {
        blocks->previous = block;
    }
    blocks = block;
    ReleaseSRWLockExclusive(&blocksLock);
    return block;
}

std::uintptr_t alignUp(std::uintptr_t address, std::uintptr_t alignment) noexcept
{
    return (address + alignment - 1) & ~(alignment - 1);
}

// The variable's storage in this thread, with its initial bytes; null when out of memory.
void* newVariable(ThreadBlock& block, std::size_t slot, const __emutls_object& object) noexcept
{
    const std::uintptr_t alignment = object.align > 1 ? object.align : 1;
    const auto base = reinterpret_cast<std::uintptr_t>(block.inlineBytes);
    const std::uintptr_t start = alignUp(base + block.inlineUsed, alignment);
    void* storage = nullptr;
    if (start - base <= kInlineBytes && object.size <= kInlineBytes - (start - base))
    {
        storage = reinterpret_cast<void*>(start);
        block.inlineUsed = start - base + object.size;
    }
    else
    {
        void* allocation = HeapAlloc(GetProcessHeap(), 0, object.size + alignment);
        if (allocation == nullptr)
        {
            return nullptr;
        }
        block.allocations[slot] = allocation;
        storage = reinterpret_cast<void*>(alignUp(reinterpret_cast<std::uintptr_t>(allocation), alignment));
    }
    if (object.templ != nullptr)
    {
        std::memcpy(storage, object.templ, object.size);
    }
    else
    {
        std::memset(storage, 0, object.size);
    }
    return storage;
}

} // namespace

extern "C" void* __emutls_get_address(__emutls_object* object)
{
    // The callers read the thread's last error after this (TlsGetValue clears it).
    const DWORD lastError = GetLastError();
    std::atomic_ref<std::uintptr_t> number(object->loc.offset);
    std::uintptr_t slot = number.load(std::memory_order_acquire);
    if (slot == 0)
    {
        const std::uintptr_t fresh = variableCount.fetch_add(1) + 1;
        slot = number.compare_exchange_strong(slot, fresh) ? fresh : slot;
    }
    ThreadBlock* block = slot <= kMaxVariables ? threadBlock(true) : nullptr;
    if (block == nullptr)
    {
        std::abort(); // as libgcc's own does: a thread-local variable has no other way to fail
    }
    void*& variable = block->variables[slot - 1];
    if (variable == nullptr)
    {
        variable = newVariable(*block, slot - 1, *object);
        if (variable == nullptr)
        {
            std::abort();
        }
    }
    SetLastError(lastError);
    return variable;
}

extern "C" void __emutls_register_common(__emutls_object* object, std::uintptr_t size, std::uintptr_t align,
                                         void* templ)
{
    if (object->size < size)
    {
        object->size = size;
        object->templ = nullptr;
    }
    if (object->align < align)
    {
        object->align = align;
    }
    if (templ != nullptr && size == object->size)
    {
        object->templ = templ;
    }
}

namespace pellwick
{

void prepareThreadRuntime() noexcept
{
    threadBlock(false);
}

void releaseThreadRuntime() noexcept
{
    const DWORD index = tlsIndex.load(std::memory_order_acquire);
    if (index == TLS_OUT_OF_INDEXES)
    {
        return;
    }
    const DWORD lastError = GetLastError();
    if (auto* block = static_cast<ThreadBlock*>(TlsGetValue(index)))
    {
        TlsSetValue(index, nullptr);
        unlink(block);
        freeBlock(block);
    }
    SetLastError(lastError);
}

void releaseStaticRuntime() noexcept
{
    AcquireSRWLockExclusive(&blocksLock);
    ThreadBlock* block = blocks;
    blocks = nullptr;
    ReleaseSRWLockExclusive(&blocksLock);
    while (block != nullptr)
    {
        ThreadBlock* next = block->next;
        freeBlock(block);
        block = next;
    }
    // TlsFree clears the slot in every thread.
    const DWORD index = tlsIndex.exchange(TLS_OUT_OF_INDEXES);
    if (index != TLS_OUT_OF_INDEXES)
    {
        TlsFree(index);
    }
    __gnu_cxx::__freeres();
}

} // namespace pellwick

#else

namespace pellwick
{

void prepareThreadRuntime() noexcept
{
}

void releaseThreadRuntime() noexcept
{
}

void releaseStaticRuntime() noexcept
{
}

} // namespace pellwick

#endif
