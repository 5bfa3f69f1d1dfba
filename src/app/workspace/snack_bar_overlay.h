#pragma once

#include "workspace/workspace_ports.h"

#include <QLabel>
#include <QQueue>
#include <QTimer>

#include <optional>

namespace quendral {

// Snack bars at the bottom of the screen, one after another, above the band the screen keeps
// clear for its toolbar.
class SnackBarOverlay : public QLabel, public SnackBarHost {
    Q_OBJECT
public:
    explicit SnackBarOverlay(QWidget *parent);

    void showSnackBar(const QString &text, std::chrono::milliseconds duration, bool floating) override;
    void clearSnackBars() override;

    QString currentText() const { return isVisible() ? text() : QString(); }
    qsizetype queued() const { return m_queue.size(); }
    // The height at the bottom of the host no bar may cover; none (a bar keeps its own margin)
    // while kNoKeepClear.
    static constexpr int kNoKeepClear = -1;
    void setKeepClear(int bottom);
    void setVisible(bool visible) override;

signals:
    // A bar came or went: the screen makes room for it.
    void shownChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    struct Item {
        QString text;
        std::chrono::milliseconds duration;
        bool floating;
    };
    void showNext();
    void place();

    QQueue<Item> m_queue;
    QTimer m_timer;
    // The time the bar shown now has yet to start counting: it counts from its first paint, so
    // a busy or hidden window does not eat the time it is seen.
    std::optional<std::chrono::milliseconds> m_unstarted;
    bool m_floating = false;
    int m_keepClear = kNoKeepClear;
};

} // namespace quendral
