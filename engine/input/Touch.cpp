/*
 * Converts a touch's window point on each request through one process-wide function, if installed.
 */
#include "engine/input/Touch.h"

namespace engine {
namespace {

ViewToDesign g_viewToDesign = nullptr;

}  // namespace

void installViewToDesign(ViewToDesign convert) {
    g_viewToDesign = convert;
}

Vec2 Touch::location() const {
    return g_viewToDesign ? g_viewToDesign(view_) : view_;
}

}  // namespace engine
