/*
 * Turns an ExportQuestion into a modal dialog, with small helpers mapping its enums to glyphs,
 * colours and button styles. Optional parts, namely the notes, the footer and the no button, get a
 * widget only when the question fills them. The answer leaves through QDialog's own result: yes
 * accepts, no rejects. The dialog deletes itself when closed, so its buttons must not be used
 * after that.
 */
#include "workspace/export/export_question_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace quendral {

namespace {

QString iconGlyph(DialogIcon icon)
{
    switch (icon) {
    case DialogIcon::error:
        return QStringLiteral("✖");
    case DialogIcon::warning:
        return QStringLiteral("⚠");
    case DialogIcon::eyeOff:
        return QStringLiteral("⊘");
    }
    return {};
}

QString iconColour(DialogIcon icon)
{
    // Every icon except error is amber, the colour the notes use as well.
    return icon == DialogIcon::error ? QStringLiteral("#EF4444") : QStringLiteral("#F59E0B");
}

QString accentStyle(ButtonAccent accent)
{
    switch (accent) {
    case ButtonAccent::amber:
        return QStringLiteral("color: #F59E0B; font-weight: bold;");
    case ButtonAccent::red:
        return QStringLiteral("color: #EF4444; font-weight: bold;");
    case ButtonAccent::none:
        break;
    }
    return {};
}

// Plain text keeps Qt from guessing at markup, so a "<b>" inside a question is shown as typed.
QLabel *plain(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace

ExportQuestionDialog::ExportQuestionDialog(const ExportQuestion &question, QWidget *parent) : QDialog(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    setWindowTitle(question.title);
    setMinimumWidth(380);
    auto *layout = new QVBoxLayout(this);

    auto *head = new QHBoxLayout;
    auto *icon = plain(iconGlyph(question.icon), this);
    icon->setObjectName(QStringLiteral("icon"));
    icon->setStyleSheet(QStringLiteral("color: %1; font-size: 22px;").arg(iconColour(question.icon)));
    icon->setWordWrap(false);
    auto *title = plain(question.title, this);
    title->setObjectName(QStringLiteral("title"));
    title->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: bold;"));
    head->addWidget(icon);
    head->addWidget(title, 1);
    layout->addLayout(head);

    auto *body = plain(question.body, this);
    body->setObjectName(QStringLiteral("body"));
    layout->addWidget(body);
    for (const QString &note : question.notes) {
        auto *line = plain(note, this);
        line->setObjectName(QStringLiteral("note"));
        line->setStyleSheet(QStringLiteral("color: #F59E0B; font-size: 11px; margin-bottom: 4px;"));
        layout->addWidget(line);
    }
    if (!question.footer.isEmpty()) {
        auto *footer = plain(question.footer, this);
        footer->setObjectName(QStringLiteral("footer"));
        footer->setStyleSheet(QStringLiteral("font-style: italic;"));
        layout->addWidget(footer);
    }

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    // An empty label means a question with a single button; m_no then stays null, and noButton()
    // returns null.
    if (!question.noLabel.isEmpty()) {
        m_no = new QPushButton(question.noLabel, this);
        m_no->setObjectName(QStringLiteral("no"));
        // With autoDefault off, Enter presses a button only if it is the dialog's default. Only
        // the no button is ever made that, below, so Enter cannot confirm by accident of focus.
        m_no->setAutoDefault(false);
        buttons->addWidget(m_no);
        connect(m_no, &QPushButton::clicked, this, &QDialog::reject);
    }
    m_yes = new QPushButton(question.yesLabel, this);
    m_yes->setObjectName(QStringLiteral("yes"));
    m_yes->setAutoDefault(false);
    m_yes->setStyleSheet(accentStyle(question.yesAccent));
    buttons->addWidget(m_yes);
    connect(m_yes, &QPushButton::clicked, this, &QDialog::accept);
    layout->addLayout(buttons);

    if (question.focusNo && m_no) {
        m_no->setDefault(true);
        // open() hands the focus to the first child once shown; this comes after it.
        QTimer::singleShot(0, m_no, [no = m_no] { no->setFocus(Qt::OtherFocusReason); });
        m_no->setFocus();
    }
}

} // namespace quendral
