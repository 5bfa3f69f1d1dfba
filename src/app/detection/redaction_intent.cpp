#include "redaction_intent.h"

namespace quendral {

QString toString(RedactionAction action)
{
    switch (action) {
    case RedactionAction::redact:
        return QStringLiteral("RedactionAction.redact");
    case RedactionAction::reveal:
        return QStringLiteral("RedactionAction.reveal");
    case RedactionAction::review:
        return QStringLiteral("RedactionAction.review");
    }
    Q_UNREACHABLE();
    return {};
}

RedactionIntent::RedactionIntent(RedactionAction action, QString target, std::optional<QString> type, bool label,
                                 std::optional<qint64> page)
    : m_action(action), m_target(std::move(target)), m_type(std::move(type)), m_label(label), m_page(page)
{
}

QString RedactionIntent::toString() const
{
    return QStringLiteral("RedactionIntent(") + quendral::toString(m_action) + QStringLiteral(", \"") + m_target
        + QStringLiteral("\", type=") + m_type.value_or(QStringLiteral("null")) + QStringLiteral(", label=")
        + (m_label ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(", page=")
        + (m_page ? QString::number(*m_page) : QStringLiteral("null")) + u')';
}

} // namespace quendral
