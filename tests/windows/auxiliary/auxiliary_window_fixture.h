#pragma once
// What the auxiliary window tests share: the built subsystems booted with
// the application object, and the UI library on a display of the suite's
// own (the window tests' PrivateWindowSystem), or the suite skipped when
// no display can be started.
//
// GoogleTest comes first in a test that includes this: the X headers
// define None.
#ifndef JUCE_GUI_BASICS_INCLUDE_XHEADERS
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#endif
#include "tests/windows/wind/top_level_window_fixture.h"

#include "runtime/startup/startup_internal.h"
#include "support/boot.h"

namespace qor::test::window {

// Base is the fixture the suite builds on (a canvas, or a plain test).
template <class Base = ::testing::Test> class OnPrivateDisplay : public Base {
protected:
    static void SetUpTestSuite() {
        qor::test::boot();
        qor::application_object_init();
        system = new PrivateWindowSystem;
    }
    static void TearDownTestSuite() {
        delete system;
        system = nullptr;
    }
    void SetUp() override {
        if (!system->grab->ready())
            GTEST_SKIP() << system->grab->failure();
        Base::SetUp();
    }
    static inline PrivateWindowSystem *system = nullptr;
};

} // namespace qor::test::window
