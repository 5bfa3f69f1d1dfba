#pragma once

#include <QString>

#include <stdexcept>

namespace quendral {

// A detection pass failed; the running command ends and the caller gets this.
class DetectionError : public std::runtime_error {
public:
    explicit DetectionError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// The document the command worked on was closed or replaced, or the engine went away, while
// it waited. Thrown from the check after a wait and caught only by executeIntent, which
// answers without touching anything; no per-step handler may swallow it.
struct CommandStopped {};

} // namespace quendral
