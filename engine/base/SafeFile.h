// The one way the game reads a file it is handed (settings, scripts, packaged files): a path
// can name anything, and a child's game must neither block on a pipe, nor read a device that
// never ends, nor throw on a folder. Only a regular file is read, opened without blocking, and
// only up to a limit for its kind; whatever else the path names is left untouched.
// And the one way it writes a file whole (dumps, screenshots): every write and the close are
// checked, so a full disk is an error, not a file of 0 bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace engine {

struct SafeRead {
    enum class Status { Read, Missing, NotAFile, TooLarge, Unreadable };
    Status status = Status::Missing;
    std::vector<uint8_t> bytes;  // only when Read
    // Why it was not read, for a line naming the file: "is a folder", "is a FIFO",
    // "is larger than 65536 bytes", "Permission denied"...
    std::string why;

    bool ok() const { return status == Status::Read; }
};

// Reads at most `limit` bytes of a regular file (following symbolic links); never blocks, never
// throws. A file that grows past the limit while it is read is TooLarge too.
SafeRead readFileSafely(const std::filesystem::path& file, size_t limit);

// Writes every byte to an open file, going on after short writes and signals; false (errno
// set) when one fails.
bool writeAll(int fd, const void* bytes, size_t size);

// Writes `bytes` as the whole of the file (created or truncated). Empty when every byte reached
// it; otherwise why not ("No space left on device").
std::string writeFileFully(const std::filesystem::path& file, const void* bytes, size_t size);

// The names in a folder, without "." and ".."; none when it cannot be read. Plain readdir: the
// browser build would otherwise carry the standard library's folder walking for two seldom looks.
std::vector<std::string> folderNames(const std::filesystem::path& folder);

// What kind of thing other than a regular file a stat mode names ("a folder", "a FIFO", ...).
std::string describeFileType(unsigned mode);

}  // namespace engine
