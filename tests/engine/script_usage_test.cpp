// Every script command takes the arguments its usage in docs/automation.md names, no fewer and
// no more: one short of the words it needs is a missing argument, one past the optional ones is
// too many, and either error quotes the usage as the documentation gives it. The list of
// commands is read from the documentation's table, not from the parser.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/automation/Script.h"

using namespace engine;

namespace {

struct Usage {
    std::string text;  // e.g. "drag P1 P2 S [ID]"
    std::string verb;
    size_t needed = 0, most = 0;
};

std::vector<Usage> documentedUsages() {
    std::ifstream in(std::filesystem::path(BOOBOO_SCRIPTS) / ".." / ".." / "docs" /
                     "automation.md");
    std::vector<Usage> out;
    bool inTable = false;
    const std::regex cell("`([^`]+)`");
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("| command |")) inTable = true;
        if (!inTable) continue;
        if (!line.starts_with("| `")) {
            if (!out.empty()) break;  // the table's end
            continue;
        }
        const std::string first = line.substr(0, line.find(" | ", 2));
        for (std::sregex_iterator m(first.begin(), first.end(), cell), end; m != end; ++m) {
            Usage u;
            u.text = (*m)[1];
            std::istringstream words(u.text);
            words >> u.verb;
            for (std::string w; words >> w;) {
                ++u.most;
                if (!w.starts_with('[')) ++u.needed;
            }
            out.push_back(u);
        }
    }
    return out;
}

std::string withArguments(const std::string& verb, size_t n) {
    std::string line = verb;
    for (size_t i = 0; i < n; ++i) line += " 1";
    return line;
}

TEST(ScriptUsage, EveryCommandTakesTheArgumentsItsUsageNames) {
    const std::vector<Usage> usages = documentedUsages();
    ASSERT_GE(usages.size(), 14u) << "the command table of docs/automation.md was not found";
    for (const Usage& u : usages) {
        // The keys' usage lists their names ("key back|menu|space|enter"), the table one of them.
        const std::string usage = u.verb == "key" ? "key back|menu|space|enter" : u.text;
        if (u.needed > 0) {
            const ParsedLine fewer = parseScriptLine(withArguments(u.verb, u.needed - 1), 1);
            EXPECT_FALSE(fewer.command) << u.text;
            EXPECT_EQ(fewer.error, "missing argument, usage: " + usage) << u.text;
        }
        const ParsedLine more = parseScriptLine(withArguments(u.verb, u.most + 1), 1);
        EXPECT_FALSE(more.command) << u.text;
        EXPECT_EQ(more.error, "too many arguments, usage: " + usage) << u.text;
    }
}

}  // namespace
