/*
 * Finds static Java methods and calls them. getStaticMethodInfo stores a class reference and a
 * method id in a StaticMethodInfo, the call methods use them, and deleteLocalClassRef gives the
 * reference back. Each method fetches the environment of its own thread and does not use info.env.
 * The class reference is a local one, valid only on the thread that looked it up.
 */
#include "engine/platform/jni/JniBridge.h"

#include "engine/log/Log.h"

namespace engine {

namespace {

// True when an exception was pending; it is cleared either way.
bool clearException(JNIEnv* env) {
    if (!env->ExceptionCheck()) return false;
    env->ExceptionClear();
    return true;
}

jclass classOf(const StaticMethodInfo& info) {
    return static_cast<jclass>(info.classId);
}
jmethodID methodOf(const StaticMethodInfo& info) {
    return static_cast<jmethodID>(info.methodId);
}

void warnThrown(const StaticMethodInfo& info) {
    warn("host method %s.%s threw an exception", info.className.c_str(), info.methodName.c_str());
}

}  // namespace

JniBridge::JniBridge(JavaVM* vm) : vm_(vm) {}

JNIEnv* JniBridge::currentEnv() {
    if (!vm_) return nullptr;
    void* env = nullptr;
    jint status = vm_->GetEnv(&env, JNI_VERSION_1_6);
    // Only a detached thread is attached. After any other failure env is null, and that is what
    // the caller gets.
    if (status == JNI_EDETACHED && vm_->AttachCurrentThread(&env, nullptr) != JNI_OK) {
        return nullptr;
    }
    return static_cast<JNIEnv*>(env);
}

bool JniBridge::getStaticMethodInfo(StaticMethodInfo& info, const std::string& classPath,
                                    const std::string& methodName, const std::string& signature) {
    JNIEnv* env = currentEnv();
    if (!env) return false;
    jclass found = env->FindClass(classPath.c_str());
    // A failed lookup leaves an exception pending, and it must be cleared before the next JNI
    // lookup, so this test comes first.
    if (clearException(env) || !found) return false;
    jmethodID method = env->GetStaticMethodID(found, methodName.c_str(), signature.c_str());
    if (clearException(env) || !method) {
        env->DeleteLocalRef(found);
        return false;
    }
    // info is filled only after both lookups succeed; on failure it keeps what it had.
    info.env = env;
    info.classId = found;
    info.methodId = method;
    info.className = classPath;
    info.methodName = methodName;
    info.signature = signature;
    return true;
}

void JniBridge::callStaticVoidMethod(const StaticMethodInfo& info) {
    JNIEnv* env = currentEnv();
    if (!env || !info.classId || !info.methodId) return;
    env->CallStaticVoidMethod(classOf(info), methodOf(info));
    if (clearException(env)) warnThrown(info);
}

bool JniBridge::callStaticBooleanMethod(const StaticMethodInfo& info) {
    JNIEnv* env = currentEnv();
    if (!env || !info.classId || !info.methodId) return false;
    jboolean answer = env->CallStaticBooleanMethod(classOf(info), methodOf(info));
    // After a throw the answer means nothing, so the exception is checked before it is read.
    if (clearException(env)) {
        warnThrown(info);
        return false;
    }
    return answer == JNI_TRUE;
}

void JniBridge::deleteLocalClassRef(StaticMethodInfo& info) {
    JNIEnv* env = currentEnv();
    if (env && info.classId) env->DeleteLocalRef(classOf(info));
    // Cleared even without an environment, so later calls stop at their null check and a second
    // delete does nothing.
    info.classId = nullptr;
}

}  // namespace engine
