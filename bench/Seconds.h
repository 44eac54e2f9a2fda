// The benchmarks' clock: the performance counter, in seconds.
#pragma once

#include <windows.h>

namespace pellwick::bench
{

inline double seconds()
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

} // namespace pellwick::bench
