// The order of the steps that make a settings write survive a power cut: the new text reaches
// the disk under the temporary name, only then replaces the file, and then the folder's entry
// for the rename reaches the disk too. fsync and rename are wrapped here (the test program's
// own definitions come before the C library's), so each step is seen with what the settings
// file holds at that moment: a kill at any step leaves the old settings or the new ones.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/settings/SettingsStore.h"

namespace fs = std::filesystem;

namespace {

struct Step {
    std::string what;  // "fsync NAME" or "rename FROM TO", file names without their folder
    std::string fileText;
    std::string tempText;
};

bool recording = false;
fs::path watched;  // the settings file
std::vector<Step> steps;

std::string readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

fs::path temporary;  // the save's own temporary file, once seen

// Each save's temporary file has a name of its own (FILE.tmp-PID-N): shown as FILE.tmp-*.
std::string shown(const fs::path& file) {
    const std::string name = file.filename().string();
    const std::string mark = watched.filename().string() + ".tmp-";
    if (!name.starts_with(mark)) return name;
    temporary = file;
    return mark + "*";
}

void record(const std::string& what) {
    steps.push_back({what, readText(watched), temporary.empty() ? "" : readText(temporary)});
}

template <typename F>
F real(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int fsync(int fd) {
    static auto next = real<int (*)(int)>("fsync");
    if (recording) {
        std::error_code ec;
        const fs::path target = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
        record("fsync " + (target == watched.parent_path() ? "folder" : shown(target)));
    }
    return next(fd);
}

extern "C" int rename(const char* from, const char* to) {
    static auto next = real<int (*)(const char*, const char*)>("rename");
    if (recording) {
        record("rename " + shown(from) + " " + shown(to));
    }
    const int result = next(from, to);
    if (recording) record("renamed");
    return result;
}

namespace {

TEST(SettingsDurability, TheNewTextIsOnDiskBeforeItReplacesTheFileAndTheRenameAfter) {
    const fs::path folder =
        fs::temp_directory_path() / ("booboo-durable-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    watched = fs::canonical(folder) / "settings.txt";
    const std::string header = "# booboo-clinic settings 1\n";
    engine::SettingsStore store(watched);
    store.setBool("Level2", true);
    const std::string before = header + "Level2=true\n";
    const std::string after = header + "Level2=true\nLevel3=true\n";

    steps.clear();
    recording = true;
    store.setBool("Level3", true);
    recording = false;

    std::vector<std::string> order;
    for (const Step& s : steps) order.push_back(s.what);
    EXPECT_EQ(order, (std::vector<std::string>{"fsync settings.txt.tmp-*",
                                               "rename settings.txt.tmp-* settings.txt", "renamed",
                                               "fsync folder"}));
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_EQ(steps[0].tempText, after) << "the whole new text is written before the flush";
    EXPECT_EQ(steps[0].fileText, before);
    EXPECT_EQ(steps[1].fileText, before);
    EXPECT_EQ(steps[2].fileText, after);
    EXPECT_EQ(steps[3].fileText, after);
    EXPECT_TRUE(engine::SettingsStore(watched).getBool("Level3"));
    fs::remove_all(folder);
}

}  // namespace
