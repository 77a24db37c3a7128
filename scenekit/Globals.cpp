/*
 * Defines the values that outlive a scene and keeps the treated-finger flags private behind two
 * range-checked functions.
 */
#include "scenekit/Globals.h"

#include <array>

#include "engine/automation/Registry.h"
#include "scenekit/Fingers.h"

int32_t SelectedLeg = 4;
int32_t SelectedBandage = 0;
bool music = true;
bool isIphone5 = false;

namespace {
std::array<bool, kFingerCount + 1> treatedFingers{};  // by finger number; element 0 is unused
}  // namespace

void markFingerTreated(int finger) {
    // A number outside 1..4 is dropped, so 0 or 5 never reaches the five-element array.
    if (finger >= 1 && finger <= kFingerCount) treatedFingers[static_cast<size_t>(finger)] = true;
}

bool fingerTreated(int finger) {
    return finger >= 1 && finger <= kFingerCount && treatedFingers[static_cast<size_t>(finger)];
}

void registerGlobalsForDump() {
    // The list is built when the provider runs, so it holds the values of that moment, not of
    // registration.
    engine::setGlobalsProvider([] {
        return engine::MemberList{{"SelectedLeg", SelectedLeg},
                                  {"SelectedBandage", SelectedBandage},
                                  {"music", music},
                                  {"isIphone5", isIphone5}};
    });
}
