#include "win/RegistryKey.h"

#include "win/Error.h"
#include "win/Text.h"

#include <climits>
#include <cwchar>

namespace pellwick
{

namespace
{

std::string quoted(const char* text, const std::string& name)
{
    return text + std::string(" '") + name + "'";
}

// Room for a header or footer of a few lines in the first read; a longer value takes a second.
constexpr std::size_t kFirstReadUnits = 512;

} // namespace

RegistryKey::RegistryKey(HKEY root) noexcept : root_(root)
{
}

bool RegistryKey::openKey(const std::string& path, bool canCreate)
{
    closeKey();
    constexpr REGSAM access = KEY_READ | KEY_WRITE;
    LONG result;
    if (canCreate)
    {
        result = RegCreateKeyExA(root_, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr,
                                 key_.put(), nullptr);
    }
    else
    {
        result = RegOpenKeyExA(root_, path.c_str(), 0, access, key_.put());
    }
    if (result != ERROR_SUCCESS)
    {
        key_.reset();
        return false;
    }
    return true;
}

void RegistryKey::closeKey() noexcept
{
    key_.reset();
}

bool RegistryKey::isOpen() const noexcept
{
    return key_.get() != nullptr;
}

std::optional<std::wstring> RegistryKey::readString(const std::string& name) const
{
    if (!isOpen())
    {
        return std::wstring();
    }
    const std::wstring wideName = toWide(name);
    std::wstring data(kFirstReadUnits, L'\0');
    DWORD type = REG_NONE;
    DWORD size = 0;
    LONG result;
    for (;;)
    {
        size = static_cast<DWORD>(data.size() * sizeof(wchar_t));
        result = RegQueryValueExW(key_.get(), wideName.c_str(), nullptr, &type,
                                  reinterpret_cast<BYTE*>(data.data()), &size);
        // A larger value reports the size it needs (it may have grown again by the next read).
        // A size in odd bytes is rounded up to whole units.
        const std::size_t needed = (static_cast<std::size_t>(size) + sizeof(wchar_t) - 1) / sizeof(wchar_t);
        if (result != ERROR_MORE_DATA || needed <= data.size())
        {
            break;
        }
        data.assign(needed, L'\0');
    }
    if (result == ERROR_FILE_NOT_FOUND || (result == ERROR_SUCCESS && size == 0))
    {
        return std::wstring();
    }
    if (result != ERROR_SUCCESS)
    {
        // A value that is there but cannot be read (access denied) is no empty value.
        throw Error(quoted("Failed to get data for", name));
    }
    if (type != REG_SZ && type != REG_EXPAND_SZ)
    {
        return std::nullopt;
    }
    // The data need not end in a null, and may hold more than one; half a unit is no character.
    data.resize(wcsnlen(data.data(), size / sizeof(wchar_t)));
    return data;
}

void RegistryKey::writeString(const std::string& name, const std::wstring& value)
{
    LONG result = ERROR_INVALID_HANDLE;
    if (isOpen() && value.size() < INT_MAX / sizeof(wchar_t))
    {
        result = RegSetValueExW(key_.get(), toWide(name).c_str(), 0, REG_SZ,
                                reinterpret_cast<const BYTE*>(value.c_str()),
                                static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    }
    if (result != ERROR_SUCCESS)
    {
        throwSetDataFailed(name);
    }
}

void throwSetDataFailed(const std::string& name)
{
    throw Error(quoted("Failed to set data for", name));
}

} // namespace pellwick
