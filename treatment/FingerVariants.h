// Fingers 2 to 4: the treatment scene of PlayArea with their own row of FingerData. Each is its
// own class so that the scene reports its own name; none adds code of its own.
// Depends on PlayArea alone.
#pragma once

#include "treatment/PlayArea.h"

class Fingure_2 : public PlayArea {
  protected:
    int fingerNumber() const override { return 2; }
};

class Fingure_3 : public PlayArea {
  protected:
    int fingerNumber() const override { return 3; }
};

class Fingure_4 : public PlayArea {
  protected:
    int fingerNumber() const override { return 4; }
};
