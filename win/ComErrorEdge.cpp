#include "win/ComErrorEdge.h"

#include "win/Error.h"
#include "win/Text.h"
#include "win/UniqueBstr.h"

#include <oleauto.h>
#include <wrl/client.h>

#include <string>

namespace pellwick
{

namespace
{

void setErrorInfo(std::string_view description, DWORD helpContext, std::wstring_view source) noexcept
{
    try
    {
        Microsoft::WRL::ComPtr<ICreateErrorInfo> create;
        if (FAILED(CreateErrorInfo(&create)))
        {
            return;
        }
        const std::wstring wideDescription = toWide(description);
        const std::wstring wideSource(source);
        create->SetDescription(const_cast<LPOLESTR>(wideDescription.c_str()));
        create->SetSource(const_cast<LPOLESTR>(wideSource.c_str()));
        create->SetGUID(IID_IUnknown);
        create->SetHelpContext(helpContext);
        Microsoft::WRL::ComPtr<IErrorInfo> info;
        if (SUCCEEDED(create.As(&info)))
        {
            SetErrorInfo(0, info.Get());
        }
    }
    catch (...)
    {
        // No memory for the error information: the HRESULT still reaches the caller.
    }
}

} // namespace

HRESULT comFailureResult(std::wstring_view source) noexcept
{
    HRESULT result = E_UNEXPECTED;
    DWORD helpContext = 0;
    try
    {
        throw;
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
    setErrorInfo(currentExceptionText(), helpContext, source);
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
