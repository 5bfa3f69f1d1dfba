// "Redact all PII": eleven entity categories and three labelled-field searches through the
// single-command path, with numbered progress, per-step failure handling and a summary.
#include "detection/copilot_bridge.h"
#include "detection/detection_error.h"
#include "detection/reply_texts.h"
#include "services/ai/ai_service.h"
#include "services/ecma_regex.h"
#include "services/log_categories.h"

#include <QMap>

#include <algorithm>
#include <exception>
#include <utility>

namespace quendral {

namespace {

constexpr int kSteps = 14;

struct Category {
    QString type;
    QString progressName;
};

const QList<Category> &categories()
{
    using namespace entity_type;
    static const QList<Category> list{
        {name, QStringLiteral("names")},
        {ssn, QStringLiteral("SSNs")},
        {email, QStringLiteral("emails")},
        {phone, QStringLiteral("phone numbers")},
        {dob, QStringLiteral("dates of birth")},
        {address, QStringLiteral("addresses")},
        {ein, QStringLiteral("EINs")},
        {card, QStringLiteral("card numbers")},
        {passport, QStringLiteral("passports")},
        {mrn, QStringLiteral("MRNs")},
        {insuranceId, QStringLiteral("insurance IDs")},
    };
    return list;
}

const QStringList &labelTargets()
{
    static const QStringList list{QStringLiteral("license"), QStringLiteral("account"), QStringLiteral("address")};
    return list;
}

// Tally key → summary name, in the order the summary lists them.
const QList<std::pair<QString, QString>> &summaryNames()
{
    static const QList<std::pair<QString, QString>> list{
        {QStringLiteral("names"), QStringLiteral("Name")},
        {QStringLiteral("ssn"), QStringLiteral("SSN")},
        {QStringLiteral("phone"), QStringLiteral("Phone")},
        {QStringLiteral("email"), QStringLiteral("Email")},
        {QStringLiteral("dob"), QStringLiteral("DOB")},
        {QStringLiteral("address"), QStringLiteral("Address")},
        {QStringLiteral("ein"), QStringLiteral("EIN")},
        {QStringLiteral("card"), QStringLiteral("Card")},
        {QStringLiteral("passport"), QStringLiteral("Passport")},
        {QStringLiteral("mrn"), QStringLiteral("MRN")},
        {QStringLiteral("insurance_id"), QStringLiteral("Insurance ID")},
        {QStringLiteral("account_number"), QStringLiteral("Account Number")},
        {QStringLiteral("drivers_license"), QStringLiteral("Driver's License")},
    };
    return list;
}

QString plural(int n, const QString &suffix)
{
    return n == 1 ? QString() : suffix;
}

// The header and category lines, or an empty text when nothing was counted.
QString categorySummary(const QString &verb, const QHash<QString, int> &byKey)
{
    int total = 0;
    for (int n : byKey)
        total += n;
    if (total == 0)
        return {};
    QStringList lines;
    int listed = 0;
    for (const auto &[key, summaryName] : summaryNames()) {
        const int n = byKey.value(key);
        if (n > 0) {
            lines.append(summaryName + QStringLiteral(": ") + QString::number(n));
            listed += n;
        }
    }
    if (total > listed)
        lines.append(QStringLiteral("Other: ") + QString::number(total - listed));
    QString text = verb + QStringLiteral(" ") + QString::number(total) + QStringLiteral(" item") + plural(total, QStringLiteral("s"))
                   + QStringLiteral(" across ") + QString::number(lines.size()) + QStringLiteral(" categories:");
    for (const QString &line : std::as_const(lines))
        text += reply_text::bullet + line;
    return text + reply_text::blackBarsUpdated;
}

} // namespace

QString CopilotBridge::_redactAllSummary(RedactionAction action, const QHash<QString, int> &byKey, int reapplied,
                                         const QStringList &warnings)
{
    const bool redact = action == RedactionAction::redact;
    QString message = categorySummary(redact ? QStringLiteral("Redacted") : QStringLiteral("Revealed"), byKey);
    if (message.isEmpty()) {
        message = redact ? QStringLiteral("No PII detected in the document. Review manually before sharing.")
                         : _buildConfirmation(RedactionIntent(action, entity_type::piiAll, entity_type::piiAll), 0, 0, {});
    }
    if (redact && reapplied > 0)
        message += QStringLiteral("\n\nRedact all PII re-applied ") + QString::number(reapplied)
                   + QStringLiteral(" previously removed box") + plural(reapplied, QStringLiteral("es")) + QStringLiteral(".");
    if (!warnings.isEmpty())
        message += QStringLiteral("\n\n") + warnings.join(u'\n');
    return message;
}

QString CopilotBridge::_modePrefix() const
{
    const bool modelServes = m_aiService && m_aiService->isReady() && !m_pass.nerStoppedEarly;
    return modelServes ? QStringLiteral("AI detecting") : QStringLiteral("Detecting");
}

QString CopilotBridge::_nameProgressText(const QString &prefix, const QString &text)
{
    static const QRegularExpression pagePattern = ecmaRegex(QStringLiteral("page (\\d+)/(\\d+)"));
    const QRegularExpressionMatch page = pagePattern.match(text);
    if (page.hasMatch())
        return prefix + QStringLiteral(" PII \u2014 page ") + page.captured(1) + QStringLiteral(" of ")
               + page.captured(2);
    if (text.startsWith(QLatin1String("Preparing")))
        return text;
    return prefix + QStringLiteral(" PII \u2014 ") + text.toLower();
}

QCoro::Task<IntentResult> CopilotBridge::_executeAllCategories(RedactionIntent intent, ProgressCallback onProgress)
{
    const QPointer<CopilotBridge> self(this);
    const quint64 generation = m_documentGeneration;
    const RedactionAction action = intent.action();
    const bool revealAll = action != RedactionAction::redact;

    // Redact: bars the user had taken away (removed, or switched off by Clear page) that may
    // come back, for the re-applied count. Reveal: what shows black now, to count what goes.
    QSet<RectKey> takenAway;
    QHash<RectKey, QString> blackAtStart;
    if (!revealAll) {
        takenAway = m_store->takenAwayKeys();
        beginRedactAllRun();
        // Bars of earlier commands stay recorded as the canvases show them, but only what
        // this run finds is tagged, and so counted.
        m_store->forgetTags();
    } else {
        for (const RectKey &key : m_store->blackKeys())
            blackAtStart.insert(key, m_store->category(key.page, key.rect).value_or(QStringLiteral("unclassified")));
    }

    MatchedTexts merged;
    QStringList warnings;
    int step = 0;

    NameProgressCallback relay;
    if (onProgress) {
        relay = [self, generation, onProgress](const QString &text) {
            if (!self || self->m_documentGeneration != generation)
                return;
            onProgress(1, kSteps, _nameProgressText(self->_modePrefix(), text));
        };
    }

    for (const Category &category : categories()) {
        ++step;
        if (onProgress)
            onProgress(step, kSteps, _modePrefix() + QStringLiteral(" PII \u2014 ") + category.progressName);
        QCoro::Task<void> yield = _yieldToUi();
        co_await std::move(yield);
        _throwIfStopped(self, generation);

        const RedactionIntent stepIntent(action, category.type, category.type, false, std::nullopt);
        std::optional<QString> failure;
        try {
            const bool isName = category.type == entity_type::name;
            IntentCallbacks callbacks;
            if (isName)
                callbacks.onNameSubProgress = relay;
            QCoro::Task<IntentResult> task = _executeIntentInner(stepIntent, std::move(callbacks));
            IntentResult result = co_await std::move(task);
            _throwIfStopped(self, generation);
            for (const QString &text : std::as_const(result.matchedTexts))
                merged.insert(text);
            if (result.message.contains(reply_text::warningMark)) {
                for (const QString &line : result.message.split(u'\n')) {
                    if (line.startsWith(reply_text::warningMark))
                        warnings.append(line);
                }
            }
        } catch (const CommandStopped &) {
            throw;
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
        }
        if (failure) {
            qCWarning(lcDetection).noquote() << QStringLiteral("Detection category \"%1\" failed: %2")
                                                    .arg(category.type, *failure);
            warnings.append(reply_text::warningMark + QStringLiteral(" ") + category.type
                            + QStringLiteral(" detection failed \u2014 pattern-based results may be incomplete."));
        }
    }

    for (const QString &target : labelTargets()) {
        ++step;
        if (onProgress)
            onProgress(step, kSteps, _modePrefix() + QStringLiteral(" PII \u2014 finishing"));
        QCoro::Task<void> yield = _yieldToUi();
        co_await std::move(yield);
        _throwIfStopped(self, generation);

        const RedactionIntent stepIntent(action, target, std::nullopt, true, std::nullopt);
        std::optional<QString> failure;
        try {
            QCoro::Task<IntentResult> task = _executeIntentInner(stepIntent);
            IntentResult result = co_await std::move(task);
            _throwIfStopped(self, generation);
            for (const QString &text : std::as_const(result.matchedTexts))
                merged.insert(text);
        } catch (const CommandStopped &) {
            throw;
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
        }
        if (failure) {
            qCWarning(lcDetection).noquote() << QStringLiteral("Label search \"%1\" failed: %2").arg(target, *failure);
            warnings.append(reply_text::warningMark + QStringLiteral(" ") + target
                            + QStringLiteral(" label search failed."));
        }
    }

    const QSet<RectKey> blackAtEnd = m_store->blackKeys();
    QHash<QString, int> byKey;
    int reapplied = 0;
    if (!revealAll) {
        finishRedactAllRun();
        for (const RectKey &key : blackAtEnd) {
            if (const std::optional<QString> tag = m_store->category(key.page, key.rect))
                ++byKey[*tag];
        }
        reapplied = int(std::count_if(takenAway.cbegin(), takenAway.cend(),
                                      [&blackAtEnd](const RectKey &key) { return blackAtEnd.contains(key); }));
        if (reapplied > 0)
            qCDebug(lcDetection).noquote()
                << QStringLiteral("Redact all PII: restored %1 previously removed box(es)").arg(reapplied);
    } else {
        for (auto it = blackAtStart.cbegin(); it != blackAtStart.cend(); ++it) {
            if (!blackAtEnd.contains(it.key()))
                ++byKey[it.value()];
        }
    }
    const QString message = _redactAllSummary(action, byKey, reapplied, warnings);
    co_return IntentResult{message, std::nullopt, merged.values()};
}

} // namespace quendral
