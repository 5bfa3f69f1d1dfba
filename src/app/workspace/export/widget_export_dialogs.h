#pragma once

#include "workspace/export/export_dialogs.h"

#include <QPointer>
#include <QWidget>

namespace quendral {

class RouteNavigator;

// The export's windows on real widgets over the workspace screen. Each registers with the
// screen's navigator, so a hand-over closes the one on top.
class WidgetExportDialogs : public ExportDialogs {
public:
    WidgetExportDialogs(QWidget *screen, RouteNavigator &navigator);

    QCoro::Task<bool> ask(ExportQuestion question) override;
    QCoro::Task<std::optional<QList<int>>> pickPages(int pageCount, QList<int> unavailable, bool onDeviceAi) override;
    std::unique_ptr<ExportProgress> openProgress(const QString &text) override;
    QCoro::Task<std::optional<HandOverChoice>> handOver(HandOverSheetModel model) override;
    QCoro::Task<std::optional<QString>> saveFile(SaveRequest request) override;
    QRect anchor() const override;

private:
    QPointer<QWidget> m_screen;
    RouteNavigator *m_navigator;
};

} // namespace quendral
