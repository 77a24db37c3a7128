// The treatment scene: one finger is washed, dried and treated in kStageCount stages with the
// tools of a kPageCount-page panel, with germ monsters and kato pieces carried to a plate
// between the ice and the x-ray. PlayArea is finger 1 and the implementation of every finger;
// the others (TreatmentScenes.cpp) only pick their row of FingerData. The overlays find this layer
// as their parent and reach it only through TreatmentCare. The members keep the names the design
// gives them (the dump shows them); sprite members are Handles: they read null once their
// sprite has left the scene.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/actions/Action.h"
#include "engine/nodes/Sprite.h"
#include "engine/particles/ParticleSystem.h"
#include "scenekit/SceneFrame.h"
#include "scenekit/TreatmentCare.h"
#include "treatment/Nudge.h"
#include "treatment/Stages.h"

struct FingerData;

class PlayArea : public SceneFrame, public TreatmentCare {
  public:
    using SpriteHandle = engine::Handle<engine::Sprite>;

    // "PlayArea", "Fingure_2", ... after the finger this class treats.
    std::string gameClassName() const override;
    SceneFrameConfig frameConfig() const override { return {.registerDelay = 1.0f}; }
    bool init() override;
    void describeMembers(engine::MemberList& out) const override;

    bool onTouchBegan(engine::Touch& touch) override;
    void onTouchMoved(engine::Touch& touch) override;
    void onTouchEnded(engine::Touch& touch) override;
    void onBackKey() override;

    // Non-zero puts the hint picture away (rotation 180 about its corner), zero shows it.
    void setHint(int hidden);
    // Starts one eye flash on each monster; runs every 0.5 s for the life of the scene.
    void MonsterEbAnimation();
    // Asks the host whether the view is to be scaled.
    void ScaleView();

    // The phase marker: the tag of the page button (-1 until page 2 has been shown).
    int phaseMarker() const;
    void setPhaseMarker(int marker);

    // What the overlays do to this scene (PlayAreaCare.cpp).
    void dressBandage(int design) override;
    void tidyUpAfterPainting() override;
    void hideLevelButton() override;

  protected:
    // Which finger this class treats, 1 to kFingerCount.
    virtual int fingerNumber() const { return 1; }
    const FingerData& finger() const { return *fingerData_; }

  private:
    // --- members, in the order the treatment code knows them ---
    // (_touchPoint and _screenOffset come from SceneFrame.)
    engine::Vec2 _returnPosition;
    uint32_t _showerSoundId = 0;
    SpriteHandle _collider;
    int32_t _wipeCount = 0;
    int32_t _stage = 0;
    int32_t SelectedTool = 0;
    SpriteHandle _tool;
    SpriteHandle _toolTip;
    SpriteHandle _target;
    engine::Handle<engine::ParticleSystem> _particle;
    bool _toolActive = false;
    SpriteHandle _background;
    SpriteHandle _levelButton;
    SpriteHandle _finger;
    SpriteHandle _hint;
    std::vector<SpriteHandle> _nails;
    SpriteHandle _shadow;
    SpriteHandle _dust;
    SpriteHandle _ring;
    SpriteHandle _sprayInjury;
    SpriteHandle _drugSpray;
    SpriteHandle _bandage;
    SpriteHandle _usePato;
    SpriteHandle _spreyPato;
    SpriteHandle _katoBase1, _katoPiece1, _katoBase2, _katoPiece2;
    SpriteHandle _monster1, _monster2;
    SpriteHandle _monsterEb1, _monsterEb2;
    std::vector<SpriteHandle> _injuries;
    SpriteHandle _nailTip;
    SpriteHandle _iceInjury;
    SpriteHandle _water;
    SpriteHandle _germ1, _germ2, _germ3;
    SpriteHandle _panelHand;
    SpriteHandle _monsterHand1, _monsterHand2;
    SpriteHandle _katoHand1, _katoHand2;
    SpriteHandle _blood1, _blood2, _blood3;
    std::vector<SpriteHandle> _drops;
    SpriteHandle _shower;
    SpriteHandle _napkin;
    SpriteHandle _nextButton;
    std::vector<SpriteHandle> _panelThumbs;
    std::array<SpriteHandle, kStageCount> _panelButtons;
    SpriteHandle _cream;
    SpriteHandle _plate;
    int32_t _monsterPicked = 0;
    int32_t _katoPicked = 0;
    SpriteHandle _sprayMist;

    // The plate's place while nothing is carried: off the finger picture, to the right.
    static constexpr engine::Vec2 kPlateParked{1413, 645};
    // Where the napkin waits once the washing is over, and goes back to after each wipe.
    static engine::Vec2 napkinHome();

    // The build (PlayAreaBuild.cpp).
    SpriteHandle place(engine::Node* parent, const std::string& picture, engine::Vec2 position,
                       int zOrder, const std::string& name);
    void buildFingerSprites();
    void buildLayerSprites();
    void buildDrops();
    void buildPanel();
    void buildPointingHands();
    void startDripLoops();

    // Panel, hints and guidance (PlayAreaGuide.cpp).
    SpriteHandle currentThumb() const;
    void showPageOne();
    void turnPage(int page);
    void pulseCurrentThumb();
    void showMonsterHands(bool shown);
    void showKatoHands(bool shown);
    // The page button touched: the next page turns if its first stage has come.
    void turnPageIfDue();
    // At the end of `stage`: a next stage on no page takes the place of its thumb.
    void handOverThumb(int stage);
    // The page button is thumb 0; stage s has thumb s + 1.
    static size_t thumbOf(int stage);
    // Whether `stage` is on `page` of the panel (0: on none).
    static bool onPage(int stage, int page);
    // Whether the thumb of `stage` is still shown once the last stage is done.
    static bool shownAtEnd(int stage);

    // Touch began (PlayAreaTouchBegan.cpp).
    void pressLevelButton();
    void takeShower();
    void takeNapkin();
    void makeCollider(int zOrder);
    void pressNextButton();
    void touchPageButton();
    void takeMonsters();
    void takeKatoPiece();
    bool takePanelTool();  // false: the touch is not claimed (the stage-7 picture)
    void makeTool(int stage);
    void tapXray();
    void finishXray();
    void movePlateIn();

    // Touch moved and the stages (PlayAreaStages.cpp).
    void dragTool();
    bool contactPasses() const;
    void workStage();
    bool fadeStep(const SpriteHandle& fading, const SpriteHandle& growing, uint8_t amount);
    static void removeTarget(const SpriteHandle& target);
    void hitGerms();
    void finishStage();
    void leaveStageWork(int stage);
    // The sprite of a picture that a stage's row names; null for none.
    SpriteHandle stagePicture(StagePicture which) const;
    std::vector<engine::ActionPtr> toolLastMoves(int stage);
    void finishStageCallback(int stage, const SpriteHandle& target, engine::Vec2 targetAt);

    // Washing and drying (PlayAreaWashing.cpp).
    bool dropUnderCollider(const SpriteHandle& drop) const;
    void wash();
    void endWashing();
    void dry();
    void endDrying();

    // Carrying to the plate (PlayAreaCarry.cpp).
    void carryMonster();
    void carryKatoPiece();
    bool deliverToPlate(const SpriteHandle& item, float glide, engine::Vec2 burst, float plateDelay,
                        float plateReturn, int32_t* picked);

    // Release (PlayAreaRelease.cpp).
    void returnMonster();
    void returnKatoPiece();
    void putShowerBack();
    void putNapkinBack();
    void returnTool();

    // The gentle nudge and what it reads of this scene (Nudge.cpp).
    NudgeSight nudgeSight() const;
    std::optional<NudgePath> nudgePath() const;
    bool overlayOpen() const;
    engine::Vec2 inLayer(const engine::Node& space, engine::Vec2 point) const;

    const FingerData* fingerData_ = nullptr;
    Nudge nudge_;
};
