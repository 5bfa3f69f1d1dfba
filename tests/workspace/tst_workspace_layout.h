/*
 * Declares the layout tests as private slots, which Qt Test finds through the meta-object and runs
 * in declared order; each `_data` slot fills the rows for its namesake.
 */
#pragma once

#include <QObject>

class WorkspaceLayoutTest : public QObject {
    Q_OBJECT
private slots:
    void chipsStayUnderThePointer_data();
    void chipsStayUnderThePointer();
    void chipLabelsReadableOverAWhitePage_data();
    void chipLabelsReadableOverAWhitePage();
    void pageAtFitClearsTheToolbarAndFollowsTheWindow();
    void failedPageBannerReadable();
    void noPageTextUnderTheToolbarAfterTheScan();
    void badgeAndSnackBarCoverNoTextNorChip_data();
    void badgeAndSnackBarCoverNoTextNorChip();
    void pageCounterSaysThePdfsPagesWhileTheyComeIn();
    void toolbarChipsShowTheFocusUnderTab();
};
