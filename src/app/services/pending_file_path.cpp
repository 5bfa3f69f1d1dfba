/*
 * Keeps one optional path for the process and signals a change after storing it, so listeners read
 * the new value.
 */
#include "pending_file_path.h"

namespace quendral {

void PendingFilePath::setValue(std::optional<QString> path)
{
    if (path == m_value)
        return;
    m_value = std::move(path);
    Q_EMIT changed();
}

PendingFilePath &pendingFilePath()
{
    static PendingFilePath *value = new PendingFilePath;
    return *value;
}

} // namespace quendral
