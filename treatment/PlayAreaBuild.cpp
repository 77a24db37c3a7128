// The scene build: every sprite of the treatment scene with its first state, the panel, the
// pointing hands, and the callbacks that run for the life of the scene.
#include "engine/actions/Action.h"
#include "engine/log/Log.h"
#include "scenekit/SceneKit.h"
#include "treatment/FingerData.h"
#include "treatment/PlayArea.h"
#include "treatment/ToolTable.h"

using namespace engine;

namespace {

// Everything is built once, from init, and nearly all of it starts hidden: by scale 0, opacity 0
// or visibility, whichever property the stage code later changes to bring it in. The finger
// picture comes before its own sprites because they are its children, placed in its coordinates,
// and so move and scale with it. The pointing hands come after the monsters and kato bases, whose
// positions they read. The nudge starts last, once the sprites it may look at exist.
constexpr Vec2 kDropPlaces[] = {
    {698, 828}, {790, 785}, {888, 784}, {781, 670}, {858, 502}, {503, 765}, {588, 735},
    {579, 608}, {306, 700}, {402, 691}, {374, 602}, {151, 512}, {258, 518}, {236, 419},
    {27, 355},  {146, 351}, {151, 238}, {193, 121}, {441, 511}, {627, 449}, {730, 374},
    {466, 402}, {349, 370}, {271, 276}, {474, 283}, {610, 291}, {721, 253}, {850, 281},
    {836, 120}, {380, 180}, {538, 173}, {678, 118}, {387, 72},  {537, 48},  {707, 552},
};

// The hand's five nails, finger_1_nail.png to finger_5_nail.png; the treated finger's is hidden.
constexpr Vec2 kNailPlaces[] = {{791, 943}, {523, 883}, {313, 800}, {170, 616}, {60, 440}};
// buildFingerSprites indexes the nails with the finger number minus 1, so a finger beyond this
// list would read past its end.
static_assert(std::size(kNailPlaces) >= kFingerCount, "every finger treated has a nail");

// Above the tools and the hint, below the overlays.
constexpr int kNudgeZ = 55;

// Gives list elements a name with their index, so the fourth drop is "drops[3]".
std::string indexed(const char* name, size_t i) {
    return format("%s[%zu]", name, i);
}

// The hand is hidden by scale, not by visibility, so the endless blink can keep running
// underneath. Showing it later takes only a scale of 1, as showMonsterHands and showKatoHands do.
void setUpPointingHand(Sprite& hand) {
    hand.setAnchorPoint({0, 0.5f});
    hand.setRotation(-90);
    hand.runAction(RepeatForever::create(Blink::create(0.5f, 1)));
    hand.setScale(0);
}

}  // namespace

// Negative z orders go through the unsigned cast with their bits unchanged: the shadow's -2 is
// handed over as 4294967294.
PlayArea::SpriteHandle PlayArea::place(Node* parent, const std::string& picture, Vec2 position,
                                       int zOrder, const std::string& name) {
    SpriteHandle sprite =
        createSprite(parent, picture, position, static_cast<uint32_t>(zOrder), 1, 1);
    sprite->setName(name);
    return sprite;
}

// The finger's row is looked up first because finger() dereferences the pointer unchecked and the
// whole build reads it. fingerNumber() is virtual, so the lookup belongs here and not in a
// constructor, where a derived finger's answer would not be used. If the base fails, nothing is
// built or scheduled.
bool PlayArea::init() {
    fingerData_ = &fingerData(fingerNumber());
    if (!SceneFrame::init()) return false;
    scheduleOnce([this] { ScaleView(); }, 1.0f, "ScaleView");
    buildLayerSprites();
    return true;
}

// Rows in the order of the scene's design; the finger's own sprites come in the middle.
void PlayArea::buildLayerSprites() {
    const bool landscape = isLandscape();
    // Added to the y of things near the top and subtracted for the panel and the resting finger:
    // with an offset of 40 the thumbs sit at 37 and the level button, in landscape, at 738.
    const float off = _screenOffset;
    _background = place(this, "background.png", designCentre(), 0, "background");
    _levelButton = place(this, "Setting_level-button.png",
                         landscape ? Vec2{70, 698 + off} : Vec2{70, 954 + off}, 0, "levelButton");
    _hint = place(this, "imgHint_0.png", landscape ? Vec2{0, 768} : Vec2{0, 1024}, 50, "hint");
    // The picture hangs right and down from its top left corner, so half a turn about that corner
    // swings all of it left of x 0 and above the corner's height. setHint turns it back.
    _hint->setAnchorPoint({0, 1});
    _hint->setRotation(180);
    _finger = place(this, format("leg%d.png", finger().finger), finger().fingerCreatedAt.at(off), 0,
                    "finger");
    // The resting look. tidyUpAfterPainting moves the finger to the same place and scale, so
    // change the two together.
    _finger->runAction(Sequence::create(
        Spawn::create(MoveTo::create(0, {393, 375 - off}), ScaleTo::create(0, 0.7f))));

    buildFingerSprites();

    _shower = place(this, "upper_shower.png", {380, 944}, 2, "shower");
    _shower->setAnchorPoint({0.5f, 0.1f});
    _water = place(_finger.get(), "water.png", finger().water, 2, "water");
    // Stage 1 raises this opacity by 5 on each passing event while the wound fades, and stage 2
    // fades the water out again. It has to start at 0, as fadeStep adds in 8 bits and would wrap
    // past 255.
    _water->setOpacity(0);
    _germ1 = place(this, "Germ_1.png", finger().germ1.at(off), 2, "germ1");
    _germ2 = place(this, "Germ_2.png", finger().germ2.at(off), 2, "germ2");
    _germ3 = place(this, "Germ_3.png", finger().germ3.at(off), 2, "germ3");
    // Shown by showPageOne. hitGerms skips an invisible germ, so none can be hit before that.
    for (const auto& germ : {_germ1, _germ2, _germ3}) germ->setVisible(false);
    buildDrops();
    _napkin = place(this, "napkin.png", landscape ? Vec2{1174, 150} : Vec2{918, 150}, 0, "napkin");
    _nextButton = place(this, "next_btn.png", {666, 949 + off}, 0, "nextButton");
    _nextButton->setScale(0);
    buildPanel();
    buildPointingHands();
    nudge_.start(*this, kNudgeZ, [this] { return nudgeSight(); });
}

void PlayArea::buildFingerSprites() {
    Node* hand = _finger.get();
    const FingerData& f = finger();
    for (size_t i = 0; i < std::size(kNailPlaces); ++i) {
        _nails.push_back(place(hand, format("finger_%zu_nail.png", i + 1), kNailPlaces[i], 1,
                               indexed("nails", i)));
    }
    // Finger numbers start at 1: finger 3 hides index 2, finger_3_nail.png. tidyUpAfterPainting
    // shows the nail again.
    _nails[static_cast<size_t>(f.finger - 1)]->setVisible(false);  // the nail being treated
    _shadow = place(hand, "shadow.png", {478, 558}, -2, "shadow");
    _dust = place(hand, "dust.png", {478, 542}, 1, "dust");
    _ring = place(hand, "finerger-ring.png", {814, 607}, 2, "ring");
    _sprayInjury = place(hand, "sprey_injury.png", {806, 680}, 2, "sprayInjury");
    _drugSpray = place(hand, "drug_spray3.png", {806, 680}, 2, "drugSpray");
    // Grows by 2 as the graze fades in stage 8. A graze starting at 255 falls below 16 after 120
    // steps, at 15; the spray is then at 240 and fadeStep sets it to 255.
    _drugSpray->setOpacity(0);
    _bandage = place(hand, "Use_Bandage_0.png", {806, 680}, 2, "bandage");
    _bandage->setVisible(false);
    // Each kato is a base and a piece at one place. Only the piece is carried; the base stays and
    // also gives the pointing hand its place.
    _katoBase1 = place(hand, "kato_2.png", f.kato1, 3, "katoBase1");
    _katoPiece1 = place(hand, "kato_1.png", f.kato1, 3, "katoPiece1");
    _katoBase2 = place(hand, "kato_2.png", f.kato2, 3, "katoBase2");
    _katoPiece2 = place(hand, "kato_1.png", f.kato2, 3, "katoPiece2");

    _monster1 = place(hand, "full-demo2.png", f.monster1, -1, "monster1");
    // With the anchor at the bottom centre, the position from the finger's row is the monster's
    // foot, and monster 2's rotation turns about it.
    _monster1->setAnchorPoint({0.5f, 0});
    const Size m1 = _monster1->contentSize();
    _monsterEb1 =
        place(_monster1.get(), "gurms_EB.png", {m1.width / 2, m1.height / 2}, 1, "monsterEb1");
    _monsterEb1->setVisible(false);
    _monster2 = place(hand, "full-demo2.png", f.monster2, -1, "monster2");
    _monster2->setAnchorPoint({0.5f, 0});
    _monster2->setFlippedX(true);
    _monster2->setRotation(f.monster2Rotation);
    const Size m2 = _monster2->contentSize();
    _monsterEb2 =
        place(_monster2.get(), "gurms_EB.png", {m2.width / 2, m2.height / 2}, 1, "monsterEb2");
    _monsterEb2->setVisible(false);
    _monsterEb2->setFlippedX(true);
    blinkMonster(_monster1, 2.0f);
    blinkMonster(_monster2, 1.0f);
    schedule([this] { MonsterEbAnimation(); }, 0.5f, "MonsterEbAnimation");

    // The order of the pictures matters: stagePicture takes index 1 as the wound and index 2 as
    // the grit, and tidyUpAfterPainting hides index 0.
    for (size_t i = 0; i < kInjuryCount; ++i) {
        _injuries.push_back(
            place(hand, f.injuryPictures[i], f.injuries[i], 2, indexed("injuries", i)));
    }
    _nailTip = place(hand, format("finger_%d_nail-tip.png", f.finger), f.nailTip, 2, "nailTip");
    _cream = place(hand, "cream.png", f.cream, 2, "cream");
    // Scale 0 hides the cream and the two patches below; leaveStageWork grows each to the scale in
    // the finger's row when its stage ends.
    _cream->setScale(0);
    _cream->setRotation(f.creamRotation);
    _spreyPato = place(hand, "sprey_pato.png", f.spreyPato, 2, "spreyPato");
    _spreyPato->setScale(0);
    _usePato = place(hand, "use_pato.png", f.usePato, 2, "usePato");
    _usePato->setScale(0);
    _usePato->setRotation(f.usePatoRotation);
    // A child of the finger like the monsters and kato pieces, so deliverToPlate can compare their
    // bounding boxes directly and set an item to the plate's position without converting.
    _plate = place(hand, "plate.png", kPlateParked, 20, "plate");
    _iceInjury = place(hand, "ice_injury.png", f.iceInjury, 2, "iceInjury");
    _blood1 = place(hand, "imgBlood.png", f.blood1, 2, "blood1");
    _blood2 = place(hand, "imgBlood.png", f.blood2, 2, "blood2");
    _blood3 = place(hand, "imgBlood.png", f.blood3, 2, "blood3");
    startDripLoops();
}

// Each drop falls 30 units while it grows, vanishes, and starts again; the later drops wait a
// little at the start of every cycle so the three never fall together.
void PlayArea::startDripLoops() {
    // The wait is inside the repeated cycle, so the three cycles last 1.0, 1.2 and 1.4 s.
    const std::pair<SpriteHandle, float> drips[] = {{_blood1, 0}, {_blood2, 0.2f}, {_blood3, 0.4f}};
    for (const auto& [blood, wait] : drips) {
        blood->setScale(0.2f);
        std::vector<ActionPtr> cycle;
        if (wait > 0) cycle.push_back(DelayTime::create(wait));
        cycle.push_back(Spawn::create(MoveBy::create(0.5f, {0, -30}), ScaleTo::create(0.5f, 1.0f)));
        // Made clear before the climb, so the way back up and the shrinking are not seen. The
        // climb of 30 cancels the fall, which keeps the drop from drifting over many cycles.
        cycle.push_back(FadeTo::create(0, 0));
        cycle.push_back(MoveBy::create(0.5f, {0, 30}));
        cycle.push_back(ScaleTo::create(0, 0.2f));
        cycle.push_back(FadeTo::create(0, 255));
        blood->runAction(RepeatForever::create(std::make_unique<Sequence>(std::move(cycle))));
    }
}

void PlayArea::buildDrops() {
    for (size_t i = 0; i < std::size(kDropPlaces); ++i) {
        _drops.push_back(place(_finger.get(), "drop.png", kDropPlaces[i], 2, indexed("drops", i)));
    }
    for (const auto& drop : _drops) drop->setOpacity(0);
}

// Thumb 0 is the page button; each stage's row in the tool table gives its own thumb.
void PlayArea::buildPanel() {
    // Runs to kStageCount inclusive, one thumb more than there are stages. thumbOf relies on this
    // order.
    for (size_t i = 0; i <= static_cast<size_t>(kStageCount); ++i) {
        const PanelThumb button{"Panel_Thumb_0.png", 64, 1};
        const PanelThumb& spec = i == 0 ? button : toolSpec(static_cast<int>(i) - 1).thumb;
        SpriteHandle thumb =
            place(this, spec.picture, {spec.x, 77 - _screenOffset}, 0, indexed("panelThumbs", i));
        _panelThumbs.push_back(thumb);
        if (i == 0) continue;
        const Size size = thumb->contentSize();
        // Indexed by stage, unlike the thumbs: stage 4 has _panelThumbs[5] but _panelButtons[4].
        // The page button gets no backing.
        _panelButtons[i - 1] =
            place(thumb.get(), "panel-button.png", {size.width / 2, size.height / 2}, -1,
                  indexed("panelButtons", i - 1));
    }
    // The backings are children of their thumbs and vanish with them. showPageOne brings up the
    // page button and the first page.
    for (const auto& thumb : _panelThumbs) thumb->setScale(0);
}

void PlayArea::buildPointingHands() {
    const FingerData& f = finger();
    _panelHand = place(this, "hand-3.png", {100, 100 - _screenOffset}, 0, "panelHand");
    // Read from the sprites, so buildFingerSprites must have run. These hands are children of the
    // finger too, and follow it when it moves or zooms.
    const Vec2 m1 = _monster1->position();
    const Vec2 m2 = _monster2->position();
    _monsterHand1 = place(_finger.get(), "hand-3.png", {m1.x, m1.y + 150}, 0, "monsterHand1");
    _monsterHand2 =
        place(_finger.get(), "hand-3.png", m2 + f.monsterHand2Offset, 0, "monsterHand2");
    const Vec2 k1 = _katoBase1->position();
    const Vec2 k2 = _katoBase2->position();
    _katoHand1 = place(_finger.get(), "hand-3.png", {k1.x + 20, k1.y + 40}, 50, "katoHand1");
    _katoHand2 = place(_finger.get(), "hand-3.png", {k2.x + 20, k2.y + 40}, 50, "katoHand2");
    for (const auto& hand : {_panelHand, _monsterHand1, _monsterHand2, _katoHand1, _katoHand2}) {
        setUpPointingHand(*hand);
    }
}

// The base's members go first. The phase is not a field but the tag of the page button, read
// through phaseMarker(), which answers kPhaseStart while there is no panel.
void PlayArea::describeMembers(MemberList& out) const {
    SceneFrame::describeMembers(out);
    out.push_back({"_showerSoundId", static_cast<int>(_showerSoundId)});
    out.push_back({"_wipeCount", _wipeCount});
    out.push_back({"_stage", _stage});
    out.push_back({"SelectedTool", SelectedTool});
    out.push_back({"_toolActive", _toolActive});
    out.push_back({"_monsterPicked", _monsterPicked});
    out.push_back({"_katoPicked", _katoPicked});
    out.push_back({"phase", phaseMarker()});
}
