#pragma once

// Built into every test source ahead of its own includes. A QTRY_* wait ends as soon as its
// condition holds; only its limit changes here. QtTest's default of five seconds is missed by a
// two-core machine running eight test programs beside a build, where a screen that settles in
// 0.1 s alone may take several seconds: without a limit of their own, waits allow this much.
#include <QtTest/qtestcase.h>

#define QUENDRAL_TRY_TIMEOUT_MS 30000

#undef QTRY_VERIFY
#undef QTRY_VERIFY2
#undef QTRY_COMPARE
#undef QTRY_COMPARE_EQ
#undef QTRY_COMPARE_NE
#undef QTRY_COMPARE_LT
#undef QTRY_COMPARE_LE
#undef QTRY_COMPARE_GT
#undef QTRY_COMPARE_GE
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, QUENDRAL_TRY_TIMEOUT_MS)
#define QTRY_VERIFY2(expr, messageExpression)                                                                     \
    QTRY_VERIFY2_WITH_TIMEOUT(expr, messageExpression, QUENDRAL_TRY_TIMEOUT_MS)
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT(expr, expected, QUENDRAL_TRY_TIMEOUT_MS)
#define QTRY_COMPARE_EQ(left, right) QTRY_COMPARE_EQ_WITH_TIMEOUT(left, right, QUENDRAL_TRY_TIMEOUT_MS)
#define QTRY_COMPARE_NE(left, right) QTRY_COMPARE_NE_WITH_TIMEOUT(left, right, QUENDRAL_TRY_TIMEOUT_MS)
#define QTRY_COMPARE_LT(left, right) QTRY_COMPARE_LT_WITH_TIMEOUT(left, right, QUENDRAL_TRY_TIMEOUT_MS)
#define QTRY_COMPARE_LE(left, right) QTRY_COMPARE_LE_WITH_TIMEOUT(left, right, QUENDRAL_TRY_TIMEOUT_MS)
#define QTRY_COMPARE_GT(left, right) QTRY_COMPARE_GT_WITH_TIMEOUT(left, right, QUENDRAL_TRY_TIMEOUT_MS)
#define QTRY_COMPARE_GE(left, right) QTRY_COMPARE_GE_WITH_TIMEOUT(left, right, QUENDRAL_TRY_TIMEOUT_MS)
