/*
 * Checks how the redaction preferences travel between memory and an ini file. The load test seeds
 * a file with raw values and reads it through RedactionSettings. The others call the setters, then
 * look at the getters, at a second reader of the same file, or at the exception from a store that
 * cannot be written. They share one temporary folder and stay apart through distinct file names.
 */
#include "tst_redaction_settings.h"

#include "await.h"

#include "services/settings/redaction_settings.h"

#include <QFile>
#include <QSettings>
#include <QTest>

using namespace quendral;
using quendral::test::await;

namespace {

std::unique_ptr<QSettings> openStore(const QString &path)
{
    // IniFormat ties the store to the given path instead of the platform's own settings location.
    // The caller gets sole ownership and passes it on to the settings object.
    return std::make_unique<QSettings>(path, QSettings::IniFormat);
}

} // namespace

// Only builds a path and creates nothing, so a name that was not seeded stands for an empty store.
QString RedactionSettingsTest::storePath(const QString &name) const { return m_dir.filePath(name); }

void RedactionSettingsTest::loadsStoredValues_data()
{
    QTest::addColumn<QVariant>("style");    // invalid: key missing
    QTest::addColumn<QVariant>("flag");     // stored under all three boolean keys
    QTest::addColumn<bool>("fullLine");
    QTest::addColumn<bool>("flagSet");

    QTest::newRow("empty store") << QVariant() << QVariant() << false << false;
    QTest::newRow("fullLine and true") << QVariant("fullLine") << QVariant(true) << true << true;
    QTest::newRow("precision and false") << QVariant("precision") << QVariant(false) << false << false;
    QTest::newRow("empty style text") << QVariant("") << QVariant() << false << false;
    QTest::newRow("another style text") << QVariant("other") << QVariant() << false << false;
    // The style text has to match exactly: a difference in case falls back to precision, just like
    // a missing key.
    QTest::newRow("style differing in case: FULLLINE") << QVariant("FULLLINE") << QVariant() << false << false;
    QTest::newRow("style differing in case: fullline") << QVariant("fullline") << QVariant() << false << false;
    QTest::newRow("style of another type") << QVariant(5) << QVariant() << false << false;
    QTest::newRow("boolean as the text true") << QVariant() << QVariant("true") << false << true;
    // QVariant::toBool would turn both "yes" and 1 into true, so this row and the next hold only
    // if the reader is stricter than a plain conversion.
    QTest::newRow("yes is no boolean") << QVariant() << QVariant("yes") << false << false;
    QTest::newRow("1 is no boolean") << QVariant() << QVariant(1) << false << false;
    QTest::newRow("a list is no boolean") << QVariant() << QVariant(QStringList{"true", "true"}) << false << false;
}

void RedactionSettingsTest::loadsStoredValues()
{
    QFETCH(QVariant, style);
    QFETCH(QVariant, flag);
    QFETCH(bool, fullLine);
    QFETCH(bool, flagSet);

    // The row's tag goes into the file name, so no row finds keys left behind by an earlier one.
    const QString path = storePath(QStringLiteral("load-%1.ini").arg(QTest::currentDataTag()));
    {
        // The inner scope matters: the destructor of seed writes pending values out before the
        // settings under test open the same path.
        QSettings seed(path, QSettings::IniFormat);
        // An invalid variant leaves the key out altogether, which is a different case from storing
        // an empty text.
        if (style.isValid())
            seed.setValue("redaction_style", style);
        if (flag.isValid()) {
            for (const char *key : {"delete_original_after_export", "include_csv_log", "csv_log_hint_shown"})
                seed.setValue(key, flag);
        }
    }
    RedactionSettings settings(openStore(path));
    await(settings.init());
    QCOMPARE(settings.style(), fullLine ? RedactionStyle::fullLine : RedactionStyle::precision);
    QCOMPARE(settings.deleteOriginalAfterExport(), flagSet);
    QCOMPARE(settings.includeCsvLog(), flagSet);
    QCOMPARE(settings.csvLogHintShown(), flagSet);
}

void RedactionSettingsTest::showsANewValueBeforeTheWriteCompletes()
{
    RedactionSettings settings(openStore(storePath(QStringLiteral("now.ini"))));
    QCOMPARE(settings.style(), RedactionStyle::precision); // defaults before init
    // The task is kept and not awaited yet. The getter must already give the new value, so the
    // setter has to change it before it hands back its task.
    QCoro::Task<> write = settings.setStyle(RedactionStyle::fullLine);
    QCOMPARE(settings.style(), RedactionStyle::fullLine);
    // Finishing the write here keeps it from being left open when the settings object goes out of
    // scope.
    await(std::move(write));
}

void RedactionSettingsTest::keepsTheLaterOfTwoQuickWrites()
{
    const QString path = storePath(QStringLiteral("twice.ini"));
    {
        RedactionSettings settings(openStore(path));
        // All four writes are started before the first is awaited, so they can overlap. For each
        // key the value of the later call has to be the one that lasts.
        QCoro::Task<> first = settings.setStyle(RedactionStyle::fullLine);
        QCoro::Task<> second = settings.setStyle(RedactionStyle::precision);
        QCoro::Task<> on = settings.setIncludeCsvLog(true);
        QCoro::Task<> off = settings.setIncludeCsvLog(false);
        await(std::move(first));
        await(std::move(second));
        await(std::move(on));
        await(std::move(off));
    }
    // A fresh object knows nothing of the earlier one's memory, so its values come from the file
    // or from the defaults.
    RedactionSettings reopened(openStore(path));
    await(reopened.init());
    QCOMPARE(reopened.style(), RedactionStyle::precision);
    QCOMPARE(reopened.includeCsvLog(), false);
}

void RedactionSettingsTest::failsTheSetterWhenTheStoreRefuses()
{
    // A store whose folder can never be made, since a file stands in its way (holds for root too).
    QFile blocker(storePath(QStringLiteral("a-file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    RedactionSettings settings(openStore(storePath(QStringLiteral("a-file/prefs.ini"))));
    await(settings.init());

    // The failure surfaces when the task is awaited. The new value is not rolled back: the getter
    // keeps showing true although the store refused it.
    QVERIFY_THROWS_EXCEPTION(SettingsException, await(settings.setDeleteOriginalAfterExport(true)));
    QCOMPARE(settings.deleteOriginalAfterExport(), true);
    QVERIFY_THROWS_EXCEPTION(SettingsException, await(settings.setStyle(RedactionStyle::fullLine)));
    QCOMPARE(settings.style(), RedactionStyle::fullLine);
}

void RedactionSettingsTest::writesTheStoredForms()
{
    const QString path = storePath(QStringLiteral("forms.ini"));
    RedactionSettings settings(openStore(path));
    await(settings.setStyle(RedactionStyle::fullLine));
    await(settings.setStyle(RedactionStyle::precision));
    await(settings.markCsvHintShown());
    // Marking the hint a second time must do no harm and add no key.
    await(settings.markCsvHintShown());
    // Reading with a plain QSettings shows the raw stored text, without the parsing that
    // RedactionSettings does.
    QSettings check(path, QSettings::IniFormat);
    QCOMPARE(check.value("redaction_style"), QVariant(QStringLiteral("precision")));
    QCOMPARE(check.value("csv_log_hint_shown").toString(), QStringLiteral("true"));
    // One style key and one hint key make two: settings that were not touched must not be written
    // along with them.
    QCOMPARE(check.allKeys().size(), 2);
    // The display name carries the enum's prefix and so differs from the stored form, which is the
    // bare "fullLine" in the load rows.
    QCOMPARE(redactionStyleName(RedactionStyle::fullLine), QStringLiteral("RedactionStyle.fullLine"));
}
