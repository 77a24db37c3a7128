// What the backend tells the page it runs in (web/page.js defines window.booboo): the first
// frame is on screen, the game ended the application, the game could not start, a test-mode
// script finished. Calls to a page without those functions do nothing.
#pragma once

namespace engine::web {

void pageStarted();
void pageEnded(int status);
// kind: "webgl" (no drawing context) or "crash" (the game did not start).
void pageFailed(const char* kind);
void pageScriptFinished(int status);

}  // namespace engine::web
