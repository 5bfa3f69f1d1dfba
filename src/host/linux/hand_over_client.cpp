/*
 * Chooses the file that a second start passes on and delivers it over a local socket as one frame,
 * then waits for an answer. A single deadline covers connecting, writing and waiting, so time
 * spent in one stage shortens the next. The outcome tells the caller how far the exchange got.
 */
#include "hand_over_client.h"

#include "hand_over.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QThread>

#include <string>
#include <vector>

namespace quendral {

std::optional<QString> HandOverClient::pickPath(const QStringList &arguments)
{
    std::vector<std::string> utf8;
    utf8.reserve(static_cast<std::size_t>(arguments.size()));
    for (const QString &argument : arguments)
        utf8.push_back(argument.toStdString());
    // Relative names are tested against this process's working folder, the same one
    // absoluteFilePath() uses below.
    const std::optional<std::string> picked = pickHandOverArgument(
        utf8, [](const std::string &argument) { return QFileInfo(QString::fromStdString(argument)).isFile(); });
    if (!picked)
        return std::nullopt;
    return QFileInfo(QString::fromStdString(*picked)).absoluteFilePath();
}

HandOverClient::Outcome HandOverClient::send(const QString &socketPath, const std::optional<QString> &path,
                                             std::chrono::milliseconds timeout)
{
    const QDeadlineTimer deadline(timeout);
    QLocalSocket socket;
    for (;;) {
        socket.connectToServer(socketPath);
        // Qt's wait calls take a negative time as no limit, hence the floor of 0.
        if (socket.waitForConnected(int(std::max<qint64>(deadline.remainingTime(), 0))))
            break;
        if (deadline.hasExpired())
            return Outcome::NoListener;
        // The lock holder may still be on its way to listening.
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(50, deadline.remainingTime())));
        // With 30 ms left the sleep lasts 30 ms, not 50, and no further attempt follows.
        if (deadline.hasExpired())
            return Outcome::NoListener;
    }

    const std::string frame = encodeHandOverFrame(path ? std::optional(path->toStdString()) : std::nullopt);
    socket.write(frame.data(), qint64(frame.size()));
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(int(std::max<qint64>(deadline.remainingTime(), 0))))
            return Outcome::NoAnswer;
    }
    // Any byte counts as the answer; its value is not looked at.
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 0))))
            return Outcome::NoAnswer;
    }
    return Outcome::Acknowledged;
}

} // namespace quendral
