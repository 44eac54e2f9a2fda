// The thread's error information as a test reads it after a failing call.
#pragma once

#include "win/UniqueBstr.h"

#include <oaidl.h>
#include <oleauto.h>
#include <wrl/client.h>

#include <string>

namespace pellwick::tests
{

struct ErrorInfo
{
    std::wstring description = L"(none)";
    std::wstring source;
    GUID guid = GUID_NULL;
};

// The description, source and interface of the thread's error information, taken once (a second
// call finds none); the description is "(none)" when there is none.
inline ErrorInfo takeErrorInfo()
{
    ErrorInfo result;
    Microsoft::WRL::ComPtr<IErrorInfo> info;
    if (GetErrorInfo(0, &info) != S_OK)
    {
        return result;
    }
    pellwick::UniqueBstr description;
    pellwick::UniqueBstr source;
    info->GetDescription(description.put());
    info->GetSource(source.put());
    info->GetGUID(&result.guid);
    result.description = description.view();
    result.source = source.view();
    return result;
}

} // namespace pellwick::tests
