/*
 * Declares the Qt Test slots for the redaction preferences; the temporary folder holds their ini
 * files until the test object is destroyed.
 */
#pragma once

#include <QObject>
#include <QTemporaryDir>

class RedactionSettingsTest : public QObject {
    Q_OBJECT
private slots:
    void loadsStoredValues_data();
    void loadsStoredValues();
    void showsANewValueBeforeTheWriteCompletes();
    void keepsTheLaterOfTwoQuickWrites();
    void failsTheSetterWhenTheStoreRefuses();
    void writesTheStoredForms();

private:
    QString storePath(const QString &name) const;
    QTemporaryDir m_dir;
};
