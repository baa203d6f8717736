#pragma once
// One time scale for every limit of the test suite. OVU_TEST_TIME_SCALE (a whole
// number, default 1; 3 in a sanitizer build) multiplies every deadline a test
// waits against: QTRY_* (redefined below), QSignalSpy::wait and the waits for a
// helper process or simulator (through scaled()), QtTest's watchdog, and, in
// ctest, each test's limit (tests/timescale/). On a slow or loaded machine
// raise the scale instead of a single number.
//
// A value under test keeps its own number: a 3000 ms reply time-out still
// fires at 3000 ms; only the wait that watches for it is scaled.
//
// Every ovu_test source gets this header first (a forced include), so the
// QTRY_* macros are scaled everywhere without an include of their own.

#include <QtTest/qtestcase.h>
#include <QByteArray>
#include <QtGlobal>
#include <climits>
#include <cstdio>

#ifndef OVU_TEST_TIME_SCALE_DEFAULT
#define OVU_TEST_TIME_SCALE_DEFAULT 1
#endif

namespace TestTime {

// The factor, read once. A value that is not a whole number of at least 1 is
// reported and replaced by the default.
inline int Factor()
{
    static const int factor = [] {
        const int fallback = OVU_TEST_TIME_SCALE_DEFAULT;
        if (!qEnvironmentVariableIsSet("OVU_TEST_TIME_SCALE"))
            return fallback;
        bool ok = false;
        const int value = qEnvironmentVariableIntValue("OVU_TEST_TIME_SCALE", &ok);
        if (ok && value >= 1)
            return value;
        std::fprintf(stderr, "OVU_TEST_TIME_SCALE=%s is not a whole number of at least 1; using %d\n",
                     qgetenv("OVU_TEST_TIME_SCALE").constData(), fallback);
        return fallback;
    }();
    return factor;
}

// A deadline of ms milliseconds on this machine.
inline int scaled(int ms)
{
    const qint64 value = qint64(ms) * Factor();
    return value > INT_MAX ? INT_MAX : int(value);
}

namespace detail {
// QtTest reads its per-function watchdog (5 minutes unless QTEST_FUNCTION_TIMEOUT
// says otherwise) when the test functions start; scale it before main runs.
inline const bool watchdogScaled = [] {
    if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", QByteArray::number(scaled(5 * 60 * 1000)));
    return true;
}();
} // namespace detail

} // namespace TestTime

// QtTest's own QTRY_IMPL with the deadline (the given one, or QTRY_VERIFY's and
// QTRY_COMPARE's 5000 ms) scaled. So a QTRY_*_WITH_TIMEOUT takes its limit at
// time scale 1: a TestTime::scaled() value there would be scaled twice.
//
// QtTest's version goes on waiting twice as long again after a missed deadline
// (QTRY_TIMEOUT_DEBUG_IMPL), to say whether a longer one would have done; a
// missing event would then fail its check only after three times its limit.
// Here the check fails at the deadline.
#undef QTRY_IMPL
#define QTRY_IMPL(expr, timeout)                                                                   \
    const int qt_test_timeoutValue = TestTime::scaled(timeout);                                   \
    const int qt_test_step = qt_test_timeoutValue < 350 ? qt_test_timeoutValue / 7 + 1 : 50;      \
    { QTRY_LOOP_IMPL((expr), qt_test_timeoutValue, qt_test_step); }
