#include "com/ComClassFactory.h"

#include "com/ComServer.h"
#include "win/Error.h"
#include "win/ModuleState.h"
#include "win/ScopedFloatingPointDefaults.h"

#include <string>

namespace pellwick
{

ComClassFactory::ComClassFactory(const ComClassInfo& info, ComCreateFunction create) noexcept
    : info_(info), create_(create)
{
}

STDMETHODIMP ComClassFactory::QueryInterface(REFIID iid, void** object)
{
    const ScopedFloatingPointDefaults floatingPoint;
    if (object == nullptr)
    {
        return E_POINTER;
    }
    *object = nullptr;
    if (iid != IID_IUnknown && iid != IID_IClassFactory)
    {
        return E_NOINTERFACE;
    }
    *object = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) ComClassFactory::AddRef()
{
    const ScopedFloatingPointDefaults floatingPoint;
    return static_cast<ULONG>(InterlockedIncrement(&references_));
}

STDMETHODIMP_(ULONG) ComClassFactory::Release()
{
    const ScopedFloatingPointDefaults floatingPoint;
    const LONG left = InterlockedDecrement(&references_);
    if (left == 0)
    {
        delete this;
    }
    return static_cast<ULONG>(left);
}

STDMETHODIMP ComClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** object)
{
    const ScopedFloatingPointDefaults floatingPoint;
    if (object == nullptr)
    {
        return E_POINTER;
    }
    *object = nullptr;
    if (outer != nullptr && iid != IID_IUnknown)
    {
        return CLASS_E_NOAGGREGATION;
    }
    IUnknown* inner = nullptr;
    try
    {
        inner = create_(outer);
    }
    catch (...)
    {
        std::string text;
        try
        {
            text = currentExceptionText();
        }
        catch (...)
        {
            // No memory for a copy: the box without text.
        }
        // The box pumps messages, and no object holds the module meanwhile: a host that frees
        // unused libraries then must not unload the code this returns to.
        const ScopedModuleHold hold;
        MessageBoxA(nullptr, text.c_str(), info_.creationErrorCaption,
                    MB_OK | MB_ICONSTOP | MB_SETFOREGROUND);
        // Every failure, lack of memory included, is E_UNEXPECTED, as at the object's methods:
        // that is the code the host expects of a failed creation, and the box has told the user
        // why.
        return E_UNEXPECTED;
    }
    const HRESULT result = inner->QueryInterface(iid, object);
    inner->Release();
    return result;
}

STDMETHODIMP ComClassFactory::LockServer(BOOL lock)
{
    const ScopedFloatingPointDefaults floatingPoint;
    if (lock)
    {
        ComServer::lock();
    }
    else
    {
        ComServer::unlock();
    }
    return S_OK;
}

const ComClassInfo& ComClassFactory::info() const noexcept
{
    return info_;
}

LONG ComClassFactory::referenceCount() const noexcept
{
    return references_;
}

} // namespace pellwick
