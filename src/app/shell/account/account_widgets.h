#pragma once

#include "shell/app_theme.h"

#include <QColor>
#include <QIcon>
#include <QString>

#include <optional>

class QAction;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QWidget;

namespace quendral::account_ui {

// The look the account pages share: near-black page, indigo accent, red and green boxes.
inline const QColor accent{0xFF6366F1};
inline const QColor pageBackground{0xFF0B0B0D};
inline const QColor fieldBackground{0xFF1A1B21};
inline const QColor grey{0xFF9CA3AF};
inline const QColor errorRed{0xFFEF4444};
inline const QColor noticeGreen{0xFF22C55E};

// Stands for the padlock, which glyphIcon draws itself.
inline const QString lockGlyph = QStringLiteral("lock");

// A glyph drawn in a colour, so the icons do not depend on an installed icon theme.
QIcon glyphIcon(const QString &glyph, const QColor &color, int size = 20);

void applyPage(QWidget *page);
using theme::plainLabel;

// A centred message on a box tinted and framed with the colour; hidden while there is none.
QLabel *banner(const QColor &color, QWidget *parent);
void setBanner(QLabel *banner, const std::optional<QString> &text);

// One line in a rounded dark box, with an icon in front.
QLineEdit *inputField(const QString &hint, const QString &glyph, QWidget *parent);
// The eye at the end of a password input; the caller toggles the hiding.
QAction *addEyeAction(QLineEdit *input);
// Hides the characters as "•" (and crosses the eye out) or shows them.
void setObscured(QLineEdit *input, QAction *eye, bool obscured);

QPushButton *primaryButton(const QString &text, QWidget *parent);
QPushButton *linkButton(const QString &text, const QColor &color, bool underlined, QWidget *parent);
// An endless progress bar in the accent colour.
QProgressBar *spinner(QWidget *parent);

// A top bar: back arrow (tooltip "Back") and an optional title.
QWidget *appBar(const QString &title, QPushButton **back, QWidget *parent);

} // namespace quendral::account_ui
