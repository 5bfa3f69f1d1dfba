/*
 * Asks questions on panels embedded in the host's window and returns the answers through
 * coroutines. Each question opens a panel on a darkened backdrop, adds its contents, places it and
 * then awaits its finish without blocking the event loop. Finishing schedules the backdrop for
 * deletion and the panel goes with it, so an answer needed afterwards is kept outside the widgets.
 * Without a host the answer is the negative one, at once.
 */
#include "shell/library/library_dialogs.h"

#include "shell/app_theme.h"
#include "shell/library/library_colours.h"

#include "base/signal_wait.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace quendral {

namespace {

// Covers the window; a press outside the panel cancels it.
class Backdrop : public QWidget {
public:
    // The window must not be null: its rect is read and its resizes are watched from here on.
    explicit Backdrop(QWidget *window) : QWidget(window)
    {
        setObjectName(QStringLiteral("libraryDialogBackdrop"));
        setGeometry(window->rect());
        window->installEventFilter(this);
    }
    // Set by openPanel after construction, as the dialog needs the backdrop for its parent. It
    // stays null until then, which is why the handlers test it.
    QDialog *panel = nullptr;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0, 0, 0, 150));
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        // The panel is a child of the backdrop, so its geometry and the press position share one
        // coordinate system. Rejecting counts as answering no.
        if (panel && !panel->geometry().contains(event->position().toPoint()))
            panel->reject();
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parentWidget() && event->type() == QEvent::Resize) {
            // Resized first, because centring uses the backdrop's new size: at 1000 wide, a panel
            // of 400 moves to x = 300.
            setGeometry(parentWidget()->rect());
            if (panel)
                panel->move((width() - panel->width()) / 2, (height() - panel->height()) / 2);
        }
        return QWidget::eventFilter(watched, event);
    }
};

QColor toneOf(const QString &yesLabel)
{
    // The colour follows from the label's wording: "Delete" gives red, "Send Anyway" amber.
    // Rewording a label can thus change its colour.
    return yesLabel.startsWith(QStringLiteral("Delete")) ? library_colours::red : library_colours::amber;
}

// An embedded dialog on its own backdrop; both go when it finishes.
QDialog *openPanel(QWidget *host, const QString &title)
{
    // A null host would leave the backdrop without a window, so the callers test the host first.
    QWidget *window = host ? host->window() : nullptr;
    auto *backdrop = new Backdrop(window);
    auto *dialog = new QDialog(backdrop);
    // QDialog turns a plain Qt::Widget flag into Qt::Dialog (a window of its own); set after
    // construction, the flag keeps the panel inside the window.
    dialog->setWindowFlags(Qt::Widget);
    backdrop->panel = dialog;
    dialog->setObjectName(QStringLiteral("libraryDialog"));
    dialog->setAccessibleName(title);
    dialog->setAutoFillBackground(true);
    QPalette palette = theme::darkPalette();
    palette.setColor(QPalette::Window, theme::surface);
    dialog->setPalette(palette);
    dialog->setMinimumWidth(360);
    dialog->setMaximumWidth(520);
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(14);
    auto *heading = new QLabel(title, dialog);
    heading->setTextFormat(Qt::PlainText);
    heading->setObjectName(QStringLiteral("title"));
    // A label with a style sheet of its own no longer takes the panel's palette: name the colour.
    heading->setStyleSheet(QStringLiteral("color: white; font-size: 17px; font-weight: 600;"));
    layout->addWidget(heading);
    // Deferred deletion lets the other slots of finished run while backdrop and panel still exist.
    QObject::connect(dialog, &QDialog::finished, backdrop, &QObject::deleteLater);
    // Keys go back to what had them (the viewer's page keys) once the dialog is answered.
    QPointer<QWidget> before = QApplication::focusWidget();
    // What had the focus is noted before the panel opens and takes it. It is held weakly, since
    // that widget may be deleted while the question stands.
    QObject::connect(dialog, &QDialog::finished, backdrop, [before] {
        if (before)
            before->setFocus(Qt::OtherFocusReason);
    });
    return dialog;
}

// Sized to what it holds, in the middle of its backdrop.
void centre(QDialog *dialog)
{
    const QWidget *backdrop = dialog->parentWidget();
    // The size must be settled before the position is worked out from it.
    dialog->adjustSize();
    dialog->move((backdrop->width() - dialog->width()) / 2, (backdrop->height() - dialog->height()) / 2);
}

// Call it once the contents are in, since the panel is measured here. open returns at once, unlike
// exec, so the caller goes on to await the finish; raise puts the backdrop above the window's
// other children.
void place(QDialog *dialog)
{
    auto *backdrop = dialog->parentWidget();
    centre(dialog);
    backdrop->show();
    backdrop->raise();
    dialog->open();
}

QLabel *bodyLabel(QDialog *dialog, const QString &body)
{
    auto *text = new QLabel(body, dialog);
    // A title or path holding something like <b> is shown as written, not read as markup.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setObjectName(QStringLiteral("body"));
    return text;
}

// A style sheet on a button replaces the palette's drawing, so it names the whole look: a light
// default button with light text would not be readable on the dark panel.
QString accentButtonStyle(const QColor &tone)
{
    return QStringLiteral("QPushButton { color: %1; font-weight: 600; background: transparent; border: 1px solid %1;"
                          " border-radius: 4px; padding: 4px 14px; }"
                          " QPushButton:pressed { background: rgba(255, 255, 255, 0.12); }")
        .arg(tone.name());
}

QDialogButtonBox *buttons(QDialog *dialog, const QString &noLabel, const QString &yesLabel)
{
    auto *box = new QDialogButtonBox(dialog);
    QPushButton *no = box->addButton(noLabel, QDialogButtonBox::RejectRole);
    QPushButton *yes = box->addButton(yesLabel, QDialogButtonBox::AcceptRole);
    // confirm and askText look the buttons up by these names, so a rename must be made there too.
    no->setObjectName(QStringLiteral("no"));
    yes->setObjectName(QStringLiteral("yes"));
    yes->setStyleSheet(accentButtonStyle(toneOf(yesLabel)));
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return box;
}

} // namespace

LibraryDialogs::LibraryDialogs(QWidget *host) : m_host(host) {}

QCoro::Task<bool> LibraryDialogs::confirm(QString title, QString body, QString noLabel, QString yesLabel)
{
    if (!m_host)
        co_return false;
    QPointer<QDialog> dialog = openPanel(m_host, title);
    dialog->layout()->addWidget(bodyLabel(dialog, body));
    QDialogButtonBox *box = buttons(dialog, noLabel, yesLabel);
    dialog->layout()->addWidget(box);
    auto *no = dialog->findChild<QPushButton *>(QStringLiteral("no"));
    // Enter and the first focus both fall on the refusing button, so a stray key press does not
    // delete or send anything.
    no->setDefault(true);
    place(dialog);
    no->setFocus();
    QCoro::Task<int> closing = finishedCode(dialog.data(), QDialog::Rejected);
    // Only the yes button gives Accepted; No, Escape and a press on the backdrop all come out as
    // false.
    co_return co_await std::move(closing) == QDialog::Accepted;
}

QCoro::Task<bool> LibraryDialogs::acknowledge(QString title, QString body, QString buttonLabel)
{
    if (!m_host)
        co_return false;
    QPointer<QDialog> dialog = openPanel(m_host, title);
    dialog->layout()->addWidget(bodyLabel(dialog, body));
    auto *box = new QDialogButtonBox(dialog);
    // There is only one button, but the panel can still be left by Escape or a press outside; that
    // gives false.
    box->addButton(buttonLabel, QDialogButtonBox::AcceptRole);
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    dialog->layout()->addWidget(box);
    place(dialog);
    QCoro::Task<int> closing = finishedCode(dialog.data(), QDialog::Rejected);
    co_return co_await std::move(closing) == QDialog::Accepted;
}

QCoro::Task<std::optional<QString>> LibraryDialogs::askText(QString title, QString text, QString hint,
                                                           QString noLabel, QString yesLabel, bool numeric,
                                                           TextCheck check)
{
    if (!m_host)
        co_return std::nullopt;
    QPointer<QDialog> dialog = openPanel(m_host, title);
    auto *input = new QLineEdit(text, dialog);
    input->setObjectName(QStringLiteral("input"));
    input->setPlaceholderText(hint);
    // Only a hint for on-screen keyboards: letters can still be typed, so check has to refuse
    // them.
    if (numeric)
        input->setInputMethodHints(Qt::ImhDigitsOnly);
    // The first key typed replaces the suggested text.
    input->selectAll();
    dialog->layout()->addWidget(input);
    // Taken as typed: the panel may be gone by the time the answer is read.
    auto typed = std::make_shared<QString>(text);
    QObject::connect(input, &QLineEdit::textChanged, dialog, [typed](const QString &now) { *typed = now; });
    // Where a refused answer says why; the dialog stays, and so does what was typed.
    auto *reason = bodyLabel(dialog, QString());
    reason->setObjectName(QStringLiteral("reason"));
    reason->setStyleSheet(QStringLiteral("color: %1;").arg(library_colours::red.name()));
    reason->hide();
    dialog->layout()->addWidget(reason);
    QDialogButtonBox *box = buttons(dialog, noLabel, yesLabel);
    box->findChild<QPushButton *>(QStringLiteral("yes"))->setStyleSheet(accentButtonStyle(theme::primary));
    // buttons has wired the yes button straight to accept, which would close the panel before
    // check has seen the answer; tryAccept takes its place.
    QObject::disconnect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    dialog->layout()->addWidget(box);
    const auto tryAccept = [dialog = dialog.data(), input, reason, check] {
        // Checked in trimmed form, the same form that is returned: " 3 " is tested as "3" and
        // comes back as "3". Without a check any text is accepted, an empty one included.
        const std::optional<QString> refused = check ? check(input->text().trimmed()) : std::nullopt;
        if (!refused) {
            dialog->accept();
            return;
        }
        reason->setText(*refused);
        reason->show();
        // The reason adds a line to the panel, so it is measured and centred again.
        centre(dialog);
        input->setFocus();
    };
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, tryAccept);
    QObject::connect(input, &QLineEdit::returnPressed, dialog, tryAccept);
    place(dialog);
    input->setFocus();
    QCoro::Task<int> closing = finishedCode(dialog.data(), QDialog::Rejected);
    if (co_await std::move(closing) != QDialog::Accepted)
        co_return std::nullopt;
    // An accepted empty answer is an empty string, distinct from the nullopt of a cancelled
    // question.
    const QString answer = typed->trimmed();
    co_return answer;
}

} // namespace quendral
