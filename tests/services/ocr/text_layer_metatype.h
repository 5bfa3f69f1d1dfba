#pragma once

#include "services/ocr/text_layer.h"

#include <QList>
#include <QMetaType>

// Declared once for every test of the binary that passes layer words through QTest's data.
Q_DECLARE_METATYPE(QList<quendral::TextLayerWord>)
