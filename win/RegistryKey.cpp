#include "win/RegistryKey.h"

#include "win/Error.h"

#include <cstring>

namespace pellwick
{

namespace
{

std::string quoted(const char* text, const std::string& name)
{
    return text + std::string(" '") + name + "'";
}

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

std::optional<std::string> RegistryKey::readString(const std::string& name) const
{
    DWORD type = REG_NONE;
    DWORD size = 0;
    if (!isOpen())
    {
        return std::string();
    }
    const LONG asked = RegQueryValueExA(key_.get(), name.c_str(), nullptr, &type, nullptr, &size);
    if (asked == ERROR_FILE_NOT_FOUND || (asked == ERROR_SUCCESS && size == 0))
    {
        return std::string();
    }
    if (asked != ERROR_SUCCESS)
    {
        // A value that is there but cannot be read (access denied) is no empty value.
        throw Error(quoted("Failed to get data for", name));
    }
    // The size asked for can be too small: the value may have grown since, and a code page
    // whose texts are longer than their UTF-16 form predicts gives an estimate. The read then
    // reports the size it needs.
    std::string data;
    LONG result;
    do
    {
        data.resize(size);
        result = RegQueryValueExA(key_.get(), name.c_str(), nullptr, &type,
                                  reinterpret_cast<BYTE*>(data.data()), &size);
    } while (result == ERROR_MORE_DATA && size > data.size());
    if (result != ERROR_SUCCESS)
    {
        throw Error(quoted("Failed to get data for", name));
    }
    if (type != REG_SZ && type != REG_EXPAND_SZ)
    {
        return std::nullopt;
    }
    // The data need not end in a null, and may hold more than one.
    data.resize(strnlen(data.data(), size));
    return data;
}

void RegistryKey::writeString(const std::string& name, const std::string& value)
{
    const LONG result = isOpen() ? RegSetValueExA(key_.get(), name.c_str(), 0, REG_SZ,
                                                  reinterpret_cast<const BYTE*>(value.c_str()),
                                                  static_cast<DWORD>(value.size() + 1))
                                 : ERROR_INVALID_HANDLE;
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
