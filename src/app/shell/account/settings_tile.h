#pragma once

#include <QColor>
#include <QFrame>

#include <functional>

class QLabel;

namespace quendral {

class Haptics;

// One row of a settings card: icon, title, optional grey subtitle, optional chevron. A row
// with an action is tappable (and reachable by keyboard); one without does nothing.
class SettingsTile : public QFrame {
    Q_OBJECT
public:
    struct Look {
        QString glyph;
        QString title;
        QString subtitle; // empty: none
        QColor iconColor{0xFF94A3B8};
        QColor titleColor{Qt::white};
        bool trailing = false;
    };

    SettingsTile(const Look &look, std::function<void()> onTap, Haptics *haptics, QWidget *parent = nullptr);

    QString title() const { return m_title; }
    QString subtitle() const { return m_subtitle; }
    bool hasAction() const { return bool(m_onTap); }
    bool hasChevron() const { return m_trailing; }
    // What a tap does: a light pulse, then the action.
    void activate();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString m_title;
    QString m_subtitle;
    bool m_trailing;
    std::function<void()> m_onTap;
    Haptics *m_haptics;
};

} // namespace quendral
