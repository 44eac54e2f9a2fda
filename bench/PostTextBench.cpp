// What the user waits for after "Copy to Clipboard", against what no builder can beat.
//
// At each size the same in-memory host answers four runs, taken in interleaved rounds (their
// order turning from round to round), each writing into fresh memory:
//
//   floor   the host calls the builder makes, answers thrown away
//   limit   the floor plus one write of the post's bytes into a fresh global memory block
//   build   BuildPostText into a GlobalText, as the dialog calls it
//   click   the build plus the clipboard hand-over: finish, open, empty, set, close, step by
//           step as the dialog takes them. The time inside SetClipboardData itself is left
//           out (and shown apart): on Windows it only takes the block over, while Wine copies
//           the block to its server, which would hide the plug-in's own cost.
//
// Each figure is the median over the rounds: of ns per profile, and of the ratios taken within
// each round. Memory is measured in a round of its own, before the timed ones: the working set
// sampled during a click against the working set before it. See bench/README.md.
#include "bench/BuilderCalls.h"
#include "bench/Seconds.h"
#include "posting/PostText.h"
#include "posting/ShortDate.h"
#include "testing/HostDouble.h"
#include "win/Clipboard.h"
#include "win/Error.h"
#include "win/GlobalText.h"
#include "win/Text.h"
#include "win/UniqueBstr.h"

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

using pellwick::GlobalText;
using pellwick::ProfileId;
using pellwick::UniqueBstr;
using pellwick::UniqueHglobal;
using pellwick::test_support::HostDouble;
using pellwick::test_support::ProfileData;

namespace
{

const std::string kHeader = "These are the discs I have for sale/trade:\r\n\r\n";
const std::string kFooter = "\r\nPM me.";

using pellwick::bench::seconds;

// Profiles of a varied collection: every format flag pattern, region mix and media mix.
ProfileData profileFor(size_t i)
{
    static const wchar_t* const titles[] = {L"The Thin Man", L"Am\u00e9lie",   L"Blade Runner",
                                            L"Heat",         L"Seven Samurai", L"The Third Man"};
    static const wchar_t* const ratios[] = {L"1.33", L"1.78", L"1.85", L"2.35", L""};
    ProfileData p;
    p.title = titles[i % 6] + std::wstring(L" ") + std::to_wstring(i);
    p.titleSuffix = i % 3 == 0 ? L"Special Edition" : L"";
    p.aspectRatio = ratios[i % 5];
    p.releaseDate = 30000.0 + static_cast<double>(i % 15000);
    p.anamorphic = i % 4 == 0;
    p.widescreen = i % 4 == 1;
    p.panAndScan = i % 4 == 2;
    p.fullFrame = i % 8 == 3;
    for (size_t r = 0; r < p.regions.size(); ++r)
    {
        p.regions[r] = ((i >> r) & 1) != 0;
    }
    p.dvd = i % 2 == 0;
    p.hdDvd = i % 5 == 0;
    p.bluRay = i % 3 != 0;
    return p;
}

// One size: the host, its IDs as the dialog holds them and as the host takes them, and the
// post they give.
struct Collection
{
    Microsoft::WRL::ComPtr<HostDouble> host = HostDouble::create();
    std::vector<ProfileId> ids;
    std::vector<UniqueBstr> wideIds;
    std::string post;
};

void fill(Collection& c, size_t count)
{
    c.host->setRecording(false);
    c.ids.reserve(count);
    c.wideIds.reserve(count);
    for (size_t i = 0; i < count; ++i)
    {
        const std::wstring id = L"0" + std::to_wstring(7'000'000'000'000ULL + i * 7919);
        c.host->addProfile(id, profileFor(i));
        c.ids.push_back(pellwick::toAnsi(id));
        c.wideIds.push_back(UniqueBstr::from(id));
    }
    c.post = pellwick::BuildPostText({kHeader, kFooter}, c.ids, c.host.Get());
}

// The floor, and with `block` the limit: the post's bytes are written into it in one go after
// the calls (a builder must write them, but no builder can write them in fewer or larger steps).
double floorRun(Collection& c, char* block)
{
    const double start = seconds();
    pellwick::bench::askForEveryProfile(*c.host.Get(), c.wideIds);
    if (block != nullptr)
    {
        std::memcpy(block, c.post.data(), c.post.size() + 1);
    }
    return seconds() - start;
}

double limitRun(Collection& c)
{
    const double start = seconds();
    UniqueHglobal memory(GlobalAlloc(GMEM_MOVEABLE, c.post.size() + 1));
    auto* block = static_cast<char*>(GlobalLock(memory.get()));
    if (block == nullptr)
    {
        throw std::bad_alloc();
    }
    const double calls = floorRun(c, block);
    GlobalUnlock(memory.get());
    const double elapsed = seconds() - start;
    (void)calls;
    memory.reset(); // freed outside the figure, as the build's and the click's blocks are
    return elapsed;
}

double buildRun(Collection& c)
{
    GlobalText post;
    const double start = seconds();
    pellwick::BuildPostText(post, {kHeader, kFooter}, c.ids, c.host.Get());
    const double elapsed = seconds() - start;
    pellwick::bench::answerSink = pellwick::bench::answerSink + post.size();
    return elapsed;
}

// The click path; `inSetClipboardData` gets the time left out.
double clickRun(Collection& c, HWND owner, double& inSetClipboardData)
{
    const double start = seconds();
    GlobalText post;
    pellwick::BuildPostText(post, {kHeader, kFooter}, c.ids, c.host.Get());
    double set = 0;
    {
        UniqueHglobal block = post.finish();
        pellwick::ScopedClipboard clipboard = pellwick::ScopedClipboard::open(owner);
        clipboard.empty();
        const double setStart = seconds();
        if (SetClipboardData(CF_TEXT, block.get()) == nullptr)
        {
            pellwick::throwLastError();
        }
        set = seconds() - setStart;
        block.release();
    }
    inSetClipboardData = set;
    return seconds() - start - set;
}

void emptyClipboard(HWND owner)
{
    pellwick::ScopedClipboard::open(owner).empty();
}

size_t workingSet()
{
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters.WorkingSetSize;
}

// The working set above the one before a click, at its highest: sampled every 1,000 profiles
// inside the host's GetProfile, after the build and after the hand-over.
size_t clickMemory(Collection& c, HWND owner)
{
    emptyClipboard(owner);
    const size_t baseline = workingSet();
    size_t highest = baseline;
    size_t calls = 0;
    c.host->onGetProfile([&](std::wstring_view) {
        if (++calls % 1000 == 0)
        {
            highest = std::max(highest, workingSet());
        }
    });
    GlobalText post;
    pellwick::BuildPostText(post, {kHeader, kFooter}, c.ids, c.host.Get());
    highest = std::max(highest, workingSet());
    {
        pellwick::ClipboardText ready = pellwick::clipboardText(std::move(post), GetSystemDefaultLCID());
        pellwick::ScopedClipboard clipboard = pellwick::ScopedClipboard::open(owner);
        clipboard.empty();
        clipboard.setText(std::move(ready), "the post");
        highest = std::max(highest, workingSet());
    }
    highest = std::max(highest, workingSet());
    c.host->onGetProfile(nullptr);
    emptyClipboard(owner);
    return highest - baseline;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Figures
{
    double floorNs, limitNs, buildNs, clickNs;
    double limitRatio, buildRatio, clickRatio, clickToLimit;
    double setMs;
};

Figures measure(Collection& c, HWND owner, int rounds)
{
    const auto perProfile = [&](double s) { return s * 1e9 / static_cast<double>(c.ids.size()); };
    std::vector<double> floorNs, limitNs, buildNs, clickNs, limitRatio, buildRatio, clickRatio, clickToLimit,
        set;
    for (int round = 0; round < rounds; ++round)
    {
        std::array<double, 4> t{};
        double inSet = 0;
        for (int k = 0; k < 4; ++k)
        {
            switch ((round + k) % 4)
            {
            case 0:
                t[0] = floorRun(c, nullptr);
                break;
            case 1:
                t[1] = limitRun(c);
                break;
            case 2:
                t[2] = buildRun(c);
                break;
            default:
                t[3] = clickRun(c, owner, inSet);
                emptyClipboard(owner); // outside the figures: every click finds an empty clipboard
                break;
            }
        }
        floorNs.push_back(perProfile(t[0]));
        limitNs.push_back(perProfile(t[1]));
        buildNs.push_back(perProfile(t[2]));
        clickNs.push_back(perProfile(t[3]));
        limitRatio.push_back(t[1] / t[0]);
        buildRatio.push_back(t[2] / t[0]);
        clickRatio.push_back(t[3] / t[0]);
        clickToLimit.push_back(t[3] / t[1]);
        set.push_back(inSet * 1e3);
    }
    return {median(floorNs),    median(limitNs),    median(buildNs),      median(clickNs), median(limitRatio),
            median(buildRatio), median(clickRatio), median(clickToLimit), median(set)};
}

} // namespace

int main()
{
    try
    {
        pellwick::initializeShortDateFormat();
        const HWND owner = CreateWindowExA(0, "STATIC", "post bench", 0, 0, 0, 0, 0, nullptr, nullptr,
                                           GetModuleHandleA(nullptr), nullptr);
        if (owner == nullptr)
        {
            pellwick::throwLastError();
        }
        std::printf("%9s %7s %7s %7s %7s | %6s %6s %6s %7s | %7s | %8s %8s %7s\n", "profiles", "floor",
                    "limit", "build", "click", "limit", "build", "click", "click", "set", "post", "WS above",
                    "WS");
        std::printf("%9s %7s %7s %7s %7s | %6s %6s %6s %7s | %7s | %8s %8s %7s\n", "", "ns/prof", "ns/prof",
                    "ns/prof", "ns/prof", "/floor", "/floor", "/floor", "/limit", "ms", "MiB", "base MiB",
                    "/post");
        std::vector<std::pair<size_t, Figures>> results;
        for (const size_t count : {size_t{1000}, size_t{10000}, size_t{100000}})
        {
            Collection c;
            fill(c, count);
            const double memory = static_cast<double>(clickMemory(c, owner));
            // About two seconds of rounds per size, at least nine.
            const int rounds = std::max(9, static_cast<int>(1'000'000 / count));
            const Figures f = measure(c, owner, rounds);
            if (c.host->liveProfiles() != 0 || c.host->refCount() != 1)
            {
                std::fprintf(stderr, "unbalanced references after %zu profiles\n", count);
                return 1;
            }
            const double postMiB = static_cast<double>(c.post.size()) / (1024.0 * 1024.0);
            std::printf(
                "%9zu %7.0f %7.0f %7.0f %7.0f | %6.2f %6.2f %6.2f %7.2f | %7.2f | %8.2f %8.2f %7.2f\n", count,
                f.floorNs, f.limitNs, f.buildNs, f.clickNs, f.limitRatio, f.buildRatio, f.clickRatio,
                f.clickToLimit, f.setMs, postMiB, memory / (1024.0 * 1024.0),
                memory / static_cast<double>(c.post.size()));
            std::fflush(stdout);
            results.emplace_back(count, f);
        }
        const Figures& small = results.front().second;
        const Figures& large = results.back().second;
        std::printf("click ns/profile at %zu against %zu profiles: %+.1f%%; the floor's own growth %+.1f%%; "
                    "with it taken out (click/floor) %+.1f%%\n",
                    results.back().first, results.front().first, (large.clickNs / small.clickNs - 1) * 100,
                    (large.floorNs / small.floorNs - 1) * 100,
                    (large.clickRatio / small.clickRatio - 1) * 100);
        std::printf("the builder's own work (build - limit) in ns/profile:");
        for (const auto& [count, f] : results)
        {
            std::printf(" %.0f at %zu", f.buildNs - f.limitNs, count);
        }
        std::printf("\n");
        DestroyWindow(owner);
        return 0;
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "error: %.*s\n", static_cast<int>(pellwick::exceptionText(error).size()),
                     pellwick::exceptionText(error).data());
        return 1;
    }
}
