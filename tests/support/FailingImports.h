// Makes named system calls of one loaded module fail, by pointing that module's import address
// table entries at stand-ins for as long as a scope lives. Only the calls the module itself
// makes are affected: the system's own calls and the test's go on as usual.
#pragma once

#include <windows.h>

#include <atomic>
#include <initializer_list>
#include <string>
#include <vector>

namespace pellwick::tests
{

// The calls that can be made to fail, by the names a module imports them under.
enum class Import
{
    // msvcrt.dll: the static C and C++ runtimes allocate through these.
    malloc,
    calloc,
    realloc,
    strdup,
    // kernel32.dll
    GlobalAlloc,
    GlobalReAlloc,
    GlobalLock,
    HeapAlloc, // only the threads' exception state (module/StaticRuntime.cpp): not in allocationImports()
    // oleaut32.dll
    SysAllocStringLen,
    // user32.dll
    OpenClipboard,
    EmptyClipboard,
    SetClipboardData,
    GetWindowTextA,
    GetWindowTextW,
    GetWindowTextLengthA,
    GetWindowTextLengthW,
    RegisterClassA,
    RegisterClassW,
    RegisterClassExA,
    RegisterClassExW,
    // advapi32.dll
    RegQueryValueExA,
    RegQueryValueExW,
    RegSetValueExA,
    RegSetValueExW,
    count // not a call
};

// "malloc", "GlobalLock", ...
const char* importName(Import import) noexcept;

// Every import that hands out memory: the runtime's heap, global memory and BSTRs.
std::vector<Import> allocationImports();

// Which calls fail, counted from 1 across all the imports of one scope. `first` 0: none (the
// scope only counts).
struct FailAt
{
    unsigned first = 0;
    bool onward = false; // every call from `first` on, not just that one
};
inline constexpr FailAt kNever{};
constexpr FailAt onCall(unsigned n) noexcept
{
    return {n, false};
}
constexpr FailAt fromCall(unsigned n) noexcept
{
    return {n, true};
}

// While alive, the module's calls to `imports` fail as `when` says: each failing call sets the
// thread's last error to `error` and returns the call's failure value (null, 0, FALSE), or, for
// the registry, returns `error` itself; a failing malloc sets errno to ENOMEM. Calls that do not
// fail go to the system. Restores the table on destruction. Throws std::runtime_error when the
// module imports none of `imports`, or when one of them is already held by another scope.
class ScopedFailingImports
{
  public:
    ScopedFailingImports(HMODULE module, std::vector<Import> imports, FailAt when,
                         DWORD error = ERROR_NOT_ENOUGH_MEMORY);
    ScopedFailingImports(HMODULE module, Import import, FailAt when, DWORD error = ERROR_NOT_ENOUGH_MEMORY)
        : ScopedFailingImports(module, std::vector<Import>{import}, when, error)
    {
    }
    ~ScopedFailingImports();
    ScopedFailingImports(const ScopedFailingImports&) = delete;
    ScopedFailingImports& operator=(const ScopedFailingImports&) = delete;

    // Calls made so far through the patched entries, failed or not.
    unsigned calls() const noexcept;
    unsigned failures() const noexcept;
    // From now on, fail as `when` says, counting from the next call.
    void failFrom(FailAt when) noexcept;
    // Every call through the patched entries first sleeps this long: a race's window widened.
    void delayEachCall(DWORD milliseconds) noexcept;

    // The state the stand-ins share; public for them only.
    struct State
    {
        std::atomic<unsigned> calls{0};
        std::atomic<unsigned> failures{0};
        std::atomic<unsigned> first{0};
        std::atomic<bool> onward{false};
        std::atomic<DWORD> delay{0};
        DWORD error = 0;
    };

  private:
    struct Patch
    {
        Import import;
        void** entry;
        void* original;
    };
    void restore() noexcept;

    std::vector<Patch> patches_;
    State state_;
};

// Text for a trace: "malloc, calloc on call 3".
std::string describe(const std::vector<Import>& imports, FailAt when);

} // namespace pellwick::tests
