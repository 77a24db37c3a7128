// The game's only way to the host activity: three static methods of the host class
// (scenekit/HostMethods.h), called through the engine's Java bridge. A method the host lacks is
// skipped silently. The host class path is fixed by the build (BOOBOO_HOST_CLASS).
#pragma once

class BridgeClass {
  public:
    BridgeClass() = delete;

    // Asks the host to show a full-screen advertisement.
    static void ShowFullScreenAd();
    // Asks the host to show a rewarded advertisement.
    static void ShowRewardAd();
    // Asks the host whether the view is to be shrunk; if so the running scene shrinks to 92 %
    // of its height toward its top edge over 0.5 s.
    static void ScaleMyView();
};
