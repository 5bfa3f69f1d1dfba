#pragma once

#include <QString>

namespace quendral::test {

// Writes a tiny llama-architecture GGUF model (259 byte tokens, one layer, width 32, context
// length 2048, f32 weights from a fixed seed, about 115 KB) that llama.cpp loads and runs in
// milliseconds. Its replies are nonsense. Returns false when the file cannot be written.
bool writeTinyGguf(const QString &path);

// Null when Node.js 20 and runtime/llm/node_modules are there to run a model; otherwise why not.
const char *modelRuntimeMissing();

} // namespace quendral::test

// Skips the calling test (which includes QTest) where the model runtime is missing; fails it on
// CI, which must have it.
#define QUENDRAL_REQUIRE_MODEL_RUNTIME()                                                                 \
    do {                                                                                                 \
        if (const char *why = ::quendral::test::modelRuntimeMissing()) {                                 \
            if (qEnvironmentVariable("CI") == QLatin1String("true"))                                     \
                QFAIL(why);                                                                              \
            QSKIP(why);                                                                                  \
        }                                                                                                \
    } while (false)
