#pragma once

#include "workspace/export/export_dialogs.h"

#include <QDialog>

class QPushButton;

namespace quendral {

// One question of the export's checks: icon and title, the body, amber notes, an italic
// footer, a no and a yes button. Escape answers no.
class ExportQuestionDialog : public QDialog {
    Q_OBJECT
public:
    explicit ExportQuestionDialog(const ExportQuestion &question, QWidget *parent = nullptr);

    QPushButton *noButton() const { return m_no; }
    QPushButton *yesButton() const { return m_yes; }

private:
    QPushButton *m_no = nullptr;
    QPushButton *m_yes = nullptr;
};

} // namespace quendral
