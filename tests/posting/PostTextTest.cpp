// The post text builder against the host double, through the real interfaces.
#include "posting/PostText.h"

#include "posting/ShortDate.h"
#include "testing/HostDouble.h"
#include "tests/support/ThrownError.h"
#include "win/Error.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

using Microsoft::WRL::ComPtr;
using pellwick::BuildPostText;
using pellwick::Error;
using pellwick::test_support::HostDouble;
using pellwick::test_support::ProfileData;
using Calls = std::vector<std::string>;
using Op = HostDouble::Op;

namespace
{

// The variable parts of one expected block; a row names only what differs from a profile with
// nothing set. Every member has an initializer, so designated initializers may leave any out.
struct Block
{
    std::string id = "ID";
    std::string heading{};
    std::string regions = "All Regions";
    std::string released = "12/30/1899"; // day 0 of the host's dates
    std::string format{};
    std::string logos{};
};

std::string block(const Block& b)
{
    return "[DIV][DIVLEFT][DVDIMG UPC=\"" + b.id + "\" LOCALITY=\"0\"/][/DIVLEFT]" +
           "[DIVLEFT MARGIN=\"10px\"][FONT COLOR=\"Navy\"][B]" + b.heading + "[/B][/FONT][/DIVLEFT][BR][BR]" +
           "[DIVLEFT MARGIN=\"10px\"]" + b.regions + "[/DIVLEFT][BR]" +
           "[DIVLEFT MARGIN=\"10px\"]Released: " + b.released + "[/DIVLEFT][BR]" +
           "[DIVLEFT MARGIN=\"10px\"]" + b.format + "[/DIVLEFT][BR][BR]" + "[DIVLEFT MARGIN=\"10px\"]" +
           b.logos + "[/DIVLEFT][BR]" + "[/DIV]\r";
}

const std::string kDvd = "[IMG SRC=\"/images/DVDLogo.png\"/]";
const std::string kHdDvd = "[IMG SRC=\"/images/HDDVDLogo.png\"/]";
const std::string kBluRay = "[IMG SRC=\"/images/BluRayLogo.png\"/]";

// Every test starts from English (United States), whatever ran before in the process.
class PostText : public testing::Test
{
  protected:
    void SetUp() override
    {
        SetThreadLocale(MAKELCID(0x0409, SORT_DEFAULT));
        pellwick::initializeShortDateFormat();
    }
    void TearDown() override
    {
        SetUp();
    }

    // No reference is left behind by a build, whatever its outcome.
    static void expectBalanced(HostDouble& host, const std::string& row = {})
    {
        EXPECT_EQ(0, host.liveProfiles()) << row;
        EXPECT_EQ(1u, host.refCount()) << row;
        EXPECT_EQ(0u, host.unexpectedCalls()) << row;
    }

    ComPtr<HostDouble> host_ = HostDouble::create();
};

std::string readFixture(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    EXPECT_TRUE(file.good()) << path;
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

} // namespace

TEST_F(PostText, OneProfilesBlock)
{
    struct Row
    {
        const char* name;
        ProfileData profile;
        Block expected;
    };
    const Row rows[] = {
        {"nothing set", {}, {}},
        {"title without suffix", {.title = L"Heat"}, {.heading = "Heat"}},
        {"title and suffix",
         {.title = L"Heat", .titleSuffix = L"Director's Cut"},
         {.heading = "Heat: Director's Cut"}},
        {"suffix alone", {.titleSuffix = L"Extras"}, {.heading = ": Extras"}},
        {"region 4 only", {.regions = {false, false, false, true}}, {.regions = "Region 4"}},
        {"regions 1 and 2", {.regions = {true, true}}, {.regions = "Regions: 1, 2"}},
        {"all six regions",
         {.regions = {true, true, true, true, true, true}},
         {.regions = "Regions: 1, 2, 3, 4, 5, 6"}},
        {"region 6 only", {.regions = {false, false, false, false, false, true}}, {.regions = "Region 6"}},
        {"release date", {.releaseDate = 38415.75}, {.released = "3/4/2005"}},
        {"anamorphic and widescreen",
         {.aspectRatio = L"1.85", .widescreen = true, .anamorphic = true},
         {.format = "Anamorphic 1.85:1"}},
        {"widescreen without ratio", {.widescreen = true}, {.format = "Widescreen"}},
        {"ratio without flag", {.aspectRatio = L"2.35"}, {.format = " 2.35:1"}},
        {"pan and scan",
         {.aspectRatio = L"1.33", .panAndScan = true, .fullFrame = true},
         {.format = "Pan && Scan 1.33:1"}},
        {"full frame", {.fullFrame = true}, {.format = "Full Frame"}},
        {"all media", {.dvd = true, .hdDvd = true, .bluRay = true}, {.logos = kDvd + kHdDvd + kBluRay}},
        {"DVD and Blu-ray", {.dvd = true, .bluRay = true}, {.logos = kDvd + kBluRay}},
        {"HD DVD", {.hdDvd = true}, {.logos = kHdDvd}},
    };
    for (const Row& row : rows)
    {
        auto host = HostDouble::create();
        host->addProfile(L"ID", row.profile);
        EXPECT_EQ("H" + block(row.expected) + "F", BuildPostText({"H", "F"}, {"ID"}, host.Get())) << row.name;
        expectBalanced(*host.Get(), row.name);
    }
}

TEST_F(PostText, NoProfilesGiveHeaderThenFooter)
{
    EXPECT_EQ("Header\r\nFooter", BuildPostText({"Header\r\n", "Footer"}, {}, host_.Get()));
    EXPECT_EQ("", BuildPostText({"", ""}, {}, host_.Get()));
    EXPECT_TRUE(host_->calls().empty());
}

TEST_F(PostText, IdIsCopiedUnescapedAndPassedAsWideText)
{
    host_->addProfile(L"A\"B&<\xE9>", {.title = L"T"});
    const std::string id = "A\"B&<\xE9>";
    EXPECT_EQ(block({.id = id, .heading = "T"}), BuildPostText({"", ""}, {id}, host_.Get()));
    EXPECT_EQ("GetProfile(" + id + ",1668,0)", host_->calls().front());
}

TEST_F(PostText, ProfilesWithoutRecordAddNothing)
{
    host_->addProfile(L"A", {.title = L"First"});
    host_->addProfile(L"B", {.title = L"Second"});
    const std::string post =
        BuildPostText({"Head", "Foot"}, {"missing1", "A", "missing2", "B", "missing3"}, host_.Get());
    EXPECT_EQ("Head" + block({.id = "A", .heading = "First"}) + block({.id = "B", .heading = "Second"}) +
                  "Foot",
              post);
    EXPECT_EQ(5u, host_->callCount(Op::GetProfile));
    EXPECT_EQ(2u, host_->callCount(Op::GetTitle));
    expectBalanced(*host_.Get());
}

// One record reference serves the whole build: each GetProfile gets the previous record back.
TEST_F(PostText, OneRecordReferenceIsPassedInAndOut)
{
    host_->addProfile(L"A", {});
    host_->addProfile(L"B", {});
    BuildPostText({"", ""}, {"A", "B", "nope", "A"}, host_.Get());
    EXPECT_EQ(2u, host_->recordsReplaced()) << "B replaces A, nothing replaces B, A replaces nothing";
    expectBalanced(*host_.Get());
}

TEST_F(PostText, CallOrderForOneProfile)
{
    host_->addProfile(L"A", {.widescreen = true, .anamorphic = false, .panAndScan = true, .fullFrame = true});
    BuildPostText({"", ""}, {"A"}, host_.Get());
    EXPECT_EQ((Calls{"GetProfile(A,1668,0)", "GetTitleSuffix", "GetTitle", "GetRegion(1)", "GetRegion(2)",
                     "GetRegion(3)", "GetRegion(4)", "GetRegion(5)", "GetRegion(6)", "GetReleaseDate",
                     "GetAspectRatio", "GetIsAnamorphic", "GetIsWidescreen", "GetMediaTypes"}),
              host_->calls());
}

TEST_F(PostText, FlagsAfterTheFirstTrueOneAreNotAsked)
{
    struct Row
    {
        const char* name;
        ProfileData profile;
        Calls flagsAsked;
    };
    const Row rows[] = {
        {"anamorphic", {.widescreen = true, .anamorphic = true, .panAndScan = true}, {"GetIsAnamorphic"}},
        {"widescreen", {.widescreen = true, .fullFrame = true}, {"GetIsAnamorphic", "GetIsWidescreen"}},
        {"pan and scan",
         {.panAndScan = true, .fullFrame = true},
         {"GetIsAnamorphic", "GetIsWidescreen", "GetIsPanAndScan"}},
        {"none", {}, {"GetIsAnamorphic", "GetIsWidescreen", "GetIsPanAndScan", "GetIsFullFrame"}},
    };
    for (const Row& row : rows)
    {
        auto host = HostDouble::create();
        host->addProfile(L"A", row.profile);
        BuildPostText({"", ""}, {"A"}, host.Get());
        Calls asked;
        for (const std::string& call : host->calls())
        {
            if (call.starts_with("GetIs"))
            {
                asked.push_back(call);
            }
        }
        EXPECT_EQ(row.flagsAsked, asked) << row.name;
    }
}

TEST_F(PostText, AnyNonZeroBooleanIsTrue)
{
    host_->setTrueValue(1);
    host_->addProfile(L"A", {.widescreen = true, .regions = {false, true}, .bluRay = true});
    EXPECT_EQ(block({.id = "A", .regions = "Region 2", .format = "Widescreen", .logos = kBluRay}),
              BuildPostText({"", ""}, {"A"}, host_.Get()));
}

TEST_F(PostText, NonNegativeResultsAreSuccess)
{
    host_->addProfile(L"A", {.title = L"T", .regions = {true}});
    host_->failOn(Op::GetRegion, S_FALSE);
    host_->failOn(Op::GetTitle, static_cast<HRESULT>(0x00040001));
    EXPECT_EQ(block({.id = "A", .heading = "T", .regions = "Region 1"}),
              BuildPostText({"", ""}, {"A"}, host_.Get()));
}

TEST_F(PostText, GoldenPostIsByteExact)
{
    host_->addProfile(L"025192012325", {.title = L"The Thin Man",
                                        .titleSuffix = L"Special Edition",
                                        .aspectRatio = L"1.33",
                                        .releaseDate = 38415,
                                        .fullFrame = true,
                                        .regions = {true},
                                        .dvd = true});
    host_->addProfile(L"9780000000001", {.title = L"Am\u00e9lie",
                                         .aspectRatio = L"2.35",
                                         .releaseDate = 37134.5,
                                         .widescreen = true,
                                         .anamorphic = true,
                                         .regions = {false, true, false, true},
                                         .dvd = true,
                                         .bluRay = true});
    host_->addProfile(L"ABC\"1", {.title = L"Heat",
                                  .widescreen = true,
                                  .regions = {true, true, true, true, true, true},
                                  .dvd = true,
                                  .hdDvd = true,
                                  .bluRay = true});
    host_->addProfile(L"X5", {.title = L"Blade Runner",
                              .titleSuffix = L"The Final Cut",
                              .aspectRatio = L"1.78",
                              .releaseDate = 39434,
                              .panAndScan = true,
                              .hdDvd = true});
    host_->addProfile(L"X6", {.aspectRatio = L"1.85", .releaseDate = 36000, .regions = {false, false, true}});

    const std::string post =
        BuildPostText({"Selling these, all in great shape:\r\n\r\n", "\r\nPM me with offers.\r\nThanks"},
                      {"025192012325", "9780000000001", "MISSING", "ABC\"1", "X5", "X6"}, host_.Get());
    const std::string golden = readFixture("fixtures/golden_post.txt");
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(golden, post);
    expectBalanced(*host_.Get());
}

// A failure at any operation for the second profile ends the build with the host's error, and
// every record is released.
TEST_F(PostText, HostFailureForTheSecondProfileDiscardsThePost)
{
    struct Row
    {
        Op op;
        unsigned onCall; // the second profile's call of the operation
        HRESULT hr;
    };
    const Row rows[] = {
        {Op::GetProfile, 2, E_FAIL},
        {Op::GetTitleSuffix, 2, E_OUTOFMEMORY},
        {Op::GetTitle, 2, static_cast<HRESULT>(0x80041234)},
        {Op::GetRegion, 7, DISP_E_EXCEPTION},
        {Op::GetRegion, 12, E_ACCESSDENIED},
        {Op::GetReleaseDate, 2, E_FAIL},
        {Op::GetAspectRatio, 2, E_FAIL},
        {Op::GetIsAnamorphic, 2, E_FAIL},
        {Op::GetIsWidescreen, 2, E_FAIL},
        {Op::GetIsPanAndScan, 2, E_FAIL},
        {Op::GetIsFullFrame, 2, E_FAIL},
        {Op::GetMediaTypes, 2, E_UNEXPECTED},
    };
    for (const Row& row : rows)
    {
        const std::string name =
            std::string(HostDouble::opName(row.op)) + " call " + std::to_string(row.onCall);
        auto host = HostDouble::create();
        host->addProfile(L"A", {.title = L"First"});
        host->addProfile(L"B", {.title = L"Second"});
        host->addProfile(L"C", {.title = L"Third"});
        host->failOn(row.op, row.hr, L"Kelvadon failed at " + std::wstring(name.begin(), name.end()) + L".",
                     row.onCall);
        SCOPED_TRACE(name);
        const Error error = THROWN_ERROR(BuildPostText({"H", "F"}, {"A", "B", "C"}, host.Get()));
        EXPECT_EQ("Kelvadon failed at " + name, error.message()) << name;
        EXPECT_EQ(row.hr, error.code()) << name;
        EXPECT_EQ(2u, host->callCount(Op::GetProfile)) << name << ": the build went on";
        expectBalanced(*host.Get(), name);
    }
}

TEST_F(PostText, InvalidReleaseDateEndsTheBuild)
{
    host_->addProfile(L"A", {.releaseDate = 1e7});
    EXPECT_EQ("Invalid date: 10000000 is not a day of the years 1 to 9999",
              THROWN_ERROR(BuildPostText({"", ""}, {"A"}, host_.Get())).message());
    expectBalanced(*host_.Get());
}

TEST_F(PostText, WithoutAHostThereIsNoPost)
{
    EXPECT_EQ(E_POINTER, THROWN_ERROR(BuildPostText({"", ""}, {}, nullptr)).code());
}

TEST_F(PostText, GermanShortDate)
{
    ASSERT_TRUE(SetThreadLocale(MAKELCID(0x0407, SORT_DEFAULT)));
    pellwick::initializeShortDateFormat();
    host_->addProfile(L"A", {.releaseDate = 38415});
    const std::string post = BuildPostText({"", ""}, {"A"}, host_.Get());
    // Wine writes German dates d.M.yyyy, Windows dd.MM.yyyy.
    const bool german = post == block({.id = "A", .released = "4.3.2005"}) ||
                        post == block({.id = "A", .released = "04.03.2005"});
    EXPECT_TRUE(german) << post;
}

// Text the ANSI code page lacks becomes a look-alike or the default character, not an error.
TEST_F(PostText, TitleOutsideTheCodePage)
{
    ASSERT_EQ(1252u, GetACP());
    host_->addProfile(L"A", {.title = L"\u0100m\u00e9lie \u2603", .titleSuffix = L"\u041c\u0438\u0440"});
    EXPECT_EQ(block({.id = "A", .heading = "Am\xE9lie ?: ???"}), BuildPostText({"", ""}, {"A"}, host_.Get()));
}

// A null character would end the post for every reader of the clipboard's text: it is left out
// of what is written, and the rest of the text stays as it is.
TEST_F(PostText, NullCharactersAreLeftOutOfThePost)
{
    using namespace std::string_literals;
    host_->addProfile(L"ID\0X"s, {.title = L"\0He\0at\0"s,
                                  .titleSuffix = L"Cut\0"s,
                                  .aspectRatio = L"2.\0"
                                                 L"35"s});
    host_->addProfile(L"B"s, {.titleSuffix = L"\0"s});
    const std::string post = BuildPostText({"H", "F"}, {"ID\0X"s, "B"}, host_.Get());
    EXPECT_EQ("H" + block({.id = "IDX", .heading = "Heat: Cut", .format = " 2.35:1"}) +
                  block({.id = "B", .heading = ": "}) + "F",
              post);
    EXPECT_EQ("GetProfile(ID\0X,1668,0)"s, host_->calls().front())
        << "the host is asked for the ID as listed";
}

// A block far beyond the room set aside per profile, with texts that the system converts and
// null characters among them: the post grows to take it whole, and only the nulls are left out.
TEST_F(PostText, ABlockLargerThanItsRoomIsWrittenWhole)
{
    using namespace std::string_literals;
    std::wstring title;
    for (int i = 0; i < 50'000; ++i)
    {
        title += L"Am\u00e9lie\0"s;
    }
    const std::string id(20'000, '7');
    host_->addProfile(std::wstring(id.begin(), id.end()),
                      {.title = title, .titleSuffix = std::wstring(100'000, L'x'), .aspectRatio = L"1.85"});
    host_->addProfile(L"B", {.title = L"Heat"});
    std::string heading;
    for (int i = 0; i < 50'000; ++i)
    {
        heading += "Am\xE9lie";
    }
    heading += ": " + std::string(100'000, 'x');
    EXPECT_EQ("H" + block({.id = id, .heading = heading, .format = " 1.85:1"}) +
                  block({.id = "B", .heading = "Heat"}) + "F",
              BuildPostText({"H", "F"}, {id, "B"}, host_.Get()));
    expectBalanced(*host_.Get());
}

// The dialog builds into its own block and drops it when a host call fails: nothing is kept.
// Each build sets aside room for 150,000 blocks (about 73 MiB); a hundred of them would not fit
// in the address space of a 32-bit process together.
TEST_F(PostText, AFailedBuildLeavesNoMemoryBehind)
{
    host_->setRecording(false);
    host_->addProfile(L"A", {.title = L"First"});
    host_->failOn(Op::GetTitle, E_FAIL, L"Kelvadon failed");
    const std::vector<pellwick::ProfileId> ids(150000, "A");
    for (int round = 0; round < 100; ++round)
    {
        pellwick::GlobalText post;
        THROWN_ERROR(BuildPostText(post, {"H", "F"}, ids, host_.Get()));
        ASSERT_GE(post.capacity(), ids.size() * 400) << "round " << round << ": earlier blocks were kept";
    }
    expectBalanced(*host_.Get());
}
