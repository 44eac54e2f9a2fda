// Conversions between the COM boundary's wide strings and the plug-in's 8-bit text.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <string>
#include <string_view>

namespace pellwick
{

// Wide to ANSI code page with the system's default best-fit mapping: a character the code page
// lacks becomes its look-alike, or the code page's default character.
std::string toAnsi(std::wstring_view wide);

// A BSTR's whole text (embedded nulls included); a null BSTR is empty text.
std::string toAnsi(BSTR text);

// ANSI code page to wide.
std::wstring toWide(std::string_view ansi);

} // namespace pellwick
