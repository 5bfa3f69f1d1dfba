#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>

// The offscreen platform's one screen is 800 by 600 unless told otherwise; a window of a
// laptop's 1280 by 720, and what opens from it, is measured on a screen of that size. Call
// before the application is made; other platforms are left as they are.
inline void useLaptopScreen()
{
    if (qgetenv("QT_QPA_PLATFORM") != "offscreen")
        return;
    const QString path = QDir::temp().filePath(QStringLiteral("quendral_laptop_screen.json"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    file.write(R"({"screens":[{"name":"laptop","x":0,"y":0,"width":1280,"height":720,"logicalDpi":96,)"
               R"("logicalBaseDpi":96,"dpr":1}]})");
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(path));
}
