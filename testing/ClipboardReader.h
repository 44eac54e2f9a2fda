// The clipboard as a tool, a benchmark or a test reads it: what a plug-in put there.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace pellwick::testing
{

// The clipboard, open for reading from creation to destruction.
class ClipboardReader
{
  public:
    // Another program may hold the clipboard for a moment: a bounded number of tries. Throws
    // Error("Cannot open clipboard") when it stays held.
    ClipboardReader();
    ClipboardReader(const ClipboardReader&) = delete;
    ClipboardReader& operator=(const ClipboardReader&) = delete;
    ~ClipboardReader();

    // Every byte of the CF_TEXT block, its terminating null and whatever follows it included, or
    // nothing when the clipboard holds no text. Read in place: valid while the reader lives.
    // Throws Error when the block cannot be locked.
    std::optional<std::string_view> textBlock();
    // The CF_TEXT text up to its terminating null (the whole block when it has none), as above.
    std::optional<std::string_view> text();
    // Removes every format.
    void empty() noexcept;

  private:
    HGLOBAL locked_ = nullptr;
    std::string_view block_;
};

// The clipboard's CF_TEXT text up to its terminating null, or nothing when it holds none.
// Throws as ClipboardReader.
std::optional<std::string> readClipboardText();

} // namespace pellwick::testing
