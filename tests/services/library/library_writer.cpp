// A second process on a library, for the tests that share one library between two processes.
//   library_writer create <root> <source.pdf> <count> <title prefix>
//     starts a service, says "ready", and once a line comes on stdin imports the source count
//     times, as a running window does while another one runs.
//   library_writer fill <folder>
//     holds the folder's ".writing" lock, as an import in progress does, until stdin closes.
//   library_writer hold <root>
//     holds the index lock with a temporary index of its own, as a write in progress does,
//     until stdin closes (or it is killed, as a write that never ends).
#include "services/library/library_files.h"
#include "services/library/library_service.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <string>

using namespace quendral;

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    try {
        if (args.size() == 5 && args[0] == QLatin1String("create")) {
            LibraryService service(args[1]);
            QCoro::waitFor(service.init());
            std::puts("ready");
            std::fflush(stdout);
            std::string line;
            std::getline(std::cin, line);
            for (int i = 0; i < args[3].toInt(); ++i) {
                // A document of its own each time (the same bytes are one entry): the source
                // with a comment after its end.
                const QString title = args[4] + QString::number(i);
                QFile source(args[2]);
                QFile copy(args[2] + QLatin1Char('.') + title + QStringLiteral(".pdf"));
                if (!source.open(QIODevice::ReadOnly) || !copy.open(QIODevice::WriteOnly)
                    || copy.write(source.readAll() + "\n% " + title.toUtf8() + "\n") < 0 || !copy.flush())
                    throw std::runtime_error("cannot write the copy to import");
                copy.close();
                QCoro::waitFor(service.createDocument(1, std::nullopt, copy.fileName(), title));
            }
            return 0;
        }
        if (args.size() == 2 && args[0] == QLatin1String("fill")) {
            QDir().mkpath(args[1]);
            const libraryfiles::FileLock lock =
                libraryfiles::FileLock::acquire(QDir(args[1]).filePath(LibraryService::writingMarkerName), 0);
            std::puts("filling");
            std::fflush(stdout);
            std::string line;
            std::getline(std::cin, line);
            return 0;
        }
        if (args.size() == 2 && args[0] == QLatin1String("hold")) {
            const libraryfiles::FileLock lock =
                libraryfiles::FileLock::acquire(QDir(args[1]).filePath(QStringLiteral("index.lock")), 0);
            libraryfiles::writeSynced(QDir(args[1]).filePath(QStringLiteral("index.json.tmp-%1-1").arg(app.applicationPid())),
                                      R"([{"title":"A deleted document"}])");
            std::puts("holding");
            std::fflush(stdout);
            std::string line;
            std::getline(std::cin, line);
            return 0;
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "usage: library_writer create <root> <pdf> <count> <prefix> | fill <folder> | hold <root>\n");
    return 2;
}
