/*
 * Builds the modal dialogs of the settings page and turns its two questions into coroutines that
 * give true only when the dialog was accepted. The dialogs are opened without blocking and delete
 * themselves on closing, so a question reads nothing but the result code once its wait is over.
 * The progress dialog has no question: it goes back to the caller, who has to end it with done().
 */
#include "settings_dialogs.h"

#include "shell/account/account_widgets.h"
#include "shell/account/settings_account_state.h"

#include "base/signal_wait.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>


namespace quendral {

using namespace account_ui;

namespace {

QString redButtonStyle(const QColor &red)
{
    // name() gives the colour as "#rrggbb" without alpha, so 0xFFB91C1C is written into the style
    // as #b91c1c. The disabled colours are fixed and do not follow the argument.
    return QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 8px;"
                          " padding: 8px 16px; font-weight: bold; }"
                          " QPushButton:disabled { background: #4B1F1F; color: #9CA3AF; }")
        .arg(red.name());
}

// QDialog turns both Escape and the window's close button into reject(), so doing nothing there
// keeps the dialog open. done() does not pass through reject() and still closes it.
class UndismissableDialog : public QDialog {
public:
    using QDialog::QDialog;
    void reject() override {}
};

// Common setup for the dialogs here. The caller must not use the dialog after it has closed,
// because it is then deleted. An empty title adds no heading, which the progress dialog relies on.
QVBoxLayout *dialogFrame(QDialog *dialog, const QString &title)
{
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    dialog->setWindowTitle(title);
    auto *layout = new QVBoxLayout(dialog);
    if (!title.isEmpty())
        layout->addWidget(plainLabel(title, 18, true, dialog->palette().color(QPalette::WindowText), dialog));
    return layout;
}

} // namespace

QCoro::Task<bool> askSignOut(QWidget *parent)
{
    auto *dialog = new QDialog(parent);
    QVBoxLayout *layout = dialogFrame(dialog, QStringLiteral("Sign Out"));
    layout->addWidget(plainLabel(QStringLiteral("Are you sure you want to sign out?"), 14, false, grey, dialog));
    auto *buttons = new QDialogButtonBox(dialog);
    QPushButton *cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancel"));
    QPushButton *yes = buttons->addButton(QStringLiteral("Sign Out"), QDialogButtonBox::AcceptRole);
    yes->setObjectName(QStringLiteral("confirm"));
    yes->setStyleSheet(redButtonStyle(errorRed));
    // The safe answer takes Enter and Space.
    yes->setAutoDefault(false);
    cancel->setDefault(true);
    cancel->setFocus(Qt::OtherFocusReason);
    // The button box reports by role, so "Sign Out" ends in accept() and "Cancel" in reject(), the
    // same path Escape takes in this plain QDialog.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog->open();
    QCoro::Task<int> closed = finishedCode(dialog, QDialog::Rejected);
    const int result = co_await std::move(closed);
    co_return result == QDialog::Accepted;
}

AccountDeletionDialog::AccountDeletionDialog(QWidget *parent) : QDialog(parent)
{
    QVBoxLayout *layout = dialogFrame(this, QStringLiteral("Delete Account"));
    QLabel *body = plainLabel(SettingsAccountState::deletionDialogBody(), 14, false, grey, this);
    body->setObjectName(QStringLiteral("body"));
    layout->addWidget(body);
    layout->addSpacing(8);
    layout->addWidget(plainLabel(QStringLiteral("Type DELETE to confirm:"), 14, true, palette().color(QPalette::WindowText), this));
    m_confirmation = new QLineEdit(this);
    m_confirmation->setPlaceholderText(QStringLiteral("DELETE"));
    layout->addWidget(m_confirmation);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setAutoDefault(false);
    m_delete = buttons->addButton(QStringLiteral("Delete Forever"), QDialogButtonBox::AcceptRole);
    m_delete->setObjectName(QStringLiteral("deleteForever"));
    m_delete->setAutoDefault(false);
    m_delete->setStyleSheet(redButtonStyle(QColor(0xFFB91C1C)));
    // textChanged has not fired for the still empty field, so the button has to start out disabled
    // here.
    m_delete->setEnabled(false);
    layout->addWidget(buttons);
    // Calls done() directly, because reject() does nothing in this class and a Cancel button wired
    // to it would be dead.
    connect(cancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    connect(m_delete, &QPushButton::clicked, this, [this] {
        // The text is tested again at the click, so acceptance rests on what the field holds and
        // not on the button's state alone.
        if (SettingsAccountState::deleteConfirmEnabled(m_confirmation->text()))
            done(QDialog::Accepted);
    });
    // Runs on every edit and works both ways: "DELET" is disabled, "DELETE" enabled, and "DELETE"
    // with a trailing space or in small letters disabled.
    connect(m_confirmation, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_delete->setEnabled(SettingsAccountState::deleteConfirmEnabled(text)); });
    m_confirmation->setFocus(Qt::OtherFocusReason);
}

QCoro::Task<bool> askAccountDeletion(QWidget *parent)
{
    auto *dialog = new AccountDeletionDialog(parent);
    dialog->open();
    // Set again after opening, so typing goes to the field even if showing the dialog moved the
    // focus.
    dialog->confirmation()->setFocus(Qt::OtherFocusReason);
    QCoro::Task<int> closed = finishedCode(dialog, QDialog::Rejected);
    const int result = co_await std::move(closed);
    co_return result == QDialog::Accepted;
}

QDialog *openProgressDialog(QWidget *parent)
{
    auto *dialog = new UndismissableDialog(parent);
    QVBoxLayout *layout = dialogFrame(dialog, QString());
    dialog->setObjectName(QStringLiteral("progressDialog"));
    QProgressBar *bar = spinner(dialog);
    bar->setFixedWidth(160);
    // Shown explicitly, so the bar is visible whatever state spinner() returns it in.
    bar->show();
    layout->addWidget(bar, 0, Qt::AlignCenter);
    // open() returns at once, which lets the caller start the work the dialog stands for.
    dialog->open();
    return dialog;
}

} // namespace quendral
