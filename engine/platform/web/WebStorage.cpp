#include "engine/platform/web/WebStorage.h"

#include <emscripten.h>

#include <string>

#include "engine/log/Log.h"

namespace engine::web {
namespace {

bool failureReported = false;

void reportFailure(const std::string& why) {
    if (failureReported) return;
    failureReported = true;
    warn("settings are kept for this visit only: the browser's storage refused them (%s)",
         why.c_str());
}

// clang-format off
// The page says why when it could not open lasting storage, and what else it noted before the
// game started ([exported function, why]); what it finds from now on it reports at once.
EM_JS(void, reportStorageNotes, (), {
    var problem = Module.storageProblem;
    if (problem) Module.ccall('booboo_web_storage_failed', null, ['string'], [String(problem)]);
    var notes = Module.storageNotes || [];
    Module.storageNotes = [];
    Module.storageHeard = true;
    notes.forEach(function(note) {
        Module.ccall(note[0], null, ['string'], [String(note[1])]);
    });
});

EM_JS(void, askPageToPersist, (), {
    if (Module.persistSettings) Module.persistSettings();
});
// clang-format on

}  // namespace

WebStorage::WebStorage() {
    reportStorageNotes();
}

void WebStorage::persist() {
    askPageToPersist();
}

}  // namespace engine::web

extern "C" {

EMSCRIPTEN_KEEPALIVE void booboo_web_storage_failed(const char* why) {
    engine::web::reportFailure(why);
}

EMSCRIPTEN_KEEPALIVE void booboo_web_storage_damaged(const char* why) {
    engine::warn("saved settings: %s", why);
}
}
