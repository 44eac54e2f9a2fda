#include "testing/ClipboardAccess.h"

#include "win/Error.h"
#include "win/GlobalText.h"
#include "win/UniqueHandle.h"

#include <utility>

namespace pellwick::test_support
{

namespace
{

constexpr int kOpenAttempts = 100;
constexpr DWORD kOpenRetryMilliseconds = 20;

ScopedClipboard openClipboard()
{
    for (int attempt = 1; attempt < kOpenAttempts; ++attempt)
    {
        if (std::optional<ScopedClipboard> clipboard = ScopedClipboard::tryOpen(nullptr))
        {
            return std::move(*clipboard);
        }
        // Nothing to wait on: the holder is another program, which says nothing when it closes.
        Sleep(kOpenRetryMilliseconds);
    }
    return ScopedClipboard::open(nullptr);
}

} // namespace

ClipboardAccess::ClipboardAccess() : clipboard_(openClipboard())
{
}

ClipboardAccess::~ClipboardAccess()
{
    unlock();
}

std::vector<UINT> ClipboardAccess::formats() const
{
    std::vector<UINT> formats;
    for (UINT format = EnumClipboardFormats(0); format != 0; format = EnumClipboardFormats(format))
    {
        formats.push_back(format);
    }
    return formats;
}

std::optional<std::string_view> ClipboardAccess::textBlock()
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
            throwLastError("Cannot read the clipboard's text");
        }
        unlock();
        locked_ = memory;
        block_ = std::string_view(bytes, GlobalSize(memory));
    }
    return block_;
}

std::optional<std::string_view> ClipboardAccess::text()
{
    const std::optional<std::string_view> block = textBlock();
    return block ? std::optional(block->substr(0, block->find('\0'))) : std::nullopt;
}

std::optional<LCID> ClipboardAccess::locale()
{
    const HGLOBAL memory = GetClipboardData(CF_LOCALE);
    if (memory == nullptr)
    {
        return std::nullopt;
    }
    const auto* value = static_cast<const LCID*>(GlobalLock(memory));
    if (value == nullptr)
    {
        throwLastError("Cannot read the clipboard's locale");
    }
    const LCID locale = *value;
    GlobalUnlock(memory);
    return locale;
}

void ClipboardAccess::empty()
{
    unlock();
    clipboard_.empty();
}

void ClipboardAccess::setText(std::string_view text)
{
    GlobalText block;
    block.append(text);
    UniqueHglobal memory = block.finish();
    empty();
    if (SetClipboardData(CF_TEXT, memory.get()) == nullptr)
    {
        throwLastError("Cannot put the text on the clipboard");
    }
    // The system owns the block now.
    memory.release();
}

void ClipboardAccess::unlock() noexcept
{
    if (locked_ != nullptr)
    {
        GlobalUnlock(std::exchange(locked_, nullptr));
        block_ = {};
    }
}

std::optional<std::string> readClipboardText()
{
    ClipboardAccess clipboard;
    const std::optional<std::string_view> text = clipboard.text();
    return text ? std::optional<std::string>(*text) : std::nullopt;
}

std::string clipboardText()
{
    return readClipboardText().value_or("(none)");
}

void setClipboardText(std::string_view text)
{
    ClipboardAccess().setText(text);
}

} // namespace pellwick::test_support
