// How close the post builder comes to the cost of the host calls it has to make.
//
// For each size the builder runs against an in-memory host that answers at once, and so does a
// bare loop that makes exactly the same host calls per profile and throws the answers away: the
// floor no builder can beat. Each figure is the best of several runs, taken in turn.
//
// Writing the post needs fresh memory, which the floor does not: the "memory" column is the
// cost of allocating, filling and freeing a block of the post's size, and "ratio w/o memory"
// compares the builder without it to the floor.
#include "posting/PostText.h"
#include "posting/ShortDate.h"
#include "testing/HostDouble.h"
#include "win/Error.h"
#include "win/UniqueBstr.h"

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using pellwick::UniqueBstr;
using pellwick::testing::HostDouble;
using pellwick::testing::ProfileData;

namespace
{

volatile size_t g_sink; // keeps the answers alive for the optimiser

double seconds()
{
    static const double frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart);
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / frequency;
}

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

// The host calls the builder makes for one profile, with nothing built from the answers.
void askLikeTheBuilder(IKelvadonProfile& record)
{
    size_t answers = 0;
    BSTR text = nullptr;
    record.GetTitleSuffix(&text);
    answers += SysStringLen(text);
    SysFreeString(text);
    record.GetTitle(&text);
    answers += SysStringLen(text);
    SysFreeString(text);
    VARIANT_BOOL flag = VARIANT_FALSE;
    for (LONG region = 1; region <= 6; ++region)
    {
        record.GetRegion(region, &flag);
        answers += flag != 0;
    }
    DATE date = 0;
    record.GetReleaseDate(&date);
    answers += static_cast<size_t>(date);
    record.GetAspectRatio(&text);
    answers += SysStringLen(text);
    SysFreeString(text);
    if ((record.GetIsAnamorphic(&flag), flag == 0) && (record.GetIsWidescreen(&flag), flag == 0) &&
        (record.GetIsPanAndScan(&flag), flag == 0))
    {
        record.GetIsFullFrame(&flag);
    }
    VARIANT_BOOL dvd = 0, hdDvd = 0, bluRay = 0;
    record.GetMediaTypes(&dvd, &hdDvd, &bluRay);
    answers += static_cast<size_t>(dvd + hdDvd + bluRay);
    g_sink = g_sink + answers;
}

double floorRun(HostDouble& host, const std::vector<UniqueBstr>& wideIds)
{
    const double start = seconds();
    IKelvadonProfile* record = nullptr;
    for (const UniqueBstr& id : wideIds)
    {
        host.GetProfile(&record, id.get(), pellwick::host::kProfileFields, pellwick::host::kProfileOptions);
        if (record != nullptr)
        {
            askLikeTheBuilder(*record);
        }
    }
    if (record != nullptr)
    {
        record->Release();
    }
    return seconds() - start;
}

double buildRun(HostDouble& host, const std::vector<pellwick::ProfileId>& ids, size_t& postSize)
{
    const double start = seconds();
    const std::string post = pellwick::BuildPostText("Header\r\n", "\r\nFooter", ids, &host);
    const double elapsed = seconds() - start;
    postSize = post.size();
    return elapsed;
}

double freshMemoryRun(size_t size)
{
    const double start = seconds();
    std::string block(size, 'x');
    g_sink = g_sink + static_cast<size_t>(block[size / 2]);
    block = std::string();
    return seconds() - start;
}

double peakWorkingSetMiB()
{
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
    {
        return -1;
    }
    return static_cast<double>(counters.PeakWorkingSetSize) / (1024.0 * 1024.0);
}

} // namespace

int main()
{
    try
    {
        pellwick::initializeShortDateFormat();
        std::printf("%9s  %9s  %9s  %6s  %10s  %7s  %9s  %11s\n", "profiles", "build ns", "floor ns", "ratio",
                    "memory ns", "ratio w/o", "post MiB", "peak WS MiB");
        std::printf("%9s  %9s  %9s  %6s  %10s  %7s  %9s  %11s\n", "", "/profile", "/profile", "", "/profile",
                    "memory", "", "so far");
        // Per profile at the first and the last size: build, floor, the builder's own work.
        double first[3] = {};
        double last[3] = {};
        for (const size_t count : {size_t{1000}, size_t{10000}, size_t{100000}})
        {
            auto host = HostDouble::create();
            host->setRecording(false);
            std::vector<pellwick::ProfileId> ids;
            std::vector<UniqueBstr> wideIds;
            ids.reserve(count);
            wideIds.reserve(count);
            for (size_t i = 0; i < count; ++i)
            {
                const unsigned long long number = 7'000'000'000'000ULL + i * 7919;
                const std::wstring id = L"0" + std::to_wstring(number);
                host->addProfile(id, profileFor(i));
                ids.push_back("0" + std::to_string(number));
                wideIds.push_back(UniqueBstr::from(id));
            }

            // About two seconds of runs per size, at least five of each.
            const int runs = std::max(5, static_cast<int>(2'000'000 / count));
            double bestBuild = 1e30;
            double bestFloor = 1e30;
            double bestMemory = 1e30;
            size_t postSize = 0;
            for (int run = 0; run < runs; ++run)
            {
                bestFloor = std::min(bestFloor, floorRun(*host.Get(), wideIds));
                bestBuild = std::min(bestBuild, buildRun(*host.Get(), ids, postSize));
                bestMemory = std::min(bestMemory, freshMemoryRun(postSize));
            }
            if (host->liveProfiles() != 0 || host->refCount() != 1)
            {
                std::fprintf(stderr, "unbalanced references after %zu profiles\n", count);
                return 1;
            }
            const double buildNs = bestBuild * 1e9 / static_cast<double>(count);
            const double floorNs = bestFloor * 1e9 / static_cast<double>(count);
            const double memoryNs = bestMemory * 1e9 / static_cast<double>(count);
            std::printf("%9zu  %9.0f  %9.0f  %6.2f  %10.0f  %9.2f  %9.1f  %11.1f\n", count, buildNs, floorNs,
                        buildNs / floorNs, memoryNs, (buildNs - memoryNs) / floorNs,
                        static_cast<double>(postSize) / (1024.0 * 1024.0), peakWorkingSetMiB());
            std::fflush(stdout);
            const double figures[3] = {buildNs, floorNs, buildNs - floorNs - memoryNs};
            double* const target = first[0] == 0 ? first : last;
            std::copy(figures, figures + 3, target);
        }
        const auto growth = [&](int i) { return (last[i] / first[i] - 1.0) * 100.0; };
        std::printf("ns/profile at the largest size against the smallest: build %+.1f%%, floor %+.1f%%, "
                    "build without floor and memory %+.1f%%\n",
                    growth(0), growth(1), growth(2));
        return 0;
    }
    catch (const pellwick::Error& error)
    {
        std::fprintf(stderr, "error: %s\n", error.what());
        return 1;
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "error: %s\n", error.what());
        return 1;
    }
}
