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

// What the host says of one profile, asked in the order the block shows it.
struct ProfileAnswers
{
    UniqueBstr titleSuffix;
    UniqueBstr title;
    std::array<char, host::kRegionCount> regions{}; // the digits of the regions it plays in
    size_t regionCount = 0;
    DATE released = 0;
    UniqueBstr aspectRatio;
    std::string_view format; // named by its first true format flag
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

ProfileAnswers ask(IKelvadonProfile& record)
{
    ProfileAnswers answers;
    checkHost(record.GetTitleSuffix(answers.titleSuffix.put()));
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
    checkHost(record.GetAspectRatio(answers.aspectRatio.put()));
    // The later flags are not asked once one is true.
    answers.format = askFlag(record, &IKelvadonProfile::GetIsAnamorphic)   ? "Anamorphic"sv
                     : askFlag(record, &IKelvadonProfile::GetIsWidescreen) ? "Widescreen"sv
                     : askFlag(record, &IKelvadonProfile::GetIsPanAndScan) ? "Pan && Scan"sv
                     : askFlag(record, &IKelvadonProfile::GetIsFullFrame)  ? "Full Frame"sv
                                                                           : ""sv;
    VARIANT_BOOL dvd = VARIANT_FALSE;
    VARIANT_BOOL hdDvd = VARIANT_FALSE;
    VARIANT_BOOL bluRay = VARIANT_FALSE;
    checkHost(record.GetMediaTypes(&dvd, &hdDvd, &bluRay));
    answers.dvd = dvd != VARIANT_FALSE;
    answers.hdDvd = hdDvd != VARIANT_FALSE;
    answers.bluRay = bluRay != VARIANT_FALSE;
    return answers;
}

// A block is written in two passes over the same segments: BlockSize counts the most bytes it
// can take, then BlockText writes it straight into the post, with no room to check on the way.
// Both leave out the null characters of the host's texts and of the IDs: every reader of the
// clipboard's text would stop at the first one and lose the rest of the post. (No ANSI code
// page writes a null byte for anything but a null character.)
class BlockSize
{
  public:
    BlockSize(const AnsiConverter& ansi, const ShortDateFormat& date) noexcept : ansi_(ansi), date_(date)
    {
    }

    void text(std::string_view text) noexcept
    {
        add(text.size());
    }
    void text(char) noexcept
    {
        add(1);
    }
    void id(std::string_view id) noexcept
    {
        add(id.size());
    }
    void hostText(const UniqueBstr& text)
    {
        add(ansi_.maxSize(text.view()));
    }
    void date(DATE) noexcept
    {
        add(date_.maxSize());
    }

    // SIZE_MAX for a count beyond it: no block can be that large.
    size_t bytes() const noexcept
    {
        return bytes_ < SIZE_MAX ? static_cast<size_t>(bytes_) : SIZE_MAX;
    }

  private:
    // Wide enough that the block's few counts cannot overflow it.
    void add(size_t bytes) noexcept
    {
        bytes_ += bytes;
    }

    const AnsiConverter& ansi_;
    const ShortDateFormat& date_;
    unsigned long long bytes_ = 0;
};

class BlockText
{
  public:
    BlockText(char* to, const AnsiConverter& ansi, const ShortDateFormat& date) noexcept
        : start_(to), end_(to), ansi_(ansi), date_(date)
    {
    }

    void text(std::string_view text) noexcept
    {
        end_ = std::copy(text.begin(), text.end(), end_);
    }
    void text(char c) noexcept
    {
        *end_++ = c;
    }
    void id(std::string_view id) noexcept
    {
        end_ = std::remove_copy(id.begin(), id.end(), end_, '\0');
    }
    void hostText(const UniqueBstr& text)
    {
        end_ += ansi_.writeWithoutNulls(text.view(), end_);
    }
    void date(DATE date)
    {
        end_ += date_.write(end_, date);
    }

    size_t bytes() const noexcept
    {
        return static_cast<size_t>(end_ - start_);
    }

  private:
    char* const start_;
    char* end_;
    const AnsiConverter& ansi_;
    const ShortDateFormat& date_;
};

// The segments of one block, in the order of the post.

template <class Out> void writePicture(Out& out, std::string_view id)
{
    out.text(R"([DIV][DIVLEFT][DVDIMG UPC=")"sv);
    out.id(id);
    out.text(R"(" LOCALITY="0"/][/DIVLEFT])"sv);
}

template <class Out> void writeHeading(Out& out, const ProfileAnswers& answers)
{
    out.text(R"([DIVLEFT MARGIN="10px"][FONT COLOR="Navy"][B])"sv);
    out.hostText(answers.title);
    if (!answers.titleSuffix.empty())
    {
        out.text(": "sv);
        out.hostText(answers.titleSuffix);
    }
    out.text("[/B][/FONT][/DIVLEFT][BR][BR]"sv);
}

template <class Out> void writeRegion(Out& out, const ProfileAnswers& answers)
{
    out.text(R"([DIVLEFT MARGIN="10px"])"sv);
    if (answers.regionCount == 0)
    {
        out.text("All Regions"sv);
    }
    else if (answers.regionCount == 1)
    {
        out.text("Region "sv);
        out.text(answers.regions[0]);
    }
    else
    {
        out.text("Regions: "sv);
        for (size_t i = 0; i < answers.regionCount; ++i)
        {
            if (i != 0)
            {
                out.text(", "sv);
            }
            out.text(answers.regions[i]);
        }
    }
    out.text("[/DIVLEFT][BR]"sv);
}

template <class Out> void writeRelease(Out& out, const ProfileAnswers& answers)
{
    out.text(R"([DIVLEFT MARGIN="10px"]Released: )"sv);
    out.date(answers.released);
    out.text("[/DIVLEFT][BR]"sv);
}

template <class Out> void writeFormat(Out& out, const ProfileAnswers& answers)
{
    out.text(R"([DIVLEFT MARGIN="10px"])"sv);
    out.text(answers.format);
    if (!answers.aspectRatio.empty())
    {
        out.text(' ');
        out.hostText(answers.aspectRatio);
        out.text(":1"sv);
    }
    out.text("[/DIVLEFT][BR][BR]"sv);
}

template <class Out> void writeLogo(Out& out, const ProfileAnswers& answers)
{
    out.text(R"([DIVLEFT MARGIN="10px"])"sv);
    if (answers.dvd)
    {
        out.text(R"([IMG SRC="/images/DVDLogo.png"/])"sv);
    }
    if (answers.hdDvd)
    {
        out.text(R"([IMG SRC="/images/HDDVDLogo.png"/])"sv);
    }
    if (answers.bluRay)
    {
        out.text(R"([IMG SRC="/images/BluRayLogo.png"/])"sv);
    }
    out.text("[/DIVLEFT][BR]"sv);
}

template <class Out> void writeBlock(Out& out, std::string_view id, const ProfileAnswers& answers)
{
    writePicture(out, id);
    writeHeading(out, answers);
    writeRegion(out, answers);
    writeRelease(out, answers);
    writeFormat(out, answers);
    writeLogo(out, answers);
    out.text("[/DIV]\r"sv);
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
    // Asked once for the whole post.
    const AnsiConverter ansi;
    const ShortDateFormat& date = shortDateFormat();
    for (const ProfileId& id : profileIds)
    {
        wideId.assignAnsi(id);
        checkHost(host->GetProfile(record.GetAddressOf(), wideId.get(), host::kProfileFields,
                                   host::kProfileOptions));
        if (record)
        {
            const ProfileAnswers answers = ask(*record.Get());
            BlockSize size(ansi, date);
            writeBlock(size, id, answers);
            post.append(size.bytes(), [&](char* to) {
                BlockText block(to, ansi, date);
                writeBlock(block, id, answers);
                return block.bytes();
            });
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
