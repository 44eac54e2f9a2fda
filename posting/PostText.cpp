#include "posting/PostText.h"

#include "host/HostCall.h"
#include "posting/ShortDate.h"
#include "win/Error.h"
#include "win/UniqueBstr.h"

#include <wrl/client.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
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
constexpr auto kNoRegion = "All Regions"sv;
constexpr auto kOneRegion = "Region "sv;
constexpr auto kRegions = "Regions: "sv;
constexpr auto kRegionSeparator = ", "sv;
constexpr auto kRatioEnd = ":1"sv;
constexpr auto kDvdLogo = R"([IMG SRC="/images/DVDLogo.png"/])"sv;
constexpr auto kHdDvdLogo = R"([IMG SRC="/images/HDDVDLogo.png"/])"sv;
constexpr auto kBluRayLogo = R"([IMG SRC="/images/BluRayLogo.png"/])"sv;

enum class PictureFormat
{
    None,
    Anamorphic,
    Widescreen,
    PanAndScan,
    FullFrame,
};

constexpr std::array<std::string_view, 5> kFormatNames = {""sv, "Anamorphic"sv, "Widescreen"sv,
                                                          "Pan && Scan"sv, "Full Frame"sv};

// The markup of one block, its longest variable parts apart from the host's texts, and a guess
// at a whole block for reserving.
constexpr size_t kBlockMarkup = kPictureOpen.size() + kPictureClose.size() + kHeadingOpen.size() +
                                kHeadingClose.size() + 3 * kSegmentOpen.size() + kReleaseOpen.size() +
                                3 * kSegmentClose.size() + kFormatClose.size() + kBlockClose.size();
constexpr size_t kLongestRegions = 25; // "Regions: 1, 2, 3, 4, 5, 6"
constexpr size_t kLongestFixedParts = kSuffixSeparator.size() + kLongestRegions + 11 /* "Pan && Scan" */ + 1 +
                                      kRatioEnd.size() + kDvdLogo.size() + kHdDvdLogo.size() +
                                      kBluRayLogo.size();
// Untouched reserved memory costs nothing but address space, and a guess too small costs a copy
// of the whole post: guess generously.
constexpr size_t kBlockGuess = kBlockMarkup + 224;

// What one record answers, all asked before its block is written, always in the same order.
struct Answers
{
    UniqueBstr suffix;
    UniqueBstr title;
    std::array<char, host::kRegionCount> regions{}; // the true regions' digits
    size_t regionCount = 0;
    DATE released = 0;
    UniqueBstr ratio;
    PictureFormat format = PictureFormat::None;
    bool dvd = false;
    bool hdDvd = false;
    bool bluRay = false;
};

bool askFlag(IKelvadonProfile& record, decltype(&IKelvadonProfile::GetIsAnamorphic) query)
{
    VARIANT_BOOL value = VARIANT_FALSE;
    checkHost((record.*query)(&value));
    return value != VARIANT_FALSE;
}

void ask(IKelvadonProfile& record, Answers& answers)
{
    checkHost(record.GetTitleSuffix(answers.suffix.put()));
    checkHost(record.GetTitle(answers.title.put()));
    for (LONG region = 1; region <= host::kRegionCount; ++region)
    {
        VARIANT_BOOL value = VARIANT_FALSE;
        checkHost(record.GetRegion(region, &value));
        if (value != VARIANT_FALSE)
        {
            answers.regions[answers.regionCount++] = static_cast<char>('0' + region);
        }
    }
    checkHost(record.GetReleaseDate(&answers.released));
    checkHost(record.GetAspectRatio(answers.ratio.put()));
    // The first true flag names the format; the later ones are not asked.
    answers.format = askFlag(record, &IKelvadonProfile::GetIsAnamorphic)   ? PictureFormat::Anamorphic
                     : askFlag(record, &IKelvadonProfile::GetIsWidescreen) ? PictureFormat::Widescreen
                     : askFlag(record, &IKelvadonProfile::GetIsPanAndScan) ? PictureFormat::PanAndScan
                     : askFlag(record, &IKelvadonProfile::GetIsFullFrame)  ? PictureFormat::FullFrame
                                                                           : PictureFormat::None;
    VARIANT_BOOL dvd = VARIANT_FALSE;
    VARIANT_BOOL hdDvd = VARIANT_FALSE;
    VARIANT_BOOL bluRay = VARIANT_FALSE;
    checkHost(record.GetMediaTypes(&dvd, &hdDvd, &bluRay));
    answers.dvd = dvd != VARIANT_FALSE;
    answers.hdDvd = hdDvd != VARIANT_FALSE;
    answers.bluRay = bluRay != VARIANT_FALSE;
}

// The most bytes the ANSI code page needs for one UTF-16 unit.
size_t ansiBytesPerUnit()
{
    static const size_t bytes = [] {
        CPINFO info{};
        if (!GetCPInfo(CP_ACP, &info) || info.MaxCharSize < 1)
        {
            return size_t{3};
        }
        return static_cast<size_t>(std::min(info.MaxCharSize, 3u));
    }();
    return bytes;
}

size_t maxAnsiLength(const UniqueBstr& text)
{
    const size_t length = text.view().size();
    if (length > INT_MAX / 4)
    {
        throw Error("Text is too long");
    }
    return length * ansiBytesPerUnit();
}

// Inlined with the markup's constant lengths, so the pieces are copied without a call.
inline char* put(char* to, std::string_view text) noexcept
{
    std::memcpy(to, text.data(), text.size());
    return to + text.size();
}

// Writes a wide text in the ANSI code page with the system's default best-fit mapping, into room
// for maxAnsiLength(text) characters. Plain ASCII, which every ANSI code page holds as the same
// bytes, is copied directly.
char* putAnsi(char* to, const UniqueBstr& text)
{
    const std::wstring_view wide = text.view();
    if (std::all_of(wide.begin(), wide.end(), [](wchar_t c) { return c < 0x80; }))
    {
        return std::transform(wide.begin(), wide.end(), to, [](wchar_t c) { return static_cast<char>(c); });
    }
    const int length = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), to,
                                           static_cast<int>(maxAnsiLength(text)), nullptr, nullptr);
    if (length <= 0)
    {
        throwLastError();
    }
    return to + length;
}

char* putRegions(char* to, const Answers& answers) noexcept
{
    if (answers.regionCount == 0)
    {
        return put(to, kNoRegion);
    }
    if (answers.regionCount == 1)
    {
        to = put(to, kOneRegion);
        *to++ = answers.regions[0];
        return to;
    }
    to = put(to, kRegions);
    for (size_t i = 0; i < answers.regionCount; ++i)
    {
        if (i != 0)
        {
            to = put(to, kRegionSeparator);
        }
        *to++ = answers.regions[i];
    }
    return to;
}

// Appends one block. It is written piece by piece into `scratch`, made large enough for its
// longest form (and kept from block to block), then appended in one piece.
void appendBlock(std::string& post, std::string& scratch, const ProfileId& id, const Answers& answers,
                 const ShortDateFormat& dates)
{
    const size_t longest = kBlockMarkup + kLongestFixedParts + id.size() + maxAnsiLength(answers.title) +
                           maxAnsiLength(answers.suffix) + maxAnsiLength(answers.ratio) + dates.maxLength();
    if (scratch.size() < longest)
    {
        scratch.resize(std::max(longest, 2 * scratch.size()));
    }
    char* const begin = scratch.data();
    char* to = begin;

    to = put(to, kPictureOpen);
    to = put(to, id);
    to = put(to, kPictureClose);

    to = put(to, kHeadingOpen);
    to = putAnsi(to, answers.title);
    if (!answers.suffix.empty())
    {
        to = put(to, kSuffixSeparator);
        to = putAnsi(to, answers.suffix);
    }
    to = put(to, kHeadingClose);

    to = put(to, kSegmentOpen);
    to = putRegions(to, answers);
    to = put(to, kSegmentClose);

    to = put(to, kReleaseOpen);
    to = dates.write(to, answers.released);
    to = put(to, kSegmentClose);

    to = put(to, kSegmentOpen);
    to = put(to, kFormatNames[static_cast<size_t>(answers.format)]);
    if (!answers.ratio.empty())
    {
        *to++ = ' ';
        to = putAnsi(to, answers.ratio);
        to = put(to, kRatioEnd);
    }
    to = put(to, kFormatClose);

    to = put(to, kSegmentOpen);
    if (answers.dvd)
    {
        to = put(to, kDvdLogo);
    }
    if (answers.hdDvd)
    {
        to = put(to, kHdDvdLogo);
    }
    if (answers.bluRay)
    {
        to = put(to, kBluRayLogo);
    }
    to = put(to, kSegmentClose);

    to = put(to, kBlockClose);
    post.append(begin, static_cast<size_t>(to - begin));
}

// The profile ID as the host takes it, converted from the ANSI code page. One BSTR serves the
// whole build and is rewritten in place while the length stays; the host only reads it during
// the call.
class WideId
{
  public:
    BSTR set(const ProfileId& id)
    {
        if (id.size() > INT_MAX)
        {
            throw Error("Text is too long");
        }
        const bool ascii =
            std::all_of(id.begin(), id.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        const int ansiLength = static_cast<int>(id.size());
        const int length = ascii || id.empty()
                               ? ansiLength
                               : MultiByteToWideChar(CP_ACP, 0, id.data(), ansiLength, nullptr, 0);
        if (length < 0 || (length == 0 && !id.empty()))
        {
            throwLastError();
        }
        if (bstr_.get() == nullptr || SysStringLen(bstr_.get()) != static_cast<UINT>(length))
        {
            bstr_.reset(SysAllocStringLen(nullptr, static_cast<UINT>(length)));
            if (bstr_.get() == nullptr)
            {
                throw std::bad_alloc();
            }
        }
        if (ascii)
        {
            std::transform(id.begin(), id.end(), bstr_.get(), [](char c) { return static_cast<wchar_t>(c); });
        }
        else if (length > 0)
        {
            MultiByteToWideChar(CP_ACP, 0, id.data(), ansiLength, bstr_.get(), length);
        }
        return bstr_.get();
    }

  private:
    UniqueBstr bstr_;
};

} // namespace

std::string BuildPostText(const std::string& header, const std::string& footer,
                          const std::vector<ProfileId>& profileIds, IKelvadonAPI* host)
{
    if (host == nullptr)
    {
        throw Error("The post needs the host application", E_POINTER);
    }
    const ShortDateFormat& dates = shortDateFormat();
    size_t expected = header.size() + footer.size();
    for (const ProfileId& id : profileIds)
    {
        expected += kBlockGuess + id.size();
    }
    std::string post;
    post.reserve(expected);
    post += header;

    // One record reference for the whole build: the host replaces the record it holds.
    Microsoft::WRL::ComPtr<IKelvadonProfile> record;
    WideId wideId;
    std::string scratch;
    for (const ProfileId& id : profileIds)
    {
        checkHost(host->GetProfile(record.GetAddressOf(), wideId.set(id), host::kProfileFields,
                                   host::kProfileOptions));
        if (record)
        {
            Answers answers;
            ask(*record.Get(), answers);
            appendBlock(post, scratch, id, answers, dates);
        }
    }
    post += footer;
    return post;
}

} // namespace pellwick
