#pragma once

#include <QCoroTask>
#include <QRect>
#include <QStringList>

#include <stdexcept>

namespace quendral {

// No program of the desktop can take files at all (no mail portal, file manager or folder
// opener). The files themselves are fine: there is only nowhere to hand them.
class SharingUnavailable : public std::runtime_error {
public:
    explicit SharingUnavailable(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// Hands files to another program of the desktop (the mail program, else the file manager).
class Sharer {
public:
    virtual ~Sharer() = default;
    // Completes when the hand-over has closed, whatever the user did in it; throws when the
    // files could not be handed over (SharingUnavailable when nothing can take files). `anchor` is where a share sheet would point on
    // desktops that have one; it is unused on Linux.
    virtual QCoro::Task<> share(QStringList paths, QRect anchor) = 0;
};

} // namespace quendral
