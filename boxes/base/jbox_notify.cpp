/*
** boxes/base/jbox_notify.cpp
** A box's own attribute changes turned into what its views must hear and
** repaint, and the progress messages passed on to the patcher.
*/
#include "boxes/base/box_internal.h"
#include "boxes/base/box_record.h"
#include "boxes/base/boxes_hooks.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

namespace {

// Notifications enter through jbox_notify, which takes only those the box sent about itself. For
// attr_modified the attribute object comes as data; attribute_changed gets the first say on its
// name, and the attribute's "paint" property settles whatever that leaves open. Three other
// messages go on to box_tell under their own names, and the progress functions call the patcher
// directly.
symbol *attribute_name(void *attr) {
    return attr ? static_cast<symbol *>(object_method(attr, gensym("getname"))) : nullptr;
}

bool is(symbol *s, const char *name) { return s == gensym(name); }

// Answers true when the change was handled whole.
bool attribute_changed(jbox *b, symbol *name) {
    const qor::BoxesHooks &h = qor::boxes_hooks();
    if (is(name, "viewvisibility")) {
        qor::box_tell(b, "viewvisibilitychanged");
    } else if (is(name, "locked_bgcolor") || is(name, "bgmode")) {
        // Either view hook may be unset, so each is tested before its call; the redraw below is
        // asked for regardless.
        if (h.boxview_background)
            h.boxview_background(b);
        jbox_redraw(b);
        return true;
    } else if (is(name, "border")) {
        qor::box_tell(b, "inletoutlet");
        jbox_redraw(b);
        return true;
    } else if (is(name, "enablehscroll") || is(name, "enablevscroll")) {
        if (h.boxview_scrollbars)
            h.boxview_scrollbars(b);
    } else if (is(name, "textcolor") && b->b_textfield &&
               object_attr_getlong(b->b_textfield, gensym("isediting"))) {
        qor::box_tell(b, "textchanged");
    }
    // Reached after the visibility, scroll bar and text colour branches too, so those changes
    // still get the paint test in jbox_notify.
    return false;
}

} // namespace

extern "C" {

void *jbox_notify(jbox *b, symbol *, symbol *msg, void *sender, void *data) {
    if (!b || sender != b || !msg)
        return nullptr;
    if (is(msg, "attr_modified")) {
        symbol *name = attribute_name(data);
        // Changes handled whole have already asked for a redraw, and returning here avoids a
        // second request.
        if (!name || attribute_changed(b, name))
            return nullptr;
        if (object_attr_attr_getlong(b, name, gensym("paint")))
            jbox_redraw(b);
    } else if (is(msg, "free") || is(msg, "freecontainedview") || is(msg, "rebuildcontainedview")) {
        qor::box_tell(b, msg->name);
    }
    return nullptr;
}

void jbox_startprogress(jbox *b, void *arg) {
    if (b && b->b_patcher)
        object_method(b->b_patcher, gensym("startprogress"), b, arg);
}

void jbox_stopprogress(jbox *b) {
    if (b && b->b_patcher)
        object_method(b->b_patcher, gensym("stopprogress"), b);
}

} // extern "C"
