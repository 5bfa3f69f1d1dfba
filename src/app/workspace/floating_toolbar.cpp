/*
 * Renders a ToolbarModel as a row of equally wide buttons, with a line below it for the last
 * export. Each new model first yields an ordered list of places; the widgets are rebuilt only when
 * that list changes, and are otherwise updated, shown or hidden where they stand. Hidden widgets
 * keep their space, so the row does not shift as the trailing chips come and go. A click is
 * checked against the latest model before it is reported.
 */
#include "workspace/floating_toolbar.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace quendral {

namespace {

// The chips that come and go with the page's state keep places of their own at the end of the
// row, so that nothing before them moves when they appear.
bool isTrailing(ToolbarAction action)
{
    return action == ToolbarAction::undo || action == ToolbarAction::clearPage;
}

// The tail is the same for every model, whether or not it offers those chips: chips A, undo, B
// give the places A, B, undo, none, clearPage. Offering or withdrawing Undo therefore leaves the
// list equal and causes no rebuild.
QList<ToolbarAction> placesOf(const ToolbarModel &model)
{
    QList<ToolbarAction> places;
    for (const ToolbarChip &chip : model.chips) {
        if (!isTrailing(chip.action))
            places.append(chip.action);
    }
    places << ToolbarAction::undo << ToolbarAction::none << ToolbarAction::clearPage;
    return places;
}

void keepPlaceWhenHidden(QWidget *widget)
{
    // sizePolicy() returns a copy, so the changed policy has to be set back on the widget.
    QSizePolicy policy = widget->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    widget->setSizePolicy(policy);
}

} // namespace

FloatingToolbar::FloatingToolbar(QWidget *parent) : QWidget(parent)
{
    // The corners outside the rounded panel stay see-through, as paintEvent fills only the panel.
    setAttribute(Qt::WA_TranslucentBackground);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(10, 8, 10, 8);
    column->setSpacing(4);
    m_row = new QHBoxLayout;
    m_row->setSpacing(6);
    column->addLayout(m_row);
    m_lastExport = new QLabel(this);
    // A file name that contains markup is shown as it is written.
    m_lastExport->setTextFormat(Qt::PlainText);
    m_lastExport->setAlignment(Qt::AlignCenter);
    m_lastExport->setStyleSheet(QStringLiteral("color: #22C55E; font-size: 11px;"));
    m_lastExport->hide();
    column->addWidget(m_lastExport);
}

void FloatingToolbar::rebuildPlaces(const QList<ToolbarAction> &places)
{
    // takeAt only takes the item out of the layout; the widget remains a child of the toolbar, so
    // both are deleted here.
    while (QLayoutItem *item = m_row->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // These pointers refer to widgets just deleted, so they are reset before the new row is built.
    m_buttons.clear();
    m_badge = nullptr;
    m_places = places;
    for (ToolbarAction action : places) {
        if (action == ToolbarAction::none) {
            m_badge = new QLabel(this);
            m_badge->setObjectName(QStringLiteral("badge"));
            m_badge->setAlignment(Qt::AlignCenter);
            m_badge->setStyleSheet(
                QStringLiteral("color: white; background: rgba(255,255,255,40); border-radius: 9px; padding: 2px 8px;"));
            // Wide enough for any count, so a longer one moves nothing.
            m_badge->setFixedWidth(m_badge->fontMetrics().horizontalAdvance(QStringLiteral("8888/8888")) + 20);
            keepPlaceWhenHidden(m_badge);
            m_badge->hide();
            m_row->addWidget(m_badge, 0, Qt::AlignVCenter);
            continue;
        }
        auto *button = new QToolButton(this);
        button->setObjectName(QStringLiteral("chip"));
        // setModel reads the action back from this property to find the chip that belongs to the
        // button.
        button->setProperty("action", int(action));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        // Every chip as wide as the next, whatever its label: a label that changes moves nothing.
        QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        policy.setRetainSizeWhenHidden(true);
        button->setSizePolicy(policy);
        // The handler keeps only the action and looks the chip up at the time of the click. A
        // button whose chip is not enabled still receives clicks; this check is what keeps them
        // from being reported.
        connect(button, &QToolButton::clicked, this, [this, action] {
            const auto chip = std::find_if(m_model.chips.cbegin(), m_model.chips.cend(),
                                           [action](const ToolbarChip &c) { return c.action == action; });
            if (chip != m_model.chips.cend() && chip->enabled)
                Q_EMIT actionTriggered(action);
        });
        m_buttons.append(button);
        // Equal stretch shares the width evenly among the buttons, while the badge, added with
        // stretch 0, keeps its fixed width.
        m_row->addWidget(button, 1);
    }
}

void FloatingToolbar::setModel(const ToolbarModel &model)
{
    m_model = model;
    const QList<ToolbarAction> places = placesOf(model);
    // The stored list starts empty and placesOf returns at least the three trailing places, so the
    // first model always builds the row.
    if (places != m_places)
        rebuildPlaces(places);
    for (QToolButton *button : std::as_const(m_buttons)) {
        const auto action = ToolbarAction(button->property("action").toInt());
        const auto chip = std::find_if(model.chips.cbegin(), model.chips.cend(),
                                       [action](const ToolbarChip &c) { return c.action == action; });
        if (chip == model.chips.cend()) {
            // An offered place without a chip stays in the row, empty, because its size is
            // retained.
            button->hide();
            button->setText(QString());
            continue;
        }
        button->setIcon(chip->loading ? QIcon::fromTheme(QStringLiteral("process-working")) : QIcon::fromTheme(chip->icon));
        button->setText(chip->label);
        button->setToolTip(chip->label);
        // An active chip gets its own colour at a quarter opacity, any other a faint white.
        // HexArgb writes the opacity first, as the style sheet reads it: white at 0.06 becomes
        // #0fffffff.
        QColor background = chip->active ? chip->colour : QColor(255, 255, 255);
        background.setAlphaF(chip->active ? 0.25f : 0.06f);
        // A style sheet drops the style's focus frame: the ring under Tab is drawn by the sheet,
        // in a border that is always there so that nothing moves when it lights up.
        button->setStyleSheet(QStringLiteral("QToolButton { color: %1; font-weight: bold; font-size: 11px;"
                                             " border: 2px solid transparent; border-radius: 10px; padding: 4px;"
                                             " background: %2; }"
                                             " QToolButton:focus { border-color: palette(highlight); }")
                                  .arg(chip->colour.name(), background.name(QColor::HexArgb)));
        button->show();
    }
    // The badge exists by now, because each list of places contains none and the first model
    // forces a rebuild.
    m_badge->setVisible(bool(model.badge));
    m_badge->setText(model.badge.value_or(QString()));
    m_lastExport->setVisible(bool(model.lastExportName));
    if (model.lastExportName)
        m_lastExport->setText(QStringLiteral("✓ ") + *model.lastExportName);
}

QStringList FloatingToolbar::rowTexts() const
{
    QStringList texts;
    for (int i = 0; i < m_row->count(); ++i) {
        QWidget *w = m_row->itemAt(i)->widget();
        // isHidden tells whether the widget itself was hidden, so the texts are right even while
        // the whole toolbar is not on screen.
        if (!w || w->isHidden())
            continue;
        if (auto *button = qobject_cast<QToolButton *>(w))
            texts.append(button->text());
        else if (auto *label = qobject_cast<QLabel *>(w))
            texts.append(QStringLiteral("badge:") + label->text());
    }
    return texts;
}

void FloatingToolbar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(255, 255, 255, 40), 1));
    // Opaque: whatever lies behind must not show through the chips' labels.
    painter.setBrush(QColor(15, 23, 42));
    // The pen is 1 wide, so moving in by half a pixel centres the border on whole pixels and keeps
    // it within the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);
}

} // namespace quendral
