/*
 * Switches JUCE's createInstance pointer, which JUCE takes as the sign of an application when it
 * isn't null; the function behind it creates none.
 */
#include "support/toolkit_application.h"
#include "support/x_error_handler.h"

#include <juce_events/juce_events.h>

namespace qor::test {
namespace {

juce::JUCEApplicationBase *no_application() { return nullptr; }

} // namespace

void act_as_application() { juce::JUCEApplicationBase::createInstance = &no_application; }

void stop_acting_as_application() {
    juce::JUCEApplicationBase::createInstance = nullptr;
    ignore_x_errors();
}

} // namespace qor::test
