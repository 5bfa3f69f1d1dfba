/*
 * Puts the UI engine's view into the native window. OnWindowCreated starts the engine, registers
 * the plugins, opens the file-open channel and leaves the window hidden until a frame is ready.
 * From then on the engine sees each window message before this class and the base do, and a path
 * arriving by WM_COPYDATA goes on to the application module through the channel.
 */
#include "host_window.h"

#include "hand_over.h"

#include <string_view>

namespace quendral {

namespace {

void RegisterNativePlugins(UiEngineRef engine)
{
    UiEngineRegisterDeepLinksPlugin(UiEngineGetPluginRegistrar(engine, "DeepLinksPlugin"));
    UiEngineRegisterLlmRuntimePlugin(UiEngineGetPluginRegistrar(engine, "LlmRuntimePlugin"));
    UiEngineRegisterPdfRenderPlugin(UiEngineGetPluginRegistrar(engine, "PdfRenderPlugin"));
    UiEngineRegisterPermissionsPlugin(UiEngineGetPluginRegistrar(engine, "PermissionsPlugin"));
    UiEngineRegisterUrlLauncherPlugin(UiEngineGetPluginRegistrar(engine, "UrlLauncherPlugin"));
    UiEngineRegisterSharePlugin(UiEngineGetPluginRegistrar(engine, "SharePlugin"));
}

} // namespace

HostWindow::HostWindow(const EngineProject &project) : m_project(project) {}

HostWindow::~HostWindow()
{
    // Both are released here because the base destructor, which runs next, no longer reaches this
    // class's OnWindowDestroyed. The channel goes before the engine whose messenger it was made
    // with.
    if (m_fileOpenChannel) {
        UiEngineMethodChannelDestroy(m_fileOpenChannel);
        m_fileOpenChannel = nullptr;
    }
    if (m_controller) {
        UiEngineViewControllerDestroy(m_controller);
        m_controller = nullptr;
    }
}

bool HostWindow::OnWindowCreated()
{
    // The base goes first; if it refuses, no engine is started.
    if (!Win32Window::OnWindowCreated())
        return false;
    const RECT frame = ClientRect();
    if (m_controller)
        UiEngineViewControllerDestroy(m_controller);
    // The description points into m_project, a member, so its texts outlast the create call.
    const UiEngineProjectDesc desc = m_project.Describe();
    m_controller = UiEngineViewControllerCreate(frame.right - frame.left, frame.bottom - frame.top, &desc);
    if (!m_controller)
        return false;
    UiEngineRef engine = UiEngineViewControllerGetEngine(m_controller);
    UiEngineViewRef view = UiEngineViewControllerGetView(m_controller);
    if (!engine || !view)
        return false;
    RegisterNativePlugins(engine);
    // The Windows OCR channel is not built here: see the README.
    if (m_fileOpenChannel)
        UiEngineMethodChannelDestroy(m_fileOpenChannel);
    m_fileOpenChannel = UiEngineMethodChannelCreate(UiEngineGetMessenger(engine), "com.sovanto.quendral/file_open");
    SetContentWindow(UiEngineViewGetWindow(view));
    // The window was created without WS_VISIBLE and is shown from this callback, so that it does
    // not appear empty. The callback is set before the redraw is forced, or that frame could pass
    // without it.
    UiEngineSetNextFrameCallback(
        engine, [](void *self) { static_cast<HostWindow *>(self)->ShowWindowNormal(); }, this);
    UiEngineViewControllerForceRedraw(m_controller);
    return true;
}

LRESULT HostWindow::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // There is no controller while CreateWindowExW sends its first messages, nor after teardown. A
    // message the engine handles goes no further.
    if (m_controller) {
        LRESULT result = 0;
        if (UiEngineViewControllerHandleTopLevelWindowProc(m_controller, window, message, wparam, lparam, &result))
            return result;
    }
    switch (message) {
    case WM_FONTCHANGE:
        if (m_controller)
            UiEngineReloadSystemFonts(UiEngineViewControllerGetEngine(m_controller));
        break;
    case WM_COPYDATA:
        // The sender's data is valid only while this message is handled, so it is passed on before
        // returning.
        HandOver(reinterpret_cast<const COPYDATASTRUCT *>(lparam));
        return 0;
    default:
        break;
    }
    return Win32Window::HandleMessage(window, message, wparam, lparam);
}

void HostWindow::HandOver(const COPYDATASTRUCT *data)
{
    if (!data || !data->lpData || !m_fileOpenChannel)
        return;
    // The view takes its length from cbData, so the data needs no terminating zero.
    const HandOverPayload payload = acceptHandOverPayload(
        static_cast<std::uint32_t>(data->dwData),
        std::string_view(static_cast<const char *>(data->lpData), static_cast<std::size_t>(data->cbData)));
    if (payload.kind != HandOverPayload::Kind::Path)
        return;
    UiEngineMethodChannelInvokeWithText(m_fileOpenChannel, "openFile", payload.path.data(), payload.path.size());
}

void HostWindow::OnWindowDestroyed()
{
    if (m_controller) {
        UiEngineViewControllerRef controller = m_controller;
        // Cleared before the destroy call, as messages sent during it come back to HandleMessage,
        // which must not use the dying controller. A second call finds nothing to do.
        m_controller = nullptr;
        UiEngineViewControllerDestroy(controller);
    }
}

} // namespace quendral
