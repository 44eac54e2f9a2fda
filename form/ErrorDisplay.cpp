#include "form/ErrorDisplay.h"

#include "form/MessageBox.h"
#include "form/Topmost.h"
#include "win/Error.h"
#include "win/Text.h"

#include <windows.h>

#include <atomic>

namespace pellwick
{

namespace
{

// Forms may be made on more than one thread; each sets the same text.
std::atomic<const wchar_t*> errorDisplayCaption{nullptr};

} // namespace

void setErrorDisplayCaption(const wchar_t* caption) noexcept
{
    errorDisplayCaption.store(caption);
}

std::string errorDisplayText(std::string_view message)
{
    std::string text(message);
    if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.'))
    {
        text += '.';
    }
    return text;
}

void showErrorMessage(std::string_view message) noexcept
{
    try
    {
        // The error texts are in the ANSI code page.
        const std::wstring text = toWide(errorDisplayText(message));
        showModalMessageBox(GetActiveWindow(), text.c_str(), errorDisplayCaption.load(), MB_OK | MB_ICONSTOP);
    }
    catch (...)
    {
        // No memory to build the text or list the windows: the plainest box, with a fixed text
        // as the display would show it.
        MessageBoxW(nullptr, L"Out of memory.", errorDisplayCaption.load(),
                    MB_OK | MB_ICONSTOP | MB_TASKMODAL | (isTopmost(GetActiveWindow()) ? MB_TOPMOST : 0));
    }
}

void showException(const std::exception& error) noexcept
{
    showErrorMessage(exceptionText(error));
}

void showCurrentException() noexcept
{
    showErrorMessage(currentExceptionText());
}

void logCurrentException() noexcept
{
    try
    {
        const wchar_t* caption = errorDisplayCaption.load();
        const std::wstring text = std::wstring(caption != nullptr ? caption : L"Error") + L": " +
                                  toWide(errorDisplayText(currentExceptionText())) + L"\n";
        OutputDebugStringW(text.c_str());
    }
    catch (...)
    {
        OutputDebugStringA("Out of memory.\n");
    }
}

} // namespace pellwick
