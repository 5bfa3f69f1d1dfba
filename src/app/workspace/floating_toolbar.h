#pragma once

#include "workspace/toolbar_model.h"

#include <QWidget>

class QHBoxLayout;
class QLabel;

namespace quendral {

// The row of action chips over the bottom of the document views. It renders a ToolbarModel
// and reports taps; it keeps no state of its own. Qt Widgets has no cheap blur of what lies
// behind, so the bar is a translucent dark fill.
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
    ToolbarModel m_model;
    QHBoxLayout *m_row = nullptr;
    QLabel *m_lastExport = nullptr;
};

} // namespace quendral
