/*
 * Wraps the raw POSIX file calls so that a failed read or write comes back as a status or an errno
 * text. A read checks the type of the path, opens it, checks the type of what it opened, and then
 * fills a buffer that may hold one byte more than the limit. A write loops until every byte is
 * taken, then checks the close too. Each errno text is copied before another system call can
 * change it.
 */
#include "engine/base/SafeFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace engine {

std::string describeFileType(unsigned mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISREG(mode)) return "a file";
    return "not a file";
}

SafeRead readFileSafely(const std::filesystem::path& file, size_t limit) {
    SafeRead result;
    auto fail = [&](SafeRead::Status status, std::string why) {
        result.status = status;
        result.why = std::move(why);
        result.bytes.clear();
        return result;
    };
    // Looked at before opening: opening a device can itself do something (a tape rewinds).
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) {
        // ENOTDIR means that a parent in the path is not a folder, so nothing can exist under that
        // name and it counts as Missing.
        return fail(errno == ENOENT || errno == ENOTDIR ? SafeRead::Status::Missing
                                                        : SafeRead::Status::Unreadable,
                    std::strerror(errno));
    }
    if (!S_ISREG(info.st_mode))
        return fail(SafeRead::Status::NotAFile, "is " + describeFileType(info.st_mode));
    // Without blocking, in case it was swapped for a FIFO since; then asked again of what opened.
    int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return fail(errno == ENOENT ? SafeRead::Status::Missing : SafeRead::Status::Unreadable,
                    std::strerror(errno));
    }
    // Closes the descriptor on each return below; the error texts are built before it runs.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (::fstat(fd, &info) != 0) return fail(SafeRead::Status::Unreadable, std::strerror(errno));
    if (!S_ISREG(info.st_mode))
        return fail(SafeRead::Status::NotAFile, "is " + describeFileType(info.st_mode));
    const std::string tooLarge = "is larger than " + std::to_string(limit) + " bytes";
    if (info.st_size < 0 || static_cast<uintmax_t>(info.st_size) > limit) {
        return fail(SafeRead::Status::TooLarge, tooLarge);
    }
    // One byte more than it says it holds tells a file that grew while it was read.
    result.bytes.resize(static_cast<size_t>(info.st_size) + 1);
    size_t got = 0;
    for (;;) {
        // A full buffer means more may follow. With a limit of 100 and a reported size of 60 it
        // starts at 61 bytes; a file that grew fills it, the next size is min(101, 122) = 101, and
        // filling that too proves the file too large.
        if (got == result.bytes.size()) {
            if (got > limit) return fail(SafeRead::Status::TooLarge, tooLarge);
            result.bytes.resize(std::min(limit + 1, got * 2));
        }
        ssize_t n = ::read(fd, result.bytes.data() + got, result.bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(SafeRead::Status::Unreadable, std::strerror(errno));
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    if (got > limit) return fail(SafeRead::Status::TooLarge, tooLarge);
    // Drops the spare byte, and whatever was not filled if the file shrank meanwhile.
    result.bytes.resize(got);
    result.status = SafeRead::Status::Read;
    return result;
}

bool writeAll(int fd, const void* bytes, size_t size) {
    const auto* at = static_cast<const uint8_t*>(bytes);
    size_t written = 0;
    while (written < size) {
        ssize_t n = ::write(fd, at + written, size - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that returns 0 sets no errno, yet callers turn errno into their message, so
            // one is supplied.
            if (n == 0) errno = ENOSPC;
            return false;
        }
        written += static_cast<size_t>(n);
    }
    return true;
}

std::string writeFileFully(const std::filesystem::path& file, const void* bytes, size_t size) {
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0) return std::strerror(errno);
    std::string problem;
    if (!writeAll(fd, bytes, size)) problem = std::strerror(errno);
    struct stat info {};
    // Asked while the descriptor is still open, so it describes the file written to. If fstat
    // fails, the answer is false and nothing is unlinked.
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    // A file system that keeps writes back (NFS, a full disk's quota) reports them here.
    if (::close(fd) != 0 && problem.empty()) problem = std::strerror(errno);
    // Half a picture is worse than none; a device written to stays, of course.
    if (!problem.empty() && regular) ::unlink(file.c_str());
    return problem;
}

std::vector<std::string> folderNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    // The caller cannot tell an unreadable folder from an empty one.
    if (!dir) return names;
    while (const dirent* entry = ::readdir(dir)) {
        std::string_view name = entry->d_name;
        // Copied into a string, because the entry's memory may be reused by the next readdir.
        if (name != "." && name != "..") names.emplace_back(name);
    }
    ::closedir(dir);
    return names;
}

}  // namespace engine
