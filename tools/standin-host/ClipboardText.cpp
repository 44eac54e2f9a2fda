#include "tools/standin-host/ClipboardText.h"

#include "win/Error.h"

#include <cstring>

namespace pellwick::standin
{

namespace
{

class ScopedClipboard
{
  public:
    // Another program may hold the clipboard for a moment: a few tries.
    ScopedClipboard()
    {
        for (int attempt = 0; attempt < 20; ++attempt)
        {
            if (OpenClipboard(nullptr))
            {
                return;
            }
            Sleep(50);
        }
        throw Error("Cannot open clipboard");
    }
    ScopedClipboard(const ScopedClipboard&) = delete;
    ScopedClipboard& operator=(const ScopedClipboard&) = delete;
    ~ScopedClipboard()
    {
        CloseClipboard();
    }
};

class ScopedGlobalLock
{
  public:
    explicit ScopedGlobalLock(HGLOBAL memory) noexcept : memory_(memory), data_(GlobalLock(memory))
    {
    }
    ScopedGlobalLock(const ScopedGlobalLock&) = delete;
    ScopedGlobalLock& operator=(const ScopedGlobalLock&) = delete;
    ~ScopedGlobalLock()
    {
        if (data_ != nullptr)
        {
            GlobalUnlock(memory_);
        }
    }
    const char* data() const noexcept
    {
        return static_cast<const char*>(data_);
    }

  private:
    HGLOBAL memory_;
    void* data_;
};

} // namespace

DWORD clipboardSequence() noexcept
{
    return GetClipboardSequenceNumber();
}

std::optional<std::string> readClipboardText()
{
    const ScopedClipboard clipboard;
    const HGLOBAL memory = GetClipboardData(CF_TEXT);
    if (memory == nullptr)
    {
        return std::nullopt;
    }
    const ScopedGlobalLock lock(memory);
    if (lock.data() == nullptr)
    {
        throwLastError();
    }
    const std::size_t size = GlobalSize(memory);
    const void* end = std::memchr(lock.data(), '\0', size);
    return std::string(
        lock.data(),
        end == nullptr ? size : static_cast<std::size_t>(static_cast<const char*>(end) - lock.data()));
}

} // namespace pellwick::standin
