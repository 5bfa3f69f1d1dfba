#pragma once

#include <QFont>
#include <QRectF>
#include <QString>

#include <functional>
#include <vector>

class QPainter;

namespace quendral {

// One frame of the splash as draw operations, computed from the animation value t (0 to 1),
// the canvas size and the text's measures; painting them is separate.
class SplashPainter {
public:
    struct Metrics {
        std::function<qreal(const QString &)> width; // of a text in the title font
        qreal height = 0;                            // of a line in the title font
    };

    struct Op {
        enum class Kind { cursor, text, bar, caption };
        Kind kind;
        QRectF rect;     // cursor and bars; for the caption the canvas, text centred in it
        QPointF origin;  // top left of the text
        QString text;
        qreal opacity = 1.0;
        bool operator==(const Op &) const = default;
    };

    static inline const QString title = QStringLiteral("Quendral AI");
    static inline const QString caption = QStringLiteral("[ REDACTED ]");

    static std::vector<Op> frame(qreal t, qreal width, qreal height, const Metrics &metrics);

    // The title's typeface for a canvas width: Courier bold, 0.12 × width, spacing 0.08 × size.
    static QFont titleFont(qreal width);
    static QFont captionFont(qreal width);
    static Metrics metricsFor(const QFont &font);

    static void paint(QPainter &painter, qreal t, const QSizeF &size);
};

} // namespace quendral
