/*
** patcher/messages/edit_flags.cpp
** The flags that say whether a patcher may be edited: no-edit, the
** abstraction flags, and taking a patcher into a box.
**
** No-edit guards a finished patcher against accidental edits; it is no
** access control. The word that lifts it is a setting anyone can read
** ("allowedit_word" in the simple preferences, "gotvan" by default), and
** the document stays as open to a text editor as before.
*/
#include "core/objects/obex_record.h"
#include "patcher/messages/patcher_messages.h"

#include "core/classes/class_record.h"

#include "patcher/naming/patcher_naming.h"
#include "patcher/notify/patcher_notify.h"
#include "patcher/patchers/patcher_internal.h"
#include "patcher/patchers/patcher_object.h"
#include "patcher/tabs/patcher_tabs.h"
#include "runtime/application/documents/document_hooks.h"

#include "qor/attr.h"
#include "qor/dictionary.h"
#include "qor/linklist.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/preferences.h"
#include "qor/symbol.h"

#include <vector>

namespace {

// object_getmethod answers method_false, not null, for a message the
// object does not take.
bool answers(void *x, symbol *s) {
    method m = x ? object_getmethod(x, s) : nullptr;
    return m && m != method_false;
}

// Applies a field change to the patcher and every patcher nested in it.
template <typename F> void each_nested(object *p, F change) {
    jpatcher_traverse(
        p,
        [](object *q, void *arg) -> qlong {
            if (jpatcher *x = qor::patcher_record(q))
                (*static_cast<F *>(arg))(x);
            return 0;
        },
        &change, nullptr);
}

void *noedit_msg(object *p) {
    each_nested(p, [](jpatcher *x) { x->p_noedit = 1; });
    return nullptr;
}

void *allowedit_msg(object *p, symbol *word) {
    if (word && word == jpatcher_allowedit_word())
        each_nested(p, [](jpatcher *x) { x->p_noedit = 0; });
    return nullptr;
}

void *setclass_msg(object *p) {
    each_nested(p, [](jpatcher *x) { x->abstraction = 1; });
    return nullptr;
}

void *clearclass_msg(object *p) {
    each_nested(p, [](jpatcher *x) { x->abstraction = 0; });
    return nullptr;
}

std::vector<object *> boxes_of(jpatcher *x) {
    std::vector<object *> out;
    if (x->p_boxes)
        for (linklist_element *e = x->p_boxes->l_head; e; e = e->next)
            if (e->item)
                out.push_back(static_cast<object *>(e->item));
    return out;
}

object *box_patcher(object *box) {
    return box ? static_cast<object *>(object_attr_getobj(box, gensym("patcher"))) : nullptr;
}

void *imbed_msg(object *p, object *box) {
    jpatcher *x = qor::patcher_record(p);
    if (!x)
        return nullptr;
    if (x->box && !x->editedabstraction) {
        object_error(p, "patcher: already in a box");
        return nullptr;
    }
    x->box = box;
    qor::binding_changed(); // the box's patcher is now the parent
    for (object *b : boxes_of(x))
        jpatcher_imbedboxes(b, box);
    jpatcher_patchernotify(p, gensym("imbed"));
    object_notify(p, gensym("imbed"), box);
    if (jpatcher *outer = qor::patcher_record(box_patcher(box))) {
        if (!x->p_noedit)
            x->p_noedit = outer->p_noedit;
        if (!x->abstraction)
            x->abstraction = outer->abstraction;
        if (!x->editedabstraction)
            x->editedabstraction = outer->editedabstraction;
    }
    jpatcher_tabs_imbedded(p);
    return nullptr;
}

void *allowmod_msg(object *p) {
    object *q = p;
    jpatcher *x = qor::patcher_record(q);
    while (x && !x->vol) {
        q = jpatcher_getparentpatcher(q);
        x = qor::patcher_record(q);
    }
    if (!x)
        return nullptr;
    x->editedabstraction = 1;
    jpatcher_traverse_walk(q, jpatcher_allowmod_fun, nullptr, 0, nullptr, nullptr);
    // An imported document is saved in today's format: the user is told.
    auto lookup = qor::document_hooks().clue_getmessage;
    if (x->p_imported && lookup) {
        const char *headline = nullptr, *text = nullptr;
        lookup("jpatcher", "allowmodwarning", &headline, &text);
        if (text && *text)
            object_error_obtrusive(q, "%s", text);
    }
    return nullptr;
}

} // namespace

extern "C" {

symbol *jpatcher_allowedit_word(void) {
    symbol *word = nullptr;
    if (dictionary *d = simpleprefs_dictionary())
        if (dictionary_getsym(d, gensym("allowedit_word"), &word) == QERR_NONE && word &&
            word->name[0])
            return word;
    return gensym("gotvan");
}

void jpatcher_imbedboxes(object *box, object *value) {
    if (answers(box, gensym("imbed")))
        object_method(box, gensym("imbed"), value);
}

qlong jpatcher_allowmod_fun(object *p, void *) {
    if (jpatcher *x = qor::patcher_record(p); x && !x->vol)
        x->editedabstraction = 1;
    return 0;
}

void jpatcher_editflags_initclass(qorclass *c) {
    using qor::as_method;
    class_addmethod(c, as_method(noedit_msg), "noedit", ATOM_CANT, 0);
    class_addmethod(c, as_method(noedit_msg), "lockdown", 0);
    class_addmethod(c, as_method(allowedit_msg), "allowedit", ATOM_CANT, 0);
    class_addmethod(c, as_method(imbed_msg), "imbed", ATOM_CANT, 0);
    class_addmethod(c, as_method(allowmod_msg), "allowmod", ATOM_CANT, 0);
    class_addmethod(c, as_method(setclass_msg), "setclass", ATOM_CANT, 0);
    class_addmethod(c, as_method(clearclass_msg), "clearclass", ATOM_CANT, 0);
}

} // extern "C"
