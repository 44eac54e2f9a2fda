#include "tools/standin-host/HostMenu.h"

#include "win/Error.h"

#include <algorithm>
#include <vector>

namespace pellwick::standin
{

namespace
{

// A caption as shown: without '&' marks ("&&" is a literal ampersand).
std::wstring shown(const std::wstring& caption)
{
    std::wstring result;
    for (std::size_t i = 0; i < caption.size(); ++i)
    {
        if (caption[i] == L'&' && i + 1 < caption.size())
        {
            ++i;
        }
        result += caption[i];
    }
    return result;
}

bool sameCaption(const std::wstring& a, const std::wstring& b)
{
    return CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, shown(a).c_str(), -1, shown(b).c_str(), -1) ==
           CSTR_EQUAL;
}

std::wstring captionAt(HMENU menu, int position)
{
    wchar_t text[256] = {};
    GetMenuStringW(menu, static_cast<UINT>(position), text, static_cast<int>(std::size(text)), MF_BYPOSITION);
    return text;
}

// The position of the item called `caption` in `menu`, or -1.
int positionOf(HMENU menu, const std::wstring& caption)
{
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i)
    {
        if (sameCaption(captionAt(menu, i), caption))
        {
            return i;
        }
    }
    return -1;
}

std::vector<std::wstring> splitPath(const std::wstring& path)
{
    std::vector<std::wstring> parts;
    std::size_t start = 0;
    while (start <= path.size())
    {
        const std::size_t end = std::min(path.find(L'\\', start), path.size());
        if (end > start)
        {
            parts.push_back(path.substr(start, end - start));
        }
        start = end + 1;
    }
    return parts;
}

HMENU checked(HMENU menu)
{
    if (menu == nullptr)
    {
        throwLastError();
    }
    return menu;
}

void append(HMENU menu, UINT flags, UINT_PTR item, const wchar_t* caption)
{
    if (!AppendMenuW(menu, flags, item, caption))
    {
        throwLastError();
    }
}

// A new submenu `caption` at the end of `menu`, which destroys it with itself.
HMENU appendPopup(HMENU menu, const wchar_t* caption)
{
    UniqueMenu popup(checked(CreatePopupMenu()));
    append(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(popup.get()), caption);
    return popup.release();
}

std::optional<UINT> findIn(HMENU menu, const std::wstring& caption)
{
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i)
    {
        if (HMENU sub = GetSubMenu(menu, i); sub != nullptr)
        {
            if (auto command = findIn(sub, caption))
            {
                return command;
            }
        }
        else if (sameCaption(captionAt(menu, i), caption))
        {
            return GetMenuItemID(menu, i);
        }
    }
    return std::nullopt;
}

} // namespace

HostMenu::HostMenu() : owned_(checked(CreateMenu())), menu_(owned_.get())
{
    const HMENU file = appendPopup(menu_, L"&File");
    append(file, MF_STRING, kCommandExit, L"E&xit");
    appendPopup(menu_, L"&Collection");
    const HMENU help = appendPopup(menu_, L"&Help");
    append(help, MF_STRING, kCommandAbout, L"About Kelvadon...");
}

UINT HostMenu::addPluginItem(const std::wstring& path, const std::wstring& caption, PluginMenuItem item)
{
    HMENU menu = menu_;
    for (const std::wstring& part : splitPath(path))
    {
        const int position = positionOf(menu, part);
        HMENU sub = position < 0 ? nullptr : GetSubMenu(menu, position);
        if (sub == nullptr)
        {
            UniqueMenu created(checked(CreatePopupMenu()));
            if (menu == menu_)
            {
                // New top-level menus go before "&Help", which stays last.
                const int help = positionOf(menu_, L"&Help");
                if (!InsertMenuW(menu_, static_cast<UINT>(help), MF_BYPOSITION | MF_POPUP,
                                 reinterpret_cast<UINT_PTR>(created.get()), part.c_str()))
                {
                    throwLastError();
                }
            }
            else
            {
                append(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(created.get()), part.c_str());
            }
            // The menu it went into destroys it from now on.
            sub = created.release();
        }
        menu = sub;
    }
    const UINT command = nextCommand_++;
    append(menu, MF_STRING, command, caption.c_str());
    items_[command] = item;
    return command;
}

std::optional<UINT> HostMenu::find(const std::wstring& path, const std::wstring& caption) const
{
    HMENU menu = menu_;
    for (const std::wstring& part : splitPath(path))
    {
        const int position = positionOf(menu, part);
        menu = position < 0 ? nullptr : GetSubMenu(menu, position);
        if (menu == nullptr)
        {
            return std::nullopt;
        }
    }
    const int position = positionOf(menu, caption);
    if (position < 0 || GetSubMenu(menu, position) != nullptr)
    {
        return std::nullopt;
    }
    return GetMenuItemID(menu, position);
}

std::optional<UINT> HostMenu::findByCaption(const std::wstring& menuCaption,
                                            const std::wstring& itemCaption) const
{
    const int position = positionOf(menu_, menuCaption);
    HMENU menu = position < 0 ? nullptr : GetSubMenu(menu_, position);
    return menu == nullptr ? std::nullopt : findIn(menu, itemCaption);
}

const PluginMenuItem* HostMenu::pluginItem(UINT command) const
{
    const auto found = items_.find(command);
    return found == items_.end() ? nullptr : &found->second;
}

} // namespace pellwick::standin
