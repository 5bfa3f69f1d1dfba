/*
 * Writes a one-block llama model with made-up weights as a GGUF file, and finds out whether this
 * machine can run the model runtime. The writer gathers metadata, tensor descriptions and tensor
 * data in separate buffers, because the header needs the counts and each description the offset of
 * its data, and joins them at the end. The runtime checks look for Node.js, its version and the
 * installed packages in that order, and word the first lack as a text for the caller.
 */
#include "tiny_gguf.h"

#include "services/ai/process_runtime.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QProcess>
#include <QRegularExpression>
#include <QSysInfo>

#include <cstring>
#include <random>

namespace quendral::test {

namespace {

enum : quint32 { kU32 = 4, kI32 = 5, kF32 = 6, kString = 8, kArray = 9 };

template <typename T> void put(QByteArray &out, T value)
{
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T)); // GGUF is little-endian, as is every machine we run on
    out.append(bytes, sizeof(T));
}

// A 64-bit length and then the bytes, with no terminator.
void putString(QByteArray &out, const QByteArray &text)
{
    put<quint64>(out, quint64(text.size()));
    out.append(text);
}

// Fills with zero bytes up to the next multiple: 70 bytes become 96, and 96 stay 96.
void pad(QByteArray &out, int alignment = 32)
{
    while (out.size() % alignment)
        out.append('\0');
}

// The count goes into the file header, so each entry must go through key, which raises it. For an
// array the caller adds element type, length and elements itself, directly after key.
struct Writer {
    QByteArray kv;
    quint64 count = 0;

    void key(const char *name, quint32 type)
    {
        putString(kv, name);
        put<quint32>(kv, type);
        ++count;
    }
    void u32(const char *name, quint32 v) { key(name, kU32), put<quint32>(kv, v); }
    void f32(const char *name, float v) { key(name, kF32), put<float>(kv, v); }
    void str(const char *name, const QByteArray &v) { key(name, kString), putString(kv, v); }
};

} // namespace

bool writeTinyGguf(const QString &path)
{
    // With two heads, 32 values per embedding make 16 per head, the rope dimension count given
    // below.
    constexpr quint32 embd = 32, ff = 64;
    // A token's position is its id, so these three must stay at 0, 1 and 2 to match the ids
    // written below. The 256 byte tokens follow, for example "<0x0A>" for byte 10 at id 13, which
    // makes 259 in all.
    QList<QByteArray> tokens{"<unk>", "<s>", "</s>"};
    for (int i = 0; i < 256; ++i)
        tokens << QByteArray("<0x") + QByteArray::number(i, 16).toUpper().rightJustified(2, '0') + '>';
    const quint32 vocab = quint32(tokens.size());

    Writer w;
    w.str("general.architecture", "llama");
    w.str("general.name", "tiny");
    w.u32("llama.context_length", 2048);
    w.u32("llama.embedding_length", embd);
    w.u32("llama.block_count", 1);
    w.u32("llama.feed_forward_length", ff);
    w.u32("llama.attention.head_count", 2);
    w.u32("llama.attention.head_count_kv", 2);
    w.u32("llama.rope.dimension_count", 16);
    w.f32("llama.attention.layer_norm_rms_epsilon", 1e-5f);
    w.str("tokenizer.ggml.model", "llama");
    w.key("tokenizer.ggml.tokens", kArray);
    put<quint32>(w.kv, kString);
    put<quint64>(w.kv, vocab);
    for (const QByteArray &t : tokens)
        putString(w.kv, t);
    // Scores and token types run parallel to the tokens, so each array must have exactly vocab
    // entries.
    w.key("tokenizer.ggml.scores", kArray);
    put<quint32>(w.kv, kF32);
    put<quint64>(w.kv, vocab);
    for (quint32 i = 0; i < vocab; ++i)
        put<float>(w.kv, 0.0f);
    w.key("tokenizer.ggml.token_type", kArray);
    put<quint32>(w.kv, kI32);
    put<quint64>(w.kv, vocab);
    for (quint32 i = 0; i < vocab; ++i)
        put<qint32>(w.kv, i == 0 ? 2 : i < 3 ? 3 : 6); // unknown, control, byte
    w.u32("tokenizer.ggml.bos_token_id", 1);
    w.u32("tokenizer.ggml.eos_token_id", 2);
    w.u32("tokenizer.ggml.unknown_token_id", 0);

    struct Tensor {
        const char *name;
        QList<quint64> dims;
    };
    // The first dimension varies fastest, so {embd, vocab} is one row of 32 values for each token.
    // These sizes must agree with the metadata above.
    const QList<Tensor> tensors{
        {"token_embd.weight", {embd, vocab}},      {"output_norm.weight", {embd}},
        {"output.weight", {embd, vocab}},          {"blk.0.attn_norm.weight", {embd}},
        {"blk.0.attn_q.weight", {embd, embd}},     {"blk.0.attn_k.weight", {embd, embd}},
        {"blk.0.attn_v.weight", {embd, embd}},     {"blk.0.attn_output.weight", {embd, embd}},
        {"blk.0.ffn_norm.weight", {embd}},         {"blk.0.ffn_gate.weight", {embd, ff}},
        {"blk.0.ffn_down.weight", {ff, embd}},     {"blk.0.ffn_up.weight", {embd, ff}},
    };
    // A fixed seed, so repeated runs with the same standard library write the same weights.
    std::mt19937 random(1);
    std::uniform_real_distribution<float> weight(-0.5f, 0.5f);
    QByteArray info, data;
    for (const Tensor &t : tensors) {
        quint64 count = 1;
        for (quint64 d : t.dims)
            count *= d;
        putString(info, t.name);
        put<quint32>(info, quint32(t.dims.size()));
        for (quint64 d : t.dims)
            put<quint64>(info, d);
        put<quint32>(info, 0); // f32
        // The offset counts from the start of the data section, not of the file, and is taken
        // before the weights are added. The first tensor is at 0; its 32 * 259 floats put the
        // second at 33152.
        put<quint64>(info, quint64(data.size()));
        // Norm tensors, told by their name, get 1.0 so that they scale nothing; the others get
        // random values.
        const bool norm = std::strstr(t.name, "norm") != nullptr;
        for (quint64 i = 0; i < count; ++i)
            put<float>(data, norm ? 1.0f : weight(random));
        // Keeps the next tensor's offset a multiple of 32.
        pad(data);
    }

    // The header is the four magic bytes, the version, the tensor count and the metadata count;
    // the parts after it must keep this order.
    QByteArray file("GGUF");
    put<quint32>(file, 3);
    put<quint64>(file, quint64(tensors.size()));
    put<quint64>(file, w.count);
    file += w.kv;
    file += info;
    // Padded on the whole file so far, because the data section has to begin at a multiple of 32
    // in the file.
    pad(file);
    file += data;

    QFile out(path);
    // False when the file cannot be opened or takes fewer bytes than given; an existing file is
    // overwritten.
    return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(file) == file.size();
}

QString modelRuntimeScript()
{
    return QStringLiteral(QUENDRAL_SOURCE_DIR "/runtime/llm/llm_server.mjs");
}

QString modelRuntimeNode()
{
    return ProcessRuntime::locateNode(modelRuntimeScript());
}

// Gives text such as "v20.11.0", or an empty string when the program does not start, takes over
// ten seconds, crashes or exits with an error.
QString nodeVersion(const QString &program)
{
    QProcess node;
    node.start(program, {QStringLiteral("--version")});
    if (!node.waitForFinished(10000) || node.exitStatus() != QProcess::NormalExit || node.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(node.readAllStandardOutput()).trimmed();
}

// Gives an ending for the messages below. A verdict from setup wins over the general hint, and
// with neither the ending is empty. An empty folder means the one that holds the script in the
// source tree.
QString setupFinding(const QString &provides, const QString &llmFolder)
{
    const QString folder = llmFolder.isEmpty() ? QFileInfo(modelRuntimeScript()).path() : llmFolder;
    const QString found = ProcessRuntime::setupVerdict(QDir(folder).filePath(QStringLiteral("llm_server.mjs")));
    if (!found.isEmpty())
        return QStringLiteral("; scripts/setup.sh found: ") + found;
    return provides.isEmpty() ? QString() : QStringLiteral(" (scripts/setup.sh %1)").arg(provides);
}

// Null means that nothing is missing. Otherwise the text lies in a static buffer that the next
// call with a finding overwrites.
const char *modelRuntimeMissing(const QString &llmFolder)
{
    static QByteArray why; // the caller uses it at once; each call says it anew
    const QString folder = llmFolder.isEmpty() ? QFileInfo(modelRuntimeScript()).path() : llmFolder;
    const QString node = ProcessRuntime::locateNode(QDir(folder).filePath(QStringLiteral("llm_server.mjs")));
    const QString version = node.isEmpty() ? QString() : nodeVersion(node);
    // Takes the major version: "v18.19.0" gives 18 and is refused. An empty version does not
    // match, and is reported as not runnable.
    static const QRegularExpression major(QStringLiteral("^v(\\d+)\\."));
    const QRegularExpressionMatch match = major.match(version);
    if (node.isEmpty())
        why = (QStringLiteral("the model runtime needs Node.js 20 or later, and none was found") +
               setupFinding(QStringLiteral("installs one"), folder))
                  .toLocal8Bit();
    else if (!match.hasMatch() || match.captured(1).toInt() < 20)
        why = (QStringLiteral("the model runtime needs Node.js 20 or later, and %1 is %2")
                   .arg(node, version.isEmpty() ? QStringLiteral("not runnable") : version) +
               setupFinding(QStringLiteral("installs one"), folder))
                  .toLocal8Bit();
    else if (!QFileInfo::exists(QDir(folder).filePath(QStringLiteral("node_modules/node-llama-cpp"))))
        why = (QStringLiteral("the model runtime needs its packages in runtime/llm/node_modules") +
               setupFinding(QStringLiteral("installs them"), folder))
                  .toLocal8Bit();
    else
        return nullptr;
    return why.constData();
}

// Both conditions must hold; an unset CI variable reads as empty and gives false.
bool modelRuntimeRequired()
{
    // CI installs it; elsewhere than x86-64 the npm registry has no Node.js 20 to install.
    return qEnvironmentVariable("CI") == QLatin1String("true") &&
           QSysInfo::currentCpuArchitecture() == QLatin1String("x86_64");
}

} // namespace quendral::test
