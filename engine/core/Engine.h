// The engine: one instance per process, reached through engine(). It owns the director,
// scheduler, action manager and event dispatcher, the clock and the random source, and
// holds the services a platform backend plugs in (renderer, audio, settings, Java bridge).
// The folders beneath never call engine(): they reach it through the interfaces they own
// (nodes/NodeServices.h, the view conversion of input/Touch.h), which Runtime.cpp installs.
//
// One frame, in order: input delivery, due timers, action steps, transition, draw.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/actions/ActionManager.h"
#include "engine/base/Random.h"
#include "engine/input/EventDispatcher.h"
#include "engine/nodes/NodeServices.h"
#include "engine/scenes/Director.h"
#include "engine/scenes/StatsDisplay.h"
#include "engine/scheduler/Scheduler.h"

namespace engine {

class Renderer;
class CountingRenderer;
class AudioEngine;
class SettingsStore;
class JavaBridge;

class Application {
  public:
    virtual ~Application() = default;
    virtual GLContextAttrs glContextAttrs() { return {}; }
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() {}
    virtual void applicationWillEnterForeground() {}
};

// It is what the nodes run on (nodes/NodeServices.h); core installs the running engine as theirs.
class Engine final : public NodeServices {
  public:
    Engine();
    ~Engine();

    Director& director() { return director_; }
    Scheduler& scheduler() override { return scheduler_; }
    ActionManager& actions() override { return actions_; }
    EventDispatcher& dispatcher() override { return dispatcher_; }
    Random& random() override { return random_; }
    Size winSize() const override { return director_.winSize(); }

    // Services; null until a backend sets them (audio and bridge then do nothing).
    // The renderer as the nodes see it: the backend's, behind a counter of what frames cost.
    Renderer* renderer() const override { return renderer_; }
    void setRenderer(Renderer* r);
    AudioEngine* audio() const { return audio_; }
    void setAudio(AudioEngine* a) { audio_ = a; }
    SettingsStore* settings() const { return settings_; }
    void setSettings(SettingsStore* s) { settings_ = s; }
    JavaBridge* javaBridge() const { return bridge_; }
    void setJavaBridge(JavaBridge* b) { bridge_ = b; }

    // The clock: frame n is at n * dt in headless runs.
    uint64_t frame() const override { return frame_; }
    double time() const { return time_; }
    // The dt of the frame being run.
    double lastDt() const override { return lastDt_; }

    // Runs one frame of dt seconds (without drawing).
    void stepFrame(double dt);
    // Draws the running scene (and a transition's outgoing one) with the renderer.
    void drawFrame();

    // Background pauses timers and actions; foreground resumes them.
    void pause() { paused_ = true; }
    void resume() { paused_ = false; }
    bool isPaused() const { return paused_; }

    // Ends the engine and leaves the process with the status at once.
    [[noreturn]] void endAndExit(int status);
    // Backends and tests may replace how the process is left (default: flush and _exit).
    void setExitHandler(std::function<void(int)> handler) { exitHandler_ = std::move(handler); }

    // Nodes detached during a step live until the step is over.
    void keepUntilEndOfStep(std::shared_ptr<Node> node) override;
    void releaseDetached();

  private:
    void drawScenes(struct DrawContext& ctx);

    Director director_;
    StatsDisplay stats_;
    Scheduler scheduler_;
    ActionManager actions_;
    EventDispatcher dispatcher_;
    Random random_;
    Renderer* renderer_ = nullptr;
    std::unique_ptr<CountingRenderer> counting_;
    AudioEngine* audio_ = nullptr;
    SettingsStore* settings_ = nullptr;
    JavaBridge* bridge_ = nullptr;
    uint64_t frame_ = 0;
    double time_ = 0;
    double lastDt_ = 0;
    bool paused_ = false;
    std::function<void(int)> exitHandler_;
    std::vector<std::shared_ptr<Node>> detached_;
};

// The process-wide engine, part of the runtime (Runtime.h). Tests may install a fresh one.
Engine& engine();
void installEngine(std::unique_ptr<Engine> e);

}  // namespace engine
