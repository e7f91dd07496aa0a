/*
** docs/markup/description_view.h
** The completion list's description line as markup: a markup component
** without viewport whose links go to the list's link target, and one
** defined element, "o", that makes "<o>metro</o>" the link "object metro".
*/
#pragma once

#include "qor/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qor {

juce::Component *description_view_new(object *link_target);
// Lays the text into the view; a view that is no markup component is left alone.
void description_view_set_text(juce::Component *view, const char *text);

} // namespace qor
