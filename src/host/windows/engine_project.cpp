/*
 * Builds the engine's paths from the data folder once, then lends them out with the arguments as
 * raw pointers in a description.
 */
#include "engine_project.h"

namespace quendral {

EngineProject::EngineProject(const std::wstring &dataFolder)
    : m_assetsPath(dataFolder + L"\\engine_assets"), m_unicodeDataPath(dataFolder + L"\\unicode_data.dat"),
      m_applicationModulePath(dataFolder + L"\\app.so")
{
}

UiEngineProjectDesc EngineProject::Describe() const
{
    // Rebuilt on each call, since the pointers lead into m_arguments; a later call therefore
    // overwrites the array an earlier description points to.
    m_argumentPointers.clear();
    for (const std::string &argument : m_arguments)
        m_argumentPointers.push_back(argument.c_str());
    UiEngineProjectDesc desc{};
    desc.assetsPath = m_assetsPath.c_str();
    desc.unicodeDataPath = m_unicodeDataPath.c_str();
    desc.applicationModulePath = m_applicationModulePath.c_str();
    desc.entryPointName = nullptr;
    desc.entryPointArgumentCount = static_cast<int>(m_argumentPointers.size());
    desc.entryPointArguments = m_argumentPointers.empty() ? nullptr : m_argumentPointers.data();
    return desc;
}

} // namespace quendral
