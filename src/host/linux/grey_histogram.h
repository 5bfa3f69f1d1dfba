#pragma once

#include <array>
#include <cstddef>

namespace quendral {

// The value below which half of `count` samples in a 256-bin histogram lie.
inline int histogramMedian(const std::array<int, 256> &histogram, int count)
{
    int seen = 0;
    for (int v = 0; v < 256; ++v) {
        seen += histogram[size_t(v)];
        if (2 * seen >= count)
            return v;
    }
    return 255;
}

} // namespace quendral
