#pragma once

#include "base_export.h"

#include <QByteArray>
#include <QString>

#include <stdexcept>

namespace quendral {

class QUENDRAL_BASE_EXPORT TempFolderError : public std::runtime_error {
public:
    explicit TempFolderError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// The one private per-user folder for temporary files: $XDG_RUNTIME_DIR/quendral when that
// is set, otherwise quendral-<uid> under the temporary location. It is created with mode
// 0700 and refused when it is not a real folder owned by us or others may enter it. Files in
// it are created exclusively (mode 0600) under unique names that start with a given prefix.
//
// The runtime folder is usually a tmpfs of a tenth of memory, too small for a long scan's page
// images. So a folder may have a disk folder beside it (equally private): a file the folder
// has no room for goes there instead, and so does a page of a document whose remaining pages
// would not fit.
class QUENDRAL_BASE_EXPORT TempFolder {
public:
    // The folder of this process, with defaultDiskPath() as its disk folder.
    static TempFolder &instance();
    // Without XDG_RUNTIME_DIR, quendral-<uid> may have been made first by someone else: then a
    // fresh private folder quendral-<uid>-XXXXXX beside it, the same one for the whole process.
    static QString defaultPath();
    // quendral/pages under the user's cache folder: on disk, not in memory.
    static QString defaultDiskPath();

    // Deletes every file that a TempFolder of this process created and that is still there:
    // at the end of the program, once nothing writes any more, so that pages still being made
    // when the event loop ended do not outlive it. Returns how many it deleted.
    static int removeCreatedFiles();
    // From now on no file is created in this process (creating one throws TempFolderError): at
    // the end, so that work still running when the program ends leaves nothing behind.
    static void refuseNewFiles();

    // diskPath empty: no disk folder, every file goes in path.
    explicit TempFolder(QString path, QString diskPath = {});

    // Creates the folder when missing and checks it every time; throws TempFolderError.
    QString path() const;
    // The same for the disk folder; empty when there is none.
    QString diskPath() const;

    // A new empty file prefix + unique part + suffix ("quendral_page_", ".jpg"); returns its path.
    QString createFile(const QString &prefix, const QString &suffix) const;
    // The same, holding the given bytes. A failed write leaves no file behind. filesToCome:
    // how many files of about this size the document still needs, this one included; when the
    // folder could not hold them all, or this one does not fit, it is written to the disk
    // folder.
    QString writeFile(const QString &prefix, const QString &suffix, const QByteArray &contents,
                      int filesToCome = 1) const;

private:
    static int openExclusive(const QString &folder, const QString &prefix, const QString &suffix,
                             QString *createdPath);
    // Writes contents to a new file in folder; false (and nothing left behind) when the disk is
    // full and another place may be tried, throws on any other failure.
    static bool tryWrite(const QString &folder, const QString &prefix, const QString &suffix,
                         const QByteArray &contents, QString *createdPath);

    QString m_path;
    QString m_diskPath;
};

} // namespace quendral
