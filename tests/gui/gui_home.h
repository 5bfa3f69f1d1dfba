#pragma once

#include <QString>
#include <QTemporaryDir>

namespace quendral::gui {

// A first start on a fresh machine: a private home with its own XDG folders, Documents and
// runtime folder, no backend settings, and stand-ins first on PATH for the print program (no
// printer) and the folder opener (none that works). Made before the application exists, since
// Qt and the program read these once.
class GuiHome {
public:
    GuiHome();
    bool isValid() const { return m_dir.isValid(); }

    QString path(const QString &relative) const { return m_dir.filePath(relative); }
    QString documents() const { return path(QStringLiteral("home/Documents")); }
    // Where the test keeps the files a person would pick.
    QString inputs() const { return path(QStringLiteral("inputs")); }
    // The program's library folder; valid once the application exists.
    static QString library();

private:
    QTemporaryDir m_dir;
};

} // namespace quendral::gui
