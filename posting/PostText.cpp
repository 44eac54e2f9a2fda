#include "posting/PostText.h"

#include "host/HostCall.h"
#include "host/HostContract.h"
#include "posting/ShortDate.h"
#include "win/Error.h"
#include "win/Text.h"
#include "win/UniqueBstr.h"

#include <wrl/client.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

namespace pellwick
{

namespace
{

using namespace std::string_view_literals;

// What the post reserves per profile before it is written: a little more than a block with a
// long title takes. Only a hint: the text grows as needed, and untouched memory costs nothing
// but address space.
constexpr size_t kBlockGuess = 512;

// Text from the host in the ANSI code page, without null characters: every reader of the
// clipboard's text would stop at the first one and lose the rest of the post. (No ANSI code
// page writes a null byte for anything but a null character.)
void appendHostText(GlobalText& post, const UniqueBstr& text)
{
    const std::wstring_view wide = text.view();
    post.append(maxAnsiSize(wide), [wide](char* to) {
        char* const end = to + writeAnsi(wide, to);
        return static_cast<size_t>(std::remove(to, end, '\0') - to);
    });
}

// An ID written as the dialog holds it, but for null characters, as above.
void appendId(GlobalText& post, std::string_view id)
{
    for (size_t null = id.find('\0'); null != std::string_view::npos; null = id.find('\0'))
    {
        post.append(id.substr(0, null));
        id.remove_prefix(null + 1);
    }
    post.append(id);
}

bool askFlag(IKelvadonProfile& record, decltype(&IKelvadonProfile::GetIsAnamorphic) query)
{
    VARIANT_BOOL value = VARIANT_FALSE;
    checkHost((record.*query)(&value));
    return value != VARIANT_FALSE;
}

// The segments of one block, in the order of the post. Each asks the host what it shows.

void appendPicture(GlobalText& post, const ProfileId& id)
{
    post.append(R"([DIV][DIVLEFT][DVDIMG UPC=")"sv);
    appendId(post, id);
    post.append(R"(" LOCALITY="0"/][/DIVLEFT])"sv);
}

void appendHeading(GlobalText& post, IKelvadonProfile& record)
{
    UniqueBstr suffix;
    checkHost(record.GetTitleSuffix(suffix.put()));
    UniqueBstr title;
    checkHost(record.GetTitle(title.put()));

    post.append(R"([DIVLEFT MARGIN="10px"][FONT COLOR="Navy"][B])"sv);
    appendHostText(post, title);
    if (!suffix.empty())
    {
        post.append(": "sv);
        appendHostText(post, suffix);
    }
    post.append("[/B][/FONT][/DIVLEFT][BR][BR]"sv);
}

void appendRegion(GlobalText& post, IKelvadonProfile& record)
{
    std::array<char, host::kRegionCount> digits{};
    size_t count = 0;
    for (LONG region = 1; region <= host::kRegionCount; ++region)
    {
        VARIANT_BOOL value = VARIANT_FALSE;
        checkHost(record.GetRegion(region, &value));
        if (value != VARIANT_FALSE)
        {
            digits[count++] = static_cast<char>('0' + region);
        }
    }

    post.append(R"([DIVLEFT MARGIN="10px"])"sv);
    if (count == 0)
    {
        post.append("All Regions"sv);
    }
    else if (count == 1)
    {
        post.append("Region "sv);
        post.append(digits[0]);
    }
    else
    {
        post.append("Regions: "sv);
        for (size_t i = 0; i < count; ++i)
        {
            if (i != 0)
            {
                post.append(", "sv);
            }
            post.append(digits[i]);
        }
    }
    post.append("[/DIVLEFT][BR]"sv);
}

void appendRelease(GlobalText& post, IKelvadonProfile& record)
{
    DATE released = 0;
    checkHost(record.GetReleaseDate(&released));

    post.append(R"([DIVLEFT MARGIN="10px"]Released: )"sv);
    // Formatted in place: the date's fields go straight into the post.
    const ShortDateFormat& format = shortDateFormat();
    post.append(format.maxSize(), [&format, released](char* to) { return format.write(to, released); });
    post.append("[/DIVLEFT][BR]"sv);
}

void appendFormat(GlobalText& post, IKelvadonProfile& record)
{
    UniqueBstr ratio;
    checkHost(record.GetAspectRatio(ratio.put()));
    // The first true flag names the format; the later ones are not asked.
    const std::string_view format = askFlag(record, &IKelvadonProfile::GetIsAnamorphic)   ? "Anamorphic"sv
                                    : askFlag(record, &IKelvadonProfile::GetIsWidescreen) ? "Widescreen"sv
                                    : askFlag(record, &IKelvadonProfile::GetIsPanAndScan) ? "Pan && Scan"sv
                                    : askFlag(record, &IKelvadonProfile::GetIsFullFrame)  ? "Full Frame"sv
                                                                                          : ""sv;

    post.append(R"([DIVLEFT MARGIN="10px"])"sv);
    post.append(format);
    if (!ratio.empty())
    {
        post.append(' ');
        appendHostText(post, ratio);
        post.append(":1"sv);
    }
    post.append("[/DIVLEFT][BR][BR]"sv);
}

void appendLogo(GlobalText& post, IKelvadonProfile& record)
{
    VARIANT_BOOL dvd = VARIANT_FALSE;
    VARIANT_BOOL hdDvd = VARIANT_FALSE;
    VARIANT_BOOL bluRay = VARIANT_FALSE;
    checkHost(record.GetMediaTypes(&dvd, &hdDvd, &bluRay));

    post.append(R"([DIVLEFT MARGIN="10px"])"sv);
    if (dvd != VARIANT_FALSE)
    {
        post.append(R"([IMG SRC="/images/DVDLogo.png"/])"sv);
    }
    if (hdDvd != VARIANT_FALSE)
    {
        post.append(R"([IMG SRC="/images/HDDVDLogo.png"/])"sv);
    }
    if (bluRay != VARIANT_FALSE)
    {
        post.append(R"([IMG SRC="/images/BluRayLogo.png"/])"sv);
    }
    post.append("[/DIVLEFT][BR]"sv);
}

void appendEnd(GlobalText& post)
{
    post.append("[/DIV]\r"sv);
}

void appendBlock(GlobalText& post, const ProfileId& id, IKelvadonProfile& record)
{
    appendPicture(post, id);
    appendHeading(post, record);
    appendRegion(post, record);
    appendRelease(post, record);
    appendFormat(post, record);
    appendLogo(post, record);
    appendEnd(post);
}

} // namespace

void BuildPostText(GlobalText& post, const MemoTexts& memos, const std::vector<ProfileId>& profileIds,
                   IKelvadonAPI* host)
{
    if (host == nullptr)
    {
        throw Error("The post needs the host application", E_POINTER);
    }
    post.tryReserve(post.size() + memos.header.size() + memos.footer.size() +
                    std::min(profileIds.size(), SIZE_MAX / 2 / kBlockGuess) * kBlockGuess);
    post.append(memos.header);
    // One record reference for the whole build: the host replaces the record it holds.
    Microsoft::WRL::ComPtr<IKelvadonProfile> record;
    // The host only reads the ID during the call: one string serves them all.
    UniqueBstr wideId;
    for (const ProfileId& id : profileIds)
    {
        wideId.assignAnsi(id);
        checkHost(host->GetProfile(record.GetAddressOf(), wideId.get(), host::kProfileFields,
                                   host::kProfileOptions));
        if (record)
        {
            appendBlock(post, id, *record.Get());
        }
    }
    post.append(memos.footer);
}

std::string BuildPostText(const MemoTexts& memos, const std::vector<ProfileId>& profileIds,
                          IKelvadonAPI* host)
{
    GlobalText post;
    BuildPostText(post, memos, profileIds, host);
    return std::string(post.view());
}

} // namespace pellwick
