// A folder of the running test's own under the system's temporary folder, removed with
// everything in it when this goes, and inside it on request a small tmpfs filled to its last
// byte (a full disk; mounting needs root, as CI runs), unmounted first.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace testsupport {

class ScratchFolder {
  public:
    explicit ScratchFolder(const std::string& kind) {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = "booboo-" + kind + "-" + std::to_string(::getpid()) + "-" +
                           test->test_suite_name() + "." + test->name();
        for (char& c : name) c = c == '/' ? '_' : c;
        folder_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    ~ScratchFolder() {
        if (mounted_) ::umount2(full_.c_str(), MNT_DETACH);
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return folder_; }
    std::filesystem::path operator/(const std::string& name) const { return folder_ / name; }

    // The full disk's folder; empty when no tmpfs can be mounted here.
    std::filesystem::path fullDisk() {
        if (mounted_) return full_;
        full_ = folder_ / "full";
        std::filesystem::create_directory(full_);
        if (::mount("tmpfs", full_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=16k") != 0) {
            return {};
        }
        mounted_ = true;
        const int fd = ::open((full_ / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        const std::string block(512, 'f');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        while (::write(fd, "f", 1) > 0) {
        }
        ::close(fd);
        return full_;
    }

  private:
    std::filesystem::path folder_;
    std::filesystem::path full_;
    bool mounted_ = false;
};

}  // namespace testsupport
