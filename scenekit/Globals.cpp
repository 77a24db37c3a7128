/*
 * Defines the shared state with its start values and a dump provider.
 */
#include "scenekit/Globals.h"

#include "engine/automation/Registry.h"

int32_t SelectedLeg = 4;
int32_t SelectedBandage = 0;
bool music = true;
bool isIphone5 = false;

void registerGlobalsForDump() {
    engine::setGlobalsProvider([] {
        // Built when the provider runs, so it shows the current values.
        return engine::MemberList{{"SelectedLeg", SelectedLeg},
                                  {"SelectedBandage", SelectedBandage},
                                  {"music", music},
                                  {"isIphone5", isIphone5}};
    });
}
