// A registry key and the settings object that reads and writes string values in it.
#pragma once

#include "win/UniqueHandle.h"

#include <windows.h>

#include <optional>
#include <string>
#include <utility>

namespace pellwick
{

// One key below a root, opened for reading and writing, with the string rules of the settings:
// what cannot be read as text reads as empty text or as a failure, never as garbage. String
// values are read and written as wide text, as the system stores them: what any code page
// lacks is kept, and a reader with the ANSI API gets the system's conversion.
class RegistryKey
{
  public:
    explicit RegistryKey(HKEY root = HKEY_CURRENT_USER) noexcept;
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;
    RegistryKey(RegistryKey&&) noexcept = default;
    RegistryKey& operator=(RegistryKey&&) noexcept = default;
    ~RegistryKey() = default;

    // Opens `path` below the root for reading and writing; with `canCreate` a missing key is
    // created. False when neither worked: the object then has no key, every value reads as
    // empty text and every write fails.
    bool openKey(const std::string& path, bool canCreate);
    void closeKey() noexcept;
    bool isOpen() const noexcept;

    // A string or expandable-string value's text up to its first null, variables not expanded.
    // Empty text when there is no key, no such value, or the value holds no data; nothing for a
    // value of another type with data. Throws Error when the value cannot be read.
    std::optional<std::wstring> readString(const std::string& name) const;

    // Stores `value` as REG_SZ with its terminating null; throws Error("Failed to set data
    // for '<name>'") when the key is not open or the system refuses.
    void writeString(const std::string& name, const std::wstring& value);

  private:
    HKEY root_;
    UniqueHkey key_;
};

// The failure of writeString: Error("Failed to set data for '<name>'").
[[noreturn]] void throwSetDataFailed(const std::string& name);

} // namespace pellwick
