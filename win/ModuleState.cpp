#include "win/ModuleState.h"

namespace pellwick
{

namespace
{
LONG holds = 0;
} // namespace

HMODULE thisModule() noexcept
{
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&thisModule), &module);
    return module;
}

void holdModule() noexcept
{
    InterlockedIncrement(&holds);
}

void releaseModuleHold() noexcept
{
    InterlockedDecrement(&holds);
}

LONG moduleHoldCount() noexcept
{
    return InterlockedCompareExchange(&holds, 0, 0);
}

} // namespace pellwick
