// The one exception type of the plug-in.
#pragma once

#include <windows.h>

#include <exception>
#include <string>
#include <string_view>

namespace pellwick
{

// A failure, with its text in the ANSI code page. `code` is the HRESULT of an OLE or host error,
// which a COM edge passes on; S_OK for any other failure (the plug-in's own, a failed Win32
// call), which a COM edge turns into E_UNEXPECTED.
class Error : public std::exception
{
  public:
    explicit Error(std::string message, HRESULT code = S_OK, DWORD helpContext = 0);

    const char* what() const noexcept override;
    const std::string& message() const noexcept;
    HRESULT code() const noexcept;
    DWORD helpContext() const noexcept;

  private:
    std::string message_;
    HRESULT code_;
    DWORD helpContext_;
};

// Drops trailing blanks, control characters and full stops, as error texts are shown with a
// full stop of their own.
std::string trimErrorText(std::string text);

// The system's message text for an HRESULT, trimmed; "OLE error XXXXXXXX" when there is none.
std::string oleErrorText(HRESULT hr);

// Throws Error(oleErrorText(hr), hr) when hr has its sign bit set. For platform calls, which
// leave no error information of interest.
void throwIfFailed(HRESULT hr);

// Throws Error for a failed Win32 call: `context` (when given), ": " and the system's text for
// `error`; `context` alone, or "Unexpected failure", when the call left no error code. The code
// is S_OK: a Win32 error is no OLE error.
[[noreturn]] void throwWin32Error(DWORD error, std::string_view context = {});

// The same for the calling thread's last Win32 error.
[[noreturn]] void throwLastError(std::string_view context = {});

// What a failure says: an Error's message, "Out of memory" for std::bad_alloc, what() of any other
// exception. The text lives as long as `error`.
std::string_view exceptionText(const std::exception& error) noexcept;

// The same for the exception being handled, "Unexpected failure" for one that is no
// std::exception. Call only inside a catch block; the text lives as long as that block runs.
std::string_view currentExceptionText() noexcept;

} // namespace pellwick
