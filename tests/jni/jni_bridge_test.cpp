// The host bridge against a real JVM running the compiled host class.

#include <gtest/gtest.h>
#include <jni.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "engine/log/Log.h"
#include "engine/platform/jni/JniBridge.h"
#include "tests/support/FreshRuntime.h"

// The JVM keeps memory until the process ends, by design; the sanitizer build should not count
// that as ours.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer calls this function by its name at run time; each line drops the leaks whose
    // stack passes through the library named.
    return "leak:libjvm.so\nleak:libjava.so\n";
}

namespace {

// JNI class names are written with slashes; the DottedClassPath case below checks that the dotted
// form is not found.
constexpr const char* kHostClass = "com/booboo/clinic/AppActivity";
constexpr const char* kTestHosts = "com/booboo/clinic/testing/TestHosts";

// A process holds one JVM at most, so every test shares this one.
class JvmEnvironment : public ::testing::Environment {
  public:
    // Null when the compilation or the VM's start failed; failure() then holds the reason.
    static JavaVM* vm() { return vm_; }
    static const std::string& failure() { return failure_; }

    // Runs once, before the first test. The test classes are compiled first because the class path
    // is given to the VM when it is created.
    void SetUp() override {
        std::string testClasses = compileTestClasses();
        if (testClasses.empty()) return;
        std::string classPath =
            std::string("-Djava.class.path=") + BOOBOO_HOST_CLASSES + ":" + testClasses;
        // The options point into classPath, which must stay alive and unchanged until
        // JNI_CreateJavaVM returns. -Xrs makes the JVM use fewer of the process's signals.
        JavaVMOption options[] = {{const_cast<char*>(classPath.c_str()), nullptr},
                                  {const_cast<char*>("-Xrs"), nullptr}};
        JavaVMInitArgs args{};
        args.version = JNI_VERSION_1_8;
        // Must match the number of entries in options.
        args.nOptions = 2;
        args.options = options;
        JNIEnv* env = nullptr;
        if (JNI_CreateJavaVM(&vm_, reinterpret_cast<void**>(&env), &args) != JNI_OK) {
            failure_ = "JNI_CreateJavaVM failed";
            // Reset so that the tests see a null VM and report the failure.
            vm_ = nullptr;
        }
    }

    // The VM goes first, as it may still read classes from the scratch folder. The error code
    // keeps a failed removal from throwing.
    void TearDown() override {
        if (vm_) vm_->DestroyJavaVM();
        vm_ = nullptr;
        std::error_code ec;
        std::filesystem::remove_all(scratch_, ec);
    }

  private:
    std::string compileTestClasses() {
        // The process id keeps test programs that run at the same time out of each other's folder.
        scratch_ =
            std::filesystem::temp_directory_path() / ("booboo-jni-" + std::to_string(::getpid()));
        std::filesystem::create_directories(scratch_);
        std::string source =
            std::string(BOOBOO_TEST_DATA) + "/java/com/booboo/clinic/testing/TestHosts.java";
        // The host classes are on the compiler's class path as well, and the quotes keep paths
        // with spaces whole.
        std::string command = std::string(BOOBOO_JAVAC) + " -cp '" + BOOBOO_HOST_CLASSES +
                              "' -d '" + scratch_.string() + "' '" + source + "'";
        if (std::system(command.c_str()) != 0) {
            failure_ = "could not compile " + source;
            // An empty path tells SetUp to start no VM.
            return {};
        }
        return scratch_.string();
    }

    static inline JavaVM* vm_ = nullptr;
    static inline std::string failure_;
    std::filesystem::path scratch_;
};

// Registered while statics are initialised, so before the tests run; the constant exists only to
// make that call. GoogleTest takes ownership of the environment and deletes it.
const auto* const jvmEnvironment = ::testing::AddGlobalTestEnvironment(new JvmEnvironment);

class JniBridgeTest : public testsupport::FreshRuntime {
  protected:
    void SetUp() override {
        // A failed setup of the VM shows up here in each test, with its reason.
        ASSERT_NE(JvmEnvironment::vm(), nullptr) << JvmEnvironment::failure();
        bridge_.emplace(JvmEnvironment::vm());
        // A JNIEnv belongs to one thread, so env_ may be used only on the thread that runs the
        // test.
        env_ = bridge_->currentEnv();
        ASSERT_NE(env_, nullptr);
        engine::events().setSink([this](const std::string& line) { lines_.push_back(line); });
        callVoid(kTestHosts, "removeProvider");
    }

    void TearDown() override {
        // The optional is empty when SetUp stopped at its first assertion, and TearDown still runs
        // then.
        if (bridge_) callVoid(kTestHosts, "removeProvider");
        FreshRuntime::TearDown();
    }

    // The caller owns the class reference in the result and must give it to deleteLocalClassRef,
    // as the helpers below do.
    engine::StaticMethodInfo find(const char* classPath, const char* method,
                                  const char* signature) {
        engine::StaticMethodInfo info;
        EXPECT_TRUE(bridge_->getStaticMethodInfo(info, classPath, method, signature))
            << classPath << "." << method;
        EXPECT_FALSE(env_->ExceptionCheck());
        return info;
    }

    void callVoid(const char* classPath, const char* method) {
        auto info = find(classPath, method, "()V");
        bridge_->callStaticVoidMethod(info);
        bridge_->deleteLocalClassRef(info);
    }

    bool callBoolean(const char* classPath, const char* method) {
        auto info = find(classPath, method, "()Z");
        // The answer is kept in a local so that the class reference can be released before
        // returning.
        bool answer = bridge_->callStaticBooleanMethod(info);
        bridge_->deleteLocalClassRef(info);
        return answer;
    }

    // The counters go on from test to test in the one JVM, so callers compare with a value read
    // earlier.
    int count(const char* counter) {
        auto info = find(kHostClass, counter, "()I");
        jint value = env_->CallStaticIntMethod(static_cast<jclass>(info.classId),
                                               static_cast<jmethodID>(info.methodId));
        bridge_->deleteLocalClassRef(info);
        return value;
    }

    std::optional<engine::JniBridge> bridge_;
    JNIEnv* env_ = nullptr;
    std::vector<std::string> lines_;
};

TEST_F(JniBridgeTest, FillsTheMethodInfoAndReleasesTheClass) {
    engine::StaticMethodInfo info;
    ASSERT_TRUE(bridge_->getStaticMethodInfo(info, kHostClass, "ShowRewardAd", "()V"));
    EXPECT_EQ(info.env, env_);
    EXPECT_NE(info.classId, nullptr);
    EXPECT_NE(info.methodId, nullptr);
    EXPECT_EQ(info.className, kHostClass);
    EXPECT_EQ(info.methodName, "ShowRewardAd");
    EXPECT_EQ(info.signature, "()V");
    bridge_->deleteLocalClassRef(info);
    // Releasing also clears the field, so the info no longer names a dead reference.
    EXPECT_EQ(info.classId, nullptr);
}

TEST_F(JniBridgeTest, CallsReachTheHostClass) {
    int fullScreen = count("fullScreenAdCalls");
    int reward = count("rewardAdCalls");
    int checks = count("viewScaleChecks");

    callVoid(kHostClass, "ShowFullScreenAd");
    callVoid(kHostClass, "ShowFullScreenAd");
    callVoid(kHostClass, "ShowRewardAd");
    // False because SetUp removed any provider; the next test gets true once one is installed.
    EXPECT_FALSE(callBoolean(kHostClass, "ViewScaleCheck"));

    EXPECT_EQ(count("fullScreenAdCalls"), fullScreen + 2);
    EXPECT_EQ(count("rewardAdCalls"), reward + 1);
    EXPECT_EQ(count("viewScaleChecks"), checks + 1);
    // Calls that succeed write nothing to the event log, so a line there points to a failure.
    EXPECT_TRUE(lines_.empty());
}

TEST_F(JniBridgeTest, ViewScaleCheckAsksTheProvider) {
    callVoid(kTestHosts, "installViewScaling");
    EXPECT_TRUE(callBoolean(kHostClass, "ViewScaleCheck"));
}

TEST_F(JniBridgeTest, AttachesAThreadTheVmHasNotSeen) {
    int reward = count("rewardAdCalls");
    // The worker builds its own bridge because the fixture's env_ is not valid on another thread.
    // A failed lookup here shows as a missing count below.
    std::thread worker([] {
        engine::JniBridge bridge(JvmEnvironment::vm());
        engine::StaticMethodInfo info;
        if (bridge.getStaticMethodInfo(info, kHostClass, "ShowRewardAd", "()V")) {
            bridge.callStaticVoidMethod(info);
            bridge.deleteLocalClassRef(info);
        }
        // An attached thread that ends without detaching would keep the VM from shutting down.
        JvmEnvironment::vm()->DetachCurrentThread();
    });
    // The count is read only after the join, when the worker's call is sure to be over.
    worker.join();
    EXPECT_EQ(count("rewardAdCalls"), reward + 1);
}

struct MissingCase {
    // Becomes the end of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    const char* classPath;
    const char* method;
    const char* signature;
};

// GoogleTest finds this by argument lookup and prints the case with it; otherwise it would show
// the struct as raw bytes.
void PrintTo(const MissingCase& c, std::ostream* out) {
    *out << c.classPath << "." << c.method << c.signature;
}

// The fixture already derives from Test, so only the parameter interface is added; TestWithParam
// would bring in Test a second time.
class JniBridgeMissingTest : public JniBridgeTest,
                             public ::testing::WithParamInterface<MissingCase> {};

// A failed JNI lookup leaves a Java exception pending, and most JNI calls are not allowed until it
// is cleared, so the bridge has to clear it itself.
TEST_P(JniBridgeMissingTest, LookupFailsWithoutPendingException) {
    const MissingCase& c = GetParam();
    engine::StaticMethodInfo info;
    EXPECT_FALSE(bridge_->getStaticMethodInfo(info, c.classPath, c.method, c.signature));
    EXPECT_FALSE(env_->ExceptionCheck());
    // Null in the cases where the class exists and only the method is missing, too, so a failed
    // lookup leaves the caller nothing to release.
    EXPECT_EQ(info.classId, nullptr);
    EXPECT_EQ(info.methodId, nullptr);
    // The JVM is still fine: a real call goes through afterwards.
    EXPECT_FALSE(callBoolean(kHostClass, "ViewScaleCheck"));
}

// The Signature case names a real method, but ViewScaleCheck returns a boolean, "()Z", and JNI
// matches the return type as well. BrokenOnLoad is a nested class, hence the dollar sign.
INSTANTIATE_TEST_SUITE_P(
    Lookups, JniBridgeMissingTest,
    ::testing::Values(
        MissingCase{"Method", kHostClass, "ShowBannerAd", "()V"},
        MissingCase{"Signature", kHostClass, "ViewScaleCheck", "()V"},
        MissingCase{"Class", "com/booboo/clinic/NoSuchActivity", "ShowRewardAd", "()V"},
        MissingCase{"DottedClassPath", "com.booboo.clinic.AppActivity", "ShowRewardAd", "()V"},
        MissingCase{"ClassFailingToLoad", "com/booboo/clinic/testing/TestHosts$BrokenOnLoad",
                    "Call", "()V"}),
    [](const auto& info) { return std::string(info.param.name); });

// The exception must be gone after the call, and the one trace of it is a warning that names the
// class and the method.
TEST_F(JniBridgeTest, ThrowingMethodIsClearedAndWarned) {
    auto info = find(kTestHosts, "Throw", "()V");
    bridge_->callStaticVoidMethod(info);
    bridge_->deleteLocalClassRef(info);
    EXPECT_FALSE(env_->ExceptionCheck());
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_EQ(lines_[0], "[0.000] warning: host method " + std::string(kTestHosts) +
                             ".Throw threw an exception");
}

// Here the exception starts in the provider that the host asks, not in a method the test calls by
// itself.
TEST_F(JniBridgeTest, ThrowingProviderLeavesTheHostWorking) {
    callVoid(kTestHosts, "installThrowing");
    int fullScreen = count("fullScreenAdCalls");

    callVoid(kHostClass, "ShowFullScreenAd");
    EXPECT_FALSE(env_->ExceptionCheck());
    callVoid(kHostClass, "ShowRewardAd");
    EXPECT_FALSE(env_->ExceptionCheck());
    // When the provider throws, the caller gets false, the same answer as with no provider.
    EXPECT_FALSE(callBoolean(kHostClass, "ViewScaleCheck"));
    EXPECT_FALSE(env_->ExceptionCheck());

    // The request is counted although the provider threw, and the three calls leave three lines in
    // the log.
    EXPECT_EQ(count("fullScreenAdCalls"), fullScreen + 1);
    EXPECT_EQ(lines_.size(), 3u);
}

}  // namespace
