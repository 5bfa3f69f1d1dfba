#pragma once

// The hand-over of a file path from a second start to the running instance. Plain C++ with no
// Qt, so the Windows sources share it with the Linux host.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quendral {

// Marks a hand-over: WM_COPYDATA's dwData on Windows, a frame's first word on Linux.
inline constexpr std::uint32_t kOpenFileCopyDataId = 0x5244;
// Longest path accepted, in UTF-8 bytes; the terminating zero comes on top.
inline constexpr std::size_t kMaxHandOverPathBytes = 32 * 1024;
// Linux frame: u32 marker, u32 length (path bytes + 1, or 0 without a path), the bytes, a zero.
inline constexpr std::size_t kHandOverHeaderBytes = 8;

// The argument a second start hands over: the first that is not empty and is no option. An
// argument beginning with "-" is an option unless it follows "--" or names an existing file
// (isFile), as a first start opens "-scan.pdf" when it is there. Any extension is taken; the
// application decides whether it can open the file.
std::optional<std::string> pickHandOverArgument(const std::vector<std::string> &arguments,
                                                const std::function<bool(const std::string &)> &isFile = {});

bool isValidUtf8(std::string_view text);

struct HandOverPayload {
    enum class Kind {
        NoPath,   // well-formed, carries nothing to open: another marker, length 0 or 1
        Path,     // path holds the bytes without the terminating zero
        Rejected, // malformed: missing terminator, embedded zero, invalid UTF-8, too long
    };
    Kind kind = Kind::NoPath;
    std::string path;
};

// Judges the data of one hand-over: its marker and its bytes (the declared length is
// payload.size(), terminating zero included).
HandOverPayload acceptHandOverPayload(std::uint32_t marker, std::string_view payload);

// A complete frame (little-endian). No path gives length 0.
std::string encodeHandOverFrame(const std::optional<std::string> &path);

struct HandOverFrame {
    enum class Status {
        Incomplete, // more bytes are needed
        Complete,   // payload holds the verdict
        Rejected,   // the header already says the frame is unacceptable
    };
    Status status = Status::Incomplete;
    HandOverPayload payload;
};

// Reads the frame at the start of a stream's bytes. Trailing bytes after the frame are ignored.
HandOverFrame parseHandOverFrame(std::string_view bytes);

} // namespace quendral
