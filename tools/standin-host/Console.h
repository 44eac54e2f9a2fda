// The stand-in host's output: a log on standard error and the post's exact bytes.
#pragma once

#include <string>
#include <string_view>

namespace pellwick::standin
{

// One line on standard error, prefixed with the program's name.
void say(std::wstring_view line);
// The same for ANSI code page text (error messages).
void sayAnsi(std::string_view line);

// Writes `bytes` unchanged to the file at `path`, or to standard output when `path` is empty.
// Throws Error when that fails.
void writeBytes(std::string_view bytes, const std::wstring& path);

// UTF-8 for UTF-16 text.
std::string toUtf8(std::wstring_view text);

} // namespace pellwick::standin
