#pragma once

#include "workspace/toolbar_model.h"

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QToolButton;

namespace quendral {

// The row of action chips over the bottom of the document views. It renders a ToolbarModel
// and reports taps; it keeps no state of its own. Each chip keeps its place while the row
// changes: Undo, the badge and Clear page have places of their own at the end, empty while they
// are not offered.
class FloatingToolbar : public QWidget {
    Q_OBJECT
public:
    explicit FloatingToolbar(QWidget *parent = nullptr);

    void setModel(const ToolbarModel &model);
    const ToolbarModel &model() const { return m_model; }
    // The chip labels in row order, the badge as "badge:<text>".
    QStringList rowTexts() const;

signals:
    void actionTriggered(quendral::ToolbarAction action);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuildPlaces(const QList<ToolbarAction> &places);

    ToolbarModel m_model;
    QList<ToolbarAction> m_places; // row order; none is the badge's place
    QList<QToolButton *> m_buttons;
    QLabel *m_badge = nullptr;
    QHBoxLayout *m_row = nullptr;
    QLabel *m_lastExport = nullptr;
};

} // namespace quendral
