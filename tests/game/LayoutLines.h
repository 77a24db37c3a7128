// The scene tree written as lines, one a node, and those lines compared with an approved file
// under tests/game/references. A line holds the node's path of names (a nameless node by its
// class and place among its siblings), class, picture, visibility and flip, then its numbers to
// two decimals, those at their usual value (scale 1, no turn, opaque, depth 0, no tag) left
// out. Numbers agree to 0.02, which no compiler's rounding reaches and a change of a pixel, a
// step of opacity or a hundredth of a scale exceeds. BOOBOO_UPDATE_REFERENCES=1 writes the
// lines as the new reference instead of comparing.
#pragma once

#include <string>
#include <vector>

#include "tests/game/GameRun.h"

namespace layoutlines {

// Appends the lines of `node` and everything under it, depth first in draw order; with
// `withText`, a label's line ends with its text.
void flatten(const gamerun::Json& node, std::vector<std::string>& out, bool withText = false);
// Whether two lines say the same: the same words, numbers within 0.02.
bool agree(const std::string& a, const std::string& b);
// Compares `lines` with tests/game/references/RELATIVE (e.g. "layout/menus.txt"), failing the
// running test at the first ten lines that differ, each with both texts.
void compareWithReference(const std::string& relative, const std::vector<std::string>& lines);

}  // namespace layoutlines
