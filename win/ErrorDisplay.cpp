#include "win/ErrorDisplay.h"

#include "win/DisabledThreadWindows.h"
#include "win/Error.h"

#include <windows.h>

#include <new>

namespace pellwick
{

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
        const std::string text = errorDisplayText(message);
        HWND owner = GetActiveWindow();
        DisabledThreadWindows disabled(owner);
        MessageBoxA(owner, text.c_str(), kErrorDisplayCaption, MB_OK | MB_ICONSTOP);
    }
    catch (...)
    {
        // No memory to build the text or list the windows: the plainest box that needs none.
        MessageBoxA(nullptr, "Out of memory", kErrorDisplayCaption, MB_OK | MB_ICONSTOP | MB_TASKMODAL);
    }
}

void showException(const std::exception& error) noexcept
{
    if (const auto* own = dynamic_cast<const Error*>(&error))
    {
        showErrorMessage(own->message());
    }
    else if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr)
    {
        showErrorMessage("Out of memory");
    }
    else
    {
        showErrorMessage(error.what());
    }
}

void showCurrentException() noexcept
{
    try
    {
        throw;
    }
    catch (const std::exception& error)
    {
        showException(error);
    }
    catch (...)
    {
        showErrorMessage("Unexpected error");
    }
}

} // namespace pellwick
