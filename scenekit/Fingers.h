// How many fingers the hand offers for treatment, numbered 1 to kFingerCount: the level screen's
// buttons and the treatment's rows of FingerData are both checked against it.
#pragma once

constexpr int kFingerCount = 4;

// Whether `finger` names one of them.
constexpr bool isFinger(int finger) {
    return finger >= 1 && finger <= kFingerCount;
}
