// What the backend tells the page it runs in (web/page.js defines window.booboo): the first
// frame is on screen, the game ended the application, the game could not start, a test-mode
// script finished, the drawing context lost or back, a recorded session's next lines. Calls to a
// page without those functions do nothing.
#pragma once

namespace engine::web {

void pageStarted();
void pageEnded(int status);
// kind: "webgl" (no drawing context) or "crash" (the game did not start).
void pageFailed(const char* kind);
void pageScriptFinished(int status);
// The drawing context: "lost" (the page shows a calm screen, then a message) or "restored".
void pageContextChanged(const char* state);
// The next lines of a recorded session's script, as the recorder writes them.
void pageRecorded(const char* lines);

}  // namespace engine::web
