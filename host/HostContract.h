// The numbers and texts of the contract with Kelvadon, besides the interfaces themselves
// (host/PluginInterface.h): what the plug-in passes to the host and what the host hands back.
// The host gives most of them no meaning we could name; they go to it exactly as it expects them.
#pragma once

#include <windows.h>

namespace pellwick::host
{

// IKelvadonAPI::SetPluginLevel, called first in Load.
constexpr LONG kPluginLevel = 300;

// IKelvadonAPI::GetProfile: which data the record holds (0x684, what the post needs) and how
// it is fetched.
constexpr LONG kProfileFields = 1668;
constexpr LONG kProfileOptions = 0;

// IKelvadonProfile::GetRegion asks for regions 1 to kRegionCount.
constexpr LONG kRegionCount = 6;

// IKelvadonPlugin::HandleEvent's type for a chosen menu item; the event data is the item's id.
constexpr LONG kMenuEvent = 100;

// The plug-in's menu item, added with IKelvadonAPI::AddMenuItem in Load, in the order of its
// arguments.
constexpr LONG kMenuOption1 = 0;
constexpr LONG kMenuOption2 = 0;
constexpr wchar_t kMenuPath[] = L"&Collection\\&Flagged";
constexpr wchar_t kMenuCaption[] = L"Pellwick";
constexpr LONG kPostingCommandId = 1; // handed back as the event data when the item is chosen
constexpr wchar_t kMenuText[] = L"Contribute...";
constexpr LONG kMenuOption3 = 117;
constexpr LONG kMenuOption4 = 0x6000;
constexpr LONG kMenuOption5 = -1;

// The host's own About item, which the posting dialog's Button1 chooses with
// IKelvadonAPI::MenuItemByCaption, in the order of its arguments.
constexpr LONG kAboutOption1 = 0;
constexpr LONG kAboutOption2 = 0;
constexpr wchar_t kAboutMenu[] = L"Help";
constexpr wchar_t kAboutItem[] = L"About Kelvadon...";

} // namespace pellwick::host
