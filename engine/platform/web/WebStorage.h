// Lasting storage for the player's settings in the browser. The page mounts the settings
// folder on IndexedDB and fills it before the game starts (web/page.js); files written there
// live in memory until persist() copies them out, which the backend does after every save.
// Refused storage (private browsing, a full disk) gives one warning and the game plays on with
// its settings in memory for this visit.
// Depends on emscripten's file system (IDBFS).
#pragma once

namespace engine::web {

class WebStorage {
  public:
    // Warns once when the page could not open lasting storage.
    WebStorage();
    // Copies the folder to IndexedDB now; a copy asked for while one runs follows it.
    void persist();
};

}  // namespace engine::web
