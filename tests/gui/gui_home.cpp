/*
 * Builds a home folder tree in a temporary directory and points the process's environment at it,
 * so that code reading HOME, the XDG variables or PATH afterwards lands inside. The constructor
 * works in order: folders, variables, then two shell scripts that take the place of lp and
 * xdg-open. The environment belongs to the whole process, so the object has to outlive whatever
 * uses these paths.
 */
#include "gui_home.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace quendral::gui {

namespace {

// The rights are set after the write because a newly created file is not executable, and a PATH
// search would pass it over.
void writeScript(const QString &path, const QByteArray &body)
{
    QFile script(path);
    if (script.open(QIODevice::WriteOnly)) {
        script.write("#!/bin/sh\n" + body + "\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

} // namespace

GuiHome::GuiHome()
{
    // Without a temporary directory the environment stays untouched, and isValid() tells the
    // caller.
    if (!m_dir.isValid())
        return;
    const QString home = path(QStringLiteral("home"));
    for (const QString &folder : {QStringLiteral("home/Documents"), QStringLiteral("home/.config"),
                                  QStringLiteral("home/.local/share"), QStringLiteral("home/.cache"),
                                  QStringLiteral("run"), QStringLiteral("bin"), QStringLiteral("inputs")})
        QDir().mkpath(path(folder));
    // Qt expects the runtime folder to be open to its owner alone, mode 0700.
    QFile::setPermissions(path(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(path(QStringLiteral("home/.config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(path(QStringLiteral("home/.local/share"))));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(path(QStringLiteral("home/.cache"))));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(path(QStringLiteral("run"))));
    qunsetenv("XDG_DOCUMENTS_DIR");
    // A build without accounts, as a new user of a plain build has it.
    qunsetenv("SUPABASE_URL");
    qunsetenv("SUPABASE_ANON_KEY");

    // No printer: lp answers as CUPS does without a default destination.
    writeScript(path(QStringLiteral("bin/lp")), "echo 'lp: Error - No default destination.' >&2\nexit 1");
    // No desktop to open a folder in.
    writeScript(path(QStringLiteral("bin/xdg-open")), "exit 3");
    // Put in front, these scripts are found before the system's own, while other tools still come
    // from the rest of PATH.
    qputenv("PATH", QFile::encodeName(path(QStringLiteral("bin"))) + ':' + qgetenv("PATH"));
}

QString GuiHome::library()
{
    // AppDataLocation is made from the organization and application names, so the result changes
    // once main() has set them.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("library"));
}

} // namespace quendral::gui
