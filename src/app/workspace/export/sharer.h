#pragma once

#include <QCoroTask>
#include <QRect>
#include <QStringList>

namespace quendral {

// Hands files to another program of the desktop (the mail program, else the file manager).
class Sharer {
public:
    virtual ~Sharer() = default;
    // Completes when the hand-over has closed, whatever the user did in it; throws when the
    // files could not be handed over at all. `anchor` is where a share sheet would point on
    // desktops that have one; it is unused on Linux.
    virtual QCoro::Task<> share(QStringList paths, QRect anchor) = 0;
};

} // namespace quendral
