#pragma once

#include <QDialog>

class QLabel;

namespace quendral {

// The modal dialog an export shows while it runs: a spinner and the progress text. Escape and
// the window's close button do nothing; only done() (its owner, or a hand-over) closes it.
class ExportProgressDialog : public QDialog {
    Q_OBJECT
public:
    explicit ExportProgressDialog(const QString &text, QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const;
    void reject() override {}

private:
    QLabel *m_text = nullptr;
};

} // namespace quendral
