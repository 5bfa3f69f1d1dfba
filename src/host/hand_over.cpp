/*
 * Chooses the path a second start passes on, packs it into a frame, and judges such a frame on
 * arrival. Parsing checks the declared length before it waits for the payload, then leaves the
 * verdict to the same function that judges a bare marker and payload. No state is kept between
 * calls: a stream reader collects bytes and parses again from the frame's start while the status
 * is Incomplete. Bad input is reported in the returned kind or status.
 */
#include "hand_over.h"

namespace quendral {

namespace {

// Starts at the highest byte, so 44 52 00 00 gives 0x5244. The cast to unsigned char keeps bytes
// from 0x80 up from being sign-extended. The caller supplies at least four bytes.
std::uint32_t readU32Le(std::string_view bytes)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]);
    return value;
}

void appendU32Le(std::string &out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

} // namespace

std::optional<std::string> pickHandOverArgument(const std::vector<std::string> &arguments,
                                                const std::function<bool(const std::string &)> &isFile)
{
    bool optionsEnded = false;
    for (const std::string &argument : arguments) {
        if (argument.empty())
            continue;
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
            continue;
        }
        // Only the first "--" is a separator; a second one is returned as a path. Without isFile,
        // a leading "-" before the separator always means an option.
        if (optionsEnded || argument.front() != '-' || (isFile && isFile(argument)))
            return argument;
    }
    return std::nullopt;
}

// Decodes each sequence to check its value: E2 82 AC gives 0x20AC, which is above the three-byte
// minimum 0x800, while C0 80 gives 0 and fails as overlong. Empty text is valid.
bool isValidUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t extra = 0;
        std::uint32_t code = 0;
        std::uint32_t minimum = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xe0) == 0xc0) {
            extra = 1, code = lead & 0x1f, minimum = 0x80;
        } else if ((lead & 0xf0) == 0xe0) {
            extra = 2, code = lead & 0x0f, minimum = 0x800;
        } else if ((lead & 0xf8) == 0xf0) {
            extra = 3, code = lead & 0x07, minimum = 0x10000;
        } else {
            return false;
        }
        // The lead and its continuation bytes must all be present, or the loop below would read
        // past the end.
        if (text.size() - i <= extra)
            return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xc0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3f);
        }
        // Overlong forms, UTF-16 surrogates and values past Unicode's end are not UTF-8.
        if (code < minimum || (code >= 0xd800 && code <= 0xdfff) || code > 0x10ffff)
            return false;
        i += extra + 1;
    }
    return true;
}

HandOverPayload acceptHandOverPayload(std::uint32_t marker, std::string_view payload)
{
    using Kind = HandOverPayload::Kind;
    // Tested first, so data under another marker is NoPath even when it is malformed. It also
    // guarantees that back() below has a byte to read.
    if (marker != kOpenFileCopyDataId || payload.size() <= 1)
        return {Kind::NoPath, {}};
    if (payload.size() > kMaxHandOverPathBytes + 1 || payload.back() != '\0')
        return {Kind::Rejected, {}};
    const std::string_view path = payload.substr(0, payload.size() - 1);
    // A zero byte is valid UTF-8, so it needs its own search.
    if (path.find('\0') != std::string_view::npos || !isValidUtf8(path))
        return {Kind::Rejected, {}};
    return {Kind::Path, std::string(path)};
}

// The path "/a" gives length 3 and 11 bytes in all. An empty path gives length 1, which the
// receiver reports as NoPath, like no path at all.
std::string encodeHandOverFrame(const std::optional<std::string> &path)
{
    std::string frame;
    appendU32Le(frame, kOpenFileCopyDataId);
    if (!path) {
        appendU32Le(frame, 0);
        return frame;
    }
    appendU32Le(frame, static_cast<std::uint32_t>(path->size() + 1));
    frame += *path;
    frame.push_back('\0');
    return frame;
}

HandOverFrame parseHandOverFrame(std::string_view bytes)
{
    using Status = HandOverFrame::Status;
    if (bytes.size() < kHandOverHeaderBytes)
        return {Status::Incomplete, {}};
    const std::uint32_t marker = readU32Le(bytes.substr(0, 4));
    const std::uint32_t length = readU32Le(bytes.substr(4, 4));
    // Refused from the header alone, so nobody makes the reader wait for or hold 4 GiB.
    if (length > kMaxHandOverPathBytes + 1)
        return {Status::Rejected, {HandOverPayload::Kind::Rejected, {}}};
    // With a declared length of 3, 10 bytes are Incomplete and 11 are enough. The subtraction
    // cannot wrap, as the header is known to be there.
    if (bytes.size() - kHandOverHeaderBytes < length)
        return {Status::Incomplete, {}};
    return {Status::Complete, acceptHandOverPayload(marker, bytes.substr(kHandOverHeaderBytes, length))};
}

} // namespace quendral
