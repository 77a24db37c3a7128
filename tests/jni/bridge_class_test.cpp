// The game's BridgeClass against the real host class in a JVM: its calls arrive, and the
// view-scale answer shrinks the running scene. Shares the JVM the bridge test's environment
// starts for this test program (one JVM per process).
#include <gtest/gtest.h>
#include <jni.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/log/Log.h"
#include "engine/platform/jni/JniBridge.h"
#include "scenekit/BridgeClass.h"
#include "tests/support/FreshRuntime.h"

namespace {

// JNI_GetCreatedJavaVMs succeeds with a count of 0 when no VM exists, so both the result and the
// count are tested. SetUp turns the null into a failure.
JavaVM* sharedVm() {
    JavaVM* vm = nullptr;
    jsize count = 0;
    if (JNI_GetCreatedJavaVMs(&vm, 1, &count) != JNI_OK || count == 0) return nullptr;
    return vm;
}

// The fixture owns the bridge and the engine gets only a raw pointer to it, so bridge_ has to
// outlive every call the engine makes through it.
class BridgeClassTest : public testsupport::FreshRuntime {
  protected:
    void SetUp() override {
        JavaVM* vm = sharedVm();
        ASSERT_NE(vm, nullptr) << "no JVM in this test program";
        bridge_ = std::make_unique<engine::JniBridge>(vm);
        engine::engine().setJavaBridge(bridge_.get());
        // Set before the scene runs, so the scene change is the first line caught; the tests count
        // on that line being there.
        engine::events().setSink([this](const std::string& line) { lines_.push_back(line); });
        engine::engine().director().runWithScene(engine::Scene::create());
        // The provider lives in the JVM, which outlasts a single test, so one left installed would
        // change the next test's answers.
        callHost("com/booboo/clinic/testing/TestHosts", "removeProvider");
    }
    void TearDown() override {
        // TearDown runs even when SetUp failed, and then there may be no bridge to call through.
        if (bridge_) callHost("com/booboo/clinic/testing/TestHosts", "removeProvider");
        FreshRuntime::TearDown();
    }

    void callHost(const char* classPath, const char* method) {
        engine::StaticMethodInfo info;
        // A failed assertion leaves only this helper; the test that called it goes on.
        ASSERT_TRUE(bridge_->getStaticMethodInfo(info, classPath, method, "()V")) << method;
        bridge_->callStaticVoidMethod(info);
        bridge_->deleteLocalClassRef(info);
    }
    // Returns -1 when the counter cannot be found, which no real count can be. The value is read
    // through the JNIEnv directly, and the class reference is released afterwards.
    int hostCount(const char* counter) {
        engine::StaticMethodInfo info;
        if (!bridge_->getStaticMethodInfo(info, BOOBOO_HOST_CLASS, counter, "()I")) return -1;
        JNIEnv* env = bridge_->currentEnv();
        jint value = env->CallStaticIntMethod(static_cast<jclass>(info.classId),
                                              static_cast<jmethodID>(info.methodId));
        bridge_->deleteLocalClassRef(info);
        return value;
    }
    engine::Scene& scene() { return *engine::engine().director().runningScene(); }

    std::unique_ptr<engine::JniBridge> bridge_;
    std::vector<std::string> lines_;
};

TEST_F(BridgeClassTest, AdvertisementRequestsReachTheHostClassTheBuildNames) {
    // The counters keep their values between tests in the shared JVM, so only differences are
    // checked. One call against two would also show the two requests being swapped.
    const int fullScreen = hostCount("fullScreenAdCalls");
    const int reward = hostCount("rewardAdCalls");
    ASSERT_GE(fullScreen, 0) << BOOBOO_HOST_CLASS << " is not the host class";
    BridgeClass::ShowFullScreenAd();
    BridgeClass::ShowRewardAd();
    BridgeClass::ShowRewardAd();
    EXPECT_EQ(hostCount("fullScreenAdCalls"), fullScreen + 1);
    EXPECT_EQ(hostCount("rewardAdCalls"), reward + 2);
    EXPECT_EQ(lines_.size(), 1u);  // the scene change alone
}

// With no provider installed the host answers false, so the scene must keep its centred anchor and
// start no action.
TEST_F(BridgeClassTest, AHostThatSaysNoLeavesTheSceneAlone) {
    const int checks = hostCount("viewScaleChecks");
    BridgeClass::ScaleMyView();
    EXPECT_EQ(hostCount("viewScaleChecks"), checks + 1);
    EXPECT_EQ(scene().numberOfRunningActions(), 0);
    EXPECT_FLOAT_EQ(scene().anchorPoint().y, 0.5f);
    EXPECT_EQ(lines_.size(), 1u);  // the scene change alone
}

TEST_F(BridgeClassTest, AHostThatSaysYesShrinksTheSceneTowardItsTop) {
    callHost("com/booboo/clinic/testing/TestHosts", "installViewScaling");
    BridgeClass::ScaleMyView();
    ASSERT_EQ(lines_.size(), 2u);  // the scene change, then the log
    EXPECT_NE(lines_[1].find("log: View SCale"), std::string::npos);
    EXPECT_FLOAT_EQ(scene().anchorPoint().x, 0.5f);
    EXPECT_FLOAT_EQ(scene().anchorPoint().y, 1.0f);
    // Thirty frames of 1/60 s make 0.5 s, by which time the height has reached 0.92. The width
    // stays at 1, and the anchor at y 1 holds the top edge in place.
    for (int i = 0; i < 30; ++i) engine::engine().stepFrame(1.0 / 60);
    EXPECT_FLOAT_EQ(scene().scaleX(), 1.0f);
    EXPECT_NEAR(scene().scaleY(), 0.92f, 1e-6);
}

}  // namespace
