// The host activity's static methods that the game calls, named here and nowhere else:
// BridgeClass calls them on the host, and the program hands this list to the engine
// (app/main.cpp), whose simulated host answers them on the desktop, headless and in the page.
#pragma once

#include <array>

#include "engine/host/HostMethod.h"

namespace hostmethods {

inline constexpr engine::HostMethod kShowFullScreenAd{"ShowFullScreenAd", "()V"};
inline constexpr engine::HostMethod kShowRewardAd{"ShowRewardAd", "()V"};
// Whether the view is to be shrunk; --host-view-scale has the simulated host say yes.
inline constexpr engine::HostMethod kViewScaleCheck{"ViewScaleCheck", "()Z", "--host-view-scale"};

inline constexpr std::array kAll{kShowFullScreenAd, kShowRewardAd, kViewScaleCheck};

}  // namespace hostmethods
