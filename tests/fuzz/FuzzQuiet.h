// The engine's event lines go nowhere while fuzzing: a damaged input is meant to warn, and a
// line per run would drown the fuzzer's own output.
#pragma once

#include "engine/log/Log.h"

inline void silenceEventLines() {
    static const bool silenced = [] {
        engine::events().setSink([](const std::string&) {});
        return true;
    }();
    (void)silenced;
}
