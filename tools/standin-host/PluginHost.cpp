#include "tools/standin-host/PluginHost.h"

#include "host/HostContract.h"
#include "win/Error.h"
#include "win/GuidText.h"
#include "win/Text.h"
#include "win/UniqueBstr.h"

#include <windows.h>
#include <comcat.h>
#include <oleauto.h>

#include <cstdio>

namespace pellwick::standin
{

using Microsoft::WRL::ComPtr;

const CATID kKelvadonPluginCategory = {
    0x833F4274, 0x5632, 0x41DB, {0x8F, 0xC5, 0xBF, 0x30, 0x41, 0xCE, 0xA3, 0xF1}};

namespace
{

using CanUnloadNowFunction = HRESULT(STDAPICALLTYPE*)();

std::string hex(HRESULT hr)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(hr));
    return text;
}

// "<what> failed with 0x...: <description>", the description from the object's error
// information when it offers some for `iid`, else the system's text for the code.
std::string callFailure(IUnknown* object, REFIID iid, HRESULT hr, const std::string& what)
{
    std::string description;
    ComPtr<ISupportErrorInfo> support;
    if (object != nullptr && SUCCEEDED(object->QueryInterface(IID_PPV_ARGS(&support))) &&
        support->InterfaceSupportsErrorInfo(iid) == S_OK)
    {
        ComPtr<IErrorInfo> info;
        UniqueBstr text;
        if (GetErrorInfo(0, &info) == S_OK && info != nullptr && SUCCEEDED(info->GetDescription(text.put())))
        {
            description = toAnsi(text.get());
        }
    }
    if (description.empty())
    {
        description = oleErrorText(hr);
    }
    return what + " failed with " + hex(hr) + ": " + description;
}

std::wstring progIdOf(const CLSID& clsid)
{
    UniqueCoTaskMemory<LPOLESTR> progId;
    if (FAILED(ProgIDFromCLSID(clsid, progId.put())) || !progId)
    {
        return {};
    }
    return progId.get();
}

std::wstring inprocServerOf(const std::wstring& classId)
{
    const std::wstring key = L"CLSID\\" + classId + L"\\InprocServer32";
    DWORD size = 0;
    if (RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, nullptr, &size) !=
            ERROR_SUCCESS ||
        size < sizeof(wchar_t))
    {
        return {};
    }
    std::wstring path(size / sizeof(wchar_t), L'\0');
    if (RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, path.data(), &size) !=
        ERROR_SUCCESS)
    {
        return {};
    }
    path.resize(wcsnlen(path.c_str(), path.size()));
    return path;
}

std::vector<CLSID> classesOfCategory(const CATID& category)
{
    ComPtr<ICatInformation> categories;
    throwIfFailed(CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_PPV_ARGS(&categories)));
    ComPtr<IEnumCLSID> classes;
    CATID implemented = category;
    // -1 required categories: whatever a class requires of its container.
    throwIfFailed(
        categories->EnumClassesOfCategories(1, &implemented, static_cast<ULONG>(-1), nullptr, &classes));
    std::vector<CLSID> found;
    CLSID clsid{};
    ULONG fetched = 0;
    while (classes->Next(1, &clsid, &fetched) == S_OK && fetched == 1)
    {
        found.push_back(clsid);
    }
    return found;
}

} // namespace

PluginHost::PluginHost(Collection collection, Callbacks callbacks)
    : collection_(std::move(collection)), callbacks_(std::move(callbacks))
{
}

PluginHost::~PluginHost() = default;

void PluginHost::problem(std::string text)
{
    problems_.push_back(std::move(text));
}

void PluginHost::loadAll()
{
    for (const CLSID& clsid : classesOfCategory(kKelvadonPluginCategory))
    {
        load(clsid);
    }
}

void PluginHost::load(const CLSID& clsid)
{
    auto plugin = std::make_unique<Plugin>();
    plugin->clsid = clsid;
    plugin->classId = bracedGuid(clsid);
    plugin->progId = progIdOf(clsid);
    plugin->modulePath = inprocServerOf(plugin->classId);
    const std::string name = toAnsi(plugin->progId.empty() ? plugin->classId : plugin->progId);

    HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&plugin->object));
    if (FAILED(hr))
    {
        problem(name + ": CoCreateInstance failed with " + hex(hr) + ": " + oleErrorText(hr));
        return;
    }
    // The module is loaded now; another reference keeps it for the check after the release.
    if (!plugin->modulePath.empty())
    {
        plugin->module.reset(LoadLibraryW(plugin->modulePath.c_str()));
    }

    ComPtr<IKelvadonPluginInfo> info;
    if (SUCCEEDED(plugin->object.As(&info)))
    {
        const auto text = [&](HRESULT (STDMETHODCALLTYPE IKelvadonPluginInfo::*method)(BSTR*),
                              const char* what) {
            UniqueBstr value;
            const HRESULT result = (info.Get()->*method)(value.put());
            if (FAILED(result))
            {
                problem(name + ": " + callFailure(info.Get(), __uuidof(IKelvadonPluginInfo), result, what));
            }
            return std::wstring(value.view());
        };
        const auto number = [&](HRESULT (STDMETHODCALLTYPE IKelvadonPluginInfo::*method)(LONG*),
                                const char* what) {
            LONG value = 0;
            const HRESULT result = (info.Get()->*method)(&value);
            if (FAILED(result))
            {
                problem(name + ": " + callFailure(info.Get(), __uuidof(IKelvadonPluginInfo), result, what));
            }
            return value;
        };
        plugin->info.name = text(&IKelvadonPluginInfo::GetName, "GetName");
        plugin->info.description = text(&IKelvadonPluginInfo::GetDescription, "GetDescription");
        plugin->info.author = text(&IKelvadonPluginInfo::GetAuthor, "GetAuthor");
        plugin->info.webSite = text(&IKelvadonPluginInfo::GetWebSite, "GetWebSite");
        plugin->info.valueA = number(&IKelvadonPluginInfo::GetInfoValueA, "GetInfoValueA");
        plugin->info.valueB = number(&IKelvadonPluginInfo::GetInfoValueB, "GetInfoValueB");
        plugin->info.valueC = number(&IKelvadonPluginInfo::GetInfoValueC, "GetInfoValueC");
    }

    plugin->api = test_support::HostDouble::create();
    plugin->api->setRecording(false);
    collection_.serve(*plugin->api.Get());
    const std::size_t index = plugins_.size();
    plugin->api->onAddMenuItem([this, index](const test_support::MenuItemArgs& args) {
        if (callbacks_.addMenuItem)
        {
            callbacks_.addMenuItem(index, args);
        }
        return std::wstring();
    });
    plugin->api->onMenuItemByCaption([this](const test_support::MenuCaptionArgs& args) {
        if (callbacks_.menuItemByCaption)
        {
            callbacks_.menuItemByCaption(args);
        }
    });
    IKelvadonPlugin* object = plugin->object.Get();
    plugins_.push_back(std::move(plugin));

    hr = object->Load(plugins_.back()->api.Get());
    if (FAILED(hr))
    {
        problem(name + ": " + callFailure(object, __uuidof(IKelvadonPlugin), hr, "Load"));
        return;
    }
    plugins_.back()->loaded = true;
}

void PluginHost::chooseMenuItem(std::size_t plugin, LONG itemId)
{
    IKelvadonPlugin* object = plugins_.at(plugin)->object.Get();
    VARIANT data;
    VariantInit(&data);
    data.vt = VT_I4;
    data.lVal = itemId;
    const HRESULT hr = object->HandleEvent(host::kMenuEvent, data);
    if (FAILED(hr))
    {
        throw Error(callFailure(object, __uuidof(IKelvadonPlugin), hr, "HandleEvent"), hr);
    }
}

void PluginHost::unloadAll()
{
    for (const auto& plugin : plugins_)
    {
        const std::string name = toAnsi(plugin->progId.empty() ? plugin->classId : plugin->progId);
        if (plugin->loaded)
        {
            const HRESULT hr = plugin->object->Unload();
            if (FAILED(hr))
            {
                problem(name + ": " +
                        callFailure(plugin->object.Get(), __uuidof(IKelvadonPlugin), hr, "Unload"));
            }
        }

        CanUnloadNowFunction canUnloadNow = nullptr;
        if (plugin->module.get() != nullptr)
        {
            canUnloadNow = reinterpret_cast<CanUnloadNowFunction>(
                reinterpret_cast<void (*)()>(GetProcAddress(plugin->module.get(), "DllCanUnloadNow")));
        }
        if (plugin->module.get() == nullptr)
        {
            problem(name + ": its module \"" + toAnsi(plugin->modulePath) +
                    "\" could not be reached for DllCanUnloadNow");
        }
        else if (canUnloadNow == nullptr)
        {
            problem(name + ": no DllCanUnloadNow in " + toAnsi(plugin->modulePath));
        }
        else if (const HRESULT hr = canUnloadNow(); hr != S_FALSE)
        {
            problem(name + ": DllCanUnloadNow gave " + hex(hr) +
                    " while the plug-in object exists, not S_FALSE");
        }

        plugin->object.Reset();

        if (const ULONG references = plugin->api->refCount(); references != 1)
        {
            problem(name + ": " + std::to_string(references - 1) +
                    " references to the host API are held after the plug-in's release");
        }
        if (const unsigned calls = plugin->api->unexpectedCalls(); calls != 0)
        {
            problem(name + ": " + std::to_string(calls) +
                    " calls to placeholder slots of the host's interfaces");
        }
        if (const long records = plugin->api->liveProfiles(); records != 0)
        {
            problem(name + ": " + std::to_string(records) + " profile records were never released");
        }
        if (canUnloadNow != nullptr)
        {
            if (const HRESULT hr = canUnloadNow(); hr != S_OK)
            {
                problem(name + ": DllCanUnloadNow gave " + hex(hr) +
                        " after the plug-in's release, not S_OK");
            }
        }
        plugin->api.Reset();
        plugin->module.reset();
    }
    plugins_.clear();
}

} // namespace pellwick::standin
