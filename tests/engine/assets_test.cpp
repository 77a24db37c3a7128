// The packaged assets: every file of the manifest is there and decodes, and every file name
// the game's code mentions is packaged, so a renamed or forgotten file fails here.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "engine/assets/AssetLocator.h"
#include "engine/assets/FontCheck.h"
#include "engine/assets/TextureCache.h"
#include "engine/log/Log.h"
#include "engine/particles/EmitterConfig.h"
#include "engine/platform/sdl/SdlAudio.h"
#include "tests/support/FreshRuntime.h"

namespace {

namespace fs = std::filesystem;

// Two levels above the test data folder: "/src/tests/data" would give "/src".
const fs::path kSourceRoot = fs::path(BOOBOO_TEST_DATA).parent_path().parent_path();
const fs::path kAssets = BOOBOO_DEFAULT_ASSET_DIR;

std::vector<std::string> manifest() {
    std::ifstream in(kSourceRoot / "assets" / "manifest.txt");
    std::vector<std::string> names;
    for (std::string line; std::getline(in, line);) {
        // Blank lines are dropped, because an empty name would later resolve to the asset folder
        // itself and fail the regular-file check.
        if (!line.empty()) names.push_back(line);
    }
    return names;
}

std::vector<uint8_t> readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

bool endsWith(const std::string& s, const std::string& suffix) {
    // The length test must come first: with a shorter string the unsigned subtraction would wrap
    // and compare would throw.
    return s.size() >= suffix.size() &&
           s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

class AssetsTest : public testsupport::FreshRuntime {
  protected:
    void SetUp() override {
        engine::events().setSink([this](const std::string& line) { warnings.push_back(line); });
    }
    std::vector<std::string> warnings;
};

TEST_F(AssetsTest, EveryManifestFileExistsAndDecodes) {
    auto names = manifest();
    // Guards against an unreadable or cut-off manifest, with which the loop below would check
    // little or nothing and still pass.
    ASSERT_GT(names.size(), 100u);
    for (const auto& name : names) {
        fs::path file = kAssets / name;
        // A missing file ends the whole test here, while most of the content checks below only
        // record a failure and go on to the next name.
        ASSERT_TRUE(fs::is_regular_file(file)) << name;
        auto bytes = readBytes(file);
        if (endsWith(name, ".png")) {
            auto texture = engine::TextureCache::decodePng(name, bytes.data(), bytes.size());
            ASSERT_TRUE(texture) << name;
            EXPECT_GT(texture->width(), 0) << name;
        } else if (endsWith(name, ".ttf")) {
            auto check = engine::checkFont(bytes.data(), bytes.size());
            EXPECT_EQ(check.problem, "") << name;
            EXPECT_GT(check.numGlyphs(), 0) << name;
            EXPECT_EQ(check.damagedGlyphs(), 0) << name;
        } else if (endsWith(name, ".mp3")) {
            EXPECT_TRUE(engine::SdlAudio::canDecode(file)) << name;
        } else if (endsWith(name, ".plist")) {
            engine::assets().setRoot(kAssets);
            // The list is emptied for each file so that a warning is blamed on the emitter being
            // parsed, not on an earlier one.
            warnings.clear();
            engine::parseEmitterConfig(name, bytes);
            EXPECT_TRUE(warnings.empty()) << name << ": " << (warnings.empty() ? "" : warnings[0]);
        }
    }
}

// File names in the game's code: literal names, and printf-style families ("pencil_%d.png").
TEST_F(AssetsTest, EveryFileTheGameNamesIsPackaged) {
    auto names = manifest();
    std::set<std::string> packaged(names.begin(), names.end());
    // Matches a whole quoted string, and group 1 is the name without its quotes. A slash is not in
    // the character set, so names with a folder are not picked up. The scan covers raw text, so
    // names quoted in comments count too.
    const std::regex literal(R"re("([A-Za-z0-9_ %.\-]+\.(png|mp3|plist))")re");
    std::vector<std::string> missing;
    int seen = 0;
    for (const char* folder : {"app", "scenekit", "menus", "treatment", "popups"}) {
        if (!fs::exists(kSourceRoot / folder)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(kSourceRoot / folder)) {
            std::ifstream in(entry.path());
            std::string text((std::istreambuf_iterator<char>(in)), {});
            for (std::sregex_iterator it(text.begin(), text.end(), literal), end; it != end; ++it) {
                std::string name = (*it)[1];
                ++seen;
                if (name.find('%') == std::string::npos) {
                    if (!packaged.count(name)) missing.push_back(name);
                    continue;
                }
                // Special characters are escaped before the number placeholders are replaced; the
                // other way round, the brackets of "[0-9]+" would be escaped as well.
                // "pencil_%d.png" becomes "pencil_%d\.png" and then "pencil_[0-9]+\.png", which
                // matches "pencil_3.png".
                std::string pattern =
                    std::regex_replace(name, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
                pattern = std::regex_replace(pattern, std::regex("%0?\\d*(zu|lu|d|u|i)"), "[0-9]+");
                std::regex family(pattern);
                // One packaged member is enough for a family, since the numbers the code will
                // print are not known here. A gap in the numbering is therefore not noticed.
                bool any = std::any_of(names.begin(), names.end(), [&](const std::string& n) {
                    return std::regex_match(n, family);
                });
                if (!any) missing.push_back(name);
            }
        }
    }
    EXPECT_TRUE(missing.empty()) << "first missing: " << (missing.empty() ? "" : missing[0]);
    // If the folders were not found or the pattern matched nothing, the missing list would be
    // empty too; this keeps such a run from passing.
    EXPECT_GT(seen, 0);
}

}  // namespace
