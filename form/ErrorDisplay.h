// The application-level error display: how a failure inside a window's handler reaches the user.
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace pellwick
{

// The caption of every error box, given by the product layer before its first form is made
// (the product's name as the user knows it). The text must outlive every box. Until it is set
// the system's default caption stands.
void setErrorDisplayCaption(const wchar_t* caption) noexcept;

// The text as shown: a full stop is appended when the last character sorts after the full stop
// (so "Failed." and "Done!" are left as they are, and "Cannot open clipboard" gets one). The
// test is by character code, not by punctuation, so a question mark gets one too ("Why?."): the
// rule of the application-level error display that users know, kept so that a text reads in
// our boxes as it does there.
std::string errorDisplayText(std::string_view message);

// A modal message box with the stop icon and the text, owned by the thread's active window;
// the other top-level windows of the thread are disabled while it is up, and the window that
// was active before is active again afterwards.
void showErrorMessage(std::string_view message) noexcept;

// The same for an exception: Error and other std::exception show their text.
void showException(const std::exception& error) noexcept;

// The same for the exception being handled; call only inside a catch block.
void showCurrentException() noexcept;

// Where no box can be shown (the session is ending): the text the box would show, to the
// debugger's output. Call only inside a catch block.
void logCurrentException() noexcept;

} // namespace pellwick
