#pragma once

#include <QByteArray>
#include <QList>
#include <QRectF>

#include <optional>

namespace quendral::test {

// One page of a PDF made for a test, in points with the origin at the bottom left.
struct FixturePage {
    double width = 612;
    double height = 792;
    int rotate = 0;
    std::optional<QRectF> cropBox;
    // A black rectangle drawn on the page; none when empty.
    QRectF ink;
};

// A PDF written with libharu; userPassword non-empty locks it.
QByteArray makeFixturePdf(const QList<FixturePage> &pages, const QByteArray &userPassword = {});

} // namespace quendral::test
