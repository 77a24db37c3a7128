// Lasting storage for the player's settings in the browser. The page mounts the settings
// folder on IndexedDB and fills it before the game starts (web/page.js), mending or dropping
// damaged records as it goes; files written there live in memory until persist() asks the page
// to copy them out, which the backend does after every save.
// Refused storage (private browsing, a full disk) gives one warning and the game plays on with
// its settings in memory for this visit. Damage the page found and mended gives one warning
// too, as the game starts or, for a store cleared while it runs, when the page notices.
// Depends on the page's storage code and emscripten's file system (IDBFS).
#pragma once

namespace engine::web {

class WebStorage {
  public:
    // Warns once when the page could not open lasting storage, and once for each damage the page
    // found in it.
    WebStorage();
    // Copies the folder to IndexedDB now; a copy asked for while one runs follows it.
    void persist();
};

}  // namespace engine::web
