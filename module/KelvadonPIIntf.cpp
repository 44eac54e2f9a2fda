#include "module/KelvadonPIIntf.h"

#include "win/Error.h"
#include "win/GuidText.h"
#include "win/ScopedCoInitialize.h"

#include <wrl/client.h>

#include <string>

namespace pellwick
{

namespace
{

CATEGORYINFO record{};

} // namespace

void initializeCategoryRecord() noexcept
{
    record.catid = CATID_KelvadonPlugins;
    record.lcid = LOCALE_SYSTEM_DEFAULT;
    // Room for 126 characters and the terminating null; a longer text comes out empty. One
    // unit less than the field holds: the last unit is never written and stays the null of the
    // zeroed record whatever the conversion does, and the registered description keeps the
    // length limit it always had.
    constexpr int capacity = 127;
    if (MultiByteToWideChar(CP_ACP, 0, kKelvadonPluginsDescription, -1, record.szDescription, capacity) == 0)
    {
        record.szDescription[0] = L'\0';
    }
}

const CATEGORYINFO& categoryRecord() noexcept
{
    return record;
}

void UpdateCategoryRegistration(REFCLSID classId, bool registerClass)
{
    // Registration goes on where COM was set up on this thread another way.
    const ScopedCoInitialize com(ScopedCoInitialize::OnFailure::tolerate);
    // Declared after `com`: every manager reference is released before COM is uninitialised.
    Microsoft::WRL::ComPtr<IUnknown> manager;
    throwIfFailed(CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr,
                                   CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IUnknown, &manager));
    Microsoft::WRL::ComPtr<ICatRegister> registrar;
    throwIfFailed(manager.As(&registrar));
    CATID category = CATID_KelvadonPlugins;
    if (registerClass)
    {
        CATEGORYINFO info = categoryRecord();
        throwIfFailed(registrar->RegisterCategories(1, &info));
        throwIfFailed(registrar->RegisterClassImplCategories(classId, 1, &category));
    }
    else
    {
        throwIfFailed(registrar->UnRegisterClassImplCategories(classId, 1, &category));
        const std::wstring key = L"CLSID\\" + bracedGuid(classId) + L"\\Implemented Categories";
        RegDeleteKeyW(HKEY_CLASSES_ROOT, key.c_str()); // already gone when the manager removed it
    }
}

} // namespace pellwick
