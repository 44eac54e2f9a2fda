#include "com/ComServer.h"

#include "win/Error.h"

namespace pellwick
{

namespace
{
ComServer* current = nullptr;
LONG objects = 0;
LONG locks = 0;
} // namespace

ComServer::ComServer(HINSTANCE module) noexcept : module_(module)
{
    current = this;
}

ComServer::~ComServer()
{
    if (current == this)
    {
        current = nullptr;
    }
}

ComServer* ComServer::instance() noexcept
{
    return current;
}

std::wstring ComServer::modulePath() const
{
    return moduleFileName(module_);
}

std::wstring ComServer::progId(std::wstring_view className) const
{
    return progIdOf(module_, className);
}

std::wstring progIdOf(HMODULE module, std::wstring_view className)
{
    std::wstring name = moduleFileName(module);
    const size_t slash = name.find_last_of(L"\\/:");
    if (slash != std::wstring::npos)
    {
        name.erase(0, slash + 1);
    }
    const size_t dot = name.rfind(L'.');
    if (dot != std::wstring::npos)
    {
        name.erase(dot);
    }
    name += L'.';
    name += className;
    return name;
}

void ComServer::objectCreated() noexcept
{
    InterlockedIncrement(&objects);
}

void ComServer::objectDestroyed() noexcept
{
    InterlockedDecrement(&objects);
}

void ComServer::lock() noexcept
{
    InterlockedIncrement(&locks);
}

void ComServer::unlock() noexcept
{
    // An unlock without a lock must not hide a real lock later.
    LONG held = locks;
    while (held > 0)
    {
        const LONG seen = InterlockedCompareExchange(&locks, held - 1, held);
        if (seen == held)
        {
            return;
        }
        held = seen;
    }
}

LONG ComServer::objectCount() noexcept
{
    return InterlockedCompareExchange(&objects, 0, 0);
}

LONG ComServer::lockCount() noexcept
{
    return InterlockedCompareExchange(&locks, 0, 0);
}

LONG ComServer::holdCount() noexcept
{
    return moduleHoldCount();
}

std::wstring moduleFileName(HMODULE module)
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;)
    {
        const DWORD length = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
        {
            throwLastError();
        }
        if (length < path.size())
        {
            path.resize(length);
            return path;
        }
        if (path.size() >= 32768)
        {
            throw Error("Module path is too long");
        }
        path.resize(path.size() * 2);
    }
}

std::wstring progIdFor(std::wstring_view className)
{
    if (ComServer* server = ComServer::instance())
    {
        return server->progId(className);
    }
    return progIdOf(thisModule(), className);
}

} // namespace pellwick
