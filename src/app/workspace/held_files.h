#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

namespace quendral {

// Temporary files that work still running reads: one let go while held is removed when the last
// hold on it ends, so a close or a new document never pulls a file from under that work. The
// holds keep what they need alive, so they may outlast the owner.
class HeldFiles {
public:
    using Hold = std::shared_ptr<void>;

    // Holds `paths` until the returned handle goes.
    Hold hold(const QStringList &paths);
    // Removes the file now, or when the last hold on it ends.
    void remove(const QString &path);

private:
    struct Holds {
        QHash<QString, int> counts;
        QSet<QString> released;
    };
    std::shared_ptr<Holds> m_holds = std::make_shared<Holds>();
};

} // namespace quendral
