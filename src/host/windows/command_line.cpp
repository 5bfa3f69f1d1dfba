/*
 * Splits the process's command line with the Windows parser and converts between UTF-16 and UTF-8.
 * Both converters call the Windows function twice, first for the size and then to fill a string of
 * that size, and both refuse invalid input instead of putting replacement characters in.
 */
#include "command_line.h"

#include <windows.h>
#include <shellapi.h>

namespace quendral {

std::vector<std::string> GetCommandLineArgumentsUtf8()
{
    int count = 0;
    wchar_t **arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!arguments)
        return {};
    std::vector<std::string> result;
    // An argument that fails to convert still takes its place, so the later ones keep their
    // positions.
    for (int i = 1; i < count; ++i)
        result.push_back(Utf16ToUtf8(arguments[i]));
    ::LocalFree(arguments);
    return result;
}

std::string Utf16ToUtf8(const wchar_t *text)
{
    if (!text)
        return {};
    int length = 0;
    while (length < 32767 && text[length] != L'\0')
        ++length;
    if (length == 0)
        return {};
    // The explicit length keeps the terminator out of the count: "é" is one unit and gives 2
    // bytes.
    const int bytes = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return {};
    std::string utf8(static_cast<size_t>(bytes), '\0');
    if (::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length, utf8.data(), bytes, nullptr, nullptr) != bytes)
        return {};
    return utf8;
}

std::wstring Utf8ToUtf16(const std::string &text)
{
    if (text.empty())
        return {};
    const int length = static_cast<int>(text.size());
    const int units = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
    if (units <= 0)
        return {};
    std::wstring wide(static_cast<size_t>(units), L'\0');
    if (::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, wide.data(), units) != units)
        return {};
    return wide;
}

} // namespace quendral
