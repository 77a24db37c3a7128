// World transforms in a washing-like frame: a few nested layers, a finger that moves every
// frame, and many drops whose world positions are asked for each frame (hit tests, the dump),
// then the frame drawn through a renderer that only counts quads.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/nodes/Layer.h"
#include "engine/nodes/Sprite.h"

namespace {

using namespace engine;

constexpr int kNesting = 6;

struct WashingTree {
    std::shared_ptr<Scene> scene;
    Node* finger = nullptr;
    std::vector<Node*> drops;

    explicit WashingTree(int dropCount) {
        installEngine(std::make_unique<Engine>());
        scene = Scene::create();
        Node* parent = scene.get();
        // Layers inside layers, each a little offset, scaled and turned, as the play area is.
        for (int i = 0; i < kNesting; ++i) {
            auto layer = Node::create();
            layer->setContentSize({700, 900});
            layer->setAnchorPoint({0.5f, 0.5f});
            layer->setPosition(10.f + i, 20.f - i);
            layer->setScale(1.01f);
            layer->setRotation(0.5f * i);
            parent->addChild(layer);
            parent = layer.get();
        }
        auto picture = Texture::makeTarget(16, 16);
        for (int i = 0; i < dropCount; ++i) {
            auto drop = Sprite::createWithTexture(picture);
            drop->setPosition(static_cast<float>(i % 700), static_cast<float>((i * 7) % 900));
            drops.push_back(drop.get());
            parent->addChild(drop);
        }
        auto sponge = Sprite::createWithTexture(picture);
        finger = sponge.get();
        parent->addChild(sponge);
    }
    ~WashingTree() {
        scene.reset();
        installEngine(std::make_unique<Engine>());
    }
};

// The finger moves; every drop is tested against it in world space.
void BM_WorldPositionsPerFrame(benchmark::State& state) {
    WashingTree tree(static_cast<int>(state.range(0)));
    float x = 0;
    int near = 0;
    for (auto _ : state) {
        x += 1;
        tree.finger->setPosition(x, 100);
        Vec2 finger = tree.finger->convertToWorldSpace({8, 8});
        for (Node* drop : tree.drops) {
            Vec2 local = drop->convertToNodeSpace(finger);
            near += local.x > 0 && local.x < 16 && local.y > 0 && local.y < 16;
        }
    }
    benchmark::DoNotOptimize(near);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WorldPositionsPerFrame)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The same tree drawn: every node's transform every frame, most of them unchanged.
void BM_DrawTree(benchmark::State& state) {
    WashingTree tree(static_cast<int>(state.range(0)));
    NullRenderer counting;
    DrawContext ctx{&counting, nullptr};
    float x = 0;
    for (auto _ : state) {
        x += 1;
        tree.finger->setPosition(x, 100);
        counting.beginFrame(768, 1024, {768, 1024}, {});
        tree.scene->visit(ctx, Transform{});
        counting.endFrame();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DrawTree)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
