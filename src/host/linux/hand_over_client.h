#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace quendral {

// The second start's side of the hand-over: it sends one frame to the running instance and
// waits for its one-byte answer. Blocking, since a second start has nothing else to do.
class HandOverClient {
public:
    enum class Outcome { Acknowledged, NoListener, NoAnswer };

    // The argument to hand over: the first that is not empty and does not begin with "-",
    // made absolute against our working folder, which the running instance does not share.
    // arguments: as Qt leaves them after its own options, without the program path.
    static std::optional<QString> pickPath(const QStringList &arguments);

    // Connects, retrying within the time-out while the instance may not listen yet, sends the
    // frame and waits for the answer within what is left of the time-out.
    static Outcome send(const QString &socketPath, const std::optional<QString> &path,
                        std::chrono::milliseconds timeout = std::chrono::seconds(3));
};

} // namespace quendral
