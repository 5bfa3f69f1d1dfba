#include "tst_pixel_budget.h"

#include "host/linux/pixel_budget.h"

#include <QTest>

#include <atomic>
#include <thread>

using namespace quendral;

void PixelBudgetTest::letsInWhatFits()
{
    PixelBudget budget(100);
    {
        std::optional<PixelBudget::Lease> first = budget.tryAcquire(60);
        QVERIFY(first);
        QVERIFY(!budget.tryAcquire(50));
        std::optional<PixelBudget::Lease> second = budget.tryAcquire(40);
        QVERIFY(second);
        QCOMPARE(budget.inFlight(), 100);
        // Beside pages in flight a page larger than the budget waits ...
        second.reset();
        QVERIFY(!budget.tryAcquire(150));
        QCOMPARE(budget.inFlight(), 60);
    }
    QCOMPARE(budget.inFlight(), 0);
    // ... and alone it is let in, or it would never be read.
    std::optional<PixelBudget::Lease> huge = budget.tryAcquire(150);
    QVERIFY(huge);
    QVERIFY(!budget.tryAcquire(1));
    PixelBudget::Lease moved = std::move(*huge);
    huge.reset();
    QCOMPARE(budget.inFlight(), 150);
}

void PixelBudgetTest::aWaitingPageGoesOnWhenAnotherEnds()
{
    PixelBudget budget(100);
    std::optional<PixelBudget::Lease> held = budget.tryAcquire(80);
    std::atomic<bool> inside = false;
    std::thread waiting([&] {
        const PixelBudget::Lease lease = budget.acquire(50);
        inside = true;
    });
    held.reset();
    waiting.join();
    QVERIFY(inside);
    QCOMPARE(budget.inFlight(), 0);
}
