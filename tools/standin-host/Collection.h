// The disc collection the stand-in host serves, read from a JSON file.
//
//     {
//       "flagged": ["085391163927", "000000000000"],      profile IDs in the host's list order;
//                                                          an ID without a profile is allowed
//       "profiles": [
//         {
//           "id": "085391163927",
//           "title": "Casablanca",                         UTF-8
//           "titleSuffix": "Special Edition",              optional
//           "releaseDate": "2003-11-18",                   optional: YYYY-MM-DD, or an OLE date
//                                                          number; absent means 0 (unknown)
//           "aspectRatio": "1.33",                         optional, the first figure of the ratio
//           "format": ["anamorphic", "widescreen", "panAndScan", "fullFrame"],   optional
//           "regions": [1, 2],                             optional, numbers 1 to 6
//           "media": ["DVD", "HD DVD", "Blu-ray"]          optional
//         }
//       ]
//     }
#pragma once

#include "testing/HostDouble.h"

#include <string>
#include <vector>

namespace pellwick::standin
{

struct Disc
{
    std::wstring id;
    test_support::ProfileData data;
};

struct Collection
{
    std::vector<Disc> discs;
    std::vector<std::wstring> flagged;

    // Gives `host` every disc and the flagged list.
    void serve(test_support::HostDouble& host) const;
};

// Reads and checks a collection file. Throws Error naming the file and, where it applies, the
// profile at fault.
Collection loadCollection(const std::wstring& path);

} // namespace pellwick::standin
