// One object the whole process shares (the engine, the event log, the asset folder, the picture
// cache), owned by the folder that declares it. It is made on first use and never destroyed at
// exit: nodes reach these from their destructors then. The runtime replaces them all at once
// (engine/core/Runtime.h); replace() hands the old one back, so the caller decides when it goes.
#pragma once

#include <memory>

namespace engine {

template <class T>
class ProcessWide {
  public:
    constexpr ProcessWide() = default;

    T& get() {
        if (!object_) object_ = new T();
        return *object_;
    }

    std::unique_ptr<T> replace(std::unique_ptr<T> next) {
        std::unique_ptr<T> old(object_);
        object_ = next.release();
        return old;
    }

  private:
    T* object_ = nullptr;
};

}  // namespace engine
