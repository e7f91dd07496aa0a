/*
** tests/graphics/bubbles/bubble_child.h
** Bubbles need the desktop, and the UI library keeps the first display
** it speaks to for the rest of the process, while a later window test of
** this binary needs its own: each headless bubble test runs in a child
** process, which ends without the parent's exit-time checks (the child's
** desktop is never shut down).
*/
#pragma once

#include "support/window_manager_atoms.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

namespace qor::test {

template <class Body> void in_child(Body body) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            WindowManagerAtoms atoms;
            body();
            std::fflush(nullptr);
            _exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace qor::test
