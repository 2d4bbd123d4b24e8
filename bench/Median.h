#pragma once

#include <algorithm>
#include <vector>

// The median of a handful of timings; the benchmarks report medians so that
// one disturbed run does not move the figure.
inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}
