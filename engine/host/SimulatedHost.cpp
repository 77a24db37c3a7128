/*
 * Answers method lookups and calls from the options alone. A successful lookup fills the info with
 * placeholder addresses and records nothing; the later call checks the method id and records its
 * result, both in the call list and as a "host" event.
 */
#include "engine/host/SimulatedHost.h"

#include <algorithm>

#include "engine/log/Log.h"

namespace engine {

namespace {

// Name and signature must both match, so a known name asked for with another signature counts as
// missing.
bool isKnown(HostMethods methods, const std::string& name, const std::string& signature) {
    return std::any_of(methods.begin(), methods.end(), [&](const HostMethod& method) {
        return name == method.name && signature == method.signature;
    });
}

// Stand in for the references a real lookup hands out, so a found method can be told from an
// empty info.
char simulatedClass;
char simulatedMethod;

}  // namespace

SimulatedHost::SimulatedHost(SimulatedHostOptions options) : options_(std::move(options)) {}

bool SimulatedHost::getStaticMethodInfo(StaticMethodInfo& info, const std::string& classPath,
                                        const std::string& methodName,
                                        const std::string& signature) {
    // The missing set goes by name alone and overrules the list of known methods.
    if (!isKnown(options_.methods, methodName, signature) || options_.missing.count(methodName)) {
        record(methodName, "missing");
        return false;
    }
    info.env = nullptr;
    info.classId = &simulatedClass;
    info.methodId = &simulatedMethod;
    info.className = classPath;
    info.methodName = methodName;
    info.signature = signature;
    return true;
}

void SimulatedHost::callStaticVoidMethod(const StaticMethodInfo& info) {
    // An info that no lookup has filled has a null method id, so the call is ignored and leaves no
    // record.
    if (info.methodId) record(info.methodName, "void");
}

bool SimulatedHost::callStaticBooleanMethod(const StaticMethodInfo& info) {
    if (!info.methodId) return false;
    bool answer = options_.yes.count(info.methodName) > 0;
    record(info.methodName, answer ? "true" : "false");
    return answer;
}

void SimulatedHost::deleteLocalClassRef(StaticMethodInfo& info) {
    info.classId = nullptr;
}

void SimulatedHost::record(const std::string& method, const std::string& result) {
    calls_.push_back({method, result});
    events().emit("host", method + " -> " + result);
}

}  // namespace engine
