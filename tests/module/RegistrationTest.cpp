// Registration through regsvr32, and use through CoCreateInstance from this separate process.
#include "ModuleUnderTest.h"

#include "host/PluginInterface.h"
#include "module/Pellwick_TLB.h"
#include "win/UniqueBstr.h"
#include "win/UniqueHandle.h"

#include <gtest/gtest.h>
#include <oleauto.h>
#include <sddl.h>
#include <wrl/client.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace
{

using Microsoft::WRL::ComPtr;
using pellwick::UniqueHkey;
using pellwick::tests::kCategoryText;
using pellwick::tests::kClsidText;

const std::wstring kClassKey = std::wstring(L"CLSID\\") + kClsidText;
const std::wstring kCategoryKey = std::wstring(L"Component Categories\\") + kCategoryText;

// Runs `command` and waits; its exit code, or -1 when it does not start.
DWORD run(std::wstring command)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
    {
        return static_cast<DWORD>(-1);
    }
    const pellwick::UniqueKernelHandle thread(process.hThread);
    const pellwick::UniqueKernelHandle child(process.hProcess);
    WaitForSingleObject(child.get(), 60000);
    DWORD code = static_cast<DWORD>(-1);
    GetExitCodeProcess(child.get(), &code);
    return code;
}

DWORD regsvr32(const std::wstring& options, const std::wstring& path)
{
    return run(L"regsvr32.exe " + options + L" \"" + path + L"\"");
}

bool keyExists(const std::wstring& path)
{
    UniqueHkey key;
    return RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, key.put()) == ERROR_SUCCESS;
}

// Every value of a key under HKEY_CLASSES_ROOT as name -> "type:data" ("" for the default value).
std::map<std::wstring, std::wstring> values(const std::wstring& path)
{
    std::map<std::wstring, std::wstring> result;
    UniqueHkey key;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS)
    {
        result[L"(key)"] = L"missing";
        return result;
    }
    for (DWORD index = 0;; ++index)
    {
        wchar_t name[256];
        DWORD nameLength = 256;
        DWORD type = 0;
        BYTE data[2048] = {};
        DWORD size = sizeof data - 2;
        if (RegEnumValueW(key.get(), index, name, &nameLength, nullptr, &type, data, &size) != ERROR_SUCCESS)
        {
            break;
        }
        const std::wstring text = type == REG_SZ ? reinterpret_cast<const wchar_t*>(data) : L"?";
        result[name] = (type == REG_SZ ? L"REG_SZ:" : L"type " + std::to_wstring(type) + L":") + text;
    }
    return result;
}

std::vector<std::wstring> subkeys(const std::wstring& path)
{
    std::vector<std::wstring> result;
    UniqueHkey key;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS)
    {
        return result;
    }
    for (DWORD index = 0;; ++index)
    {
        wchar_t name[256];
        DWORD length = 256;
        if (RegEnumKeyExW(key.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
        {
            break;
        }
        result.emplace_back(name);
    }
    return result;
}

std::map<std::wstring, std::wstring> defaultValue(const std::wstring& data)
{
    return {{L"", L"REG_SZ:" + data}};
}

std::wstring tempFolder(const std::wstring& name)
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring folder = std::wstring(temp) + name;
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

// Leaves no trace of this suite for the next one: the class, its ProgIDs and the category.
void removeEverything()
{
    regsvr32(L"/u /s", pellwick::tests::dllPath());
    for (const wchar_t* key : {L"Quillwort.HelloWorld\\Clsid", L"Quillwort.HelloWorld"})
    {
        RegDeleteKeyW(HKEY_CLASSES_ROOT, key);
    }
    RegDeleteKeyW(HKEY_CLASSES_ROOT, kCategoryKey.c_str());
}

class Registration : public testing::Test
{
  protected:
    void SetUp() override
    {
        removeEverything();
    }
    void TearDown() override
    {
        removeEverything();
        EXPECT_FALSE(keyExists(kClassKey));
        EXPECT_FALSE(keyExists(L"Pellwick.HelloWorld"));
    }
};

TEST_F(Registration, RegisteringTwiceWritesTheSameKeysAndValues)
{
    const std::wstring path = pellwick::tests::dllPath();
    ASSERT_EQ(path.find(L' '), std::wstring::npos) << "this row wants the build path without blanks";
    for (int pass = 1; pass <= 2; ++pass)
    {
        SCOPED_TRACE(pass);
        ASSERT_EQ(regsvr32(L"/s", path), 0u);
        EXPECT_EQ(values(kClassKey), defaultValue(L"HelloWorld Plugin"));
        EXPECT_EQ(values(kClassKey + L"\\InprocServer32"), defaultValue(path)) << "no threading model";
        EXPECT_EQ(values(kClassKey + L"\\ProgID"), defaultValue(L"Pellwick.HelloWorld"));
        EXPECT_EQ(values(L"Pellwick.HelloWorld"), defaultValue(L"HelloWorld Plugin"));
        EXPECT_EQ(values(L"Pellwick.HelloWorld\\Clsid"), defaultValue(kClsidText));
        EXPECT_EQ(subkeys(L"Pellwick.HelloWorld"), std::vector<std::wstring>{L"Clsid"});
        std::vector<std::wstring> classSubkeys = subkeys(kClassKey);
        std::sort(classSubkeys.begin(), classSubkeys.end());
        EXPECT_EQ(classSubkeys,
                  (std::vector<std::wstring>{L"Implemented Categories", L"InprocServer32", L"ProgID"}));
        EXPECT_EQ(subkeys(kClassKey + L"\\Implemented Categories"), std::vector<std::wstring>{kCategoryText});
        EXPECT_EQ(values(kCategoryKey), (std::map<std::wstring, std::wstring>{
                                            {L"800", L"REG_SZ:Quorbeck Software's Kelvadon Plugins"}}));
    }
    // The type library is carried, never registered.
    wchar_t libid[40];
    StringFromGUID2(pellwick::LIBID_Pellwick, libid, 40);
    EXPECT_FALSE(keyExists(std::wstring(L"TypeLib\\") + libid));
    EXPECT_FALSE(keyExists(kClassKey + L"\\TypeLib"));
}

TEST_F(Registration, AnotherProcessCreatesTheObjectByClassId)
{
    ASSERT_EQ(regsvr32(L"/s", pellwick::tests::dllPath()), 0u);
    ComPtr<IKelvadonPluginInfo> info;
    ASSERT_EQ(CoCreateInstance(pellwick::tests::kClsid, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&info)),
              S_OK);
    pellwick::UniqueBstr name;
    EXPECT_EQ(info->GetName(name.put()), S_OK);
    EXPECT_EQ(name.view(), L"Pellwick");
    ComPtr<IKelvadonPlugin> plugin;
    EXPECT_EQ(info.As(&plugin), S_OK);

    CLSID fromProgId{};
    EXPECT_EQ(CLSIDFromProgID(L"Pellwick.HelloWorld", &fromProgId), S_OK);
    EXPECT_EQ(fromProgId, pellwick::tests::kClsid);
    plugin.Reset();
    info.Reset();
    CoFreeUnusedLibraries();
}

TEST_F(Registration, UnregisteringRemovesTheClassAndKeepsTheCategory)
{
    ASSERT_EQ(regsvr32(L"/s", pellwick::tests::dllPath()), 0u);
    ASSERT_EQ(regsvr32(L"/u /s", pellwick::tests::dllPath()), 0u);
    EXPECT_FALSE(keyExists(kClassKey + L"\\Implemented Categories"));
    EXPECT_FALSE(keyExists(kClassKey));
    EXPECT_FALSE(keyExists(L"Pellwick.HelloWorld"));
    EXPECT_EQ(values(kCategoryKey), (std::map<std::wstring, std::wstring>{
                                        {L"800", L"REG_SZ:Quorbeck Software's Kelvadon Plugins"}}));
}

TEST_F(Registration, ACopyRegistersItsOwnNameAndPath)
{
    struct Row
    {
        const char* name;
        std::wstring folder;
        const wchar_t* file;
        const wchar_t* progId;
    } rows[] = {
        {"another name", tempFolder(L"pellwick-copy"), L"Quillwort.dll", L"Quillwort.HelloWorld"},
        {"a path with a blank", tempFolder(L"pellwick copy"), L"Pellwick.dll", L"Pellwick.HelloWorld"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        const std::wstring path = row.folder + L"\\" + row.file;
        ASSERT_TRUE(CopyFileW(pellwick::tests::dllPath().c_str(), path.c_str(), FALSE));
        std::wstring expectedPath = path;
        if (path.find(L' ') != std::wstring::npos)
        {
            wchar_t shortPath[MAX_PATH];
            ASSERT_NE(GetShortPathNameW(path.c_str(), shortPath, MAX_PATH), 0u);
            expectedPath = shortPath;
            ASSERT_EQ(expectedPath.find(L' '), std::wstring::npos);
        }
        {
            pellwick::tests::LoadedModule copy(path);
            ASSERT_NE(copy.handle, nullptr);
            EXPECT_EQ(copy.registerServer(), S_OK);
            EXPECT_EQ(values(kClassKey + L"\\InprocServer32"), defaultValue(expectedPath));
            EXPECT_EQ(values(kClassKey + L"\\ProgID"), defaultValue(row.progId));
            EXPECT_EQ(values(std::wstring(row.progId) + L"\\Clsid"), defaultValue(kClsidText));
            EXPECT_EQ(copy.unregisterServer(), S_OK);
            EXPECT_FALSE(keyExists(row.progId));
            EXPECT_FALSE(keyExists(kClassKey));
        }
        DeleteFileW(path.c_str());
        RemoveDirectoryW(row.folder.c_str());
    }
}

// A key under HKEY_CLASSES_ROOT whose security denies everyone the rights to set its values and
// to create keys below it, as a registry that only an administrator may write is to others.
class WriteDeniedKey
{
  public:
    explicit WriteDeniedKey(const std::wstring& path) : path_(path)
    {
        UniqueHkey key;
        created_ = RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                   key.put(), nullptr) == ERROR_SUCCESS &&
                   setSecurity(key.get(), L"D:(D;;0x6;;;WD)(A;;KA;;;WD)");
    }
    WriteDeniedKey(const WriteDeniedKey&) = delete;
    WriteDeniedKey& operator=(const WriteDeniedKey&) = delete;
    ~WriteDeniedKey()
    {
        UniqueHkey key;
        if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path_.c_str(), 0, WRITE_DAC, key.put()) == ERROR_SUCCESS)
        {
            setSecurity(key.get(), L"D:(A;;KA;;;WD)");
        }
        key.reset();
        RegDeleteTreeW(HKEY_CLASSES_ROOT, path_.c_str());
        RegDeleteKeyW(HKEY_CLASSES_ROOT, path_.c_str());
    }

    bool created() const noexcept
    {
        return created_;
    }

  private:
    static bool setSecurity(HKEY key, const wchar_t* descriptor)
    {
        pellwick::UniqueLocalMemory<PSECURITY_DESCRIPTOR> security;
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(descriptor, SDDL_REVISION_1, security.put(),
                                                                  nullptr))
        {
            return false;
        }
        return RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, security.get()) == ERROR_SUCCESS;
    }

    std::wstring path_;
    bool created_ = false;
};

TEST_F(Registration, ARefusedWriteStopsTheStandardStepWithTheSystemsReason)
{
    const std::wstring progId = L"Pellwick.HelloWorld";
    struct Row
    {
        const char* name;
        std::wstring denied;
        std::vector<std::wstring> written; // with their default values
        std::vector<std::wstring> notWritten;
    } rows[] = {
        {"the class key", kClassKey, {}, {kClassKey + L"\\InprocServer32", progId, kClassKey + L"\\ProgID"}},
        {"the ProgID key",
         progId,
         {kClassKey, kClassKey + L"\\InprocServer32"},
         {progId + L"\\Clsid", kClassKey + L"\\ProgID"}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        removeEverything();
        {
            const WriteDeniedKey denied(row.denied);
            ASSERT_TRUE(denied.created());
            pellwick::tests::LoadedModule module(pellwick::tests::dllPath());
            ASSERT_NE(module.handle, nullptr);
            const HRESULT result = module.registerServer();
            EXPECT_EQ(result, HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)) << std::hex << result;
            EXPECT_EQ(values(row.denied), (std::map<std::wstring, std::wstring>{}))
                << "nothing written there";
            for (const std::wstring& key : row.written)
            {
                EXPECT_FALSE(values(key).empty()) << std::string(key.begin(), key.end());
            }
            for (const std::wstring& key : row.notWritten)
            {
                EXPECT_FALSE(keyExists(key)) << std::string(key.begin(), key.end());
            }
            EXPECT_TRUE(keyExists(kCategoryKey)) << "the category step runs after a failed standard step";
        }
        EXPECT_FALSE(keyExists(row.denied));
    }
}

TEST_F(Registration, AFailingCategoryStepEndsUnregistrationWithItsResult)
{
    // Nothing is registered, so the categories manager has nothing to remove and fails; the
    // standard step then does not run and leaves this stray ProgID key alone.
    UniqueHkey stray;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, L"Pellwick.HelloWorld", 0, nullptr, 0, KEY_WRITE, nullptr,
                              stray.put(), nullptr),
              ERROR_SUCCESS);
    stray.reset();
    pellwick::tests::LoadedModule module(pellwick::tests::dllPath());
    ASSERT_NE(module.handle, nullptr);
    const HRESULT result = module.unregisterServer();
    EXPECT_TRUE(FAILED(result)) << std::hex << result;
    EXPECT_TRUE(keyExists(L"Pellwick.HelloWorld"));
    RegDeleteKeyW(HKEY_CLASSES_ROOT, L"Pellwick.HelloWorld");
}

TEST(Resources, VersionInformationNamesTheProduct)
{
    const std::wstring path = pellwick::tests::dllPath();
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), nullptr);
    ASSERT_NE(size, 0u);
    std::vector<BYTE> data(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, data.data()));
    struct Row
    {
        const wchar_t* name;
        const wchar_t* expected;
    } rows[] = {
        {L"ProductName", L"Pellwick"},
        {L"FileDescription", L"Pellwick: Brackmoor forum posts from flagged Kelvadon profiles"},
        {L"CompanyName", L"Quorbeck Software, Inc."},
        {L"LegalCopyright", L"Copyright (C) 2026 Quorbeck Software, Inc."},
        {L"OriginalFilename", L"Pellwick.dll"},
        {L"FileVersion", L"1.0.0"},
    };
    for (const Row& row : rows)
    {
        const std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + row.name;
        wchar_t* value = nullptr;
        UINT length = 0;
        ASSERT_TRUE(VerQueryValueW(data.data(), query.c_str(), reinterpret_cast<void**>(&value), &length))
            << std::string(row.name, row.name + wcslen(row.name));
        EXPECT_EQ(std::wstring(value), row.expected);
    }
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));
}

TEST(TypeLibrary, IsEmbeddedWithItsAttributes)
{
    ComPtr<ITypeLib> library;
    ASSERT_EQ(LoadTypeLibEx(pellwick::tests::dllPath().c_str(), REGKIND_NONE, &library), S_OK);
    TLIBATTR* attributes = nullptr;
    ASSERT_EQ(library->GetLibAttr(&attributes), S_OK);
    EXPECT_EQ(attributes->guid, pellwick::LIBID_Pellwick);
    EXPECT_EQ(attributes->wMajorVerNum, 1);
    EXPECT_EQ(attributes->wMinorVerNum, 0);
    EXPECT_EQ(attributes->lcid, 0x409u);
    EXPECT_EQ(attributes->syskind, SYS_WIN32);
    library->ReleaseTLibAttr(attributes);
    pellwick::UniqueBstr name;
    pellwick::UniqueBstr help;
    ASSERT_EQ(library->GetDocumentation(-1, name.put(), help.put(), nullptr, nullptr), S_OK);
    EXPECT_EQ(name.view(), L"Pellwick");
    EXPECT_EQ(help.view(), L"Pellwick Library");
    EXPECT_EQ(library->GetTypeInfoCount(), 0u);

    // As resource TYPELIB 1 of the module.
    const pellwick::UniqueModule module(
        LoadLibraryExW(pellwick::tests::dllPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    ASSERT_NE(module.get(), nullptr);
    EXPECT_NE(FindResourceW(module.get(), MAKEINTRESOURCEW(1), L"TYPELIB"), nullptr);
}

} // namespace
