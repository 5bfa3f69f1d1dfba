#pragma once

// The flat interface of the UI engine, as far as the host uses it: our own declaration of the
// operations the host needs, implemented by the engine's embedding library (in tests, by
// stub_engine.cpp).

#include <windows.h>

#include <cstdint>

extern "C" {

typedef struct UiEngineViewController *UiEngineViewControllerRef;
typedef struct UiEngine *UiEngineRef;
typedef struct UiEngineView *UiEngineViewRef;
typedef struct UiEngineMessenger *UiEngineMessengerRef;
typedef struct UiEnginePluginRegistrar *UiEnginePluginRegistrarRef;
typedef struct UiEngineMethodChannel *UiEngineMethodChannelRef;

// Where the engine's data and the application module lie, and what the module's entry point gets.
struct UiEngineProjectDesc {
    const wchar_t *assetsPath;
    const wchar_t *unicodeDataPath;
    const wchar_t *applicationModulePath;
    const char *entryPointName; // null or empty: the module's default entry point
    int entryPointArgumentCount;
    const char **entryPointArguments; // UTF-8
};

// Starts the engine and the application module; null when it cannot.
UiEngineViewControllerRef UiEngineViewControllerCreate(int width, int height, const UiEngineProjectDesc *project);
void UiEngineViewControllerDestroy(UiEngineViewControllerRef controller);
UiEngineRef UiEngineViewControllerGetEngine(UiEngineViewControllerRef controller);
UiEngineViewRef UiEngineViewControllerGetView(UiEngineViewControllerRef controller);
// Lets the view see a top-level window message first; true when it handled it (result set).
bool UiEngineViewControllerHandleTopLevelWindowProc(UiEngineViewControllerRef controller, HWND window, UINT message,
                                                    WPARAM wparam, LPARAM lparam, LRESULT *result);
void UiEngineViewControllerForceRedraw(UiEngineViewControllerRef controller);

HWND UiEngineViewGetWindow(UiEngineViewRef view);
// The dpi the engine uses for a monitor.
UINT UiEngineGetDpiForMonitor(HMONITOR monitor);

UiEngineMessengerRef UiEngineGetMessenger(UiEngineRef engine);
UiEnginePluginRegistrarRef UiEngineGetPluginRegistrar(UiEngineRef engine, const char *registrationName);
typedef void (*UiEngineFrameCallback)(void *userData);
void UiEngineSetNextFrameCallback(UiEngineRef engine, UiEngineFrameCallback callback, void *userData);
void UiEngineReloadSystemFonts(UiEngineRef engine);

// A method channel with the standard method codec.
UiEngineMethodChannelRef UiEngineMethodChannelCreate(UiEngineMessengerRef messenger, const char *name);
void UiEngineMethodChannelDestroy(UiEngineMethodChannelRef channel);
// Invokes a method with one text argument (UTF-8, given with its length) and no reply handler.
void UiEngineMethodChannelInvokeWithText(UiEngineMethodChannelRef channel, const char *method, const char *text,
                                         size_t textLength);

// For a console attached after start: the engine reopens its output streams.
void UiEngineResyncOutputStreams(void);

// The native plugins, each registered with the registrar of its own registration name.
void UiEngineRegisterDeepLinksPlugin(UiEnginePluginRegistrarRef registrar);
void UiEngineRegisterLlmRuntimePlugin(UiEnginePluginRegistrarRef registrar);
void UiEngineRegisterPdfRenderPlugin(UiEnginePluginRegistrarRef registrar);
void UiEngineRegisterPermissionsPlugin(UiEnginePluginRegistrarRef registrar);
void UiEngineRegisterUrlLauncherPlugin(UiEnginePluginRegistrarRef registrar);
void UiEngineRegisterSharePlugin(UiEnginePluginRegistrarRef registrar);

} // extern "C"
