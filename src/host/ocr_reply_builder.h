#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

namespace quendral {

// What a recogniser reports, before it becomes the vision OCR channel's reply.
struct RecognisedWord {
    QString text;
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
};

struct RecognisedLine {
    QString text;
    QList<RecognisedWord> words;
};

// The "extractText" reply: "fullText", "words" (with their line index and their span in the
// line's text, UTF-16 units), "lines" (each the union of its word boxes). No "textAngle": the
// boxes handed in are already upright.
QVariantMap buildOcrReply(const QList<RecognisedLine> &lines);

} // namespace quendral
