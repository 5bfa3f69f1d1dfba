#pragma once

#include <QString>

namespace quendral::test {

// Writes a tiny llama-architecture GGUF model (259 byte tokens, one layer, width 32, context
// length 2048, f32 weights from a fixed seed, about 115 KB) that llama.cpp loads and runs in
// milliseconds. Its replies are nonsense. Returns false when the file cannot be written.
bool writeTinyGguf(const QString &path);

// The source tree's runtime script, and the Node.js the program would run it with.
QString modelRuntimeScript();
QString modelRuntimeNode();
// The version that a Node.js program reports ("v20.20.2"), or empty when it does not run.
QString nodeVersion(const QString &program);

// Null when a Node.js 20 or later and runtime/llm/node_modules are there to run a model;
// otherwise why not, with what set-up found when it tried and failed (its verdict beside the
// script), else that set-up installs it. llmFolder: where the runtime script lives, the source
// tree's runtime/llm when empty.
const char *modelRuntimeMissing(const QString &llmFolder = QString());
// What the last set-up found when it could not provide the runtime ("; scripts/setup.sh found:
// …"), else " (scripts/setup.sh <provides>)", or nothing when provides is empty: for the end of
// a skip reason.
QString setupFinding(const QString &provides, const QString &llmFolder = QString());
// Whether a missing model runtime fails the model tests instead of skipping them.
bool modelRuntimeRequired();

} // namespace quendral::test

// Skips the calling test (which includes QTest) where the model runtime is missing; fails it on
// CI, which must have it. Call it per test (init()): a skip in initTestCase() skips the later
// test classes of the binary too.
#define QUENDRAL_REQUIRE_MODEL_RUNTIME()                                                                 \
    do {                                                                                                 \
        if (const char *why = ::quendral::test::modelRuntimeMissing()) {                                 \
            if (::quendral::test::modelRuntimeRequired())                                                \
                QFAIL(why);                                                                              \
            QSKIP(why);                                                                                  \
        }                                                                                                \
    } while (false)
