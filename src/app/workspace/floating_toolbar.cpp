#include "workspace/floating_toolbar.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace quendral {

FloatingToolbar::FloatingToolbar(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(10, 8, 10, 8);
    column->setSpacing(4);
    m_row = new QHBoxLayout;
    m_row->setSpacing(6);
    column->addLayout(m_row);
    m_lastExport = new QLabel(this);
    m_lastExport->setTextFormat(Qt::PlainText);
    m_lastExport->setAlignment(Qt::AlignCenter);
    m_lastExport->setStyleSheet(QStringLiteral("color: #22C55E; font-size: 11px;"));
    m_lastExport->hide();
    column->addWidget(m_lastExport);
}

void FloatingToolbar::setModel(const ToolbarModel &model)
{
    m_model = model;
    while (QLayoutItem *item = m_row->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const ToolbarChip &chip : model.chips) {
        if (chip.action == ToolbarAction::clearPage && model.badge) {
            auto *badge = new QLabel(*model.badge, this);
            badge->setObjectName(QStringLiteral("badge"));
            badge->setStyleSheet(QStringLiteral("color: white; background: rgba(255,255,255,40); border-radius: 9px; padding: 2px 8px;"));
            m_row->addWidget(badge, 0);
        }
        auto *button = new QToolButton(this);
        button->setObjectName(QStringLiteral("chip"));
        button->setProperty("action", int(chip.action));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setIcon(chip.loading ? QIcon::fromTheme(QStringLiteral("process-working")) : QIcon::fromTheme(chip.icon));
        button->setText(chip.label);
        button->setToolTip(chip.label);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        QColor background = chip.active ? chip.colour : QColor(255, 255, 255);
        background.setAlphaF(chip.active ? 0.25f : 0.06f);
        button->setStyleSheet(QStringLiteral("QToolButton { color: %1; font-weight: bold; font-size: 11px; border: none;"
                                             " border-radius: 10px; padding: 6px; background: %2; }")
                                  .arg(chip.colour.name(), background.name(QColor::HexArgb)));
        if (chip.enabled) {
            const ToolbarAction action = chip.action;
            connect(button, &QToolButton::clicked, this, [this, action] { Q_EMIT actionTriggered(action); });
        }
        m_row->addWidget(button, 1);
    }
    if (model.badge && std::none_of(model.chips.begin(), model.chips.end(),
                                    [](const ToolbarChip &c) { return c.action == ToolbarAction::clearPage; })) {
        auto *badge = new QLabel(*model.badge, this);
        badge->setObjectName(QStringLiteral("badge"));
        m_row->addWidget(badge, 0);
    }
    m_lastExport->setVisible(bool(model.lastExportName));
    if (model.lastExportName)
        m_lastExport->setText(QStringLiteral("✓ ") + *model.lastExportName);
}

QStringList FloatingToolbar::rowTexts() const
{
    QStringList texts;
    for (int i = 0; i < m_row->count(); ++i) {
        QWidget *w = m_row->itemAt(i)->widget();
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
    painter.setBrush(QColor(15, 23, 42, 215));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);
}

} // namespace quendral
