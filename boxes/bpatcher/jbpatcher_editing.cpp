/*
** boxes/bpatcher/jbpatcher_editing.cpp
** What the user does with an embedded patcher box: its context-menu
** entries, a patcher file dropped on it, opening it in its own window,
** clicks through an empty box, the view shown inside it, and its
** transform into an object box holding the same patcher.
*/
#include "boxes/bpatcher/jbpatcher.h"

#include "boxes/base/box_record.h"
#include "boxes/base/boxes_hooks.h"
#include "core/classes/class_record.h"
#include "patcher/controller/controller_edits.h"
#include "patcher/controller/controller_record.h"
#include "patcher/geometry/patcher_geometry.h"
#include "patcher/patchers/patcher_default.h"
#include "patcher/patchers/patchers_hooks.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/filedialog.h"
#include "qor/jdrag.h"
#include "qor/loader.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/transform.h"
#include "qor/translation.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// These handlers turn what the user does with the box into windows, new documents, controller
// edits or a dictionary for another box. Most of them branch on shownpatcher: with a patcher shown
// they act on it, and without one they decline or fall back to the box itself. A drop takes two
// steps, acceptsdrag_unlocked offering an action and drag_replace carrying it out as an edit of
// the parent's controller. jbpatcher_editing_initclass at the end has to register the handlers
// with the class before they can be reached by name.
symbol *sym(const char *name) { return gensym(name); }

void *answer(qlong value) { return reinterpret_cast<void *>(value); }

const char *file_of(const jbpatcher *x) { return x->name ? x->name->name : ""; }

// The translated format filled with a name that is not translated.
symbol *entry(const char *format, const char *name) {
    const char *translated = str_tr(format);
    // A first pass with no buffer only measures. With "New View of %s" left untranslated and the
    // name "foo", n is 15 and the buffer takes 16 characters, the last for the terminator that
    // snprintf writes and resize cuts off again.
    const int n = std::snprintf(nullptr, 0, translated, name);
    // A negative count is a formatting error; the bare name then serves as the entry.
    if (n < 0)
        return gensym(name);
    std::string out(size_t(n) + 1, '\0');
    std::snprintf(out.data(), out.size(), translated, name);
    out.resize(size_t(n));
    return gensym(out.c_str());
}

// Null without a patcher or when the view_make hook is not installed, so callers test the result.
object *new_view(object *patcher) {
    auto make = qor::patchers_hooks().view_make;
    return make && patcher ? make(patcher, nullptr, 0) : nullptr;
}

object *open_window(jbpatcher *x) {
    object *view = x->shownpatcher ? new_view(x->shownpatcher) : nullptr;
    if (view)
        object_method(view, sym("vis"));
    return view;
}

// A new document with the shown patcher's contents, pasted as an edit of
// its controller so that it can be undone there.
object *new_with_contents(jbpatcher *x) {
    object *fresh = jpatcher_newdefault();
    if (!fresh)
        return nullptr;
    // The dictionary is only a carrier between the two patchers and is freed here whether or not a
    // controller took it. If it cannot be made, the new document is still returned, without the
    // contents.
    if (dictionary *d = dictionary_new()) {
        object_method(x->shownpatcher, sym("appendtodictionary"), d);
        if (object *c = jpatcher_get_controller(fresh))
            jpatchercontroller_pastefromdictionary(c, d, 0);
        object_free(d);
    }
    return fresh;
}

object *open_original(jbpatcher *x) {
    object *opened = fileload(file_of(x), x->path);
    // Only a file that really opened is shown and enters the recent list.
    if (opened) {
        object_method(opened, sym("vis"));
        recent_add(file_of(x), x->path, x->filetype, 0);
    }
    return opened;
}

// Works in two calls. With *item at 0 it fills in the entry names, if items is given, and sets
// *item to 2; with 1 or 2 it runs that entry and returns what was opened. An empty box leaves
// *item at 0, so it adds no entries.
void *contextmenu(jbpatcher *x, qlong *item, symbol **items) {
    if (!item)
        return nullptr;
    if (*item == 0) {
        if (!x->shownpatcher) {
            return nullptr;
        }
        if (items) {
            const char *shown = x->embed ? "Embedded Patcher" : file_of(x);
            items[0] = x->fromfile && !x->embed
                           ? entry("Open Original %s", file_of(x))
                           : entry("New Patcher With Contents of %s", shown);
            items[1] = entry("New View of %s", shown);
        }
        *item = 2;
        return nullptr;
    }
    // Tested again because choosing is a separate call from listing, and new_with_contents uses
    // shownpatcher without a test of its own.
    if (!x->shownpatcher)
        return nullptr;
    // Must stay the same test as the one that picked the label of the first entry. With fromfile 1
    // and embed 0 the file is opened; with embed 1 the contents are copied.
    if (*item == 1)
        return x->fromfile && !x->embed ? open_original(x) : new_with_contents(x);
    if (*item == 2)
        return open_window(x);
    return nullptr;
}

void *editobject(jbpatcher *x) { return open_window(x); }

// Calls the same hook as new_view, but with 1 as the last argument where a separate window passes
// 0.
void *getboxview(jbpatcher *x) {
    auto make = qor::patchers_hooks().view_make;
    return x->shownpatcher && make ? make(x->shownpatcher, nullptr, 1) : nullptr;
}

qlong hittest(jbpatcher *x, object *, double, double) {
    if (x->shownpatcher)
        return 1;
    // An empty box lets the click through only when clickthrough exists and is nonzero; a missing
    // attribute counts as off.
    return object_attr_get(x, sym("clickthrough")) &&
                   object_attr_getlong(x, sym("clickthrough"))
               ? 0
               : 1;
}

void mousedoubleclick(jbpatcher *x, object *view, qpt pt, qlong) {
    auto message = qor::boxes_hooks().boxview_message;
    if (!x->shownpatcher || !message)
        return;
    auto *contained =
        static_cast<object *>(message(&x->b, sym("findcontainedview"), view, nullptr, nullptr));
    if (!contained)
        return;
    double offset[2] = {0, 0};
    if (object_attr_get(x, sym("offset")))
        object_attr_getdouble_array(x, sym("offset"), 2, offset);
    object *hit = nullptr;
    qlong code = 0, part = 0;
    // The point is moved into the shown patcher's coordinates: with an offset of -20, a click at
    // 50 is tested at 70. Only hit matters afterwards, since a window opens just when no object
    // lies under the click.
    jpatcher_hittest(x->shownpatcher, contained, &code, &hit, &part, pt.x - offset[0],
                     pt.y - offset[1]);
    if (!hit)
        open_window(x);
}

// ---- drags in an unlocked view ----

qlong acceptsdrag_unlocked(jbpatcher *x, _jdrag *drag, object *) {
    if (!drag || !(jdrag_matchdragrole(drag, sym("patcher"), 0) ||
                   jdrag_matchdragrole(drag, sym("helpfile"), 0)))
        return 0;
    // The action symbol is the name under which drag_replace is registered below, so the two must
    // stay alike.
    jdrag_add(drag, &x->b.b_ob, sym("drag_replace"), str_tr("Set Patcher"), nullptr);
    return 1;
}

void *dragtarget(jbpatcher *x, qlong which) {
    return which && x->shownpatcher ? x->shownpatcher : &x->b.b_ob;
}

void *drag_replace(jbpatcher *x, _jdrag *drag, qlong index) {
    const char *text = drag ? jdrag_getitemstring(drag, index, 0, nullptr) : nullptr;
    object *c = x->b.b_patcher ? jpatcher_get_controller(x->b.b_patcher) : nullptr;
    if (!text || !text[0] || !c)
        return nullptr;
    const std::string name = text; // the drag's buffer is shared
    // The drop sets the name attribute through the controller, inside one transaction, instead of
    // calling jbpatcher_doreplace directly.
    qor::EditTransaction t(c, sym("dragpatcher"));
    atom self, value;
    atom_setobj(&self, &x->b.b_ob);
    atom_setsym(&value, gensym(name.c_str()));
    jpatchercontroller_setattr(c, 1, &self, sym("name"), 0, 1, &value);
    t.end();
    return nullptr;
}

// ---- the transform into an object box ----

// The object box text: the class word or file name, then the arguments,
// each a word as typed text reads it back.
std::string box_text(jbpatcher *x, symbol *first) {
    std::vector<atom> words(size_t(x->argc) + 1);
    atom_setsym(&words[0], first);
    std::copy(x->args, x->args + x->argc, words.begin() + 1);
    qlong size = 0;
    char *text = nullptr;
    std::string out;
    // A null text with size 0 asks for a buffer made by the call, which is released below once
    // copied. On failure the result is an empty string.
    if (atom_gettext(qlong(words.size()), words.data(), &size, &text, 0) == QERR_NONE && text)
        out = text;
    sysmem_freeptr(text);
    return out;
}

// Built entry by entry: a file name or argument holding a quote or "@"
// stays one value of "text".
void transform_topatcher(jbpatcher *x, symbol *, dictionary **result) {
    if (!result)
        return;
    *result = dictionary_new();
    // The dictionary is handed over through result and not freed here; result holds null if it
    // could not be made.
    dictionary *d = *result;
    if (!d)
        return;
    if (!x->shownpatcher) {
        dictionary_appendsym(d, sym("qorclass"), sym("patcher"));
        return;
    }
    dictionary_appendsym(d, sym("qorclass"), sym("newobj"));
    // With the arguments 1 2, an embedded patcher gives "patcher 1 2" and one from the file foo
    // gives "foo 1 2".
    const std::string text = box_text(x, x->embed ? sym("patcher") : gensym(file_of(x)));
    dictionary_appendstring(d, sym("text"), text.c_str());
    // Only an embedded patcher writes its contents along; otherwise the text names the file.
    if (x->embed)
        object_method(x->shownpatcher, sym("appendtodictionary"), d);
}

} // namespace

extern "C" void jbpatcher_editing_initclass(qorclass *c) {
    using qor::as_method;
    class_addmethod(c, as_method(contextmenu), "contextmenu", ATOM_CANT, 0);
    class_addmethod(c, as_method(acceptsdrag_unlocked), "acceptsdrag_unlocked", ATOM_CANT, 0);
    class_addmethod(c, as_method(dragtarget), "dragtarget", ATOM_CANT, 0);
    class_addmethod(c, as_method(drag_replace), "drag_replace", ATOM_CANT, 0);
    class_addmethod(c, as_method(editobject), "editobject", ATOM_CANT, 0);
    class_addmethod(c, as_method(getboxview), "getboxview", ATOM_CANT, 0);
    class_addmethod(c, as_method(hittest), "hittest", ATOM_CANT, 0);
    class_addmethod(c, as_method(mousedoubleclick), "mousedoubleclick", ATOM_CANT, 0);
    // The cast hides the signature from the compiler, so a change to transform_topatcher's
    // parameters must be matched against transform_fn by hand.
    class_addtransform(c, reinterpret_cast<transform_fn>(transform_topatcher),
                       "transform_topatcher", nullptr, "Bpatcher to Patcher", nullptr);
}
