#pragma once

#include <QWidget>

#include <functional>

namespace quendral {

class AiService;

// The seven inputs of the empty state's dashboard. The shell's dashboard is built through a
// factory of this shape, so the workspace never includes the shell.
struct DashboardCallbacks {
    std::function<void()> onSignIn;
    std::function<void()> onPickDocument;
    std::function<void()> onOpenCopilot;
    std::function<void()> onOpenSettings;
    std::function<int()> shieldedCount; // asked on every build
    AiService *aiService = nullptr;
    std::function<void()> onRetryModelDownload;
};

using DashboardFactory = std::function<QWidget *(const DashboardCallbacks &callbacks, QWidget *parent)>;

// Until the shell's dashboard is in: a line of text and the import button.
QWidget *placeholderDashboard(const DashboardCallbacks &callbacks, QWidget *parent);

} // namespace quendral
