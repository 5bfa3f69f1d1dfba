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

// A one-page Letter PDF written by hand around a content stream given byte for byte, filter
// named (FlateDecode, say) or none: the way to a damaged page that a PDF library would not write.
QByteArray handWrittenPdf(const QByteArray &content, const QByteArray &filter = {});

// One Letter page of a hand-written PDF: its content stream byte for byte, the stream's filter
// (none when empty) and the page's resources.
struct HandWrittenPage {
    QByteArray content;
    QByteArray filter;
    QByteArray resources = "<< >>";
};
QByteArray handWrittenPdf(const QList<HandWrittenPage> &pages);

} // namespace quendral::test
