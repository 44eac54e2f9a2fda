// The in-process COM server: the module it lives in and the counts that keep it loaded.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace pellwick
{

// Created first when the module is initialised and released last. Objects and server locks are
// counted process-wide, so objects made outside a module (in a test program) count as well.
class ComServer
{
  public:
    explicit ComServer(HINSTANCE module) noexcept;
    ~ComServer();
    ComServer(const ComServer&) = delete;
    ComServer& operator=(const ComServer&) = delete;

    // The module's server, or null while there is none.
    static ComServer* instance() noexcept;

    // The module's full path.
    std::wstring modulePath() const;
    // The ProgID of `className` in this server's module (see progIdOf): for the class
    // HelloWorld in Pellwick.dll it is Pellwick.HelloWorld.
    std::wstring progId(std::wstring_view className) const;

    static void objectCreated() noexcept;
    static void objectDestroyed() noexcept;
    static void lock() noexcept;
    static void unlock() noexcept;
    static LONG objectCount() noexcept;
    static LONG lockCount() noexcept;

    // A hold keeps the module loaded while something of it outlives the call that started it,
    // such as a window that is still open when control returns to the host. DllCanUnloadNow
    // counts holds together with objects and server locks. Only the module's own code takes and
    // gives back a hold (through ScopedServerHold), so a host's LockServer(FALSE) cannot
    // release one by mistake.
    static void hold() noexcept;
    static void releaseHold() noexcept;
    static LONG holdCount() noexcept;

  private:
    HINSTANCE module_;
};

// Holds the module loaded (ComServer::hold) from its creation to its destruction.
class ScopedServerHold
{
  public:
    ScopedServerHold() noexcept
    {
        ComServer::hold();
    }
    ~ScopedServerHold()
    {
        ComServer::releaseHold();
    }
    ScopedServerHold(const ScopedServerHold&) = delete;
    ScopedServerHold& operator=(const ScopedServerHold&) = delete;
};

// The full path of a loaded module; throws Error when it cannot be read.
std::wstring moduleFileName(HMODULE module);

// The ProgID that a class of `module` gets: the module's file name without folder and extension,
// a full stop and `className`.
std::wstring progIdOf(HMODULE module, std::wstring_view className);

// The module that holds this code (the DLL in the plug-in, the program in a static test).
HMODULE thisModule() noexcept;

// The ProgID for `className` in the current server's module, or in this code's module when there
// is no server.
std::wstring progIdFor(std::wstring_view className);

} // namespace pellwick
