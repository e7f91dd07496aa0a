/*
** boxes/editing/jbox_quickref.cpp
** The quick-reference box: a ready-wired control 30 units above a box
** for one of its messages or attributes, made and joined in one
** "insertobject" edit, and opened for typing over its "$" placeholders.
** The new box's dictionary is built entry by entry, never parsed from
** "@key value" text, so an attribute value holding a double quote or an
** "@" stays one value of the entry it belongs to.
*/
#include "boxes/editing/jbox_editing.h"

#include "boxes/iolets/jbox_iolets.h"
#include "patcher/controller/controller_edits.h"
#include "patcher/controller/controller_record.h"
#include "patcher/patchers/patcher_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <string>

namespace {

symbol *sym(const char *s) { return gensym(s); }

constexpr double kAbove = 30;
constexpr qlong kMaxPlaceholders = 5;
// Creation flags: message and attribute boxes are placed where asked;
// the others also avoid the boxes already there.
constexpr qlong kTextBoxFlags = 32, kControlFlags = 48;

double iolet_margin(object *box) {
    const jpatcher *p = qor::patcher_record(jbox_get_patcher(box));
    return p ? p->inletinset : 6;
}

qpt position(object *box, object *view, qlong inlet) {
    qrect r = {0, 0, 0, 0};
    jbox_get_rect_for_view(box, view, &r);
    qpt at = {r.x, r.y - kAbove};
    qrect place = {0, 0, 0, 0};
    if (inlet > 0 && jbox_ioplacement(box, nullptr, inlet, &place, nullptr, 0) == QERR_NONE)
        at.x = std::max(r.x, r.x + place.x - iolet_margin(box));
    return at;
}

struct Made {
    dictionary *d = nullptr;
    std::string text; // the text typed over, for message and attribute boxes
    bool editable = false;
};

Made start(const char *classname, qpt at) {
    Made m;
    m.d = dictionary_new();
    if (!m.d)
        return m;
    dictionary_appendsym(m.d, sym("qorclass"), sym(classname));
    atom xy[2];
    atom_setfloat(xy, at.x);
    atom_setfloat(xy + 1, at.y);
    dictionary_appendatoms(m.d, sym("patching_position"), 2, xy);
    return m;
}

void set_text(Made &m, const std::string &text) {
    m.text = text;
    m.editable = true;
    dictionary_appendstring(m.d, sym("text"), text.c_str());
}

// The attribute's current value as text, or "$1" when it has none.
std::string value_text(object *o, symbol *attr) {
    qlong n = 0;
    atom *v = nullptr;
    std::string text = "$1";
    if (object_attr_getvalueof(o, attr, &n, &v) == QERR_NONE && n > 0 && v) {
        qlong size = 0;
        char *s = nullptr;
        if (atom_gettext(n, v, &size, &s, 0) == QERR_NONE && s && *s)
            text = s;
        if (s)
            sysmem_freeptr(s);
    }
    if (v)
        sysmem_freeptr(v);
    return text;
}

Made attribute_box(object *owner, bool sendbox, symbol *selector, qpt at) {
    Made m = start("attrui", at);
    if (!m.d)
        return m;
    symbol *msgname = object_attr_attr_getsym(owner, selector, sym("msgattrname"));
    symbol *name = msgname && msgname->name[0] ? msgname : selector;
    dictionary_appendsym(m.d, sym("attr"), name);
    set_text(m, std::string(sendbox ? "sendbox " : "") + name->name + " " +
                    value_text(owner, selector));
    return m;
}

// The number of arguments the method declares, at most five.
qlong declared_arguments(object *o, symbol *selector) {
    method_object *mo = class_getmethod_object(object_class(o), selector);
    messlist *m = mo ? method_object_getmesslist(mo) : nullptr;
    qlong n = 0;
    while (m && n < qlong(sizeof m->m_type) && m->m_type[n] && m->m_type[n] != ATOM_CANT)
        n++;
    return std::min(n, kMaxPlaceholders);
}

Made message_box(object *o, symbol *selector, qpt at) {
    Made m = start("message", at);
    if (!m.d)
        return m;
    const bool method = o && class_getmethod_object(object_class(o), selector);
    std::string text = selector == sym("anything") ? "" : selector->name;
    const qlong args = method ? declared_arguments(o, selector) : 1;
    for (qlong i = 1; i <= args; i++)
        text += (text.empty() ? "$" : " $") + std::to_string(i);
    set_text(m, text);
    return m;
}

Made dictionary_for(object *box, symbol *selector, qpt at) {
    object *o = jbox_get_object(box);
    if (selector == sym("bang"))
        return start("button", at);
    if (selector == sym("int"))
        return start("number", at);
    if (selector == sym("float"))
        return start("flonum", at);
    if (o && object_attr_get(o, selector))
        return attribute_box(o, false, selector, at);
    if (object_attr_get(box, selector))
        return attribute_box(box, true, selector, at);
    return message_box(o, selector, at);
}

// Typing replaces the placeholders: from the first "$" to the end.
void open_for_typing(object *view, object *made, const std::string &text) {
    if (!view || !made)
        return;
    atom a;
    atom_setobj(&a, made);
    object_method_typed(view, sym("begineditbox"), 1, &a, nullptr);
    const qlong end = qlong(text.size());
    atom_setlong(&a, end);
    object_method_typed(view, sym("seteditboxcaretposition"), 1, &a, nullptr);
    const size_t dollar = text.find('$');
    if (dollar == std::string::npos)
        return;
    atom region[2];
    atom_setlong(region, qlong(dollar));
    atom_setlong(region + 1, end);
    object_method_typed(view, sym("seteditboxhighlightedregion"), 2, region, nullptr);
}

} // namespace

extern "C" {

object *jbox_quickref_makeobject(object *box, object *view, qlong inlet, symbol *selector) {
    object *p = box && selector ? jbox_get_patcher(box) : nullptr;
    object *c = p ? jpatcher_get_controller(p) : nullptr;
    if (!c || inlet < 0)
        return nullptr;
    Made m = dictionary_for(box, selector, position(box, view, inlet));
    if (!m.d)
        return nullptr;
    jpatchercontroller *x = qor::controller_record(c);
    object *previous = x ? x->c_view : nullptr;
    jpatchercontroller_setpatcherview(c, view);
    qor::EditTransaction t(c, sym("insertobject"));
    object *made = jpatchercontroller_createobject(c, m.d, m.editable ? kTextBoxFlags
                                                                      : kControlFlags);
    if (made)
        jpatchercontroller_connectobjects(c, made, 0, box, inlet, nullptr);
    t.end();
    jpatchercontroller_setpatcherview(c, previous);
    object_free(m.d);
    if (made && m.editable)
        open_for_typing(view, made, m.text);
    return made;
}

} // extern "C"
