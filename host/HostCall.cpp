#include "host/HostCall.h"

#include "win/Error.h"
#include "win/Text.h"
#include "win/UniqueBstr.h"

#include <oleauto.h>
#include <wrl/client.h>

#include <string>
#include <utility>

namespace pellwick
{

void throwHostError(HRESULT hr)
{
    std::string text;
    DWORD helpContext = 0;
    Microsoft::WRL::ComPtr<IErrorInfo> info;
    if (GetErrorInfo(0, &info) == S_OK && info)
    {
        UniqueBstr description;
        if (SUCCEEDED(info->GetDescription(description.put())))
        {
            text = trimErrorText(toAnsi(description.get()));
        }
        info->GetHelpContext(&helpContext);
    }
    if (text.empty())
    {
        text = oleErrorText(hr);
    }
    throw Error(std::move(text), hr, helpContext);
}

} // namespace pellwick
