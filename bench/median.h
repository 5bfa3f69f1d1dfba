#pragma once

#include <QList>

#include <algorithm>

namespace quendral::bench {

// The middle of the runs' figures (the mean of the two middle ones when they are even).
inline double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace quendral::bench
