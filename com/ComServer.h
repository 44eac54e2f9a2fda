// The in-process COM server: the module it lives in and the counts that keep it loaded.
#pragma once

#include "win/ModuleState.h"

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

    // The module's holds (win/ModuleState), which DllCanUnloadNow counts with the objects and
    // server locks.
    static LONG holdCount() noexcept;

  private:
    HINSTANCE module_;
};

// The full path of a loaded module; throws Error when it cannot be read.
std::wstring moduleFileName(HMODULE module);

// The ProgID that a class of `module` gets: the module's file name without folder and extension,
// a full stop and `className`.
std::wstring progIdOf(HMODULE module, std::wstring_view className);

// The ProgID for `className` in the current server's module, or in this code's module when there
// is no server.
std::wstring progIdFor(std::wstring_view className);

} // namespace pellwick
