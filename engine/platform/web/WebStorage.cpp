/*
 * Copies the in-memory file system out to IndexedDB, one copy at a time, with the state shared
 * through Module.booStorage. Failures come back from JavaScript through an exported C function and
 * end in one warning.
 */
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
// The page says why when it could not open lasting storage.
EM_JS(void, reportStorageProblem, (), {
    var problem = Module.storageProblem;
    if (problem) Module.ccall('booboo_web_storage_failed', null, ['string'], [String(problem)]);
});

EM_JS(void, syncOut, (), {
    var s = Module.booStorage || (Module.booStorage = {busy: false, again: false});
    if (Module.storageProblem) return;
    if (s.busy) {
        // Requests made during a copy collapse into one flag: three calls while busy lead to one
        // further copy, which takes the files as they are by then.
        s.again = true;
        return;
    }
    s.busy = true;
    var done = function(err) {
        s.busy = false;
        if (err) {
            var why = String((err && (err.message || err.name)) || err);
            Module.ccall('booboo_web_storage_failed', null, ['string'], [why]);
        }
        // busy is already false here, otherwise the repeated syncOut would stop at its busy check
        // and only set the flag again.
        if (s.again) {
            s.again = false;
            Module['_booboo_web_persist_again']();
        }
    };
    try { FS.syncfs(false, done); } catch (e) { done(e); }
});
// clang-format on

}  // namespace

WebStorage::WebStorage() {
    reportStorageProblem();
}

void WebStorage::persist() {
    syncOut();
}

}  // namespace engine::web

extern "C" {

EMSCRIPTEN_KEEPALIVE void booboo_web_storage_failed(const char* why) {
    engine::web::reportFailure(why);
}

EMSCRIPTEN_KEEPALIVE void booboo_web_persist_again() {
    engine::web::syncOut();
}
}
