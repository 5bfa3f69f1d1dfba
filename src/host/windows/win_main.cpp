// The Windows program entry: single instance over a named mutex, hand-over of a file to the
// running instance by WM_COPYDATA, then the window and its message loop.
#include "command_line.h"
#include "debug_console.h"
#include "engine_project.h"
#include "hand_over.h"
#include "host_window.h"

#include <windows.h>
#include <objbase.h>

#include <optional>
#include <string>

using namespace quendral;

namespace {

constexpr const wchar_t *kMutexName = L"Local\\QuendralAI_SingleInstance";
constexpr const wchar_t *kWindowTitle = L"Quendral AI";
constexpr UINT kHandOverTimeoutMs = 3000;

// The running instance resolves nothing against our folder, so relative paths go absolute here.
std::string AbsolutePath(const std::string &path)
{
    const std::wstring wide = Utf8ToUtf16(path);
    if (wide.empty())
        return path;
    const DWORD needed = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (needed == 0)
        return path;
    std::wstring full(needed, L'\0');
    const DWORD written = ::GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
    if (written == 0 || written >= needed)
        return path;
    full.resize(written);
    const std::string utf8 = Utf16ToUtf8(full.c_str());
    return utf8.empty() ? path : utf8;
}

int HandOverToRunningInstance()
{
    HWND running = ::FindWindowW(Win32Window::kClassName, kWindowTitle);
    if (!running)
        return 0;
    if (const std::optional<std::string> picked = pickHandOverArgument(GetCommandLineArgumentsUtf8())) {
        std::string path = AbsolutePath(*picked);
        path.push_back('\0');
        COPYDATASTRUCT data{};
        data.dwData = kOpenFileCopyDataId;
        data.cbData = static_cast<DWORD>(path.size());
        data.lpData = path.data();
        DWORD_PTR answer = 0;
        // Bounded, so that a hung instance cannot hang this start too.
        ::SendMessageTimeoutW(running, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG,
                              kHandOverTimeoutMs, &answer);
    }
    ::SetForegroundWindow(running);
    if (::IsIconic(running))
        ::ShowWindow(running, SW_RESTORE);
    return 0;
}

} // namespace

int APIENTRY wWinMain(HINSTANCE, HINSTANCE, wchar_t *, int)
{
    if (!::AttachConsole(ATTACH_PARENT_PROCESS) && ::IsDebuggerPresent())
        AttachDebugConsole();
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    HANDLE mutex = ::CreateMutexW(nullptr, FALSE, kMutexName);
    if (mutex && ::GetLastError() == ERROR_ALREADY_EXISTS) {
        ::CloseHandle(mutex);
        const int code = HandOverToRunningInstance();
        ::CoUninitialize();
        return code;
    }

    EngineProject project(L"data");
    project.SetEntryPointArguments(GetCommandLineArgumentsUtf8());
    int code = 0;
    {
        HostWindow window(project);
        if (!window.CreateWindowScaled(kWindowTitle, {10, 10}, {1280, 720})) {
            code = 1;
        } else {
            window.SetEndOnClose(true);
            MSG message;
            // GetMessageW answers -1 on failure: "> 0", so that it cannot spin the loop.
            while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
                ::TranslateMessage(&message);
                ::DispatchMessageW(&message);
            }
        }
        if (mutex)
            ::CloseHandle(mutex);
        ::CoUninitialize();
    }
    return code;
}
