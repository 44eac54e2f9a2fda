// The forum post: the user's header, one markup block per flagged profile, the user's footer.
#pragma once

#include "host/PluginInterface.h"

#include <string>
#include <vector>

namespace pellwick
{

// A profile's identifier as the host lists it, in the ANSI code page.
using ProfileId = std::string;

// Builds the post, asking `host` for every profile in list order. Header and footer are taken
// unchanged (8-bit text, CR LF line breaks). A failing host call throws and nothing is returned.
std::string BuildPostText(const std::string& header, const std::string& footer,
                          const std::vector<ProfileId>& profileIds, IKelvadonAPI* host);

} // namespace pellwick
