#pragma once

#include "workspace/export/export_dialogs.h"

#include <QWidget>

class QCheckBox;
class QPushButton;

namespace quendral {

// The content of the hand-over sheet: "Save As…", "Print" and "Share…", the one-time hint on
// the redaction log and the switch that includes it.
class HandOverSheet : public QWidget {
    Q_OBJECT
public:
    explicit HandOverSheet(HandOverSheetModel model, QWidget *parent = nullptr);

    QPushButton *row(HandOverChoice choice) const;
    QCheckBox *csvSwitch() const { return m_switch; }
    QWidget *hint() const { return m_hint; }
    // The panel of the model's notices; null when there are none.
    QWidget *notices() const { return m_notices; }

signals:
    void chosen(quendral::HandOverChoice choice);

private:
    HandOverSheetModel m_model;
    QPushButton *m_rows[3] = {};
    QWidget *m_hint = nullptr;
    QWidget *m_notices = nullptr;
    QCheckBox *m_switch = nullptr;
};

} // namespace quendral
