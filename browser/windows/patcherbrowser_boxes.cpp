/*
** browser/windows/patcherbrowser_boxes.cpp
** The view messages and class set-up the file browser's own boxes share.
*/
#include "browser/windows/patcherbrowser_boxes.h"

#include "core/classes/class_record.h"

#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/colors.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/symbol.h"

namespace qor::browserwindow {

namespace {

// Gives the file browser's box classes one common set-up and helpers for colours and views.
// view_box_class installs the caller's newpatcherview handler, and ties the other view messages to
// an empty function and notify to jbox_notify. contain turns the view's inverted answer into true
// for success, which ViewComponents::show relies on to keep or delete a component.
void nothing(object *, object *) {}

void *notify(object *x, symbol *s, symbol *msg, void *sender, void *data) {
    return jbox_notify(reinterpret_cast<jbox *>(x), s, msg, sender, data);
}

} // namespace

juce::Colour theme_colour(const char *name, juce::Colour fallback) {
    jrgba c{};
    if (jcolor_getcolor(gensym(name), &c, nullptr) != QERR_NONE)
        return fallback;
    return juce::Colour::fromFloatRGBA(float(c.red), float(c.green), float(c.blue), float(c.alpha));
}

bool contain(object *box, object *view, juce::Component *c) {
    // The view answers nonzero when it does not show the box.
    return !object_method(view, gensym("setcontainedcomponent"), box, c);
}

qorclass *view_box_class(const char *name, method make, method free, size_t size, method newpatcherview,
                         const char *default_rect) {
    qorclass *c = class_new(name, make, free, qlong(size), nullptr, ATOM_GIMME, 0);
    if (!c)
        return nullptr;
    // Tells the class that its constructor, declared with ATOM_GIMME above, is created from a box
    // dictionary.
    c->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, 0);
    class_addmethod(c, newpatcherview, "newpatcherview", ATOM_CANT, 0);
    for (const char *quiet : {"patcherview_vis", "patcherview_invis", "freepatcherview"})
        class_addmethod(c, as_method(nothing), quiet, ATOM_CANT, 0);
    class_addmethod(c, as_method(notify), "notify", ATOM_CANT, 0);
    // Must follow jbox_initclass, which declares patching_rect; this only overrides its default
    // for the class.
    class_attr_addattr_parse(c, gensym("patching_rect"), gensym("default"), gensym("float64"), 0, default_rect);
    return c;
}

} // namespace qor::browserwindow
