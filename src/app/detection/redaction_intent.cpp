/*
 * Holds the construction of a parsed command and its two written forms: toString spells out the
 * fields for diagnostics, while commandName builds a phrase for the user from the action, type,
 * target and page.
 */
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
    // Each action returns above. A new one needs its own case, since reaching this point is
    // undefined behaviour.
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
    // The namespace is spelled out because the member toString hides the free function of that
    // name.
    return QStringLiteral("RedactionIntent(") + quendral::toString(m_action) + QStringLiteral(", \"") + m_target
        + QStringLiteral("\", type=") + m_type.value_or(QStringLiteral("null")) + QStringLiteral(", label=")
        + (m_label ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(", page=")
        + (m_page ? QString::number(*m_page) : QStringLiteral("null")) + u')';
}

QString RedactionIntent::commandName() const
{
    const QString verb = m_action == RedactionAction::redact   ? QStringLiteral("Redact")
                         : m_action == RedactionAction::reveal ? QStringLiteral("Reveal")
                                                               : QStringLiteral("Check");
    // Starts from the bare target, which stands when there is no type or the type is
    // collisionResolve. Other types get "all " in front, so the target "emails" on page 2 gives
    // "Redact all emails on page 2"; piiAll replaces the target's wording.
    QString what = m_target;
    if (m_type == entity_type::piiAll)
        what = QStringLiteral("all PII");
    else if (m_type && *m_type != entity_type::collisionResolve)
        what = QStringLiteral("all ") + m_target;
    QString name = verb + u' ' + what;
    if (m_page)
        name += QStringLiteral(" on page ") + QString::number(*m_page);
    return name;
}

} // namespace quendral
