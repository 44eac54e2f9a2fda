#include "tools/standin-host/Console.h"

#include "win/Error.h"
#include "win/Text.h"
#include "win/UniqueHandle.h"

#include <windows.h>

#include <climits>

namespace pellwick::standin
{

namespace
{

bool writeAll(HANDLE file, std::string_view bytes)
{
    while (!bytes.empty())
    {
        DWORD written = 0;
        const DWORD chunk = bytes.size() > 0x10000 ? 0x10000 : static_cast<DWORD>(bytes.size());
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0)
        {
            return false;
        }
        bytes.remove_prefix(written);
    }
    return true;
}

} // namespace

std::string toUtf8(std::wstring_view text)
{
    if (text.empty() || text.size() > INT_MAX / 4)
    {
        return {};
    }
    const int wideLength = static_cast<int>(text.size());
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), wideLength, nullptr, 0, nullptr, nullptr);
    if (length <= 0)
    {
        return {};
    }
    std::string utf8(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), wideLength, utf8.data(), length, nullptr, nullptr);
    return utf8;
}

void say(std::wstring_view line)
{
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (error == nullptr || error == INVALID_HANDLE_VALUE)
    {
        return;
    }
    const std::wstring text = L"[kelvadon-standin] " + std::wstring(line) + L"\n";
    DWORD mode = 0;
    DWORD written = 0;
    if (GetConsoleMode(error, &mode))
    {
        WriteConsoleW(error, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    }
    else
    {
        writeAll(error, toUtf8(text));
    }
}

void sayAnsi(std::string_view line)
{
    try
    {
        say(toWide(line));
    }
    catch (...)
    {
        // Nothing sensible is left to report with.
    }
}

void writeBytes(std::string_view bytes, const std::wstring& path)
{
    if (path.empty())
    {
        const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
        if (output == nullptr || output == INVALID_HANDLE_VALUE || !writeAll(output, bytes))
        {
            throwLastError();
        }
        return;
    }
    const UniqueFile file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
    {
        const DWORD code = GetLastError();
        throw Error(toAnsi(path) + ": " + oleErrorText(HRESULT_FROM_WIN32(code)), HRESULT_FROM_WIN32(code));
    }
    if (!writeAll(file.get(), bytes))
    {
        const DWORD code = GetLastError();
        throw Error(toAnsi(path) + ": " + oleErrorText(HRESULT_FROM_WIN32(code)), HRESULT_FROM_WIN32(code));
    }
}

} // namespace pellwick::standin
