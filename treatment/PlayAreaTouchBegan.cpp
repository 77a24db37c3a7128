// What a touch takes hold of when it begins: the level button, the shower head, the napkin, the
// next button, the page button, a monster, a kato piece, the current stage's tool or, in the
// x-ray stage, the picture to tap. Every step tests its own condition, so one touch may do
// several of them; only the x-ray picture's pick-up leaves the touch unclaimed.
#include "engine/actions/Action.h"
#include "engine/audio/AudioEngine.h"
#include "engine/core/Engine.h"
#include "engine/log/Log.h"
#include "scenekit/SceneKit.h"
#include "scenekit/Scenes.h"
#include "scenekit/StateCodes.h"
#include "treatment/FingerData.h"
#include "treatment/PlayArea.h"
#include "treatment/ToolTable.h"
#include "treatment/TreatmentCodes.h"

using namespace engine;

// takePanelTool() answers false only when it has just placed the x-ray picture. Returning there
// keeps tapXray() from tapping that new picture with the same touch that placed it.
bool PlayArea::onTouchBegan(Touch& touch) {
    nudge_.touchBegan(touch);
    pressLevelButton();
    takeShower();
    takeNapkin();
    pressNextButton();
    touchPageButton();
    takeMonsters();
    takeKatoPiece();
    if (!takePanelTool()) return false;
    tapXray();
    return true;
}

void PlayArea::pressLevelButton() {
    if (!touchHits(_levelButton.get())) return;
    HoldTouchOFF(1.5f);
    TapEffect(_levelButton.get());
    TapItem();
    fadeToAfter(*_levelButton, 0.5f, 0.5f, createLevelScreen);
}

void PlayArea::takeShower() {
    // A running action covers the slide away that endWashing() starts, and the tag covers a shower
    // head already held. Without these tests _returnPosition could be read in the middle of a
    // move, and a second sound could overwrite the id endWashing() needs to stop the first.
    if (!touchHits(_shower.get()) || _shower->numberOfRunningActions() > 0 ||
        _shower->tag() == kInHand) {
        return;
    }
    TapItem();
    if (auto* audio = engine::engine().audio()) {
        _showerSoundId = static_cast<uint32_t>(audio->playEffect("shower.mp3", true, 1, 0, 1));
    }
    _shower->setTag(kInHand);
    _returnPosition = _shower->position();
    // One stream at a time: the stream of an earlier pick-up goes before a new one starts.
    for (const auto& child : std::vector(_shower->children())) {
        // The loop walks a copy of the child list because removeFromParent() changes the real one.
        if (dynamic_cast<ParticleSystem*>(child.get())) child->removeFromParent();
    }
    auto stream = ParticleSystem::create("shower_view1_particle.plist");
    stream->setName("particle");
    _shower->addChild(stream, 1);
    stream->setPosition({_shower->contentSize().width / 2, 20});
    _particle = stream;
    makeCollider(0);
}

void PlayArea::takeNapkin() {
    if (!touchHits(_napkin.get()) || _napkin->numberOfRunningActions() > 0 ||
        _napkin->tag() == kInHand) {
        return;
    }
    TapItem();
    _napkin->setTag(kInHand);
    // The fixed home is stored, not the current position as for the shower: endDrying() and
    // pressNextButton() both slide the napkin away to 500 right of it.
    _returnPosition = napkinHome();
    makeCollider(5);
}

// The invisible box that stands for the stream's or the napkin's reach over the drops.
void PlayArea::makeCollider(int zOrder) {
    // This is only the starting place. wash() then keeps the box 300 below the touch and dry()
    // puts it right on the touch. dropUnderCollider() reads just its bounding box, so it works
    // unseen.
    _collider =
        place(this, "CloseNormal.png", {_touchPoint.x, _touchPoint.y - 100}, zOrder, "collider");
    _collider->setScale(3);
    _collider->setVisible(false);
}

void PlayArea::pressNextButton() {
    if (!touchHits(_nextButton.get())) return;
    // The button appears at the fifth wipe, when other drops may still be wet, so the rest are
    // cleared here. At opacity 0 dry() skips them and counts no more wipes.
    for (const auto& drop : _drops) drop->setOpacity(0);
    _napkin->runAction(MoveTo::create(0.1f, {_returnPosition.x + 500, _returnPosition.y}));
    TapItem();
    TapEffect(_nextButton.get());
    _nextButton->setPosition({kParkedAway, kParkedAway});
    // The move and the scaling run together for 0.2 s, and showPageOne() waits until both have
    // finished.
    _finger->runAction(
        Sequence::create(Spawn::create(MoveTo::create(0.2f, finger().zoomIn.at(_screenOffset)),
                                       ScaleTo::create(0.2f, 1.0f)),
                         CallFunc::create([this] { showPageOne(); })));
}

void PlayArea::touchPageButton() {
    if (touchHits(_panelThumbs[0].get())) turnPageIfDue();
}

void PlayArea::movePlateIn() {
    _plate->runAction(MoveTo::create(0.2f, {finger().plateInX, kPlateParked.y}));
}

void PlayArea::takeMonsters() {
    const SpriteHandle monsters[] = {_monster1, _monster2};
    for (int i = 1; i <= 2; ++i) {
        const SpriteHandle& monster = monsters[i - 1];
        // A monster can be picked up only at full opacity and in its own phase, so one that is
        // faded, even partly, is passed over.
        if (!touchHitsInParent(monster.get()) || monster->opacity() != 255 ||
            phaseMarker() != kPhaseMonsters)
            continue;
        TapItem();
        showMonsterHands(false);
        _returnPosition = monster->position();
        monster->setLocalZOrder(30);
        // The number kept is 1 or 2, one more than the index into the local array; takeKatoPiece()
        // counts the same way.
        _monsterPicked = i;
        movePlateIn();
    }
}

// Two pieces under one touch: the first is taken, the second stays.
void PlayArea::takeKatoPiece() {
    const std::pair<SpriteHandle, SpriteHandle> pieces[] = {{_katoPiece1, _katoBase1},
                                                            {_katoPiece2, _katoBase2}};
    for (int i = 1; i <= 2; ++i) {
        const auto& [piece, base] = pieces[i - 1];
        if (!touchHitsInParent(piece.get()) || piece->opacity() != 255 ||
            phaseMarker() != kPhaseKato)
            continue;
        TapItem();
        showKatoHands(false);
        base->setVisible(false);
        _returnPosition = piece->position();
        piece->setLocalZOrder(30);
        _katoPicked = i;
        movePlateIn();
        return;
    }
}

bool PlayArea::takePanelTool() {
    const int marker = phaseMarker();
    // Once _stage reaches kStageCount there is no tool left to pick, so this test comes before
    // currentThumb(). True here means that no tool was taken and the touch goes on to tapXray().
    if (_stage >= kStageCount || marker == kPhaseMonsters || marker == kPhaseKato) return true;
    SpriteHandle thumb = currentThumb();
    if (!touchHitsInParent(thumb.get())) return true;
    TapItem();
    _hint->setTexture(format("imgHint_%d.png", _stage));
    setHint(0);
    thumb->setOpacity(0);
    // SelectedTool counts from 1 while _stage and the hint pictures count from 0: in stage 7 the
    // hint is imgHint_7.png and SelectedTool is 8.
    SelectedTool = _stage + 1;
    engine::log("SelectedTool==%d", SelectedTool);
    // This must be set before makeTool(), which turns it off again for the x-ray stage.
    _toolActive = true;
    // Stopping the actions can leave the thumb at any scale they had reached, hence the reset to
    // 1.
    thumb->stopAllActions();
    thumb->setScale(1);
    makeTool(_stage);
    return toolIsHeld(_stage);
}

void PlayArea::makeTool(int stage) {
    const ToolSpec& spec = toolSpec(stage);
    // The x-ray picture gets no target, particle or tip, since it is tapped rather than brought
    // into contact. It lies at a place from the finger's data, not under the touch.
    if (stage == kXrayStage) {
        _toolActive = false;
        _tool = place(this, spec.picture, finger().crackBornAt.at(_screenOffset), 50, "tool");
        return;
    }
    _tool = place(this, spec.picture, _touchPoint, 50, "tool");
    if (spec.anchor) _tool->setAnchorPoint(*spec.anchor);
    _target = place(this, "UseTool_1_indication.png",
                    finger().targets[static_cast<size_t>(stage)].at(_screenOffset), 0, "target");
    _target->setScale(spec.targetScale);
    _target->setVisible(spec.targetShown);
    const Size size = _tool->contentSize();
    if (spec.particle) {
        auto particle = ParticleSystem::create(spec.particle);
        particle->setName("particle");
        _tool->addChild(particle, 1);
        particle->setPosition(spec.particleAt.on(size));
        _particle = particle;
    }
    if (spec.sprayMist) {
        _sprayMist = place(_tool.get(), "drug_spray2.png", {size.width - 20, size.height - 10}, 0,
                           "sprayMist");
        // Anchored at the middle of its left edge, the mist keeps that edge in place while it
        // pulses between full size and 0.65.
        _sprayMist->setAnchorPoint({0, 0.5f});
        _sprayMist->runAction(RepeatForever::create(
            Sequence::create(ScaleTo::create(0.05f, 1.0f), ScaleTo::create(0.05f, 0.65f))));
    }
    // As a child of the tool, the tip moves with it, so its place needs working out only once,
    // from the picture's size.
    _toolTip =
        place(_tool.get(), "UseTool_1_indication.png", spec.workingPoint.on(size), 0, "toolTip");
    _toolTip->setScale(spec.tipScale);
    _toolTip->setVisible(false);
    if (spec.targetPulses) {
        _target->runAction(RepeatForever::create(
            Sequence::create(ScaleTo::create(0.1f, 0.9f), ScaleTo::create(0.1f, 1.0f))));
    }
}

// The x-ray picture needs a live picture to tap: the tool of an earlier stage may be gone.
void PlayArea::tapXray() {
    // The kInHand tag, set below, stops a second tap from queueing finishXray() again and so
    // advancing the stage twice.
    if (_stage != kXrayStage || phaseMarker() != kPhaseXray || !touchHits(_tool.get()) ||
        _tool->tag() == kInHand) {
        return;
    }
    SpriteHandle thumb = currentThumb();
    TapItem();
    _toolActive = false;
    _tool->setTag(kInHand);
    _tool->setTexture("xray.png");
    // The picture waits 0.5 s and flies for 0.2 s; the thumb, hidden since takePanelTool(), waits
    // the same 0.7 s and reappears at once as the picture goes.
    _tool->runAction(Sequence::create(
        DelayTime::create(0.5f), MoveTo::create(0.2f, thumb->position()), RemoveSelf::create()));
    thumb->runAction(Sequence::create(DelayTime::create(0.7f), FadeTo::create(0, 255),
                                      CallFunc::create([this] { finishXray(); })));
}

void PlayArea::finishXray() {
    setHint(1);
    // The x-ray stage has no contact test to complete it, so the step from 7 to 8 is made here.
    _stage += 1;
    _panelHand->setScale(1);
    setParticle(this, finger().xrayBurst.at(_screenOffset), false);
    _toolActive = false;
}

void PlayArea::onBackKey() {
    leaveTo(createLevelScreen());
}
