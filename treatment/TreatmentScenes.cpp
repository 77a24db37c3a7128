/*
 * Picks the scene class with a switch, since createScene takes it as a template argument; a new
 * finger needs its own case.
 */
#include "scenekit/Scenes.h"
#include "treatment/FingerVariants.h"

std::shared_ptr<engine::Scene> createTreatmentScene(int finger) {
    switch (finger) {
        case 2:
            return SceneFrame::createScene<Fingure_2>();
        case 3:
            return SceneFrame::createScene<Fingure_3>();
        case 4:
            return SceneFrame::createScene<Fingure_4>();
        default:
            return SceneFrame::createScene<PlayArea>();
    }
}
