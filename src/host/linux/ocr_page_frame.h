#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

namespace quendral {

// The pixels the recogniser reads, made from a page image: 8-bit grey or RGB with dark ink on
// light paper, a margin of the page's own background all round when ink touches the image's edge
// (such text is otherwise not read; a margin round a page that needs none can cost a word, as
// Tesseract reads a large lone word less well), turned by quarter turns so that its text stands
// upright. Boxes
// found in these pixels go back to the page image's own pixels through `toImage`.
class OcrPageFrame {
public:
    // Background added on every side where ink touches the edge.
    static constexpr int edgeMargin = 25;

    OcrPageFrame() = default;
    // `quarterTurns` clockwise, 0 to 3; `margin` as pad gave.
    OcrPageFrame(QSize imageSize, int margin, int quarterTurns);

    QSize imageSize() const { return m_imageSize; }
    int quarterTurns() const { return m_quarterTurns; }
    // Pixels of background added on each side.
    int margin() const { return m_margin; }
    // Degrees clockwise by which the frame turns the padded image: 0, 90, 180 or 270.
    int degrees() const { return 90 * m_quarterTurns; }

    // The padded page turned into the frame.
    QImage turn(const QImage &padded) const;
    // A box in the frame's pixels as a box in the page image's, cut to the image.
    QRect toImage(const QRect &inFrame) const;

    // 8-bit grey or RGB. Transparency is composited onto the ground that keeps the ink visible:
    // white under dark ink, black under light ink, which is then inverted so that the ink is
    // dark on light paper as the recogniser and the ink fitter expect.
    static QImage flatten(const QImage &image);
    // The flattened image with `edgeMargin` pixels of its background (the colour of most of its
    // outermost pixels) on every side when ink touches its edge, else as it is; `margin` is set
    // to the pixels added on each side.
    static QImage pad(const QImage &flat, int *margin = nullptr);

private:
    QSize m_imageSize;
    int m_margin = 0;
    int m_quarterTurns = 0;
};

} // namespace quendral
