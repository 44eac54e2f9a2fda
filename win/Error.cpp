#include "win/Error.h"

#include "win/UniqueHandle.h"

#include <cstdio>
#include <new>
#include <utility>

namespace pellwick
{

Error::Error(std::string message, HRESULT code, DWORD helpContext)
    : message_(std::move(message)), code_(code), helpContext_(helpContext)
{
}

const char* Error::what() const noexcept
{
    return message_.c_str();
}

const std::string& Error::message() const noexcept
{
    return message_;
}

HRESULT Error::code() const noexcept
{
    return code_;
}

DWORD Error::helpContext() const noexcept
{
    return helpContext_;
}

std::string trimErrorText(std::string text)
{
    while (!text.empty() && (static_cast<unsigned char>(text.back()) <= ' ' || text.back() == '.'))
    {
        text.pop_back();
    }
    return text;
}

std::string oleErrorText(HRESULT hr)
{
    UniqueLocalMemory<char*> buffer;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(hr), 0, reinterpret_cast<char*>(buffer.put()), 0, nullptr);
    std::string text;
    if (buffer)
    {
        text.assign(buffer.get(), length);
    }
    text = trimErrorText(std::move(text));
    if (text.empty())
    {
        char fallback[32];
        std::snprintf(fallback, sizeof fallback, "OLE error %.8lX", static_cast<unsigned long>(hr));
        text = fallback;
    }
    return text;
}

void throwIfFailed(HRESULT hr)
{
    if (FAILED(hr))
    {
        throw Error(oleErrorText(hr), hr);
    }
}

void throwWin32Error(DWORD error, std::string_view context)
{
    std::string text(context);
    if (error != ERROR_SUCCESS)
    {
        if (!text.empty())
        {
            text += ": ";
        }
        text += oleErrorText(HRESULT_FROM_WIN32(error));
    }
    if (text.empty())
    {
        text = "Unexpected failure";
    }
    throw Error(std::move(text));
}

void throwLastError(std::string_view context)
{
    throwWin32Error(GetLastError(), context);
}

std::string_view exceptionText(const std::exception& error) noexcept
{
    if (const auto* own = dynamic_cast<const Error*>(&error))
    {
        return own->message();
    }
    if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr)
    {
        return "Out of memory";
    }
    return error.what();
}

std::string_view currentExceptionText() noexcept
{
    try
    {
        throw;
    }
    catch (const std::exception& error)
    {
        return exceptionText(error);
    }
    catch (...)
    {
        return "Unexpected failure";
    }
}

} // namespace pellwick
