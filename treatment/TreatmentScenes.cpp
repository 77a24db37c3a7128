// The treatment scene of each finger: PlayArea with the finger's row of FingerData. Each finger
// has a class of its own, made here for every number up to kFingerCount, so adding a finger
// needs no code in this file.
#include <array>
#include <utility>

#include "scenekit/Scenes.h"
#include "treatment/FingerData.h"
#include "treatment/PlayArea.h"

namespace {

template <int N>
class FingerScene : public PlayArea {
  protected:
    int fingerNumber() const override { return N; }
};

using SceneFactory = std::shared_ptr<engine::Scene> (*)();

template <size_t... I>
constexpr std::array<SceneFactory, sizeof...(I)> factoriesFor(std::index_sequence<I...>) {
    return {&SceneFrame::createScene<FingerScene<static_cast<int>(I) + 1>>...};
}

constexpr auto kFactories = factoriesFor(std::make_index_sequence<kFingerCount>());

}  // namespace

std::shared_ptr<engine::Scene> createTreatmentScene(int finger) {
    return kFactories[static_cast<size_t>(isFinger(finger) ? finger - 1 : 0)]();
}
