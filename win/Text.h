// Conversions between the COM boundary's wide strings and the plug-in's 8-bit text.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace pellwick
{

// Wide to ANSI code page with the system's default best-fit mapping: a character the code page
// lacks becomes its look-alike, or the code page's default character.
std::string toAnsi(std::wstring_view wide);

// A BSTR's whole text (embedded nulls included); a null BSTR is empty text.
std::string toAnsi(BSTR text);

// The most bytes that toAnsi can give for `wide`. Throws Error("Text is too long") for a text
// no conversion call can take.
std::size_t maxAnsiSize(std::wstring_view wide);

// The same conversion as toAnsi for many texts in a row: the code page's character size is asked
// once, when the converter is made, not for every text.
class AnsiConverter
{
  public:
    AnsiConverter() noexcept;

    std::string operator()(std::wstring_view wide) const;
    // A BSTR's whole text (embedded nulls included); a null BSTR is empty text.
    std::string operator()(BSTR text) const;

    // The most bytes the conversion can give for `wide`, as maxAnsiSize.
    std::size_t maxSize(std::wstring_view wide) const;
    // The conversion into `to`, which has room for maxSize(wide) bytes, without null characters
    // (no ANSI code page writes a null byte for anything but a null character); returns the
    // number of bytes written.
    std::size_t writeWithoutNulls(std::wstring_view wide, char* to) const;

  private:
    std::size_t bytesPerUnit_;
};

// ANSI code page to wide.
std::wstring toWide(std::string_view ansi);

// The same conversion into `to`, which has room for ansi.size() units (no code page gives more
// UTF-16 units than bytes); returns the number of units written. Throws Error("Text is too
// long") for a text no conversion call can take.
std::size_t writeWide(std::string_view ansi, wchar_t* to);

} // namespace pellwick
