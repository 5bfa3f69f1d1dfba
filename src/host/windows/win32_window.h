#pragma once

#include <windows.h>

#include <string>

namespace quendral {

// A plain top-level window that can carry one child "content" window. Sizes and positions
// given to it are in units of 96 dpi.
class Win32Window {
public:
    struct Point {
        int x;
        int y;
    };
    struct Size {
        int width;
        int height;
    };

    static constexpr const wchar_t *kClassName = L"HOST_RUNNER_WIN32_WINDOW";

    Win32Window();
    virtual ~Win32Window();
    Win32Window(const Win32Window &) = delete;
    Win32Window &operator=(const Win32Window &) = delete;

    // Creates the (hidden) window; the result of OnWindowCreated, or false.
    bool CreateWindowScaled(const std::wstring &title, const Point &origin, const Size &size);
    void DestroyWindowAndClass();
    RECT ClientRect() const;
    HWND Handle() const { return m_window; }
    void SetContentWindow(HWND child);
    void SetEndOnClose(bool endOnClose) { m_endOnClose = endOnClose; }
    void ShowWindowNormal();

protected:
    virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    virtual bool OnWindowCreated() { return true; }
    virtual void OnWindowDestroyed() {}

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    static Win32Window *FromHandle(HWND window);

    bool m_endOnClose = false;
    HWND m_window = nullptr;
    HWND m_content = nullptr;
};

// Dark or light title bar after "AppsUseLightTheme"; left as it is when that cannot be read.
void ApplyTitleBarTheme(HWND window);

} // namespace quendral
