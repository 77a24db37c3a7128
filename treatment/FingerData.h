// The fingers as data, one row each (kFingerCount of them): every place, picture, scale and
// timing in which the treatment of one finger differs from another's, and the few steps that some
// fingers add or leave out, as named switches. A point whose y is written "number − off" in the
// design is an OffPoint with minusOff set: the scene's _screenOffset is taken off its y when it is
// used.
#pragma once

#include <array>

#include "engine/math/Geometry.h"
#include "scenekit/Fingers.h"
#include "treatment/Stages.h"

struct OffPoint {
    float x = 0;
    float y = 0;
    bool minusOff = false;

    engine::Vec2 at(float screenOffset) const { return {x, minusOff ? y - screenOffset : y}; }
};

// The injury pictures each finger has; the stages name them by their place in this list.
constexpr size_t kInjuryCount = 4;

struct FingerData {
    int finger;
    const char* className;

    // Sprites on the finger picture, in its own coordinates.
    Exactly<const char*, kInjuryCount> injuryPictures;
    Exactly<engine::Vec2, kInjuryCount> injuries;
    // The overgrown nail corner that stage 0 clips, under that stage's target: the target and
    // zoomIn take the screen offset alike, so it stays there with the offset or without.
    engine::Vec2 nailTip;
    engine::Vec2 kato1, kato2;
    engine::Vec2 monster1, monster2;
    engine::Vec2 cream, spreyPato, usePato, iceInjury;
    engine::Vec2 blood1, blood2, blood3;
    engine::Vec2 water;

    // Places on the layer and other build values.
    OffPoint fingerCreatedAt;
    OffPoint germ1, germ2, germ3;
    float monster2Rotation;
    engine::Vec2 monsterHand2Offset;  // from _monster2's position
    float creamRotation;
    float usePatoRotation;

    // The touch-began handler.
    OffPoint zoomIn;  // where the finger goes after the next button (and after the chooser)
    float plateInX;   // the plate's x while an item is carried (its y stays 645)
    PerStage<OffPoint> targets;  // the x-ray stage has none
    OffPoint crackBornAt;
    OffPoint xrayBurst;

    // While a tool or item is dragged; the stageNToolAt places are where the finishing moves of
    // the stages with one lay the tool (the stage table of PlayAreaStages.cpp names which).
    OffPoint stage0ToolAt, stage4ToolAt, stage5ToolAt;
    OffPoint stage10ToolAt, stage10ToolMoveTo;
    float creamScale, spreyPatoScale, usePatoScale;
    float monsterGlide;  // the delivered monster's move to (1213, 645)
    float monsterPlateDelay, monsterPlateReturn;
    float katoPlateDelay, katoPlateReturn;
    engine::Vec2 monsterBurst, katoBurst;

    // Steps only some fingers have.
    bool pulseOnPageOne;        // page 1 starts the pulse on stage 0's thumb
    bool pulseLastThumb;        // the thumb handed over at the last page's end pulses
    bool recentreWhenKatoDone;  // the finger moves to (252, 238) at scale 1 with the last kato
    bool pulseNextAtDryingEnd;  // the next button, shown since the fifth wipe, pulses once more
};

// The row of `finger` (1 to kFingerCount); any other number gives finger 1's.
const FingerData& fingerData(int finger);
