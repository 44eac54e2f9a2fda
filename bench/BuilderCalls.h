// The host calls that the post builder makes, for the benchmarks' limits: what no builder can go
// below.
#pragma once

#include "host/PluginInterface.h"
#include "win/UniqueBstr.h"

#include <windows.h>
#include <oleauto.h>

#include <cstddef>

namespace pellwick::bench
{

// Keeps the answers alive for the optimiser.
inline volatile std::size_t answerSink;

// The host calls the builder makes for one profile, with nothing built from the answers.
inline void askLikeTheBuilder(IKelvadonProfile& record)
{
    size_t answers = 0;
    UniqueBstr suffix;
    record.GetTitleSuffix(suffix.put());
    answers += suffix.view().size();
    UniqueBstr title;
    record.GetTitle(title.put());
    answers += title.view().size();
    VARIANT_BOOL flag = VARIANT_FALSE;
    for (LONG region = 1; region <= 6; ++region)
    {
        record.GetRegion(region, &flag);
        answers += flag != 0;
    }
    DATE date = 0;
    record.GetReleaseDate(&date);
    answers += static_cast<size_t>(date);
    UniqueBstr ratio;
    record.GetAspectRatio(ratio.put());
    answers += ratio.view().size();
    if ((record.GetIsAnamorphic(&flag), flag == 0) && (record.GetIsWidescreen(&flag), flag == 0) &&
        (record.GetIsPanAndScan(&flag), flag == 0))
    {
        record.GetIsFullFrame(&flag);
    }
    VARIANT_BOOL dvd = 0, hdDvd = 0, bluRay = 0;
    record.GetMediaTypes(&dvd, &hdDvd, &bluRay);
    answers += static_cast<size_t>(dvd + hdDvd + bluRay);
    answerSink = answerSink + answers;
}

// Every profile's calls in the builder's order: GetProfile with a ready wide ID (the host
// replaces the record it holds), then the record's queries.
template <class WideIds> void askForEveryProfile(IKelvadonAPI& host, const WideIds& wideIds)
{
    IKelvadonProfile* record = nullptr;
    for (const auto& id : wideIds)
    {
        host.GetProfile(&record, id.get(), host::kProfileFields, host::kProfileOptions);
        if (record != nullptr)
        {
            askLikeTheBuilder(*record);
        }
    }
    if (record != nullptr)
    {
        record->Release();
    }
}

} // namespace pellwick::bench
