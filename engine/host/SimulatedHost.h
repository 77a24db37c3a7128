// The host for the desktop and headless runs, where there is no Java: it knows the host
// methods it is handed (the program's list, with their signatures) under any class path and
// answers from options. Each lookup that fails and each call writes
// "host: METHOD -> RESULT" (void, true, false or missing); calls are also kept for tests.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "engine/host/HostMethod.h"
#include "engine/host/JavaBridge.h"

namespace engine {

struct SimulatedHostOptions {
    HostMethods methods;            // what the host has: the program's list
    std::set<std::string> yes;      // the questions it answers true (the rest false)
    std::set<std::string> missing;  // method names the host lacks
};

struct SimulatedHostCall {
    std::string method;
    std::string result;  // "void", "true", "false" or "missing"
};

class SimulatedHost : public JavaBridge {
  public:
    explicit SimulatedHost(SimulatedHostOptions options = {});

    bool getStaticMethodInfo(StaticMethodInfo& info, const std::string& classPath,
                             const std::string& methodName, const std::string& signature) override;
    void callStaticVoidMethod(const StaticMethodInfo& info) override;
    bool callStaticBooleanMethod(const StaticMethodInfo& info) override;
    void deleteLocalClassRef(StaticMethodInfo& info) override;

    const SimulatedHostOptions& options() const { return options_; }
    const std::vector<SimulatedHostCall>& calls() const { return calls_; }

  private:
    void record(const std::string& method, const std::string& result);

    SimulatedHostOptions options_;
    std::vector<SimulatedHostCall> calls_;
};

}  // namespace engine
