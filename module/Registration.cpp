#include "module/Registration.h"

#include "win/GuidText.h"
#include "win/UniqueHandle.h"

#include <new>
#include <vector>

namespace pellwick
{

namespace
{

struct RegistryRow
{
    std::wstring key;   // under HKEY_CLASSES_ROOT
    std::wstring value; // the key's default value
};

// The path COM gets: its short form when it contains a blank and the volume has short names.
std::wstring serverPath(const std::wstring& modulePath)
{
    if (modulePath.find(L' ') == std::wstring::npos)
    {
        return modulePath;
    }
    std::wstring shortPath(modulePath.size() + 1, L'\0');
    for (;;)
    {
        const DWORD length =
            GetShortPathNameW(modulePath.c_str(), shortPath.data(), static_cast<DWORD>(shortPath.size()));
        if (length == 0)
        {
            return modulePath;
        }
        if (length < shortPath.size())
        {
            shortPath.resize(length);
            return shortPath;
        }
        shortPath.resize(length);
    }
}

// ERROR_SUCCESS, or the Win32 error of the key's creation or of the value's write.
LONG writeRow(const RegistryRow& row) noexcept
{
    UniqueHkey key;
    const LONG created = RegCreateKeyExW(HKEY_CLASSES_ROOT, row.key.c_str(), 0, nullptr, 0,
                                         KEY_READ | KEY_WRITE, nullptr, key.put(), nullptr);
    if (created != ERROR_SUCCESS)
    {
        return created;
    }
    const DWORD bytes = static_cast<DWORD>((row.value.size() + 1) * sizeof(wchar_t));
    return RegSetValueExW(key.get(), nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(row.value.c_str()),
                          bytes);
}

} // namespace

HRESULT registerServer(const ComClassInfo& info, const std::wstring& modulePath,
                       const std::wstring& progId) noexcept
{
    try
    {
        const std::wstring clsid = bracedGuid(info.clsid);
        const std::wstring classKey = L"CLSID\\" + clsid;
        const std::vector<RegistryRow> rows = {
            {classKey, info.description},     {classKey + L"\\InprocServer32", serverPath(modulePath)},
            {progId, info.description},       {progId + L"\\Clsid", clsid},
            {classKey + L"\\ProgID", progId},
        };
        for (const RegistryRow& row : rows)
        {
            // The reason travels: a registering tool shows its text ("Access is denied.").
            if (const LONG error = writeRow(row); error != ERROR_SUCCESS)
            {
                return HRESULT_FROM_WIN32(error);
            }
        }
        return S_OK;
    }
    catch (const std::bad_alloc&)
    {
        return E_OUTOFMEMORY;
    }
    catch (...)
    {
        return E_FAIL;
    }
}

HRESULT unregisterServer(const ComClassInfo& info, const std::wstring& progId) noexcept
{
    try
    {
        const std::wstring classKey = L"CLSID\\" + bracedGuid(info.clsid);
        for (const std::wstring& key :
             {classKey + L"\\ProgID", progId + L"\\Clsid", progId, classKey + L"\\InprocServer32", classKey})
        {
            RegDeleteKeyW(HKEY_CLASSES_ROOT, key.c_str());
        }
    }
    catch (...)
    {
        // Out of memory: nothing more can be deleted.
    }
    return S_OK;
}

} // namespace pellwick
