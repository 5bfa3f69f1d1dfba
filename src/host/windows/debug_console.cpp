/*
 * Opens a console and points the C streams at it, then resyncs the C++ streams and the engine's;
 * does nothing if AllocConsole fails.
 */
#include "debug_console.h"

#include "ui_engine_api.h"

#include <windows.h>

#include <cstdio>
#include <io.h>
#include <iostream>

namespace quendral {

void AttachDebugConsole()
{
    if (!::AllocConsole())
        return;
    if (!_wfreopen(L"CONOUT$", L"w", stdout))
        _dup2(_fileno(stdout), 1);
    if (!_wfreopen(L"CONOUT$", L"w", stderr))
        _dup2(_fileno(stdout), 2);
    std::ios::sync_with_stdio();
    UiEngineResyncOutputStreams();
}

} // namespace quendral
