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
        const qsizetype dot = argument.lastIndexOf(u'.');
        if (dot < 0)
            continue;
        if (extensions.contains(argument.mid(dot).toLower()) && isExistingFile(argument))
            return argument;
    }
    return std::nullopt;
}

} // namespace quendral
