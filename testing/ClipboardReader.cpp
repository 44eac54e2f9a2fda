#include "testing/ClipboardReader.h"

#include "win/Error.h"

#include <utility>

namespace pellwick::testing
{

namespace
{

constexpr int kOpenAttempts = 20;
constexpr DWORD kOpenRetryMilliseconds = 50;

} // namespace

ClipboardReader::ClipboardReader()
{
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt)
    {
        if (OpenClipboard(nullptr))
        {
            return;
        }
        // Nothing to wait on: the holder is another program, which says nothing when it closes.
        Sleep(kOpenRetryMilliseconds);
    }
    throw Error("Cannot open clipboard");
}

ClipboardReader::~ClipboardReader()
{
    if (locked_ != nullptr)
    {
        GlobalUnlock(locked_);
    }
    CloseClipboard();
}

std::optional<std::string_view> ClipboardReader::textBlock()
{
    const HGLOBAL memory = GetClipboardData(CF_TEXT);
    if (memory == nullptr)
    {
        return std::nullopt;
    }
    if (memory != locked_)
    {
        const auto* bytes = static_cast<const char*>(GlobalLock(memory));
        if (bytes == nullptr)
        {
            throwLastError();
        }
        if (locked_ != nullptr)
        {
            GlobalUnlock(locked_);
        }
        locked_ = memory;
        block_ = std::string_view(bytes, GlobalSize(memory));
    }
    return block_;
}

std::optional<std::string_view> ClipboardReader::text()
{
    const std::optional<std::string_view> block = textBlock();
    return block ? std::optional(block->substr(0, block->find('\0'))) : std::nullopt;
}

void ClipboardReader::empty() noexcept
{
    if (locked_ != nullptr)
    {
        GlobalUnlock(std::exchange(locked_, nullptr));
        block_ = {};
    }
    EmptyClipboard();
}

std::optional<std::string> readClipboardText()
{
    ClipboardReader reader;
    const std::optional<std::string_view> text = reader.text();
    return text ? std::optional<std::string>(*text) : std::nullopt;
}

} // namespace pellwick::testing
