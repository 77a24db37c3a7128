/*
 * Builds sprites, sounds, button animations and particle bursts out of engine calls. The functions
 * keep no state of their own: an animation lives as an action on the node it was given, which is
 * how TapEffect can tell from the node alone whether to start. Sounds are skipped when the engine
 * has no audio.
 */
#include "scenekit/SceneKit.h"

#include "engine/actions/Action.h"
#include "engine/audio/AudioEngine.h"
#include "engine/core/Engine.h"
#include "engine/particles/ParticleSystem.h"

using namespace engine;

Handle<Sprite> createSprite(Node* parent, std::string picture, Vec2 position, uint32_t zOrder,
                            float scaleX, float scaleY) {
    auto sprite = Sprite::create(picture);
    // Declared unsigned, handed on as signed: the all-ones value is z-order -1.
    parent->addChild(sprite, static_cast<int>(zOrder));
    sprite->setPosition(position);
    sprite->setScale(scaleX, scaleY);
    return sprite;
}

void playSound(std::string file) {
    if (auto* audio = engine::engine().audio()) audio->playEffect(file, false, 1.0f, 0.0f, 1.0f);
}

void TapItem() {
    playSound("tap button.mp3");
}

void ScaleEffect(Node* node) {
    node->runAction(RepeatForever::create(Sequence::create(
        ScaleTo::create(0.2f, 0.9f), ScaleTo::create(0.2f, 1.0f), DelayTime::create(0.1f))));
}

// The feedback returns the node to the scale it had, so repeated taps never shrink a button.
void TapEffect(Node* node) {
    // Without this, a second tap during the growth would take the enlarged scale as the one to
    // return to. A node pulsed by ScaleEffect keeps an action running, so it gets no feedback
    // either.
    if (node->numberOfRunningActions() > 0) return;
    const double s = node->scale();
    node->runAction(Sequence::create(ScaleTo::create(0.2f, static_cast<float>(s + 0.1)),
                                     ScaleTo::create(0.2f, static_cast<float>(s))));
}

void blinkMonster(const Handle<Sprite>& monster, float firstDelay) {
    auto picture = [monster](const char* file) {
        return CallFunc::create([monster, file] {
            if (monster) monster->setTexture(file);
        });
    };
    // One round lasts firstDelay plus 0.1 s: with 3 s the first blink starts at 3 s and the second
    // at 6.1 s.
    monster->runAction(RepeatForever::create(
        Sequence::create(DelayTime::create(firstDelay), picture("full-demo.png"),
                         DelayTime::create(0.1f), picture("full-demo2.png"))));
}

void flashEyes(Node& overlay, float delay) {
    overlay.runAction(Sequence::create(DelayTime::create(delay), Show::create(),
                                       DelayTime::create(0.05f), Hide::create()));
}

void setParticle(Node* parent, Vec2 position, bool phase) {
    playSound(phase ? "View Complete Particle.mp3" : "particle 1.mp3");
    auto particles = ParticleSystem::create(phase ? "PhaseCompleteParticle.plist"
                                                  : "ToolCompleteParticle.plist");
    parent->addChild(particles, 1000);
    particles->setPosition(position);
}
