// The nudge's clock and glide, and what it reads of the treatment: which drag moves the rules on
// in each phase (the shower to the dirt, the napkin to the wet drops, the pulsing thumb to its
// stage's target, a monster or kato piece to the plate) and what counts as progress.
#include "treatment/Nudge.h"

#include "engine/actions/Action.h"
#include "engine/assets/TextureCache.h"
#include "engine/core/Engine.h"
#include "scenekit/SceneKit.h"
#include "scenekit/StateCodes.h"
#include "treatment/FingerData.h"
#include "treatment/PlayArea.h"
#include "treatment/ToolTable.h"
#include "treatment/TreatmentCodes.h"

using namespace engine;

namespace {

// The ghost hand presses with its fingertip: (34, 6) of its 90 x 120 picture.
constexpr Vec2 kFingertip{34.0f / 90, 1 - 6.0f / 120};
// The shower's stream wets what lies this far below the head (the collider's place).
constexpr float kStreamReach = 300;
// Opacity of a wetted drop.
constexpr uint8_t kWetDrop = 255;
// Tolerance of the engine's timers, so that 6 s at 60 fps is frame 360 exactly.
constexpr double kTimeTolerance = 1e-6;

Vec2 boxCentre(const Rect& box) {
    return {box.origin.x + box.size.width / 2, box.origin.y + box.size.height / 2};
}

bool resting(const Node& node) {
    return node.numberOfRunningActions() == 0;
}

// Where the finger holding `stage`'s tool must be for the tool to work on `target`: the tool
// sits at the finger by its anchor, and works with its working point (or, where its box is
// tested, its middle). The tool's picture is on the treatment's page, which is already held;
// its size is read once per stage, as it cannot change while the game runs.
Vec2 toolGrip(int stage, Vec2 target) {
    static std::array<std::optional<Vec2>, kStageCount> reach;
    std::optional<Vec2>& offset = reach[static_cast<size_t>(stage)];
    if (!offset) {
        const ToolSpec& spec = toolSpec(stage);
        const auto picture = engine::textures().get(spec.picture);
        if (!picture) return target;
        const Size size{static_cast<float>(picture->width()),
                        static_cast<float>(picture->height())};
        const Vec2 anchor = spec.anchor.value_or(Vec2{0.5f, 0.5f});
        const Vec2 works = spec.contact == ContactTest::Overlap
                               ? Vec2{size.width / 2, size.height / 2}
                               : spec.workingPoint.on(size);
        offset = Vec2{works.x - anchor.x * size.width, works.y - anchor.y * size.height};
    }
    return {target.x - offset->x, target.y - offset->y};
}

}  // namespace

void Nudge::start(Node& layer, int zOrder, std::function<NudgeSight()> look) {
    look_ = std::move(look);
    hand_ = createSprite(&layer, "nudge_hand.png", {0, 0}, static_cast<uint32_t>(zOrder), 1, 1);
    hand_->setName("nudge");
    hand_->setAnchorPoint(kFingertip);
    hand_->setVisible(false);
    quietSince_ = lastWatch_ = engine::engine().time();
    // The watch belongs to the hand, so it ends with the scene.
    hand_->schedule([this] { watch(); }, 0, "nudge");
}

void Nudge::touchBegan(const Touch& touch) {
    touchSerial_ = touch.serial();
    restart(engine::engine().time());
}

void Nudge::touchEnded() {
    restart(engine::engine().time());
}

// Every frame: progress, a touch, a hold-off or an overlay starts the quiet time again; once it
// reaches the interval, a glide starts (where a drag is the next step) and the next quiet time
// begins. Things settling after a touch (a tool flying back, the napkin coming home) do not
// restart it: it counts from the touch's end. This runs among the timers, before the frame's
// actions, so what changed after the previous frame's watch (a stage's callback, a hold-off's
// end) counts from that frame, as its dump shows.
void Nudge::watch() {
    if (!hand_ || !look_) return;
    const double now = engine::engine().time();
    const double before = lastWatch_;
    lastWatch_ = now;
    const NudgeSight sight = look_();
    if (touchSerial_ != 0 && !engine::engine().dispatcher().isTouchDown(touchSerial_))
        touchSerial_ = 0;
    const bool progressed = sight.progress != progress_;
    progress_ = sight.progress;
    if (touchSerial_ != 0 || sight.blocked) {
        restart(now);
        return;
    }
    if (progressed) {
        restart(before);
        return;
    }
    if (!sight.path) {
        hide();
        return;
    }
    if (now - quietSince_ + kTimeTolerance < kQuietSeconds) return;
    quietSince_ = now;
    glide(*sight.path);
}

void Nudge::hide() {
    if (!hand_ || (!hand_->isVisible() && resting(*hand_))) return;
    hand_->stopAllActions();
    hand_->setVisible(false);
}

void Nudge::restart(double now) {
    quietSince_ = now;
    hide();
}

void Nudge::glide(const NudgePath& path) {
    hand_->stopAllActions();
    hand_->setPosition(path.from);
    hand_->setScale(1);
    hand_->setOpacity(0);
    hand_->setVisible(true);
    hand_->runAction(Sequence::create(
        FadeTo::create(kFadeIn, kOpacity), ScaleTo::create(kPress, 0.85f),
        MoveTo::create(kGlide, path.to), DelayTime::create(kRest), ScaleTo::create(kRelease, 1.0f),
        FadeTo::create(kFadeOut, 0), Hide::create()));
}

// --- what the treatment shows the nudge ---

Vec2 PlayArea::inLayer(const Node& space, Vec2 point) const {
    return convertToNodeSpace(space.convertToWorldSpace(point));
}

bool PlayArea::overlayOpen() const {
    for (const auto& child : children()) {
        if (dynamic_cast<const Layer*>(child.get())) return true;
    }
    return false;
}

std::optional<NudgePath> PlayArea::nudgePath() const {
    const int marker = phaseMarker();
    const Vec2 plate = inLayer(*_finger, {finger().plateInX, kPlateParked.y});
    if (marker == kPhaseMonsters) {
        if (_monsterPicked != 0) return std::nullopt;
        // (Monsters always run their blink, so only their opacity says they are still there.)
        for (const auto& monster : {_monster1, _monster2}) {
            if (monster && monster->opacity() == 255)
                return NudgePath{inLayer(*_finger, boxCentre(monster->boundingBox())), plate};
        }
        return std::nullopt;
    }
    if (marker == kPhaseKato) {
        if (_katoPicked != 0) return std::nullopt;
        for (const auto& piece : {_katoPiece1, _katoPiece2}) {
            if (piece && piece->opacity() == 255 && resting(*piece))
                return NudgePath{inLayer(*_finger, piece->position()), plate};
        }
        return std::nullopt;
    }
    // Washing: the shower head is brought over a drop still dry, so its stream falls there.
    if (_dust && _dust->isVisible()) {
        if (!_shower || _shower->tag() == kInHand) return std::nullopt;
        for (const auto& drop : _drops) {
            if (drop->opacity() == kWetDrop) continue;
            const Vec2 at = inLayer(*_finger, drop->position());
            return NudgePath{_shower->position(), {at.x, at.y + kStreamReach}};
        }
        return std::nullopt;
    }
    // Drying, until the next button comes: the napkin is brought onto a drop still wet.
    if (_nextButton && _nextButton->scaleX() == 0) {
        if (!_napkin || _napkin->tag() == kInHand || !resting(*_napkin) ||
            _napkin->position().distance(napkinHome()) > 0.5f) {
            return std::nullopt;
        }
        for (const auto& drop : _drops) {
            if (drop->opacity() == kWetDrop)
                return NudgePath{napkinHome(), inLayer(*_finger, drop->position())};
        }
        return std::nullopt;
    }
    // (The x-ray is tapped where it lies: a drag would mislead.)
    if (_stage < 0 || _stage >= kStageCount || _toolActive || !toolIsHeld(_stage)) {
        return std::nullopt;
    }
    // A tool stage: the thumb must be out and pulsing (not on a page still to be turned).
    const SpriteHandle thumb = currentThumb();
    if (!thumb || thumb->scaleX() < 0.5f || thumb->opacity() != 255) return std::nullopt;
    return NudgePath{
        thumb->position(),
        toolGrip(_stage, finger().targets[static_cast<size_t>(_stage)].at(_screenOffset))};
}

NudgeSight PlayArea::nudgeSight() const {
    NudgeSight sight;
    sight.blocked = !engine::engine().dispatcher().isEnabled() || overlayOpen();
    const auto delivered = [](const SpriteHandle& a, const SpriteHandle& b) {
        return (a && a->opacity() == kMarkedOpacity ? 1 : 0) +
               (b && b->opacity() == kMarkedOpacity ? 1 : 0);
    };
    sight.progress = {_stage,
                      phaseMarker(),
                      _wipeCount,
                      _dust ? _dust->opacity() : 0,
                      _dust && _dust->isVisible() ? 1 : 0,
                      delivered(_monster1, _monster2),
                      delivered(_katoPiece1, _katoPiece2)};
    if (!sight.blocked) sight.path = nudgePath();
    return sight;
}
