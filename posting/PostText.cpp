#include "posting/PostText.h"

#include "host/HostCall.h"
#include "posting/ShortDate.h"
#include "win/Error.h"
#include "win/UniqueBstr.h"

#include <wrl/client.h>

#include <climits>
#include <new>
#include <string_view>

namespace pellwick
{

namespace
{

using namespace std::string_view_literals;

constexpr auto kPictureOpen = R"([DIV][DIVLEFT][DVDIMG UPC=")"sv;
constexpr auto kPictureClose = R"(" LOCALITY="0"/][/DIVLEFT])"sv;
constexpr auto kHeadingOpen = R"([DIVLEFT MARGIN="10px"][FONT COLOR="Navy"][B])"sv;
constexpr auto kHeadingClose = "[/B][/FONT][/DIVLEFT][BR][BR]"sv;
constexpr auto kSuffixSeparator = ": "sv;
constexpr auto kSegmentOpen = R"([DIVLEFT MARGIN="10px"])"sv;
constexpr auto kReleaseOpen = R"([DIVLEFT MARGIN="10px"]Released: )"sv;
constexpr auto kSegmentClose = "[/DIVLEFT][BR]"sv;
constexpr auto kFormatClose = "[/DIVLEFT][BR][BR]"sv;
constexpr auto kBlockClose = "[/DIV]\r"sv;
constexpr auto kDvdLogo = R"([IMG SRC="/images/DVDLogo.png"/])"sv;
constexpr auto kHdDvdLogo = R"([IMG SRC="/images/HDDVDLogo.png"/])"sv;
constexpr auto kBluRayLogo = R"([IMG SRC="/images/BluRayLogo.png"/])"sv;

// The markup of one block without its variable parts, and a guess at those, for reserving.
constexpr size_t kBlockMarkup = kPictureOpen.size() + kPictureClose.size() + kHeadingOpen.size() +
                                kHeadingClose.size() + 3 * kSegmentOpen.size() + kReleaseOpen.size() +
                                3 * kSegmentClose.size() + kFormatClose.size() + kBlockClose.size();
constexpr size_t kBlockVariableGuess = 96;

// Appends a wide text in the ANSI code page, with the system's default best-fit mapping.
void appendAnsi(std::string& out, const UniqueBstr& text)
{
    const std::wstring_view wide = text.view();
    if (wide.empty())
    {
        return;
    }
    if (wide.size() > INT_MAX / 4)
    {
        throw Error("Text is too long");
    }
    const int wideLength = static_cast<int>(wide.size());
    const int length = WideCharToMultiByte(CP_ACP, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
    if (length <= 0)
    {
        throwLastError();
    }
    const size_t start = out.size();
    out.resize(start + static_cast<size_t>(length));
    WideCharToMultiByte(CP_ACP, 0, wide.data(), wideLength, out.data() + start, length, nullptr, nullptr);
}

// The profile ID as the host takes it: converted from the ANSI code page.
UniqueBstr wideId(const ProfileId& id)
{
    if (id.size() > INT_MAX)
    {
        throw Error("Text is too long");
    }
    const int ansiLength = static_cast<int>(id.size());
    const int length = id.empty() ? 0 : MultiByteToWideChar(CP_ACP, 0, id.data(), ansiLength, nullptr, 0);
    if (length <= 0 && !id.empty())
    {
        throwLastError();
    }
    UniqueBstr bstr(SysAllocStringLen(nullptr, static_cast<UINT>(length)));
    if (bstr.get() == nullptr)
    {
        throw std::bad_alloc();
    }
    if (length > 0)
    {
        MultiByteToWideChar(CP_ACP, 0, id.data(), ansiLength, bstr.get(), length);
    }
    return bstr;
}

using FlagQuery = decltype(&IKelvadonProfile::GetIsAnamorphic);

bool askFlag(IKelvadonProfile& record, FlagQuery query)
{
    VARIANT_BOOL value = VARIANT_FALSE;
    checkHost((record.*query)(&value));
    return value != VARIANT_FALSE;
}

void appendRegions(std::string& post, IKelvadonProfile& record)
{
    char regions[host::kRegionCount];
    size_t count = 0;
    for (LONG region = 1; region <= host::kRegionCount; ++region)
    {
        VARIANT_BOOL value = VARIANT_FALSE;
        checkHost(record.GetRegion(region, &value));
        if (value != VARIANT_FALSE)
        {
            regions[count++] = static_cast<char>('0' + region);
        }
    }
    post += kSegmentOpen;
    if (count == 0)
    {
        post += "All Regions";
    }
    else if (count == 1)
    {
        post += "Region ";
        post += regions[0];
    }
    else
    {
        post += "Regions: ";
        for (size_t i = 0; i < count; ++i)
        {
            if (i != 0)
            {
                post += ", ";
            }
            post += regions[i];
        }
    }
    post += kSegmentClose;
}

void appendFormat(std::string& post, IKelvadonProfile& record)
{
    UniqueBstr ratio;
    checkHost(record.GetAspectRatio(ratio.put()));
    post += kSegmentOpen;
    // The first true flag names the format; the later ones are not asked.
    if (askFlag(record, &IKelvadonProfile::GetIsAnamorphic))
    {
        post += "Anamorphic";
    }
    else if (askFlag(record, &IKelvadonProfile::GetIsWidescreen))
    {
        post += "Widescreen";
    }
    else if (askFlag(record, &IKelvadonProfile::GetIsPanAndScan))
    {
        post += "Pan && Scan";
    }
    else if (askFlag(record, &IKelvadonProfile::GetIsFullFrame))
    {
        post += "Full Frame";
    }
    if (!ratio.empty())
    {
        post += ' ';
        appendAnsi(post, ratio);
        post += ":1";
    }
    post += kFormatClose;
}

void appendLogos(std::string& post, IKelvadonProfile& record)
{
    VARIANT_BOOL dvd = VARIANT_FALSE;
    VARIANT_BOOL hdDvd = VARIANT_FALSE;
    VARIANT_BOOL bluRay = VARIANT_FALSE;
    checkHost(record.GetMediaTypes(&dvd, &hdDvd, &bluRay));
    post += kSegmentOpen;
    if (dvd != VARIANT_FALSE)
    {
        post += kDvdLogo;
    }
    if (hdDvd != VARIANT_FALSE)
    {
        post += kHdDvdLogo;
    }
    if (bluRay != VARIANT_FALSE)
    {
        post += kBluRayLogo;
    }
    post += kSegmentClose;
}

// One block, asking the record in the host's documented order.
void appendBlock(std::string& post, const ProfileId& id, IKelvadonProfile& record)
{
    UniqueBstr suffix;
    checkHost(record.GetTitleSuffix(suffix.put()));
    UniqueBstr title;
    checkHost(record.GetTitle(title.put()));

    post += kPictureOpen;
    post += id;
    post += kPictureClose;

    post += kHeadingOpen;
    appendAnsi(post, title);
    if (!suffix.empty())
    {
        post += kSuffixSeparator;
        appendAnsi(post, suffix);
    }
    post += kHeadingClose;

    appendRegions(post, record);

    DATE released = 0;
    checkHost(record.GetReleaseDate(&released));
    post += kReleaseOpen;
    appendShortDate(post, released);
    post += kSegmentClose;

    appendFormat(post, record);
    appendLogos(post, record);
    post += kBlockClose;
}

} // namespace

std::string BuildPostText(const std::string& header, const std::string& footer,
                          const std::vector<ProfileId>& profileIds, IKelvadonAPI* host)
{
    if (host == nullptr)
    {
        throw Error("The post needs the host application", E_POINTER);
    }
    size_t expected = header.size() + footer.size();
    for (const ProfileId& id : profileIds)
    {
        expected += kBlockMarkup + kBlockVariableGuess + id.size();
    }
    std::string post;
    post.reserve(expected);
    post += header;

    // One record reference for the whole build: the host replaces the record it holds.
    Microsoft::WRL::ComPtr<IKelvadonProfile> record;
    for (const ProfileId& id : profileIds)
    {
        const UniqueBstr wide = wideId(id);
        checkHost(
            host->GetProfile(record.GetAddressOf(), wide.get(), host::kProfileFields, host::kProfileOptions));
        if (record)
        {
            appendBlock(post, id, *record.Get());
        }
    }
    post += footer;
    return post;
}

} // namespace pellwick
