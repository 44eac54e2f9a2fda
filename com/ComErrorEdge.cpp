#include "com/ComErrorEdge.h"

#include "win/Error.h"
#include "win/Text.h"
#include "win/UniqueBstr.h"

#include <oleauto.h>
#include <wrl/client.h>

#include <new>
#include <string>

namespace pellwick
{

namespace
{

// Makes no allocation of its own: it serves the out-of-memory failure too.
void setErrorInfo(const wchar_t* description, DWORD helpContext, const wchar_t* source) noexcept
{
    Microsoft::WRL::ComPtr<ICreateErrorInfo> create;
    if (FAILED(CreateErrorInfo(&create)))
    {
        return;
    }
    create->SetDescription(const_cast<LPOLESTR>(description));
    create->SetSource(const_cast<LPOLESTR>(source));
    create->SetGUID(IID_IUnknown);
    create->SetHelpContext(helpContext);
    Microsoft::WRL::ComPtr<IErrorInfo> info;
    if (SUCCEEDED(create.As(&info)))
    {
        SetErrorInfo(0, info.Get());
    }
}

constexpr wchar_t kOutOfMemory[] = L"Out of memory";

} // namespace

HRESULT comFailureResult(const std::wstring& source) noexcept
{
    HRESULT result = E_UNEXPECTED;
    DWORD helpContext = 0;
    try
    {
        throw;
    }
    catch (const std::bad_alloc&)
    {
        // E_OUTOFMEMORY rather than the E_UNEXPECTED of other failures, so that a caller can
        // tell the lack of memory from a fault; a fixed text: there may be no memory to make
        // another.
        setErrorInfo(kOutOfMemory, 0, source.c_str());
        return E_OUTOFMEMORY;
    }
    catch (const Error& error)
    {
        if (FAILED(error.code()))
        {
            result = error.code();
        }
        helpContext = error.helpContext();
    }
    catch (...)
    {
        // Not an Error: E_UNEXPECTED without a help context.
    }
    try
    {
        const std::wstring description = toWide(currentExceptionText());
        setErrorInfo(description.c_str(), helpContext, source.c_str());
    }
    catch (...)
    {
        // No memory for the description: the fixed text says why.
        setErrorInfo(kOutOfMemory, helpContext, source.c_str());
    }
    return result;
}

void clearErrorInfo() noexcept
{
    SetErrorInfo(0, nullptr);
}

void throwUnexpected(const char* what)
{
    throw Error(what);
}

} // namespace pellwick
