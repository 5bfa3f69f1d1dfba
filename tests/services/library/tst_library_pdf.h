#pragma once

#include <QObject>
#include <QTemporaryDir>

// The PDF the library builds from page images, checked with Poppler's command-line tools.
class LibraryPdfTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void buildsLetterPagesWithTheProgramsInfo();
    void embedsEachImageByItsKind();
    void refusesUnreadableImages();

private:
    QString run(const QString &program, const QStringList &arguments);
    QTemporaryDir m_dir;
};
