#pragma once

#include "ui_engine_api.h"

#include <string>
#include <vector>

namespace quendral {

// Where the engine's data and the application module lie (relative to the program's folder)
// and the arguments the module's entry point receives.
class EngineProject {
public:
    explicit EngineProject(const std::wstring &dataFolder);

    void SetEntryPointArguments(std::vector<std::string> arguments) { m_arguments = std::move(arguments); }

    // Valid while this object lives unchanged.
    UiEngineProjectDesc Describe() const;

private:
    std::wstring m_assetsPath;
    std::wstring m_unicodeDataPath;
    std::wstring m_applicationModulePath;
    std::vector<std::string> m_arguments;
    mutable std::vector<const char *> m_argumentPointers;
};

} // namespace quendral
