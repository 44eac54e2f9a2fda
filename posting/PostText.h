// The forum post: the user's header, one markup block per flagged profile, the user's footer.
#pragma once

#include "host/PluginInterface.h"
#include "host/ProfileId.h"
#include "win/GlobalText.h"

#include <string>
#include <vector>

namespace pellwick
{

// The user's texts of the post, as the posting dialog's memos hold them: 8-bit text in the ANSI
// code page, line breaks as CR LF.
struct MemoTexts
{
    std::string header; // starts the post
    std::string footer; // ends it
};

// Appends the post to `post`, asking `host` for every profile in list order. The memo texts are
// taken unchanged; null characters in the host's texts and in the IDs are left out of the post.
// A failing host call throws, and what was appended is then of no use.
void BuildPostText(GlobalText& post, const MemoTexts& memos, const std::vector<ProfileId>& profileIds,
                   IKelvadonAPI* host);

// The same post as a string; nothing is returned when a host call fails.
std::string BuildPostText(const MemoTexts& memos, const std::vector<ProfileId>& profileIds,
                          IKelvadonAPI* host);

} // namespace pellwick
