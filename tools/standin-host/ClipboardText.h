// Reading what a plug-in put on the clipboard.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace pellwick::standin
{

// Changes whenever anyone changes the clipboard.
DWORD clipboardSequence() noexcept;

// The clipboard's 8-bit text (CF_TEXT) up to its terminating null, or nothing when it holds none.
// Throws Error when the clipboard cannot be opened.
std::optional<std::string> readClipboardText();

} // namespace pellwick::standin
