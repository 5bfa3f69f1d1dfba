#pragma once

class QStyle;
class QObject;

namespace quendral {

// The tick boxes of the export sheets: a light ring when off, filled with a dark check mark
// when on, both well above 3:1 on the sheets' dark panel (the default box is a dark square on
// it, so off and on could hardly be told apart). The style belongs to `owner`.
QStyle *tickBoxStyle(QObject *owner);

} // namespace quendral
