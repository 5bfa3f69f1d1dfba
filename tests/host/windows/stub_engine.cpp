// A stand-in for the UI engine, so that the host's Windows sources link and run: its view is
// a plain child window, and each "openFile" text is appended, as its raw bytes and a line
// feed, to the file QUENDRAL_STUB_OPEN_FILE_LOG names (not the console, which recodes). When
// the window is shown, the file QUENDRAL_STUB_SHOWN_FILE names is created.
#include "ui_engine_api.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Holds at most one waiting frame callback; null means that none is waiting.
struct UiEngine {
    UiEngineFrameCallback frameCallback = nullptr;
    void *frameUserData = nullptr;
};
struct UiEngineView {
    HWND window = nullptr;
};
// Engine and view are held by value, so the pointers handed out for them end with the controller
// and must not be freed on their own.
struct UiEngineViewController {
    UiEngine engine;
    UiEngineView view;
};
struct UiEngineMethodChannel {
    std::string name;
};

extern "C" {

UiEngineViewControllerRef UiEngineViewControllerCreate(int width, int height, const UiEngineProjectDesc *)
{
    auto *controller = new UiEngineViewController;
    // A WS_CHILD window needs a parent at creation; HWND_MESSAGE serves as one that is never on
    // screen. If creation fails, the window stays null and the controller is still returned.
    controller->view.window = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, width, height,
                                                HWND_MESSAGE, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    return controller;
}

// Accepts null. The window goes first, while its handle can still be read from the controller.
void UiEngineViewControllerDestroy(UiEngineViewControllerRef controller)
{
    if (controller && controller->view.window)
        ::DestroyWindow(controller->view.window);
    delete controller;
}

UiEngineRef UiEngineViewControllerGetEngine(UiEngineViewControllerRef controller) { return &controller->engine; }
UiEngineViewRef UiEngineViewControllerGetView(UiEngineViewControllerRef controller)
{
    // A null view is how a failed window creation reaches the host.
    return controller->view.window ? &controller->view : nullptr;
}

bool UiEngineViewControllerHandleTopLevelWindowProc(UiEngineViewControllerRef, HWND, UINT, WPARAM, LPARAM, LRESULT *)
{
    // False means the message was not handled, so the result pointer is left unwritten.
    return false;
}

void UiEngineViewControllerForceRedraw(UiEngineViewControllerRef controller)
{
    // The stub's "frame" is drawn at once.
    UiEngine &engine = controller->engine;
    if (UiEngineFrameCallback callback = engine.frameCallback) {
        // Cleared before the call, so each registration fires once and a callback that registers
        // another does not have it wiped. A redraw with nothing waiting does nothing, and creates
        // no file.
        engine.frameCallback = nullptr;
        callback(engine.frameUserData);
        if (const char *shown = std::getenv("QUENDRAL_STUB_SHOWN_FILE")) {
            // Created after the callback has returned, so a test that sees the file knows the
            // callback ran. It stays empty.
            if (std::FILE *file = std::fopen(shown, "wb"))
                std::fclose(file);
        }
    }
}

HWND UiEngineViewGetWindow(UiEngineViewRef view) { return view->window; }

// Ignores the monitor and gives the screen's horizontal DPI, for example 144 at 150 % scaling, or
// 96 when no usable value can be read.
UINT UiEngineGetDpiForMonitor(HMONITOR)
{
    HDC screen = ::GetDC(nullptr);
    const int dpi = screen ? ::GetDeviceCaps(screen, LOGPIXELSX) : 96;
    if (screen)
        ::ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

// The messenger, like the registrar below, is only the engine's address under another type: it
// owns nothing and must not be freed.
UiEngineMessengerRef UiEngineGetMessenger(UiEngineRef engine) { return reinterpret_cast<UiEngineMessengerRef>(engine); }
UiEnginePluginRegistrarRef UiEngineGetPluginRegistrar(UiEngineRef engine, const char *)
{
    return reinterpret_cast<UiEnginePluginRegistrarRef>(engine);
}

void UiEngineSetNextFrameCallback(UiEngineRef engine, UiEngineFrameCallback callback, void *userData)
{
    // Replaces a callback still waiting, which then never runs.
    engine->frameCallback = callback;
    engine->frameUserData = userData;
}

void UiEngineReloadSystemFonts(UiEngineRef) {}

UiEngineMethodChannelRef UiEngineMethodChannelCreate(UiEngineMessengerRef, const char *name)
{
    // The name is copied into the channel, so the caller's string may go away; the caller frees
    // the channel with the destroy function.
    return new UiEngineMethodChannel{name};
}

void UiEngineMethodChannelDestroy(UiEngineMethodChannelRef channel) { delete channel; }

void UiEngineMethodChannelInvokeWithText(UiEngineMethodChannelRef channel, const char *method, const char *text,
                                         size_t textLength)
{
    const char *log = std::getenv("QUENDRAL_STUB_OPEN_FILE_LOG");
    // Without the variable, or for another channel or method, the call leaves no trace.
    if (!log || channel->name != "com.sovanto.quendral/file_open" || std::strcmp(method, "openFile") != 0)
        return;
    // Appending keeps the texts of earlier calls, and binary mode keeps the line feed a single
    // byte: "a.pdf" adds six bytes. The length is passed in, so the text needs no terminator.
    if (std::FILE *file = std::fopen(log, "ab")) {
        std::fwrite(text, 1, textLength, file);
        std::fputc('\n', file);
        std::fclose(file);
    }
}

void UiEngineResyncOutputStreams(void) {}

void UiEngineRegisterDeepLinksPlugin(UiEnginePluginRegistrarRef) {}
void UiEngineRegisterLlmRuntimePlugin(UiEnginePluginRegistrarRef) {}
void UiEngineRegisterPdfRenderPlugin(UiEnginePluginRegistrarRef) {}
void UiEngineRegisterPermissionsPlugin(UiEnginePluginRegistrarRef) {}
void UiEngineRegisterUrlLauncherPlugin(UiEnginePluginRegistrarRef) {}
void UiEngineRegisterSharePlugin(UiEnginePluginRegistrarRef) {}

} // extern "C"
