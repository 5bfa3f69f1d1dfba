#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

namespace quendral {

// The pixels the recogniser reads, made from a page image: 8-bit grey or RGB with dark ink on
// light paper, a margin of the page's own background all round (text that touches the image's
// edge is otherwise not read), turned by quarter turns so that its text stands upright. Boxes
// found in these pixels go back to the page image's own pixels through `toImage`.
class OcrPageFrame {
public:
    // Background added on every side.
    static constexpr int margin = 25;

    OcrPageFrame() = default;
    // `quarterTurns` clockwise, 0 to 3.
    OcrPageFrame(QSize imageSize, int quarterTurns);

    QSize imageSize() const { return m_imageSize; }
    int quarterTurns() const { return m_quarterTurns; }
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
    // The flattened image with `margin` pixels of its background (the colour of most of its
    // outermost pixels) on every side.
    static QImage pad(const QImage &flat);

private:
    QSize m_imageSize;
    int m_quarterTurns = 0;
};

} // namespace quendral
