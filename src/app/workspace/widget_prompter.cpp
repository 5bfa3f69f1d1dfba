#include "workspace/widget_prompter.h"

#include "workspace/route_navigator.h"

#include <QCoroSignal>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quendral {

namespace {

// Escape and the window's close button call reject(); this one ignores them.
class UndismissableDialog : public QDialog {
public:
    using QDialog::QDialog;
    void reject() override {}
};

QDialog *messageDialog(QDialog *dialog, const QString &title, const QString &body)
{
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title);
    dialog->setModal(true);
    auto *layout = new QVBoxLayout(dialog);
    auto *text = new QLabel(body, dialog);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setObjectName(QStringLiteral("body"));
    layout->addWidget(text);
    return dialog;
}

} // namespace

WidgetPrompter::WidgetPrompter(QWidget *parent, RouteNavigator &navigator) : m_parent(parent), m_navigator(&navigator)
{
}

QCoro::Task<bool> WidgetPrompter::confirm(QString title, QString body, QString noLabel, QString yesLabel)
{
    QPointer<QDialog> dialog = messageDialog(new QDialog(m_parent), title, body);
    auto *buttons = new QDialogButtonBox(dialog);
    QPushButton *no = buttons->addButton(noLabel, QDialogButtonBox::RejectRole);
    QPushButton *yes = buttons->addButton(yesLabel, QDialogButtonBox::AcceptRole);
    yes->setStyleSheet(QStringLiteral("color: #EF4444;"));
    no->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    dialog->layout()->addWidget(buttons);
    m_navigator->pushRoute(dialog);
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    co_return result == QDialog::Accepted;
}

QCoro::Task<bool> WidgetPrompter::acknowledge(QString title, QString body, QString buttonLabel)
{
    QPointer<QDialog> dialog = messageDialog(new UndismissableDialog(m_parent), QStringLiteral("⚠ ") + title, body);
    auto *buttons = new QDialogButtonBox(dialog);
    buttons->addButton(buttonLabel, QDialogButtonBox::AcceptRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    dialog->layout()->addWidget(buttons);
    m_navigator->pushRoute(dialog);
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    co_return result == QDialog::Accepted;
}

QCoro::Task<QStringList> WidgetPrompter::pickDocuments()
{
    QPointer<QFileDialog> dialog = new QFileDialog(m_parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setNameFilter(QStringLiteral("Documents (*.pdf *.png *.jpg *.jpeg)"));
    m_navigator->pushRoute(dialog);
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    if (result != QDialog::Accepted || !dialog)
        co_return QStringList();
    co_return dialog->selectedFiles();
}

} // namespace quendral
