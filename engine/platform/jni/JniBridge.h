// The host bridge over the Java native interface, used on Android and by the JVM test.
// Every lookup and call checks for a pending Java exception and clears it, so a host that
// lacks a method, or a method that throws, costs the game a warning, not the process.
#pragma once

#include <jni.h>

#include "engine/host/JavaBridge.h"

namespace engine {

class JniBridge : public JavaBridge {
  public:
    explicit JniBridge(JavaVM* vm);

    bool getStaticMethodInfo(StaticMethodInfo& info, const std::string& classPath,
                             const std::string& methodName, const std::string& signature) override;
    void callStaticVoidMethod(const StaticMethodInfo& info) override;
    bool callStaticBooleanMethod(const StaticMethodInfo& info) override;
    void deleteLocalClassRef(StaticMethodInfo& info) override;

    // The calling thread's environment, attaching the thread to the VM when it is not yet;
    // null when the VM refuses.
    JNIEnv* currentEnv();

  private:
    JavaVM* vm_;
};

}  // namespace engine
