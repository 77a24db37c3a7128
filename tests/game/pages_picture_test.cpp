// The texture pages change no picture: every phase of a visit, drawn from the pages and drawn
// from the loose pictures (the same folder without the page index), gives the same screenshot
// but for rounding where filtering meets a picture's trimmed edge.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "engine/assets/TextureCache.h"
#include "tests/game/GameRun.h"
#include "tests/game/PhaseTour.h"

namespace {

namespace fs = std::filesystem;

// Off by more than rounding; a few such pixels along trimmed edges are filtering.
constexpr int kRounding = 2;
constexpr double kMostEdgePixels = 0.001;

// The packaged folder without its pages: the same files but the index, the pages and the
// integrity list (which names them).
std::string looseFolder(const gamerun::TempDir& dir) {
    const fs::path loose = fs::path(dir.path()) / "loose";
    fs::create_directories(loose);
    for (const auto& entry : fs::directory_iterator(BOOBOO_DEFAULT_ASSET_DIR)) {
        const std::string name = entry.path().filename().string();
        if (name == "pages.txt" || name == "integrity.txt" || name.rfind("page-", 0) == 0) continue;
        fs::create_symlink(fs::absolute(entry.path()), loose / name);
    }
    return loose.string();
}

std::shared_ptr<engine::Texture> readPicture(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    return engine::TextureCache::decodePng(file, bytes.data(), bytes.size());
}

class PagesPicture : public ::testing::Test {
  protected:
    using Tour = std::function<void(const std::vector<std::string>&, const phasetour::Visit&)>;

    // Plays the tour with and without pages and compares each phase's screenshot.
    void compare(const Tour& tour) {
        std::map<std::string, int> count;
        auto shoot = [&](const std::string& kind) {
            return [&, kind](gamerun::GameProcess& game, const std::string& phase) {
                const std::string name = phase + "-" + std::to_string(count[kind + phase]++);
                game.send("screenshot " + dir_.file(kind + "-" + name + ".png"));
                if (kind == "pages") phases_.push_back(name);
            };
        };
        tour({}, shoot("pages"));
        tour({"--assets", looseFolder(dir_)}, shoot("loose"));
        for (const std::string& phase : phases_) {
            auto paged = readPicture(dir_.file("pages-" + phase + ".png"));
            auto loose = readPicture(dir_.file("loose-" + phase + ".png"));
            ASSERT_TRUE(paged && loose) << phase;
            ASSERT_EQ(paged->pixels().size(), loose->pixels().size()) << phase;
            size_t off = 0;
            for (size_t i = 0; i < paged->pixels().size(); ++i) {
                off += std::abs(paged->pixels()[i] - loose->pixels()[i]) > kRounding;
            }
            EXPECT_LE(static_cast<double>(off) / paged->pixels().size(), kMostEdgePixels)
                << phase << ": " << off << " channels differ";
        }
        EXPECT_FALSE(phases_.empty());
    }

    gamerun::TempDir dir_{"pages-picture"};
    std::vector<std::string> phases_;
};

TEST_F(PagesPicture, Menus) {
    compare(phasetour::menus);
}

TEST_F(PagesPicture, FingerOne) {
    compare([](const std::vector<std::string>& args, const phasetour::Visit& visit) {
        phasetour::finger(1, args, visit);
    });
}

TEST_F(PagesPicture, FingerFour) {
    compare([](const std::vector<std::string>& args, const phasetour::Visit& visit) {
        phasetour::finger(4, args, visit);
    });
}

}  // namespace
