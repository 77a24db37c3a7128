// Stands in for the treatment scenes until they are built; their definition replaces this one.
#include "treatment/TreatmentScenes.h"

__attribute__((weak)) std::shared_ptr<engine::Scene> createTreatmentScene(int) {
    return nullptr;
}
