// How the engine reaches the host application's static methods (advertisements, the view-scale
// decision), in the shape of the Java native interface: look a method up, call it, release the
// class reference. A host that lacks a method, or a method that throws, must never take the
// game down: lookups answer false and exceptions are cleared.
#pragma once

#include <string>

namespace engine {

struct StaticMethodInfo {
    void* env = nullptr;
    void* classId = nullptr;
    void* methodId = nullptr;
    std::string className, methodName, signature;
};

class JavaBridge {
  public:
    virtual ~JavaBridge();

    // Finds a static method; false when the class or method is missing (any pending Java
    // exception is cleared). classPath is slash-separated: "com/booboo/clinic/AppActivity".
    virtual bool getStaticMethodInfo(StaticMethodInfo& info, const std::string& classPath,
                                     const std::string& methodName,
                                     const std::string& signature) = 0;
    // Clears a pending exception after the call.
    virtual void callStaticVoidMethod(const StaticMethodInfo& info) = 0;
    // False when the method throws (the exception is cleared).
    virtual bool callStaticBooleanMethod(const StaticMethodInfo& info) = 0;
    virtual void deleteLocalClassRef(StaticMethodInfo& info) = 0;
};

}  // namespace engine
