/*
 * Builds the sheet that offers a finished export for saving, printing or sharing. The constructor
 * stacks the parts from top to bottom, using three helpers for labels, coloured panels and the
 * large choice buttons. Parts that the model does not ask for are left out, and their member
 * pointers stay null. A click on a choice is only reported through the chosen signal; the sheet
 * neither acts on it nor closes itself. The log switch is different: it writes straight through
 * the model's setter and then shows what the getter returns.
 */
#include "workspace/export/hand_over_sheet.h"

#include "workspace/export/tick_box_style.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quendral {

namespace {

// Plain text keeps markup characters in a file name or message from being read as rich text.
// Labels ignore the mouse, so a click on one that lies inside a choice row reaches the button
// underneath.
QLabel *wrapped(const QString &text, const QString &style, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setStyleSheet(style);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// The name serves twice, as object name and as the style sheet's selector: "csvHint" gives
// "#csvHint { ... }". The selector keeps the background and rounded corners on the box itself
// instead of on each label inside it.
QWidget *panel(const QString &name, const QString &colour, const QString &icon, const QString &text, QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setObjectName(name);
    box->setAttribute(Qt::WA_StyledBackground, true);
    box->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 8px; }").arg(name, colour));
    auto *layout = new QHBoxLayout(box);
    auto *glyph = wrapped(icon, QStringLiteral("color: white; font-size: 16px;"), box);
    glyph->setAlignment(Qt::AlignTop);
    glyph->setWordWrap(false);
    layout->addWidget(glyph);
    layout->addWidget(wrapped(text, QStringLiteral("color: white; font-size: 12px;"), box), 1);
    return box;
}

QPushButton *choiceRow(const QString &icon, const QString &title, const QString &subtitle, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    // The button has no text of its own, so its size hint ignores the labels laid out inside it.
    // The minimum height is what makes room for title and subtitle.
    button->setMinimumHeight(52);
    button->setStyleSheet(QStringLiteral("QPushButton { text-align: left; border: none; border-radius: 8px; }"
                                         " QPushButton:hover { background: #334155; }"));
    auto *layout = new QHBoxLayout(button);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->addWidget(wrapped(icon, QStringLiteral("color: #A5B4FC; font-size: 20px;"), button));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(wrapped(title, QStringLiteral("color: white; font-weight: bold;"), button));
    texts->addWidget(wrapped(subtitle, QStringLiteral("color: #94A3B8; font-size: 11px;"), button));
    layout->addLayout(texts, 1);
    button->setToolTip(title);
    return button;
}

} // namespace

// The parameter has been moved from before the body runs, so the body and the later signal
// handlers read m_model.
HandOverSheet::HandOverSheet(HandOverSheetModel model, QWidget *parent) : QWidget(parent), m_model(std::move(model))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(wrapped(m_model.unredactedCopy ? QStringLiteral("Export Unredacted Copy")
                                                     : QStringLiteral("Export Redacted PDF"),
                              QStringLiteral("font-size: 18px; font-weight: bold; color: white;"), this));
    // All notices share one panel, one per line: "A" and "B" become "A\nB". With none, m_notices
    // stays null.
    if (!m_model.notices.isEmpty()) {
        m_notices = panel(QStringLiteral("exportNotices"), QStringLiteral("rgba(220,38,38,110)"), QStringLiteral("⚠"),
                          m_model.notices.join(QLatin1Char('\n')), this);
        layout->addWidget(m_notices);
    }
    // An unredacted copy has nothing to review: the notice says what it holds instead.
    const QString notice =
        m_model.unredactedCopy
            ? QStringLiteral("This copy has no black-outs: everything on its pages can be read. Share it only with "
                             "people who may see all of it.")
            : QStringLiteral("Always review the redacted document before sharing. Automatic redaction may miss names "
                             "in tables, bracketed text, or email addresses.");
    layout->addWidget(panel(QStringLiteral("reviewNotice"), QStringLiteral("rgba(245,158,11,90)"), QStringLiteral("ℹ"),
                            notice, this));
    if (!m_model.savedWhere.isEmpty()) {
        auto *saved = wrapped(m_model.savedWhere, QStringLiteral("color: #CBD5E1; font-size: 12px;"), this);
        saved->setObjectName(QStringLiteral("savedWhere"));
        // Selectable, so the folder can be copied; still plain text.
        saved->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        saved->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(saved);
    }

    // The enumerator's value is the index into m_rows, which has three slots, so the values must
    // stay within 0 to 2.
    m_rows[int(HandOverChoice::save)] =
        choiceRow(QStringLiteral("↓"), QStringLiteral("Save As…"), QStringLiteral("Choose where to save"), this);
    m_rows[int(HandOverChoice::print)] =
        choiceRow(QStringLiteral("▤"), QStringLiteral("Print"), QStringLiteral("Send to printer"), this);
    m_rows[int(HandOverChoice::share)] =
        choiceRow(QStringLiteral("↗"), QStringLiteral("Share…"), QStringLiteral("Send to email or another app"), this);
    // The order on screen comes from this list, not from the enumerators' values. Each handler
    // captures its own copy of the choice.
    for (HandOverChoice choice : {HandOverChoice::save, HandOverChoice::print, HandOverChoice::share}) {
        layout->addWidget(m_rows[int(choice)]);
        connect(m_rows[int(choice)], &QPushButton::clicked, this, [this, choice] { Q_EMIT chosen(choice); });
    }

    // What follows the divider depends on the model. After the early return below, m_hint and
    // m_switch are still null, so callers of hint() and csvSwitch() must expect that.
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: #334155;"));
    layout->addWidget(divider);

    // An unredacted copy has no log to offer.
    if (!m_model.offerCsvLog || m_model.unredactedCopy)
        return;
    if (m_model.showCsvHint) {
        m_hint = panel(QStringLiteral("csvHint"), QStringLiteral("rgba(99,102,241,110)"), QStringLiteral("✦"),
                       QStringLiteral("New: you can include a redaction log (.csv) with each export — category, source "
                                      "and position for every redaction, with no sensitive text."),
                       this);
        layout->addWidget(m_hint);
    }

    auto *switchRow = new QHBoxLayout;
    switchRow->addWidget(wrapped(QStringLiteral("▣"), QStringLiteral("color: #A5B4FC; font-size: 20px;"), this));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(wrapped(QStringLiteral("Include redaction log (.csv)"), QStringLiteral("color: white;"), this));
    texts->addWidget(wrapped(QStringLiteral("Category, source and position per redaction"),
                             QStringLiteral("color: #94A3B8; font-size: 11px;"), this));
    switchRow->addLayout(texts, 1);
    m_switch = new QCheckBox(this);
    m_switch->setObjectName(QStringLiteral("csvSwitch"));
    m_switch->setStyle(tickBoxStyle(m_switch));
    // Set before the signal is connected, so showing the stored value does not write it back.
    // Without a getter the box starts unticked.
    m_switch->setChecked(m_model.includeCsvLog && m_model.includeCsvLog());
    switchRow->addWidget(m_switch);
    layout->addLayout(switchRow);
    // Writes the new value, then reads it back, so the box shows what was really kept: if the user
    // ticks it and the getter still returns false, the tick goes away again.
    connect(m_switch, &QCheckBox::toggled, this, [this](bool on) {
        if (m_model.setIncludeCsvLog)
            m_model.setIncludeCsvLog(on);
        // Without the blocker a correction by setChecked would emit toggled and enter this handler
        // a second time.
        const QSignalBlocker quiet(m_switch);
        m_switch->setChecked(m_model.includeCsvLog ? m_model.includeCsvLog() : on);
    });
}

QPushButton *HandOverSheet::row(HandOverChoice choice) const
{
    return m_rows[int(choice)];
}

} // namespace quendral
