// How many stages a treatment has and how many pages the panel turns through, the counts every
// per-stage table is checked against, and the one kind of list whose length the compiler checks
// in a row of a table: a list with a value missing, or one too many, does not compile.
#pragma once

#include <array>
#include <cstddef>

// The stages of a treatment, in order. ToolTable.cpp and the stage table of PlayAreaStages.cpp
// have exactly one row each, FingerData one target each. A table a feature keeps per stage in
// files of its own is a PerStage, or an array with a static_assert against this count, so that
// it cannot fall behind a new stage.
constexpr int kStageCount = 13;
// The stage whose picture is placed and tapped rather than held: the one stage with touch code
// of its own (PlayAreaTouchBegan.cpp).
constexpr int kXrayStage = 7;
// Every other stage's tool is held and brought onto its target.
constexpr bool toolIsHeld(int stage) {
    return stage != kXrayStage;
}
// The panel's pages; page 1 holds the page button too, and each stage's row names its page.
constexpr int kPageCount = 4;

// Exactly N values, given as one braced list: {{a, b, c}}.
template <class T, size_t N>
struct Exactly : std::array<T, N> {
    template <size_t M>
    constexpr Exactly(const T (&values)[M]) : std::array<T, N>{} {
        static_assert(M == N, "this list needs exactly one value for each of its rows");
        for (size_t i = 0; i < N; ++i) (*this)[i] = values[i];
    }
};

template <class T>
using PerStage = Exactly<T, static_cast<size_t>(kStageCount)>;

// The pictures of the treatment scene that a stage's row names: the ones its work fades, shows,
// lays on the finger or hides at its end. PlayArea::stagePicture finds each one's sprite.
enum class StagePicture : int {
    None,
    Wound,       // the finger's second injury picture, washed away by the shower
    Water,       // the water film the shower leaves and the dryer takes away
    Grit,        // the finger's third injury picture, gone once the dust and blood are off
    Ice,         // the bruise the ice cools
    Graze,       // the graze the spray covers
    DrugSpray,   // the coat the spray leaves on the graze
    Bandage,     // the bandage on the finger
    Cream,       // the cream the tube lays
    SprayPatch,  // the sprayed patch
    PaintPatch,  // the patch that is painted
};
