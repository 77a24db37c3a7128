/*
 * Carries the game's calls to the host activity's static methods. Each public function passes one
 * HostMethod to callHost, which checks for a bridge, looks the method up and runs the caller's
 * lambda on it. The advertisement calls drop the answer, while ScaleMyView acts on it.
 */
#include "scenekit/BridgeClass.h"

#include "engine/actions/Action.h"
#include "engine/core/Engine.h"
#include "engine/host/JavaBridge.h"
#include "engine/log/Log.h"
#include "scenekit/HostMethods.h"

namespace {

constexpr const char* kHostClass = BOOBOO_HOST_CLASS;

// Looks the host method up and runs `call` on it; a failed lookup counts as false.
template <class Call>
bool callHost(const engine::HostMethod& method, Call call) {
    engine::JavaBridge* bridge = engine::engine().javaBridge();
    if (!bridge) return false;
    engine::StaticMethodInfo info;
    if (!bridge->getStaticMethodInfo(info, kHostClass, std::string(method.name),
                                     std::string(method.signature))) {
        return false;
    }
    const bool answer = call(*bridge, info);
    // The class reference is released only after `call` has used `info`; a failed lookup returns
    // before this step.
    bridge->deleteLocalClassRef(info);
    return answer;
}

void callHostVoid(const engine::HostMethod& method) {
    callHost(method, [](engine::JavaBridge& bridge, const engine::StaticMethodInfo& info) {
        bridge.callStaticVoidMethod(info);
        // callHost needs a bool from its lambda; callHostVoid ignores it.
        return true;
    });
}

}  // namespace

void BridgeClass::ShowFullScreenAd() {
    callHostVoid(hostmethods::kShowFullScreenAd);
}

void BridgeClass::ShowRewardAd() {
    callHostVoid(hostmethods::kShowRewardAd);
}

void BridgeClass::ScaleMyView() {
    const bool shrink =
        callHost(hostmethods::kViewScaleCheck,
                 [](engine::JavaBridge& bridge, const engine::StaticMethodInfo& info) {
                     return bridge.callStaticBooleanMethod(info);
                 });
    if (!shrink) return;
    engine::Scene* scene = engine::engine().director().runningScene();
    if (!scene) return;
    engine::log("View SCale");
    // With the anchor on the top edge, scaling the height to 0.92 lifts the bottom: 768 units
    // become about 707.
    scene->setAnchorPoint({0.5f, 1.0f});
    scene->runAction(engine::ScaleTo::create(0.5f, 1.0f, 0.92f));
}
