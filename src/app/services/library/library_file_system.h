#pragma once

#include <QList>
#include <QString>

#include <stdexcept>

namespace quendral {

class LibraryException : public std::runtime_error {
public:
    explicit LibraryException(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// The file-system steps of the library that tests need to make fail: listing a folder,
// replacing the index, deleting a folder. Everything else the service does on disk directly.
// Each throws LibraryException.
class LibraryFileSystem {
public:
    struct Item {
        QString name;
        bool isDirectory = false; // a real folder, not a link to one
        bool isSymlink = false;
        bool isSymlinkToDirectory = false;
    };

    virtual ~LibraryFileSystem() = default;

    // The items directly in folder, sorted by name.
    virtual QList<Item> list(const QString &folder);
    virtual void rename(const QString &from, const QString &to);
    // Deletes path with everything in it; a symlink is removed, never followed.
    virtual void removeAll(const QString &path);

    static LibraryFileSystem &real();
};

} // namespace quendral
