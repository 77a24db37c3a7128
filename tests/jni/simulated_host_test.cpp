// The desktop and headless host: the same lookups and calls as the JVM test, answered from
// options for the game's host methods (scenekit/HostMethods.h), each written as a "host:"
// event line.

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/host/SimulatedHost.h"
#include "engine/log/Log.h"
#include "scenekit/HostMethods.h"
#include "tests/support/FreshRuntime.h"

namespace {

// Runs a simulated Java host through the game's own sequence of calls and checks both places where
// it reports them: the event log and the host's list of calls. Each row of the table pairs a set
// of host options and one lookup with the expected answer and event line. The fixture collects the
// log lines, the helper performs the lookup, call and release, and the parameterised test compares
// the results. Two plain tests then cover the order of several calls and an info that no lookup
// has filled.
struct HostCase {
    const char* name;
    engine::SimulatedHostOptions options;
    const char* classPath;
    const char* method;
    const char* signature;
    std::optional<bool> answer;  // nothing when the lookup fails or the method is void
    const char* line;
};

// GoogleTest finds this overload by argument type and prints the row's name, not its raw bytes.
void PrintTo(const HostCase& c, std::ostream* out) {
    *out << c.name;
}

class SimulatedHostTest : public testsupport::FreshRuntime,
                          public ::testing::WithParamInterface<HostCase> {
  protected:
    void SetUp() override {
        // The sink captures this fixture, so it must not outlive it; the inherited TearDown resets
        // the event log before lines_ is destroyed.
        engine::events().setSink([this](const std::string& line) { lines_.push_back(line); });
    }

    std::vector<std::string> lines_;
};

// Calls the way the game does: look up, call by the kind of result, release the class.
std::optional<bool> callAsTheGameDoes(engine::JavaBridge& host, const HostCase& c) {
    engine::StaticMethodInfo info;
    // A failed lookup returns before the call and the release, so the host's "missing" entry is
    // the only one for that row.
    if (!host.getStaticMethodInfo(info, c.classPath, c.method, c.signature)) return std::nullopt;
    std::optional<bool> answer;
    // The signature stored in the info picks the call. A void method leaves the answer empty, just
    // as a failed lookup does, so only the event line tells "void" from "missing".
    if (info.signature == "()Z") {
        answer = host.callStaticBooleanMethod(info);
    } else {
        host.callStaticVoidMethod(info);
    }
    host.deleteLocalClassRef(info);
    // Releasing the class must also clear the caller's info.
    EXPECT_EQ(info.classId, nullptr);
    return answer;
}

TEST_P(SimulatedHostTest, AnswersAndWritesOneLine) {
    const HostCase& c = GetParam();
    engine::SimulatedHost host(c.options);
    EXPECT_EQ(callAsTheGameDoes(host, c), c.answer);
    // Exactly one line per row: a successful lookup writes nothing itself, and the call after it
    // writes the line. The assertion also guards the index below.
    ASSERT_EQ(lines_.size(), 1u);
    // The stamp is zero because the fixture resets the runtime and no frame advances the clock
    // here.
    EXPECT_EQ(lines_[0], std::string("[0.000] host: ") + c.line);
    ASSERT_EQ(host.calls().size(), 1u);
    // Rebuilds the line from the recorded result, for example "ShowRewardAd" + " -> " + "void", so
    // the list and the log must agree.
    EXPECT_EQ(c.method + std::string(" -> ") + host.calls()[0].result, c.line);
}

const char* const kActivity = "com/booboo/clinic/AppActivity";
const engine::SimulatedHostOptions kGame{.methods = hostmethods::kAll, .yes = {}, .missing = {}};
const engine::SimulatedHostOptions kScaling{
    .methods = hostmethods::kAll, .yes = {"ViewScaleCheck"}, .missing = {}};
const engine::SimulatedHostOptions kLacksAds{.methods = hostmethods::kAll,
                                             .yes = {"ViewScaleCheck"},
                                             .missing = {"ShowRewardAd", "ShowFullScreenAd"}};
// The same method is listed as both yes and missing; missing wins, so the lookup fails.
const engine::SimulatedHostOptions kLacksCheck{
    .methods = hostmethods::kAll, .yes = {"ViewScaleCheck"}, .missing = {"ViewScaleCheck"}};
// A host handed other methods knows those and none of the game's.
constexpr engine::HostMethod kOtherMethods[] = {{"Ring", "()V"}, {"IsLate", "()Z"}};
const engine::SimulatedHostOptions kOther{
    .methods = kOtherMethods, .yes = {"IsLate"}, .missing = {}};

// Rows differing in one input show what the lookup depends on: another class path still finds
// ViewScaleCheck, while "()V" in place of its "()Z" does not. The names become test name suffixes,
// so they must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Methods, SimulatedHostTest,
    ::testing::Values(
        HostCase{"FullScreenAd",
                 kGame,
                 kActivity,
                 "ShowFullScreenAd",
                 "()V",
                 {},
                 "ShowFullScreenAd -> void"},
        HostCase{"RewardAd", kGame, kActivity, "ShowRewardAd", "()V", {}, "ShowRewardAd -> void"},
        HostCase{"ViewScaleByDefault", kGame, kActivity, "ViewScaleCheck", "()Z", false,
                 "ViewScaleCheck -> false"},
        HostCase{"ViewScaleAsked", kScaling, kActivity, "ViewScaleCheck", "()Z", true,
                 "ViewScaleCheck -> true"},
        HostCase{"AnyClassPath", kScaling, "org/other/Host", "ViewScaleCheck", "()Z", true,
                 "ViewScaleCheck -> true"},
        HostCase{"MissingAd",
                 kLacksAds,
                 kActivity,
                 "ShowRewardAd",
                 "()V",
                 {},
                 "ShowRewardAd -> missing"},
        HostCase{"OtherMethodsStay", kLacksAds, kActivity, "ViewScaleCheck", "()Z", true,
                 "ViewScaleCheck -> true"},
        HostCase{"MissingCheck",
                 kLacksCheck,
                 kActivity,
                 "ViewScaleCheck",
                 "()Z",
                 {},
                 "ViewScaleCheck -> missing"},
        HostCase{"UnknownMethod",
                 kGame,
                 kActivity,
                 "ShowBannerAd",
                 "()V",
                 {},
                 "ShowBannerAd -> missing"},
        HostCase{"OtherProgramsMethod", kOther, kActivity, "IsLate", "()Z", true, "IsLate -> true"},
        HostCase{"NotTheOtherProgramsMethod",
                 kOther,
                 kActivity,
                 "ShowRewardAd",
                 "()V",
                 {},
                 "ShowRewardAd -> missing"},
        HostCase{"WrongSignature",
                 kScaling,
                 kActivity,
                 "ViewScaleCheck",
                 "()V",
                 {},
                 "ViewScaleCheck -> missing"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SimulatedHost, KeepsEveryCallInOrder) {
    // These plain tests lack the fixture, so they set and remove the sink themselves; this one
    // discards the lines.
    engine::events().setSink([](const std::string&) {});
    engine::SimulatedHost host(kLacksCheck);
    engine::StaticMethodInfo ad, check;
    ASSERT_TRUE(host.getStaticMethodInfo(ad, kActivity, "ShowFullScreenAd", "()V"));
    EXPECT_FALSE(host.getStaticMethodInfo(check, kActivity, "ViewScaleCheck", "()Z"));
    host.callStaticVoidMethod(ad);
    host.callStaticVoidMethod(ad);
    engine::events().setSink(nullptr);

    // One failed lookup plus two void calls make three. The successful lookup, though made first,
    // leaves no entry, so the missing check is at index 0.
    ASSERT_EQ(host.calls().size(), 3u);
    EXPECT_EQ(host.calls()[0].method, "ViewScaleCheck");
    EXPECT_EQ(host.calls()[0].result, "missing");
    EXPECT_EQ(host.calls()[1].method, "ShowFullScreenAd");
    EXPECT_EQ(host.calls()[2].result, "void");
}

TEST(SimulatedHost, EmptyInfoCallsNothing) {
    // Any event line at all fails the test.
    engine::events().setSink([](const std::string& line) { ADD_FAILURE() << line; });
    engine::SimulatedHost host;
    engine::StaticMethodInfo empty;
    host.callStaticVoidMethod(empty);
    // An unfilled info answers false and is not recorded as a call.
    EXPECT_FALSE(host.callStaticBooleanMethod(empty));
    engine::events().setSink(nullptr);
    EXPECT_TRUE(host.calls().empty());
}

}  // namespace
