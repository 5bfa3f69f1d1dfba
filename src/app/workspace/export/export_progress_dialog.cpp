/*
 * Lays out a modal progress dialog with a busy bar beside one label, whose text setText() replaces
 * while the export runs.
 */
#include "workspace/export/export_progress_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>

namespace quendral {

ExportProgressDialog::ExportProgressDialog(const QString &text, QWidget *parent) : QDialog(parent)
{
    // The dialog deletes itself once done() has closed it, so a plain pointer to it dangles
    // afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    setWindowTitle(QStringLiteral("Exporting"));
    auto *layout = new QHBoxLayout(this);
    auto *spinner = new QProgressBar(this);
    // Equal bounds of 0 make Qt show a moving bar without a percentage.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(48, 8);
    m_text = new QLabel(text, this);
    m_text->setObjectName(QStringLiteral("progressText"));
    m_text->setTextFormat(Qt::PlainText);
    layout->addWidget(spinner);
    layout->addWidget(m_text, 1);
    setMinimumWidth(300);
}

void ExportProgressDialog::setText(const QString &text)
{
    m_text->setText(text);
}

QString ExportProgressDialog::text() const
{
    return m_text->text();
}

} // namespace quendral
