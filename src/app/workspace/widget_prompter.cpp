/*
 * Asks the user through dialogs and returns the answer from a coroutine, so the event loop keeps
 * running during the question. Each method builds its dialog, registers it with the navigator,
 * opens it and awaits its result code. The dialogs delete themselves on closing, so nothing is
 * read from them after the wait. A dialog closed by the navigator counts as refused: the answer is
 * false, or no files.
 */
#include "workspace/widget_prompter.h"

#include "workspace/route_navigator.h"

#include "base/signal_wait.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace quendral {

namespace {

// Escape and the window's close button call reject(); this one ignores them.
class UndismissableDialog : public QDialog {
public:
    using QDialog::QDialog;
    // The navigator can still close this dialog, because it calls done() directly.
    void reject() override {}
};

QDialog *messageDialog(QDialog *dialog, const QString &title, const QString &body)
{
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title);
    dialog->setModal(true);
    auto *layout = new QVBoxLayout(dialog);
    auto *text = new QLabel(body, dialog);
    // Shown literally, so a file name with angle brackets in it is not read as markup.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setObjectName(QStringLiteral("body"));
    layout->addWidget(text);
    return dialog;
}

// A closed dialog hands the keys back to the window it came from, as a window manager does; on
// a display without one the keys would otherwise go nowhere until a click.
void returnKeysTo(const QPointer<QWidget> &parent)
{
    // The keys go back only when no visible window of the application is active; a window the user
    // has already turned to keeps them.
    const QWidget *active = QApplication::activeWindow();
    if (parent && parent->window()->isVisible() && (!active || !active->isVisible()))
        parent->window()->activateWindow();
}

} // namespace

WidgetPrompter::WidgetPrompter(QWidget *parent, RouteNavigator &navigator) : m_parent(parent), m_navigator(&navigator)
{
}

QCoro::Task<bool> WidgetPrompter::confirm(QString title, QString body, QString noLabel, QString yesLabel)
{
    QPointer<QDialog> dialog = messageDialog(new QDialog(m_parent), title, body);
    auto *buttons = new QDialogButtonBox(dialog);
    // The roles decide the signal: a click here emits rejected() and one on the other button
    // accepted(), which the connections below turn into the dialog's result code.
    QPushButton *no = buttons->addButton(noLabel, QDialogButtonBox::RejectRole);
    QPushButton *yes = buttons->addButton(yesLabel, QDialogButtonBox::AcceptRole);
    yes->setStyleSheet(QStringLiteral("color: #F87171;"));
    // The safe answer takes Enter and Space: a key pressed while typing elsewhere never confirms.
    yes->setAutoDefault(false);
    no->setDefault(true);
    no->setFocus(Qt::OtherFocusReason);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    dialog->layout()->addWidget(buttons);
    // Registered before it opens, so the navigator can close it from the moment it shows.
    m_navigator->pushRoute(dialog);
    dialog->open();
    // open() returns at once and the event loop has not run since, so the user cannot answer
    // before this wait is set up.
    QCoro::Task<int> closing = finishedCode(dialog.data(), QDialog::Rejected);
    const bool confirmed = co_await std::move(closing) == QDialog::Accepted;
    returnKeysTo(m_parent);
    co_return confirmed;
}

QCoro::Task<bool> WidgetPrompter::acknowledge(QString title, QString body, QString buttonLabel)
{
    QPointer<QDialog> dialog = messageDialog(new UndismissableDialog(m_parent), QStringLiteral("⚠ ") + title, body);
    // There is no reject button, so true means the button was pressed and false that the dialog
    // was closed by code.
    auto *buttons = new QDialogButtonBox(dialog);
    buttons->addButton(buttonLabel, QDialogButtonBox::AcceptRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    dialog->layout()->addWidget(buttons);
    m_navigator->pushRoute(dialog);
    dialog->open();
    QCoro::Task<int> closing = finishedCode(dialog.data(), QDialog::Rejected);
    const bool pressed = co_await std::move(closing) == QDialog::Accepted;
    returnKeysTo(m_parent);
    co_return pressed;
}

QCoro::Task<QStringList> WidgetPrompter::pickDocuments()
{
    QPointer<QFileDialog> dialog = new QFileDialog(m_parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    // The filter goes by name only; _importImage() in the controller checks what an image file
    // really holds.
    dialog->setNameFilter(QStringLiteral("Documents (*.pdf *.png *.jpg *.jpeg)"));
    // Taken when chosen: the dialog deletes itself on closing, before this wait resumes.
    auto chosen = std::make_shared<QStringList>();
    // The list is shared between this handler and the waiting coroutine, so it outlives the dialog
    // and the connection that dies with it.
    QObject::connect(dialog, &QFileDialog::filesSelected, dialog, [chosen](const QStringList &files) { *chosen = files; });
    m_navigator->pushRoute(dialog);
    dialog->open();
    QCoro::Task<int> closing = finishedCode(dialog.data(), QDialog::Rejected);
    const bool accepted = co_await std::move(closing) == QDialog::Accepted;
    returnKeysTo(m_parent);
    // An empty list stands for a cancelled picker, and the caller needs no separate flag.
    if (!accepted)
        co_return QStringList();
    co_return *chosen;
}

} // namespace quendral
