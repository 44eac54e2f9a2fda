// The forum post: the user's header, one markup block per flagged profile, the user's footer.
#pragma once

#include "host/PluginInterface.h"
#include "host/ProfileId.h"
#include "win/GlobalText.h"

#include <string>
#include <vector>

namespace pellwick
{

// Appends the post to `post`, asking `host` for every profile in list order. Header and footer
// are taken unchanged (8-bit text, CR LF line breaks); null characters in the host's texts and
// in the IDs are left out of the post. A failing host call throws, and what was appended is
// then of no use.
void BuildPostText(GlobalText& post, const std::string& header, const std::string& footer,
                   const std::vector<ProfileId>& profileIds, IKelvadonAPI* host);

// The same post as a string; nothing is returned when a host call fails.
std::string BuildPostText(const std::string& header, const std::string& footer,
                          const std::vector<ProfileId>& profileIds, IKelvadonAPI* host);

} // namespace pellwick
