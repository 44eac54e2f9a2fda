// The host's menu bar, a real menu: the host's own menus and the items the plug-ins asked for.
#pragma once

#include "win/UniqueHandle.h"

#include <windows.h>

#include <cstddef>
#include <map>
#include <optional>
#include <string>

namespace pellwick::standin
{

// Command identifiers of the host's own items.
enum HostCommand : UINT
{
    kCommandExit = 100,
    kCommandAbout = 101,
    kFirstPluginCommand = 1000,
};

// A plug-in's menu item: whom to tell when it is chosen.
struct PluginMenuItem
{
    std::size_t plugin;
    LONG itemId;
};

class HostMenu
{
  public:
    // "&File" with "E&xit", "&Collection", "&Help" with "About Kelvadon...".
    HostMenu();
    HostMenu(const HostMenu&) = delete;
    HostMenu& operator=(const HostMenu&) = delete;

    // Adds `caption` at `path` (submenu captions separated by backslashes, created where missing;
    // captions compare without their '&' marks and case). Returns the item's command.
    UINT addPluginItem(const std::wstring& path, const std::wstring& caption, PluginMenuItem item);

    // The command of the item `caption` at `path`.
    std::optional<UINT> find(const std::wstring& path, const std::wstring& caption) const;
    // The command of the item `itemCaption` anywhere in the top-level menu `menuCaption`.
    std::optional<UINT> findByCaption(const std::wstring& menuCaption, const std::wstring& itemCaption) const;

    // The plug-in item behind a command, or null for the host's own commands.
    const PluginMenuItem* pluginItem(UINT command) const;

    HMENU handle() const noexcept
    {
        return menu_;
    }
    // A window that shows the menu destroys it with itself.
    void attachedToWindow() noexcept
    {
        owned_.release();
    }

  private:
    UniqueMenu owned_; // until a window shows the menu
    HMENU menu_;
    UINT nextCommand_ = kFirstPluginCommand;
    std::map<UINT, PluginMenuItem> items_;
};

} // namespace pellwick::standin
