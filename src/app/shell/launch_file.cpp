#include "launch_file.h"

#include <QFileInfo>

namespace quendral {

bool isExistingFile(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

std::optional<QString> launchFileFromArguments(const QStringList &arguments)
{
    static const QStringList extensions{QStringLiteral(".pdf"), QStringLiteral(".png"), QStringLiteral(".jpg"),
                                        QStringLiteral(".jpeg")};
    for (const QString &argument : arguments) {
        if (argument.isEmpty())
            continue;
        const qsizetype dot = argument.lastIndexOf(u'.');
        const bool document = dot >= 0 && extensions.contains(argument.mid(dot).toLower());
        // Whatever exists was named as a file to open, as was a document that does not: the
        // workspace says why it cannot open it. An option's value ("offscreen") is neither.
        if (document || QFileInfo::exists(argument))
            return argument;
    }
    return std::nullopt;
}

} // namespace quendral
