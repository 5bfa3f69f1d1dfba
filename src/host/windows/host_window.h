#pragma once

#include "engine_project.h"
#include "ui_engine_api.h"
#include "win32_window.h"

namespace quendral {

// The top-level window with the UI engine's view as its content; owns the file-open channel.
class HostWindow : public Win32Window {
public:
    explicit HostWindow(const EngineProject &project);
    ~HostWindow() override;

protected:
    bool OnWindowCreated() override;
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
    void OnWindowDestroyed() override;

private:
    void HandOver(const COPYDATASTRUCT *data);

    EngineProject m_project;
    UiEngineViewControllerRef m_controller = nullptr;
    UiEngineMethodChannelRef m_fileOpenChannel = nullptr;
};

} // namespace quendral
