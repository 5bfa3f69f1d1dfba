/*
 * Lets the user tick the pages to export and reports them when Continue is pressed. The ticks live
 * in a PageSelectionState, and the widgets only mirror it: each click or toggle changes the state
 * first and then calls render(), which brings the count line, both text buttons, the boxes and
 * Continue into line. A new control should follow the same path, or the display and the chosen
 * pages drift apart.
 */
#include "workspace/export/page_selection_sheet.h"

#include "workspace/export/tick_box_style.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quendral {

namespace {

// Each at least 4.5:1 on the sheet: the accent behind white text, its light tint as text.
const QString kAccent = QStringLiteral("#4F46E5");
const QString kAccentText = QStringLiteral("#A5B4FC");
const QString kDimmed = QStringLiteral("#94A3B8");
const QString kAmber = QStringLiteral("#F59E0B");

// Dimming only shows that a press would change nothing, as for "All" when all available pages are
// ticked. The button itself stays enabled.
QString textButtonStyle(bool dimmed)
{
    return QStringLiteral("QPushButton { border: none; background: transparent; font-weight: bold; color: %1; }")
        .arg(dimmed ? kDimmed : kAccentText);
}

} // namespace

PageSelectionSheet::PageSelectionSheet(int pageCount, QList<int> unavailable, bool onDeviceAi, QWidget *parent)
    : QWidget(parent), m_state(pageCount, std::move(unavailable))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *title = new QLabel(QStringLiteral("Select Pages"), this);
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold; color: white;"));
    layout->addWidget(title);

    auto *row = new QHBoxLayout;
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("countLine"));
    m_count->setStyleSheet(QStringLiteral("color: #CBD5E1;"));
    m_all = new QPushButton(QStringLiteral("All"), this);
    m_none = new QPushButton(QStringLiteral("None"), this);
    m_all->setCursor(Qt::PointingHandCursor);
    m_none->setCursor(Qt::PointingHandCursor);
    row->addWidget(m_count, 1);
    row->addWidget(m_all);
    row->addWidget(m_none);
    layout->addLayout(row);
    // "All" skips pages that could not be loaded, because the state decides which ticks are
    // allowed.
    connect(m_all, &QPushButton::clicked, this, [this] {
        m_state.selectAll();
        render();
    });
    connect(m_none, &QPushButton::clicked, this, [this] {
        m_state.selectNone();
        render();
    });

    // Created without a parent; the scroll area takes ownership in setWidget() below.
    auto *list = new QWidget;
    auto *listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 0, 0, 0);
    // Pages count from 0 in the state and from 1 on screen, so page 2 of the state reads "Page 3".
    // A box's place in m_boxes equals its page index, which render() and pageBox() rely on.
    for (int i = 0; i < pageCount; ++i) {
        const bool available = m_state.isAvailable(i);
        auto *box = new QCheckBox(available ? QStringLiteral("Page %1").arg(i + 1)
                                            : QStringLiteral("Page %1 — could not be loaded").arg(i + 1),
                                  list);
        box->setStyleSheet(QStringLiteral("color: %1; padding: 4px;").arg(available ? QStringLiteral("white") : kDimmed));
        box->setEnabled(available);
        listLayout->addWidget(box);
        m_boxes.append(box);
        // The state may refuse the tick, and render() then puts the box back to what the state
        // holds.
        connect(box, &QCheckBox::toggled, this, [this, i](bool on) {
            m_state.setSelected(i, on);
            render();
        });
    }
    // Keeps the rows together at the top when the list is shorter than the area.
    listLayout->addStretch();
    // Under each box's style sheet, which draws everything but the tick box.
    QStyle *tickStyle = tickBoxStyle(this);
    // One style object serves all boxes. setStyle() does not take ownership, so the style must
    // live as long as they do.
    for (QCheckBox *box : std::as_const(m_boxes))
        box->setStyle(tickStyle);
    auto *scroll = new QScrollArea(this);
    scroll->setWidget(list);
    // Lets the list follow the viewport's width. The minimum height set below is 30 pixels per
    // page for up to six pages: 2 pages ask for 60, 40 pages for 180.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The child selectors reach the viewport and the list inside it, but not the boxes, which sit
    // one level deeper and keep their own style.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    // Short lists show whole; long ones scroll within the sheet's height.
    scroll->setMinimumHeight(qMin(pageCount, 6) * 30);
    layout->addWidget(scroll, 1);

    auto *notice = new QWidget(this);
    notice->setObjectName(QStringLiteral("notice"));
    notice->setAttribute(Qt::WA_StyledBackground, true);
    // The id selector keeps the border on this box; a bare rule would also frame the icon and the
    // text.
    notice->setStyleSheet(QStringLiteral("#notice { background: rgba(245,158,11,30); border: 1px solid %1;"
                                         " border-radius: 8px; }").arg(kAmber));
    auto *noticeLayout = new QHBoxLayout(notice);
    auto *icon = new QLabel(QStringLiteral("ℹ"), notice);
    icon->setStyleSheet(QStringLiteral("color: %1; font-size: 16px;").arg(kAmber));
    icon->setAlignment(Qt::AlignTop);
    // Only the opening words depend on onDeviceAi; the advice after them is the same in both
    // cases.
    auto *text = new QLabel(
        (onDeviceAi ? QStringLiteral("Quendral AI uses on-device AI") : QStringLiteral("Quendral AI uses pattern matching"))
            + QStringLiteral(" to detect and redact names, phone numbers, and emails. No automated "
                       "tool is 100% accurate — always review the redacted document before sharing, filing, or publishing "
                       "it, especially for sensitive or legally significant files. Redaction accuracy can be affected by "
                       "document formatting, and less common formats like tables, quoted or bracketed text, and names "
                       "embedded in usernames or email addresses may need a manual check."),
        notice);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setStyleSheet(QStringLiteral("color: #FDE68A; font-size: 12px;"));
    noticeLayout->addWidget(icon);
    noticeLayout->addWidget(text, 1);
    layout->addWidget(notice);

    m_continue = new QPushButton(QStringLiteral("Continue"), this);
    m_continue->setMinimumHeight(44);
    m_continue->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 10px;"
                                             " font-weight: bold; } QPushButton:disabled { background: #334155;"
                                             " color: #94A3B8; }").arg(kAccent));
    layout->addWidget(m_continue);
    // Continue is already disabled when nothing is ticked. The test repeats that rule where the
    // signal is sent, so receivers never get an empty list.
    connect(m_continue, &QPushButton::clicked, this, [this] {
        if (!m_state._noneSelected())
            Q_EMIT continued(m_state.chosen());
    });
    // The boxes were created unticked and the count line empty; this first pass fills them from
    // the state.
    render();
}

// Copies the state into the widgets and never the other way round, so it can be called after any
// change.
void PageSelectionSheet::render()
{
    m_count->setText(m_state.countLine());
    m_all->setStyleSheet(textButtonStyle(m_state._allSelected()));
    m_none->setStyleSheet(textButtonStyle(m_state._noneSelected()));
    for (int i = 0; i < m_boxes.size(); ++i) {
        // Without the blocker each setChecked() that changes a box would emit toggled, whose
        // handler writes the state and calls render() again in the middle of this loop.
        const QSignalBlocker quiet(m_boxes[i]);
        m_boxes[i]->setChecked(m_state.isSelected(i));
    }
    m_continue->setEnabled(!m_state._noneSelected());
}

} // namespace quendral
