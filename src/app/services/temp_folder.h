#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>

namespace quendral {

class TempFolderError : public std::runtime_error {
public:
    explicit TempFolderError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// The one private per-user folder for temporary files: $XDG_RUNTIME_DIR/quendral when that
// is set, otherwise quendral-<uid> under the temporary location. It is created with mode
// 0700 and refused when it is not a real folder owned by us or others may enter it. Files in
// it are created exclusively (mode 0600) under unique names that start with a given prefix.
class TempFolder {
public:
    // The folder of this process.
    static TempFolder &instance();
    static QString defaultPath();

    explicit TempFolder(QString path);

    // Creates the folder when missing and checks it every time; throws TempFolderError.
    QString path() const;

    // A new empty file prefix + unique part + suffix ("quendral_page_", ".jpg"); returns its path.
    QString createFile(const QString &prefix, const QString &suffix) const;
    // The same, holding the given bytes. A failed write leaves no file behind.
    QString writeFile(const QString &prefix, const QString &suffix, const QByteArray &contents) const;

private:
    int openExclusive(const QString &prefix, const QString &suffix, QString *createdPath) const;

    QString m_path;
};

} // namespace quendral
