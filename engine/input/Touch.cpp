/*
 * Converts the stored window point afresh on each call, through the director.
 */
#include "engine/input/Touch.h"

#include "engine/core/Engine.h"

namespace engine {

Vec2 Touch::location() const {
    return engine().director().convertToGL(view_);
}

}  // namespace engine
