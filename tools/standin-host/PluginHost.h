// Kelvadon's side of the plug-in contract: finds the plug-ins through their component category,
// creates, describes, loads, calls and unloads them.
#pragma once

#include "host/PluginInterface.h"
#include "testing/HostDouble.h"
#include "tools/standin-host/Collection.h"
#include "win/UniqueHandle.h"

#include <comcat.h>
#include <wrl/client.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pellwick::standin
{

// {833F4274-5632-41DB-8FC5-BF3041CEA3F1}, "Quorbeck Software's Kelvadon Plugins".
extern const CATID kKelvadonPluginCategory;

struct PluginInfo
{
    std::wstring name;
    std::wstring description;
    std::wstring author;
    std::wstring webSite;
    LONG valueA = 0;
    LONG valueB = 0;
    LONG valueC = 0;
};

struct Plugin
{
    CLSID clsid{};
    std::wstring classId;    // braced
    std::wstring progId;     // empty when none is registered
    std::wstring modulePath; // as registered under InprocServer32
    PluginInfo info;
    bool loaded = false; // Load succeeded, so Unload is due
    // Declared in the order of need: the object goes first, the module last.
    UniqueModule module;                                  // held for the DllCanUnloadNow check
    Microsoft::WRL::ComPtr<test_support::HostDouble> api; // this plug-in's own IKelvadonAPI
    Microsoft::WRL::ComPtr<IKelvadonPlugin> object;
};

class PluginHost
{
  public:
    struct Callbacks
    {
        // A plug-in asked for a menu item in its Load.
        std::function<void(std::size_t plugin, const test_support::MenuItemArgs&)> addMenuItem;
        // A plug-in asked for the host's menu item with these captions to be chosen.
        std::function<void(const test_support::MenuCaptionArgs&)> menuItemByCaption;
    };

    PluginHost(Collection collection, Callbacks callbacks);
    PluginHost(const PluginHost&) = delete;
    PluginHost& operator=(const PluginHost&) = delete;
    ~PluginHost();

    // Enumerates the category and loads every class in it. A plug-in that fails on the way is
    // reported in problems() and left out.
    void loadAll();

    const std::vector<std::unique_ptr<Plugin>>& plugins() const noexcept
    {
        return plugins_;
    }

    // The host's reaction to a chosen plug-in menu item: HandleEvent(100, item). Throws Error
    // with the plug-in's error information when it fails.
    void chooseMenuItem(std::size_t plugin, LONG itemId);

    // Unload, release, then checks that the plug-in let go of everything and that its module
    // can unload. Findings go to problems().
    void unloadAll();

    const std::vector<std::string>& problems() const noexcept
    {
        return problems_;
    }

  private:
    void load(const CLSID& clsid);
    void problem(std::string text);

    Collection collection_;
    Callbacks callbacks_;
    std::vector<std::unique_ptr<Plugin>> plugins_;
    std::vector<std::string> problems_;
};

} // namespace pellwick::standin
