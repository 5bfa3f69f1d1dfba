#pragma once

#include <QPointer>
#include <QWidget>

namespace quendral {

// A modal bottom sheet drawn inside the window: a scrim over everything, the content in a
// panel with rounded top corners and a drag handle at the bottom edge, at most a fraction of
// the window's height (content that needs more scrolls inside the panel). Tab goes round the
// sheet's own controls only. A click on the scrim, a drag of the handle downwards, Escape or close()
// dismiss it (finished(-1)); the content ends it with finish(result). The widget that had the
// keys before it opened gets them back when it ends.
class BottomSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int dismissed = -1;

    // What the panel does with content taller than it may be: the content's own layout
    // shrinks what it can (a list that scrolls itself), or the whole content scrolls.
    enum class Overflow { shrink, scrollWhole };

    // Covers `window`'s top-level widget; takes the content into its panel.
    BottomSheet(QWidget *window, QWidget *content, double maxHeightFraction = 0.75,
                Overflow overflow = Overflow::shrink);

    void open();
    void finish(int result);
    bool isFinished() const { return m_finished; }
    QWidget *panel() const { return m_panel; }

signals:
    void finished(int result);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void place();

    QWidget *m_panel = nullptr;
    QWidget *m_handle = nullptr;
    QWidget *m_content = nullptr;
    QPointer<QWidget> m_returnFocus;
    double m_maxFraction;
    bool m_finished = false;
    int m_dragStartY = -1;
};

} // namespace quendral
