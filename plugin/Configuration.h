// Where the plug-in points its users: the maker's web site and web domain.
#pragma once

namespace pellwick::configuration
{

// Returned by IKelvadonPluginInfo::GetWebSite.
inline constexpr wchar_t kMakerWebSite[] = L"https://www.quorbeck.com/";
// Named at the end of the first paragraph of IKelvadonPluginInfo::GetDescription.
inline constexpr wchar_t kMakerWebDomain[] = L"www.quorbeck.com";

} // namespace pellwick::configuration
