// Start-up: the entry function the platform calls when the game's library is loaded, and the
// application delegate that configures the view and the design resolution, classifies the
// device, resets the saved switches and runs the splash; plus pausing and resuming the main
// loop when the application leaves and re-enters the foreground.
#pragma once

#include "engine/core/Engine.h"

class AppDelegate : public engine::Application {
  public:
    engine::GLContextAttrs glContextAttrs() override;
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;

    // Classifies the device by the window's size in pixels and logs the class.
    void checkDevice();
};

// The entry function: makes the one application delegate, kept for the life of the process
// (a delegate made before is destroyed).
void gameEntry();
// The delegate gameEntry() made, or null before it ran.
AppDelegate* appDelegate();
