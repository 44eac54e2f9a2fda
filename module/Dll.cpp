// The module: its initialisation and release, and the four exported entry points.
#include "com/ComClassFactory.h"
#include "com/ComServer.h"
#include "module/KelvadonPIIntf.h"
#include "module/Registration.h"
#include "module/StaticRuntime.h"
#include "plugin/Main.h"
#include "posting/ShortDate.h"
#include "win/Error.h"
#include "win/ScopedFloatingPointDefaults.h"

#include <objbase.h>
#include <wrl/client.h>

#include <new>
#include <optional>
#include <string>

namespace
{

using namespace pellwick;

// Created in this order when the module is loaded and released in reverse when it is unloaded.
struct Module
{
    std::optional<ComServer> server;
    Microsoft::WRL::ComPtr<ComClassFactory> factory;
};

Module module;

bool initializeModule(HINSTANCE instance) noexcept
{
    try
    {
        module.server.emplace(instance);
        initializeCategoryRecord();
        initializeShortDateFormat();
        module.factory = createHelloWorldFactory();
        return true;
    }
    catch (...)
    {
        module.factory.Reset();
        module.server.reset();
        return false;
    }
}

void releaseModule() noexcept
{
    module.factory.Reset();
    module.server.reset();
}

// The failure in flight as a failing HRESULT for a registering tool; call inside a catch block.
HRESULT failureResult() noexcept
{
    try
    {
        throw;
    }
    catch (const Error& error)
    {
        return FAILED(error.code()) ? error.code() : E_FAIL;
    }
    catch (const std::bad_alloc&)
    {
        return E_OUTOFMEMORY;
    }
    catch (...)
    {
        return E_FAIL;
    }
}

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    const ScopedFloatingPointDefaults floatingPoint;
    switch (reason)
    {
    case DLL_PROCESS_ATTACH:
        // No DisableThreadLibraryCalls: DLL_THREAD_DETACH frees the ending thread's exception
        // state (module/StaticRuntime.h), the only reason the module takes thread notifications.
        // A refused load is followed by DLL_PROCESS_DETACH, which gives back what was taken.
        return acquireStaticRuntime() && initializeModule(instance) ? TRUE : FALSE;
    case DLL_THREAD_DETACH:
        releaseThreadRuntime();
        return TRUE;
    case DLL_PROCESS_DETACH:
        releaseModule();
        // Given back only through FreeLibrary: at process end other threads may have died
        // holding the heap's lock, and the process's memory goes anyway.
        if (reserved == nullptr)
        {
            releaseStaticRuntime();
        }
        return TRUE;
    default:
        return TRUE;
    }
}

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, void** object)
{
    const ScopedFloatingPointDefaults floatingPoint;
    if (object == nullptr)
    {
        return E_POINTER;
    }
    *object = nullptr;
    if (!module.factory || clsid != module.factory->info().clsid)
    {
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    return module.factory->QueryInterface(iid, object);
}

extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow()
{
    const ScopedFloatingPointDefaults floatingPoint;
    // The module holds one factory reference of its own. An open dialog holds the module too
    // (form/Form.h says why).
    const bool factoryHeld = module.factory && module.factory->referenceCount() > 1;
    const bool inUse =
        ComServer::objectCount() > 0 || ComServer::lockCount() > 0 || ComServer::holdCount() > 0;
    return inUse || factoryHeld ? S_FALSE : S_OK;
}

extern "C" HRESULT STDAPICALLTYPE DllRegisterServer()
{
    const ScopedFloatingPointDefaults floatingPoint;
    try
    {
        const ComClassInfo& info = module.factory->info();
        const HRESULT result =
            registerServer(info, module.server->modulePath(), module.server->progId(info.className));
        // The category is registered even when the standard step failed; that failure, the
        // first, is the one reported.
        try
        {
            UpdateCategoryRegistration(info.clsid, true);
        }
        catch (...)
        {
            return FAILED(result) ? result : failureResult();
        }
        return result;
    }
    catch (...)
    {
        return failureResult();
    }
}

extern "C" HRESULT STDAPICALLTYPE DllUnregisterServer()
{
    const ScopedFloatingPointDefaults floatingPoint;
    try
    {
        const ComClassInfo& info = module.factory->info();
        UpdateCategoryRegistration(info.clsid, false);
        return unregisterServer(info, module.server->progId(info.className));
    }
    catch (...)
    {
        return failureResult();
    }
}
