#pragma once

#include <QString>

namespace quendral::test {

// Writes a tiny llama-architecture GGUF model (259 byte tokens, one layer, width 32, context
// length 2048, f32 weights from a fixed seed, about 115 KB) that llama.cpp loads and runs in
// milliseconds. Its replies are nonsense. Returns false when the file cannot be written.
bool writeTinyGguf(const QString &path);

} // namespace quendral::test
