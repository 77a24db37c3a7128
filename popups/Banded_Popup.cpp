#include "popups/Banded_Popup.h"

#include "engine/actions/Action.h"
#include "engine/core/Engine.h"
#include "engine/log/Log.h"
#include "scenekit/Globals.h"
#include "scenekit/SceneKit.h"
#include "scenekit/Scenes.h"
#include "scenekit/TreatmentCare.h"

using engine::Vec2;

namespace {

// Where each design sits on the card, in the card's own pixels.
constexpr std::array<Vec2, Banded_Popup::kDesignCount> kThumbPositions{{
    {180, 570},
    {280, 570},
    {380, 570},
    {480, 570},
    {580, 570},
    {180, 365},
    {280, 365},
    {380, 365},
    {480, 365},
    {580, 365},
}};

constexpr float kCloseDelay = 0.2f;

}  // namespace

std::shared_ptr<engine::Layer> createBandedPopup() {
    return SceneFrame::create<Banded_Popup>();
}

bool Banded_Popup::init() {
    if (!SceneFrame::init()) return false;
    addBackdrop();
    _bandagePopup = createSprite(this, "bandage_popup.png", designCentre(), 0, 1, 1);
    _bandagePopup->setName("bandagePopup");
    for (int i = 0; i < kDesignCount; ++i) {
        _bandageThumbs[i] =
            createSprite(_bandagePopup.get(), engine::format("bandage_popup_%d.png", i),
                         kThumbPositions[i], 0, 1, 1);
        _bandageThumbs[i]->setName(engine::format("bandageThumbs[%d]", i));
    }
    return true;
}

// The dark backdrop under the card covers the whole screen. The tall-screen adaptation squeezes
// this layer and the treatment scene's layer it sits on alike, so the backdrop undoes the
// squeeze twice; the card and its designs are drawn for the one squeeze a 3:5 window leaves.
void Banded_Popup::addBackdrop() {
    auto backdrop = createSprite(this, "bandage_popup_dim.png", designCentre(), 0, 1, 1);
    backdrop->setName("bandageBackdrop");
    const engine::Size screen = engine::engine().director().winSize();
    const engine::Size picture = backdrop->contentSize();
    if (picture.width <= 0 || picture.height <= 0) return;  // a missing picture shows nothing
    backdrop->setScale(screen.width / picture.width / (scaleX() * scaleX()),
                       screen.height / picture.height / (scaleY() * scaleY()));
}

// Every design under the finger is taken in turn, so the last one hit is the choice.
bool Banded_Popup::onTouchBegan(engine::Touch&) {
    for (int i = 0; i < kDesignCount; ++i) {
        if (touchHits(_bandageThumbs[i].get())) chooseDesign(i);
    }
    return true;
}

void Banded_Popup::chooseDesign(int design) {
    TapItem();
    TapEffect(_bandageThumbs[design].get());
    SelectedBandage = design;
    if (auto* treatment = dynamic_cast<TreatmentCare*>(parent())) {
        treatment->dressBandage(design);
    }
    closeSoon();
}

// The close starts with the first hit; a later tap changes the choice, not the time.
void Banded_Popup::closeSoon() {
    if (numberOfRunningActions() > 0) return;
    runAction(engine::Sequence::create(engine::DelayTime::create(kCloseDelay),
                                       engine::RemoveSelf::create()));
}
