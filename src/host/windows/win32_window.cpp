/*
 * Wraps one native top-level window and the child that fills it. CreateWindowScaled registers the
 * shared class if needed, creates the window at the monitor's scale and calls OnWindowCreated,
 * where a derived class adds its content. WindowProc ties the handle to its object at WM_NCCREATE
 * and sends later messages to the virtual HandleMessage. Teardown can start from the object or
 * from WM_DESTROY; both lead through DestroyWindowAndClass, which therefore has to bear being
 * entered twice.
 */
#include "win32_window.h"

#include "resource.h"
#include "title_bar_theme.h"
#include "ui_engine_api.h"
#include "window_scale.h"

#include <dwmapi.h>

#include <optional>

namespace quendral {

namespace {

// Missing from mingw-w64 10's dwmapi.h.
constexpr DWORD kDwmUseImmersiveDarkMode = 20;

// Counts Win32Window objects, not open windows; the window class they share is given up when it
// reaches zero.
int g_liveWindows = 0;
bool g_classRegistered = false;

void EnableNonClientScaling(HWND window)
{
    // Present from Windows 10 1607 on; looked up so older systems still start.
    HMODULE user32 = ::LoadLibraryW(L"User32.dll");
    if (!user32)
        return;
    using EnableNonClientDpiScalingFn = BOOL(WINAPI *)(HWND);
    const FARPROC proc = ::GetProcAddress(user32, "EnableNonClientDpiScaling");
    if (proc) {
        // The step through void (*)() keeps compilers from warning about a cast between unlike
        // function types.
        auto enable = reinterpret_cast<EnableNonClientDpiScalingFn>(reinterpret_cast<void (*)()>(proc));
        enable(window);
    }
    ::FreeLibrary(user32);
}

} // namespace

void ApplyTitleBarTheme(HWND window)
{
    DWORD value = 0;
    DWORD size = sizeof value;
    std::optional<std::uint32_t> lightTheme;
    // RRF_RT_REG_DWORD makes a value of another type fail like a missing one. A stored 0 gives
    // dark = true, a stored 1 gives false.
    if (::RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                       L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size) == ERROR_SUCCESS)
        lightTheme = value;
    const std::optional<bool> dark = darkTitleBarFor(lightTheme);
    if (!dark)
        return;
    // The attribute is read as a four-byte BOOL, so a C++ bool would have the wrong size.
    const BOOL enable = *dark ? TRUE : FALSE;
    ::DwmSetWindowAttribute(window, kDwmUseImmersiveDarkMode, &enable, sizeof enable);
}

Win32Window::Win32Window() { ++g_liveWindows; }

Win32Window::~Win32Window()
{
    // Counted down first, so that the last object's teardown meets the zero that releases the
    // class.
    --g_liveWindows;
    DestroyWindowAndClass();
}

bool Win32Window::CreateWindowScaled(const std::wstring &title, const Point &origin, const Size &size)
{
    // A second call replaces the window this object already has.
    DestroyWindowAndClass();
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    if (!g_classRegistered) {
        WNDCLASSW windowClass{};
        windowClass.style = CS_HREDRAW | CS_VREDRAW;
        windowClass.hInstance = instance;
        windowClass.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(IDI_APP_ICON));
        windowClass.hCursor = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
        windowClass.lpszClassName = kClassName;
        windowClass.lpfnWndProc = Win32Window::WindowProc;
        ::RegisterClassW(&windowClass);
        g_classRegistered = true;
    }

    const POINT target{origin.x, origin.y};
    // The unscaled origin picks the monitor, the nearest one if the point lies on none. At 144 dpi
    // the scale is 1.5: origin 10,10 and size 1280 x 720 become 15,15 and 1920 x 1080.
    const HMONITOR monitor = ::MonitorFromPoint(target, MONITOR_DEFAULTTONEAREST);
    const ScaledWindowRect scaled =
        scaleWindowRect(UiEngineGetDpiForMonitor(monitor), origin.x, origin.y, size.width, size.height);
    // Passing this as the last argument is how WindowProc learns the object; m_window is set
    // there, before this call returns.
    HWND window = ::CreateWindowExW(0, kClassName, title.c_str(), WS_OVERLAPPEDWINDOW, scaled.x, scaled.y, scaled.width,
                                    scaled.height, nullptr, nullptr, instance, this);
    if (!window)
        return false;
    ApplyTitleBarTheme(window);
    return OnWindowCreated();
}

void Win32Window::DestroyWindowAndClass()
{
    // Runs while the window still exists, so a derived class can release what lives inside it.
    OnWindowDestroyed();
    if (m_window) {
        HWND window = m_window;
        // Cleared before DestroyWindow, which sends WM_DESTROY at once and so enters this method
        // again; the inner call must not destroy the same window twice.
        m_window = nullptr;
        ::DestroyWindow(window);
    }
    if (g_liveWindows == 0 && g_classRegistered) {
        ::UnregisterClassW(kClassName, ::GetModuleHandleW(nullptr));
        g_classRegistered = false;
    }
}

RECT Win32Window::ClientRect() const
{
    RECT rect{};
    ::GetClientRect(m_window, &rect);
    return rect;
}

void Win32Window::SetContentWindow(HWND child)
{
    // Kept so that WM_SIZE can refit the child and WM_ACTIVATE can give it the focus back.
    m_content = child;
    ::SetParent(child, m_window);
    const RECT rect = ClientRect();
    ::MoveWindow(child, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
    ::SetFocus(child);
}

void Win32Window::ShowWindowNormal() { ::ShowWindow(m_window, SW_SHOWNORMAL); }

Win32Window *Win32Window::FromHandle(HWND window)
{
    return reinterpret_cast<Win32Window *>(::GetWindowLongPtrW(window, GWLP_USERDATA));
}

LRESULT CALLBACK Win32Window::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_NCCREATE) {
        // For this message lparam holds the creation data, with the pointer given to
        // CreateWindowExW. Storing it now lets the remaining creation messages reach the object.
        const auto *create = reinterpret_cast<const CREATESTRUCTW *>(lparam);
        auto *self = static_cast<Win32Window *>(create->lpCreateParams);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        EnableNonClientScaling(window);
        self->m_window = window;
        return ::DefWindowProcW(window, message, wparam, lparam);
    }
    // Messages sent before WM_NCCREATE, such as WM_GETMINMAXINFO, find no object and get the
    // default handling.
    if (Win32Window *self = FromHandle(window))
        return self->HandleMessage(window, message, wparam, lparam);
    return ::DefWindowProcW(window, message, wparam, lparam);
}

LRESULT Win32Window::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_DESTROY:
        // Windows is already destroying the window, so the handle is dropped to keep the teardown
        // from asking for it again.
        m_window = nullptr;
        DestroyWindowAndClass();
        if (m_endOnClose)
            ::PostQuitMessage(0);
        return 0;
    case WM_SIZE:
        // The first WM_SIZE can come before there is any content.
        if (m_content) {
            const RECT rect = ClientRect();
            ::MoveWindow(m_content, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
        }
        return 0;
    case WM_ACTIVATE:
        if (m_content)
            ::SetFocus(m_content);
        return 0;
    case WM_DPICHANGED: {
        // Windows suggests a rectangle for the new dpi; taking it on leads to a WM_SIZE when the
        // size changes, which refits the content.
        const auto *suggested = reinterpret_cast<const RECT *>(lparam);
        ::SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                       suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_DWMCOLORIZATIONCOLORCHANGED:
        ApplyTitleBarTheme(window);
        return 0;
    default:
        return ::DefWindowProcW(window, message, wparam, lparam);
    }
}

} // namespace quendral
