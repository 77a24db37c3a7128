// Lifting the finger (or a cancelled touch) puts back whatever is still in the hand: a carried
// item short of the plate, the shower head, the napkin, or a tool whose stage has not
// finished. Progress already made stays; the next pick-up continues from it.
#include "engine/actions/Action.h"
#include "engine/audio/AudioEngine.h"
#include "engine/core/Engine.h"
#include "scenekit/SceneKit.h"
#include "treatment/PlayArea.h"
#include "treatment/ToolTable.h"
#include "treatment/TreatmentCodes.h"

using namespace engine;

// Puts back what is held when a touch ends, each kind known by its own mark: a picked number of 1
// or 2 for monsters and kato pieces, the kInHand tag for shower and napkin, _toolActive for a
// tool. Carried things go back to _returnPosition, a tool to its stage's thumb. finishStage clears
// _toolActive, so a tool that has done its work is left to its own exit moves.
void PlayArea::onTouchEnded(Touch&) {
    nudge_.touchEnded();
    if (_monsterPicked == 1 || _monsterPicked == 2) returnMonster();
    if (_katoPicked == 1 || _katoPicked == 2) returnKatoPiece();
    if (_shower->tag() == kInHand) putShowerBack();
    if (_napkin->tag() == kInHand) putNapkinBack();
    if (_tool && _toolActive) returnTool();
    _toolActive = false;
}

void PlayArea::returnMonster() {
    const SpriteHandle& monster = _monsterPicked == 1 ? _monster1 : _monster2;
    // The z order drops back to -1 only on arrival, and the picked number is cleared there too.
    // The 0.5 s touch hold outlasts the 0.2 s glide, so both are done before the next pick-up. The
    // callback keeps its own handle and checks it, as the sprite may have left the scene.
    monster->runAction(
        Sequence::create(MoveTo::create(0.2f, _returnPosition), CallFunc::create([this, monster] {
                             if (monster) monster->setLocalZOrder(-1);
                             _monsterPicked = 0;
                             showMonsterHands(true);
                         })));
    HoldTouchOFF(0.5f);
    _plate->runAction(MoveTo::create(0.2f, kPlateParked));
}

// Piece 1's return shows the kato hands again; piece 2's does not.
void PlayArea::returnKatoPiece() {
    // Noted now because the callback clears _katoPicked before it needs to know which piece came
    // home.
    const bool first = _katoPicked == 1;
    const SpriteHandle& piece = first ? _katoPiece1 : _katoPiece2;
    const SpriteHandle& base = first ? _katoBase1 : _katoBase2;
    piece->runAction(Sequence::create(MoveTo::create(0.2f, _returnPosition),
                                      CallFunc::create([this, piece, base, first] {
                                          if (piece) piece->setLocalZOrder(3);
                                          _katoPicked = 0;
                                          if (first) showKatoHands(true);
                                          if (base) base->setVisible(true);
                                      })));
    HoldTouchOFF(0.5f);
    _plate->runAction(MoveTo::create(0.2f, kPlateParked));
}

void PlayArea::putShowerBack() {
    // Stopped by its id, so other effects play on.
    if (auto* audio = engine::engine().audio()) audio->stopEffect(static_cast<int>(_showerSoundId));
    _shower->setTag(0);
    if (_particle) _particle->stopSystem();
    _shower->runAction(MoveTo::create(0.01f, _returnPosition));
    if (_collider) _collider->removeFromParent();
}

void PlayArea::putNapkinBack() {
    _napkin->setTag(0);
    _napkin->runAction(MoveTo::create(0.01f, _returnPosition));
    // The shower and the napkin share the one _collider member, so each takes it away on release.
    if (_collider) _collider->removeFromParent();
}

// _stage is unchanged, so the same thumb offers the tool again. Fading done so far is kept in the
// pictures' opacity and hit germs keep their tag, so neither is lost with the tool.
void PlayArea::returnTool() {
    SpriteHandle thumb = currentThumb();
    setHint(1);
    pulseCurrentThumb();
    removeTarget(_target);
    if (thumb) {
        _tool->runAction(
            Sequence::create(MoveTo::create(0.2f, thumb->position()), RemoveSelf::create()));
        // The wait matches the tool's 0.2 s flight, so the thumb turns opaque just as the tool
        // reaches it and is removed.
        thumb->runAction(Sequence::create(DelayTime::create(0.2f), FadeTo::create(0, 255)));
    }
    const ToolSpec& spec = toolSpec(_stage);
    if (spec.particle && _particle) {
        _particle->stopSystem();
    } else if (spec.sprayMist && _sprayMist) {
        _sprayMist->runAction(RemoveSelf::create());
    }
}
