// Pellwick.dll as built, loaded the way a host loads it.
#pragma once

#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace pellwick::tests
{

// {1FFB8E4F-A941-4008-826D-A6932019D9E6}
inline constexpr CLSID kClsid = {
    0x1FFB8E4F, 0xA941, 0x4008, {0x82, 0x6D, 0xA6, 0x93, 0x20, 0x19, 0xD9, 0xE6}};
inline constexpr wchar_t kClsidText[] = L"{1FFB8E4F-A941-4008-826D-A6932019D9E6}";
// {833F4274-5632-41DB-8FC5-BF3041CEA3F1}
inline constexpr CLSID kCategory = {
    0x833F4274, 0x5632, 0x41DB, {0x8F, 0xC5, 0xBF, 0x30, 0x41, 0xCE, 0xA3, 0xF1}};
inline constexpr wchar_t kCategoryText[] = L"{833F4274-5632-41DB-8FC5-BF3041CEA3F1}";

// The DLL's Windows path in the build tree.
inline std::wstring dllPath()
{
    std::wstring path = PELLWICK_DLL;
    for (wchar_t& c : path)
    {
        if (c == L'/')
        {
            c = L'\\';
        }
    }
    return path;
}

using DllGetClassObjectFn = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
using DllCanUnloadNowFn = HRESULT(STDAPICALLTYPE*)();
using DllRegisterFn = HRESULT(STDAPICALLTYPE*)();

// One loaded copy of a module and its exports. It frees the module itself rather than through
// UniqueModule: the raw-vtable host includes this header and knows no header of the project.
struct LoadedModule
{
    HMODULE handle = nullptr;
    DllGetClassObjectFn getClassObject = nullptr;
    DllCanUnloadNowFn canUnloadNow = nullptr;
    DllRegisterFn registerServer = nullptr;
    DllRegisterFn unregisterServer = nullptr;

    explicit LoadedModule(const std::wstring& path) : handle(LoadLibraryW(path.c_str()))
    {
        if (handle != nullptr)
        {
            getClassObject = reinterpret_cast<DllGetClassObjectFn>(
                reinterpret_cast<void*>(GetProcAddress(handle, "DllGetClassObject")));
            canUnloadNow = reinterpret_cast<DllCanUnloadNowFn>(
                reinterpret_cast<void*>(GetProcAddress(handle, "DllCanUnloadNow")));
            registerServer = reinterpret_cast<DllRegisterFn>(
                reinterpret_cast<void*>(GetProcAddress(handle, "DllRegisterServer")));
            unregisterServer = reinterpret_cast<DllRegisterFn>(
                reinterpret_cast<void*>(GetProcAddress(handle, "DllUnregisterServer")));
        }
    }
    ~LoadedModule()
    {
        if (handle != nullptr)
        {
            FreeLibrary(handle);
        }
    }
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;
};

// Tests that share one copy of the DLL, loaded before the suite's first test and freed after
// its last.
class LoadedModuleSuite : public testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        module_ = std::make_unique<LoadedModule>(dllPath());
    }
    static void TearDownTestSuite()
    {
        module_.reset();
    }

    static inline std::unique_ptr<LoadedModule> module_;
};

} // namespace pellwick::tests
