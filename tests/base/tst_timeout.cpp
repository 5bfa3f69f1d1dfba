/*
 * Checks withTimeout with coroutines that wait on a FakeDelay, which the tests move on by hand, so
 * limits are met to the millisecond without real waiting. Work and limit share the same delay, and
 * test::await then collects the result or the exception.
 */
#include "tst_timeout.h"

#include "await.h"
#include "fake_delay.h"
#include "base/timeout.h"

#include <QTest>

#include <memory>

using namespace quendral;
using namespace std::chrono_literals;

namespace {

// The flag is shared and apart from the result, so a test can see the work finish after its waiter
// has gone.
QCoro::Task<int> slowWork(FakeDelay &delay, std::chrono::milliseconds takes, std::shared_ptr<bool> done)
{
    co_await delay.wait(takes);
    *done = true;
    co_return 42;
}

QCoro::Task<int> failingWork(FakeDelay &delay)
{
    // Waits first, so the exception comes from resumed work and not from the initial call.
    co_await delay.wait(10ms);
    throw std::runtime_error("model crashed");
}

QCoro::Task<void> voidWork(FakeDelay &delay, std::chrono::milliseconds takes)
{
    co_await delay.wait(takes);
}

} // namespace

void TimeoutTest::returnsAtTheLimitWhileTheWorkGoesOn()
{
    FakeDelay delay;
    auto done = std::make_shared<bool>(false);
    auto wait = withTimeout(slowWork(delay, 500ms, done), 100ms, delay);
    delay.advance(99ms);
    QVERIFY(!wait.isReady());
    delay.advance(1ms);
    QVERIFY(wait.isReady());
    QCOMPARE(test::await(std::move(wait)), std::optional<int>());
    QVERIFY(!*done);
    // 99, 1 and 400 ms add up to the 500 the work takes: the limit ended the wait, not the work.
    delay.advance(400ms);
    QVERIFY(*done);
}

void TimeoutTest::returnsTheResultWhenInTime()
{
    FakeDelay delay;
    auto done = std::make_shared<bool>(false);
    auto wait = withTimeout(slowWork(delay, 50ms, done), 100ms, delay);
    delay.advance(50ms);
    QCOMPARE(test::await(std::move(wait)), std::optional<int>(42));
    // The limit's timer firing later changes nothing.
    delay.advance(100ms);
}

void TimeoutTest::rethrowsTheWorksFailure()
{
    FakeDelay delay;
    auto wait = withTimeout(failingWork(delay), 100ms, delay);
    delay.advance(10ms);
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, test::await(std::move(wait)));
}

void TimeoutTest::voidWorkReportsWhetherItFinished()
{
    FakeDelay delay;
    auto quick = withTimeout(voidWork(delay, 10ms), 100ms, delay);
    auto slow = withTimeout(voidWork(delay, 200ms), 100ms, delay);
    delay.advance(100ms);
    QVERIFY(test::await(std::move(quick)));
    QVERIFY(!test::await(std::move(slow)));
    // Brings the slow work to its 200 ms, so it ends while the delay still exists.
    delay.advance(100ms);
}
