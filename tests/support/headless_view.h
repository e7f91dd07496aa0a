/*
** tests/support/headless_view.h
** The view the headless tests make: a patcher view with no window, as a
** box shows one, so no test opens a window it did not ask for.
*/
#pragma once

#include "patcherview/view/patcherview_object.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qor::test {

// While a fixture holds one, the test's thread is the message thread: a
// view's components repaint and post their asynchronous updates through
// the message manager, as they do in the program.
using MessageThreadForTest = juce::ScopedJuceInitialiser_GUI;

inline object *headless_view(object *patcher) { return qor::patcherview_make(patcher, nullptr, 1); }

} // namespace qor::test
