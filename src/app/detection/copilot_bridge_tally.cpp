// The category words rectangles are tagged with.
#include "detection/copilot_bridge.h"
#include "detection/redaction_intent.h"

#include <QHash>

namespace quendral {

QString CopilotBridge::_tallyCategory(const RedactionIntent &intent)
{
    if (intent.label()) {
        const QString &target = intent.target();
        if (target == QLatin1String("license"))
            return QStringLiteral("drivers_license");
        if (target == QLatin1String("account"))
            return QStringLiteral("account_number");
        if (target == QLatin1String("address"))
            return QStringLiteral("address");
        return QStringLiteral("unclassified");
    }
    using namespace entity_type;
    static const QHash<QString, QString> byType{
        {name, QStringLiteral("names")},     {ssn, QStringLiteral("ssn")},
        {phone, QStringLiteral("phone")},    {email, QStringLiteral("email")},
        {dob, QStringLiteral("dob")},        {address, QStringLiteral("address")},
        {ein, QStringLiteral("ein")},        {card, QStringLiteral("card")},
        {passport, QStringLiteral("passport")}, {mrn, QStringLiteral("mrn")},
        {insuranceId, QStringLiteral("insurance_id")},
    };
    return intent.type() ? byType.value(*intent.type(), QStringLiteral("names")) : QStringLiteral("names");
}

} // namespace quendral
