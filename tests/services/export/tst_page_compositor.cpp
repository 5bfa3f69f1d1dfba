/*
 * Checks, pixel by pixel, how black-outs are burned into a page image. A synthetic page goes
 * through PageCompositor::composite, and the result is compared with an expected rectangle, with
 * the geometry of a turned polygon, or with a second composition of fewer boxes. Where whitePage
 * supplies the background, a black pixel can only come from a burned box.
 */
#include "tst_page_compositor.h"

#include "services/export/export_exception.h"
#include "services/export/page_compositor.h"

#include "blackouts.h"
#include "box_geometry.h"

#include <QPolygonF>
#include <QTest>

#include <cmath>
#include <numbers>

using namespace quendral;
using quendral::test::blackouts;
using quendral::test::outsideBy;
using quendral::test::turnedBox;

namespace {

bool isBlack(const QImage &image, int x, int y)
{
    const QRgb c = image.pixel(x, y);
    return qRed(c) == 0 && qGreen(c) == 0 && qBlue(c) == 0;
}

// At the default size the last column is 399 and the last row 299, the limits that the clipping
// rows expect.
QImage whitePage(int width = 400, int height = 300)
{
    QImage page(width, height, QImage::Format_RGB32);
    page.fill(Qt::white);
    return page;
}

} // namespace

void PageCompositorTest::snapsAnAxisAlignedBoxOutwardExactly_data()
{
    QTest::addColumn<PageRect>("rect");
    QTest::addColumn<QRect>("expectedBlack"); // empty: nothing black

    // A QRect made from two points includes both corners, so the exclusive edges 302 and 222
    // appear as 301 and 221.
    QTest::newRow("(100,200,300,220) blackens exactly (98,198,302,222)")
        << PageRect{100, 200, 300, 220} << QRect(QPoint(98, 198), QPoint(301, 221));
    // The numbers fit a margin of 2 added before snapping: 10.5 - 2 = 8.5 goes down to 8, and
    // 30.75 + 2 = 32.75 goes up to 33, which makes 32 the last black column.
    QTest::newRow("fractional edges snap outward, never inward")
        << PageRect{10.5, 20.25, 30.75, 40.9} << QRect(QPoint(8, 18), QPoint(32, 42));
    QTest::newRow("a box at the left edge is clipped at 0")
        << PageRect{0, 10, 50, 30} << QRect(QPoint(0, 8), QPoint(51, 31));
    QTest::newRow("a box past the right edge is clipped at the width")
        << PageRect{380, 10, 450, 30} << QRect(QPoint(378, 8), QPoint(399, 31));
    QTest::newRow("a box past the bottom edge is clipped at the height")
        << PageRect{10, 290, 30, 350} << QRect(QPoint(8, 288), QPoint(31, 299));
    QTest::newRow("a box wholly off the page changes nothing") << PageRect{500, 500, 600, 600} << QRect();
}

void PageCompositorTest::snapsAnAxisAlignedBoxOutwardExactly()
{
    QFETCH(PageRect, rect);
    QFETCH(QRect, expectedBlack);

    const QImage out = PageCompositor::composite(whitePage(), blackouts({rect}, {0.0}));
    QCOMPARE(out.format(), QImage::Format_RGB888);
    QCOMPARE(out.size(), QSize(400, 300));
    for (int y = 0; y < out.height(); ++y) {
        for (int x = 0; x < out.width(); ++x) {
            // Comparing both ways over the whole page catches a missing black pixel as well as a
            // stray one; a null QRect contains no point.
            if (isBlack(out, x, y) != expectedBlack.contains(x, y))
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) is %3").arg(x).arg(y).arg(isBlack(out, x, y) ? "black" : "white")));
        }
    }
}

void PageCompositorTest::coversEveryPixelATurnedBoxTouches_data()
{
    QTest::addColumn<PageRect>("rect");
    QTest::addColumn<double>("angle");

    QTest::newRow("0.1 rad") << PageRect{100, 100, 300, 130} << 0.1;
    QTest::newRow("0.5 rad") << PageRect{100, 100, 300, 130} << 0.5;
    QTest::newRow("pi/2") << PageRect{100.5, 100.25, 300.5, 130.75} << std::numbers::pi / 2;
    QTest::newRow("negative angle") << PageRect{100, 100, 300, 130} << -0.3;
    // Clipping first would move the centre of this box and uncover ink at the edge.
    QTest::newRow("box at the left edge keeps its own centre") << PageRect{0, 150, 120, 180} << 0.4;
}

void PageCompositorTest::coversEveryPixelATurnedBoxTouches()
{
    QFETCH(PageRect, rect);
    QFETCH(double, angle);

    const QImage out = PageCompositor::composite(whitePage(), blackouts({rect}, {angle}));
    const QPolygonF box = turnedBox(rect, angle, PageCompositor::inflation);
    for (int y = 0; y < out.height(); ++y) {
        for (int x = 0; x < out.width(); ++x) {
            // A grid of 25 sample points represents the pixel's area. The offsets run from 0.01 to
            // 0.01 + 4 * 0.245 = 0.99, which keeps them off the borders shared with neighbouring
            // pixels.
            bool touched = false;
            for (int i = 0; i <= 4 && !touched; ++i) {
                for (int j = 0; j <= 4 && !touched; ++j)
                    touched = outsideBy(box, QPointF(x + 0.01 + i * 0.245, y + 0.01 + j * 0.245)) < 0;
            }
            if (touched && !isBlack(out, x, y))
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) is touched but not black").arg(x).arg(y)));
            // Pixels in between, untouched but with a centre at most 1.5 from the box, may have
            // either colour. That leaves room for rounding outward without accepting a box that is
            // much too large.
            if (!touched && outsideBy(box, QPointF(x + 0.5, y + 0.5)) > 1.5 && isBlack(out, x, y))
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) is far outside but black").arg(x).arg(y)));
        }
    }
}

// Three boxes come with a single angle. The first is turned by 0.3, and the areas around the other
// two must match compositions in which each stands alone with angle 0.
void PageCompositorTest::missingAnglesCountAsZero()
{
    const QList<PageRect> rects{{20, 20, 60, 40}, {100, 100, 140, 120}, {200, 200, 240, 220}};
    const QImage out = PageCompositor::composite(whitePage(), blackouts(rects, {0.3}));
    const QImage second = PageCompositor::composite(whitePage(), blackouts({rects[1]}, {0.0}));
    const QImage third = PageCompositor::composite(whitePage(), blackouts({rects[2]}, {0.0}));
    for (const QRect area : {QRect(90, 90, 70, 40), QRect(190, 190, 70, 40)}) {
        const QImage &alone = area.x() == 90 ? second : third;
        QCOMPARE(out.copy(area), alone.copy(area));
    }
    // Two equal areas could both be blank, so these corner pixels prove that the boxes were drawn:
    // 100 - 2 = 98 and 240 + 2 - 1 = 241.
    QVERIFY(isBlack(out, 98, 98));
    QVERIFY(isBlack(out, 241, 221));
}

void PageCompositorTest::refusesABoxWithoutAPosition()
{
    QVERIFY_THROWS_EXCEPTION(ExportException,
                             PageCompositor::composite(whitePage(), blackouts({PageRect{std::nan(""), 0, 10, 10}})));
    QVERIFY_THROWS_EXCEPTION(ExportException, PageCompositor::composite(whitePage(), blackouts({PageRect{0, 0, 10, 10}},
                                                                        {std::numeric_limits<double>::infinity()})));
}

void PageCompositorTest::burnsOnlyActiveBlackOuts()
{
    // Removed and cleared black-outs travel with the page but stay readable, even one whose
    // position is broken.
    QList<Redaction> page = blackouts({{20, 20, 60, 40}, {100, 100, 140, 120}, {200, 200, 240, 220}});
    page[1].state = RedactionState::removed;
    page[2].state = RedactionState::cleared;
    // On an active box such a coordinate makes composite throw, so this passes only if the state
    // is consulted before the position.
    page[2].rect.left = std::nan("");
    const QImage out = PageCompositor::composite(whitePage(), page);
    QCOMPARE(out, PageCompositor::composite(whitePage(), {page[0]}));
    QVERIFY(isBlack(out, 40, 30));
    QVERIFY(!isBlack(out, 120, 110));
}

void PageCompositorTest::drawsThePageOnOpaqueWhite()
{
    QImage page(40, 30, QImage::Format_ARGB32);
    // These pixels hold zero in every channel, so dropping the alpha without a white background
    // would turn them black.
    page.fill(Qt::transparent);
    page.setPixel(5, 5, qRgba(10, 200, 30, 255));
    const QImage out = PageCompositor::composite(page, {});
    QCOMPARE(out.pixel(0, 0), qRgb(255, 255, 255));
    QCOMPARE(out.pixel(5, 5), qRgb(10, 200, 30));
}
