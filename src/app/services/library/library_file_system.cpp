/*
 * Carries out the library's replaceable disk steps with std::filesystem and the C library, and
 * turns a failure into a LibraryException with the system's reason. The three steps keep no state
 * between calls, so the one instance from real() can be shared.
 */
#include "library_file_system.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace quendral {

namespace fs = std::filesystem;

namespace {

fs::path pathOf(const QString &path) { return fs::path(path.toStdString()); }

QString errorText(const std::error_code &error) { return QString::fromStdString(error.message()); }

} // namespace

QList<LibraryFileSystem::Item> LibraryFileSystem::list(const QString &folder)
{
    std::error_code error;
    fs::directory_iterator it(pathOf(folder), error);
    QList<Item> items;
    // A failed increment also ends the loop, so the check after it tells a broken listing from a
    // finished one; a partial list is not returned.
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        Item item;
        item.name = QString::fromStdString(it->path().filename().string());
        std::error_code statError;
        item.isSymlink = it->is_symlink(statError);
        if (statError)
            throw LibraryException(QStringLiteral("Cannot examine %1: %2").arg(item.name, errorText(statError)));
        // is_directory follows links and is true for a link to a folder, hence the two flags
        // below.
        const bool directory = it->is_directory(statError);
        // A dangling link is no folder; that is no error.
        if (statError && !item.isSymlink)
            throw LibraryException(QStringLiteral("Cannot examine %1: %2").arg(item.name, errorText(statError)));
        item.isDirectory = directory && !item.isSymlink;
        item.isSymlinkToDirectory = directory && item.isSymlink;
        items.append(item);
    }
    if (error)
        throw LibraryException(QStringLiteral("Cannot list %1: %2").arg(folder, errorText(error)));
    std::sort(items.begin(), items.end(), [](const Item &a, const Item &b) { return a.name < b.name; });
    return items;
}

void LibraryFileSystem::rename(const QString &from, const QString &to)
{
    // Replaces an existing target in one step, where QFile::rename would refuse.
    if (std::rename(from.toLocal8Bit().constData(), to.toLocal8Bit().constData()) != 0)
        throw LibraryException(
            QStringLiteral("Cannot rename %1 to %2: %3").arg(from, to, QString::fromLocal8Bit(std::strerror(errno))));
}

void LibraryFileSystem::removeAll(const QString &path)
{
    std::error_code error;
    // A path that does not exist is no error for remove_all.
    fs::remove_all(pathOf(path), error);
    if (error)
        throw LibraryException(QStringLiteral("Cannot delete %1: %2").arg(path, errorText(error)));
}

LibraryFileSystem &LibraryFileSystem::real()
{
    static LibraryFileSystem system;
    return system;
}

} // namespace quendral
