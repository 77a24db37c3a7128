#include "engine/platform/web/WebPage.h"

#include <emscripten.h>

namespace engine::web {
namespace {

// clang-format off
// The page's function `name`, given the text (or nothing, for null) or the status.
EM_JS(void, tellPage, (const char* name, const char* text), {
    var page = window.booboo;
    var call = page && page[UTF8ToString(name)];
    if (typeof call === 'function') call.call(page, text ? UTF8ToString(text) : undefined);
});

EM_JS(void, tellPageStatus, (const char* name, int status), {
    var page = window.booboo;
    var call = page && page[UTF8ToString(name)];
    if (typeof call === 'function') call.call(page, status);
});
// clang-format on

}  // namespace

void pageStarted() {
    tellPage("started", nullptr);
}

void pageEnded(int status) {
    tellPageStatus("ended", status);
}

void pageFailed(const char* kind) {
    tellPage("failed", kind);
}

void pageScriptFinished(int status) {
    tellPageStatus("scriptFinished", status);
}

void pageContextChanged(const char* state) {
    tellPage("contextChanged", state);
}

void pageRecorded(const char* lines) {
    tellPage("recorded", lines);
}

}  // namespace engine::web
