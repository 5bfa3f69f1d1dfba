#pragma once

#include <QCoroTask>
#include <QString>

#include <memory>
#include <stdexcept>

class QSettings;

namespace quendral {

enum class RedactionStyle {
    precision, // only the words a match covers are blacked out
    fullLine,  // the whole recognised line holding a match
};

// "RedactionStyle.precision" / "RedactionStyle.fullLine"; never what the store holds.
QString redactionStyleName(RedactionStyle style);

class SettingsException : public std::runtime_error {
public:
    explicit SettingsException(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// The four redaction preferences. Fields are read directly and synchronously; every setter
// changes its field at once and then writes it through to the preference store, failing its
// result when the store refuses (the new value then stays in memory only).
class RedactionSettings {
public:
    // The process's instance, on the preference store of organisation "com.quendral" and
    // application "quendral". Holds the defaults until init() has run.
    static RedactionSettings &instance();

    // On a given store (tests).
    explicit RedactionSettings(std::unique_ptr<QSettings> store);
    ~RedactionSettings();
    RedactionSettings(const RedactionSettings &) = delete;
    RedactionSettings &operator=(const RedactionSettings &) = delete;

    RedactionStyle style() const { return m_style; }
    bool deleteOriginalAfterExport() const { return m_deleteOriginalAfterExport; }
    bool includeCsvLog() const { return m_includeCsvLog; }
    bool csvLogHintShown() const { return m_csvLogHintShown; }

    QCoro::Task<> init();
    QCoro::Task<> setStyle(RedactionStyle style);
    QCoro::Task<> setDeleteOriginalAfterExport(bool value);
    QCoro::Task<> setIncludeCsvLog(bool value);
    QCoro::Task<> markCsvHintShown();

private:
    QCoro::Task<> _loadDeleteOriginal();
    QCoro::Task<> _loadCsvLog();
    QCoro::Task<> _loadCsvHint();
    bool readBool(const QString &key) const;
    void write(const QString &key, const QVariant &value);

    std::unique_ptr<QSettings> m_store;
    RedactionStyle m_style = RedactionStyle::precision;
    bool m_deleteOriginalAfterExport = false;
    bool m_includeCsvLog = false;
    bool m_csvLogHintShown = false;
};

} // namespace quendral
