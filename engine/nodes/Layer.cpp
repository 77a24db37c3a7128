/*
 * Sets up window-sized nodes whose position is their bottom-left corner while scale and rotation
 * pivot on the centre. Layer::create calls the virtual init only after construction and returns
 * null if it fails.
 */
#include "engine/nodes/Layer.h"

#include "engine/nodes/NodeServices.h"

namespace engine {

Layer::Layer() {
    ignoreAnchorPointForPosition_ = true;
    setAnchorPoint({0.5f, 0.5f});
}

bool Layer::init() {
    setContentSize(nodeServices().winSize());
    return true;
}

std::shared_ptr<Layer> Layer::create() {
    auto layer = std::make_shared<Layer>();
    if (!layer->init()) return nullptr;
    return layer;
}

Scene::Scene() {
    ignoreAnchorPointForPosition_ = true;
    setAnchorPoint({0.5f, 0.5f});
}

std::shared_ptr<Scene> Scene::create() {
    auto scene = std::make_shared<Scene>();
    scene->setContentSize(nodeServices().winSize());
    return scene;
}

}  // namespace engine
