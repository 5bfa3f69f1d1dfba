/*
 * Loads the redaction preferences from a QSettings store into plain fields and writes each change
 * back. init() fills the fields; a setter changes its field first and then calls write(), which
 * syncs and throws when the store reports an error. The coroutines do their store access on the
 * calling thread, and whatever they throw reaches the caller through the awaited task.
 */
#include "redaction_settings.h"

#include "services/log_categories.h"

#include <QSettings>

namespace quendral {

namespace {

const QString kStyleKey = QStringLiteral("redaction_style");
const QString kDeleteOriginalKey = QStringLiteral("delete_original_after_export");
const QString kCsvLogKey = QStringLiteral("include_csv_log");
const QString kCsvHintKey = QStringLiteral("csv_log_hint_shown");

// Meant for a failed status: anything but AccessError, NoError included, gets the "damaged"
// wording.
QString statusText(QSettings::Status status)
{
    return status == QSettings::AccessError ? QStringLiteral("the preference file cannot be written")
                                            : QStringLiteral("the preference file is damaged");
}

} // namespace

QString redactionStyleName(RedactionStyle style)
{
    return style == RedactionStyle::fullLine ? QStringLiteral("RedactionStyle.fullLine")
                                             : QStringLiteral("RedactionStyle.precision");
}

RedactionSettings &RedactionSettings::instance()
{
    static RedactionSettings settings(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                                                  QStringLiteral("com.quendral"),
                                                                  QStringLiteral("quendral")));
    return settings;
}

RedactionSettings::RedactionSettings(std::unique_ptr<QSettings> store) : m_store(std::move(store)) {}

// Defined here because the header only forward-declares QSettings, and unique_ptr needs the full
// type to delete it.
RedactionSettings::~RedactionSettings() = default;

bool RedactionSettings::readBool(const QString &key) const
{
    // The INI store gives every value back as text; anything but a clear true or false keeps
    // the default.
    const QVariant value = m_store->value(key);
    // A value set during this run can come back as a real bool, one parsed from the file as text,
    // so both forms are read.
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    // The match is exact: "true" gives true, while "True" and "1" give false, as does a missing
    // key.
    if (value.typeId() == QMetaType::QString)
        return value.toString() == QLatin1String("true");
    return false;
}

void RedactionSettings::write(const QString &key, const QVariant &value)
{
    m_store->setValue(key, value);
    // setValue() alone may leave the change in memory; syncing now lets the status below speak for
    // this write.
    m_store->sync();
    if (m_store->status() != QSettings::NoError) {
        qCWarning(lcSettings).noquote() << "RedactionSettings: write of" << key << "failed";
        throw SettingsException(
            QStringLiteral("Cannot save the setting %1: %2.").arg(key, statusText(m_store->status())));
    }
}

QCoro::Task<> RedactionSettings::init()
{
    // Only a damaged store stops the loading here; an access error surfaces later, in write().
    if (m_store->status() == QSettings::FormatError)
        throw SettingsException(QStringLiteral("Cannot load the settings: %1.").arg(statusText(m_store->status())));
    const QVariant style = m_store->value(kStyleKey);
    // A missing key, another type or an unknown word falls back to precision.
    m_style = style.typeId() == QMetaType::QString && style.toString() == QLatin1String("fullLine")
                  ? RedactionStyle::fullLine
                  : RedactionStyle::precision;
    co_await _loadDeleteOriginal();
    co_await _loadCsvLog();
    co_await _loadCsvHint();
}

QCoro::Task<> RedactionSettings::_loadDeleteOriginal()
{
    m_deleteOriginalAfterExport = readBool(kDeleteOriginalKey);
    co_return;
}

QCoro::Task<> RedactionSettings::_loadCsvLog()
{
    m_includeCsvLog = readBool(kCsvLogKey);
    co_return;
}

QCoro::Task<> RedactionSettings::_loadCsvHint()
{
    m_csvLogHintShown = readBool(kCsvHintKey);
    co_return;
}

QCoro::Task<> RedactionSettings::setStyle(RedactionStyle style)
{
    m_style = style;
    // The stored word is the short one that init() compares with, not redactionStyleName(); the
    // two places must agree.
    write(kStyleKey, style == RedactionStyle::fullLine ? QStringLiteral("fullLine") : QStringLiteral("precision"));
    co_return;
}

QCoro::Task<> RedactionSettings::setDeleteOriginalAfterExport(bool value)
{
    m_deleteOriginalAfterExport = value;
    write(kDeleteOriginalKey, value);
    co_return;
}

QCoro::Task<> RedactionSettings::setIncludeCsvLog(bool value)
{
    m_includeCsvLog = value;
    write(kCsvLogKey, value);
    co_return;
}

QCoro::Task<> RedactionSettings::markCsvHintShown()
{
    m_csvLogHintShown = true;
    write(kCsvHintKey, true);
    co_return;
}

} // namespace quendral
