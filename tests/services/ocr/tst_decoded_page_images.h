/*
 * Declares the Qt Test slots for decoded page images; page files go into m_dir.
 */
#pragma once

#include <QObject>
#include <QTemporaryDir>

class DecodedPageImagesTest : public QObject {
    Q_OBJECT
private slots:
    void keptOnlyWhileClaimed();
    void stampPassReadsTheHostsPixels();
    void greyPageIsNotScannedForInk();

private:
    QTemporaryDir m_dir;
};
