#include "engine/platform/web/WebPage.h"

#include <emscripten.h>

namespace engine::web {
namespace {

// clang-format off
EM_JS(void, callPage, (const char* name, const char* text, int number), {
    var page = window.booboo;
    var call = page && page[UTF8ToString(name)];
    if (typeof call === 'function') call.call(page, text ? UTF8ToString(text) : number);
});
// clang-format on

}  // namespace

void pageStarted() {
    callPage("started", nullptr, 0);
}

void pageEnded(int status) {
    callPage("ended", nullptr, status);
}

void pageFailed(const char* kind) {
    callPage("failed", kind, 0);
}

void pageScriptFinished(int status) {
    callPage("scriptFinished", nullptr, status);
}

void pageRecorded(const char* lines) {
    callPage("recorded", lines, 0);
}

}  // namespace engine::web
