// A test fixture that starts from a fresh runtime and leaves one behind: the engine, the event
// log, the asset folder, the picture cache and the dump's globals all back to their defaults in
// one call (engine/core/Runtime.h), so no test sees what another set and none undoes its own
// settings piece by piece. A fixture's SetUp then sets what its test needs (a log sink, an asset
// folder); a TearDown of its own calls FreshRuntime::TearDown() last.
#pragma once

#include <gtest/gtest.h>

#include "engine/core/Runtime.h"

namespace testsupport {

class FreshRuntime : public ::testing::Test {
  protected:
    FreshRuntime() { engine::resetRuntime(); }
    void TearDown() override { engine::resetRuntime(); }
};

}  // namespace testsupport
