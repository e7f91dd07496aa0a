/*
** browser/windows/patcherbrowser_boxes.h
** What the file browser's own boxes (the search field and the details)
** share: a toolkit component in each view that shows the box, kept by the
** box and forgotten when its view deletes it, and the box class made with
** the messages every such box answers.
*/
#pragma once

#include "qor/class.h"
#include "qor/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace qor::browserwindow {

// An interface colour, or the fallback when the theme has none.
juce::Colour theme_colour(const char *name, juce::Colour fallback);

// The view's "setcontainedcomponent": true when the view took it.
bool contain(object *box, object *view, juce::Component *c);

// The components of one box, one a view; the views own them.
template <class C> class ViewComponents {
public:
    // Shown in the view, or deleted when the view does not show the box.
    void show(C *c, object *box, object *view) {
        if (!c)
            return;
        c->setVisible(true);
        if (!contain(box, view, c)) {
            delete c;
            return;
        }
        std::erase_if(all_, [](auto &v) { return v == nullptr; });
        all_.emplace_back(c);
    }
    template <class F> void each(F &&f) {
        for (auto &v : all_)
            if (C *c = v.getComponent())
                f(*c);
    }

private:
    std::vector<juce::Component::SafePointer<C>> all_;
};

// A "box" class whose constructor takes a box dictionary, with the view
// messages ("newpatcherview" given, the others doing nothing) and the
// box's notify; the caller adds its own and registers it.
qorclass *view_box_class(const char *name, method make, method free, size_t size, method newpatcherview,
                         const char *default_rect);

} // namespace qor::browserwindow
