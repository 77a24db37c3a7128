// What the overlays may do to the treatment scene beneath them, and nothing more. The bandage
// chooser dresses the chosen bandage; the painting popup tidies the finger up and moves the
// level button away before the balloon game starts. The treatment scene implements it; an
// overlay finds it as its parent layer (and does nothing when it has another parent).
#pragma once

class TreatmentCare {
  public:
    // The bandage picture of `design` on the finger, the panel's pointing hand back to full
    // size, and the fingers that were recentred for the plate back to their zoom-in place.
    virtual void dressBandage(int design) = 0;
    // The finished look: the patch alone on the treated finger, zoomed out as at the start.
    virtual void tidyUpAfterPainting() = 0;
    // The level button leaves the screen (the balloon game has a way out of its own).
    virtual void hideLevelButton() = 0;

  protected:
    ~TreatmentCare() = default;
};
