#pragma once

#include <string>
#include <vector>

namespace quendral {

// The program's arguments after the program path, each in UTF-8; empty when the command line
// cannot be split. An argument that is not valid UTF-16 becomes an empty text.
std::vector<std::string> GetCommandLineArgumentsUtf8();

// At most the first 32,767 UTF-16 units (or up to the first zero unit). Invalid UTF-16 (an
// unpaired surrogate), any conversion failure and a null text give an empty text.
std::string Utf16ToUtf8(const wchar_t *text);

// The reverse, for paths handed to Windows; an empty text on failure.
std::wstring Utf8ToUtf16(const std::string &text);

} // namespace quendral
