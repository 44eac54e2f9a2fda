#include "win/ComErrorEdge.h"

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

void setErrorInfo(const std::string& description, DWORD helpContext, std::wstring_view source) noexcept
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
    std::string description;
    try
    {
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
            description = error.message();
        }
        catch (const std::bad_alloc&)
        {
            description = "Out of memory";
        }
        catch (const std::exception& error)
        {
            description = error.what();
        }
        catch (...)
        {
            description = "Unexpected failure";
        }
    }
    catch (...)
    {
        // Copying the text failed; the result stands without a description.
    }
    setErrorInfo(description, helpContext, source);
    return result;
}

void throwUnexpected(const char* what)
{
    throw Error(what);
}

} // namespace pellwick
