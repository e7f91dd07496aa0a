/*
** patcher/windows/related_patchers.cpp
** Opening the patchers related to this one (the original file of an
** abstraction, the enclosing patcher, the top-level one) and the items a
** patcher shown in a box adds to that box's context menu.
*/
#include "patcher/windows/patcher_windows.h"

#include "core/classes/class_record.h"
#include "files/translation/translation.h"
#include "patcher/controller/controller_edits.h"
#include "patcher/document/patcher_document.h"
#include "patcher/patchers/patcher_internal.h"
#include "patcher/patchers/patcher_object.h"
#include "patcher/patchers/patchers_hooks.h"

#include "qor/atom.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/loader.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/symbol.h"
#include "qor/utils.h"

#include <cstdio>
#include <string>

namespace {

symbol *sym(const char *text) { return gensym(text); }

bool empty(symbol *s) { return !s || !s->name[0]; }

void *as_answer(qlong value) { return reinterpret_cast<void *>(value); }

void *openoriginal_msg(object *p) {
    jpatcher *x = qor::patcher_record(p);
    if (!x)
        return as_answer(-1);
    symbol *file = !empty(x->filename) ? x->filename : x->p_importedfilename;
    if (empty(file))
        return as_answer(-1);
    // The recent list records nothing in this build, so the opened file is
    // not added to it.
    if (object *opened = fileload(file->name, int16_t(x->vol)))
        object_method(opened, sym("vis"));
    return as_answer(0);
}

void *openparent_msg(object *p) {
    if (object *parent = jpatcher_getparentpatcher(p))
        object_method(parent, sym("vis"));
    return nullptr;
}

void *opentoppatcher_msg(object *p) {
    if (object *top = jpatcher_get_toppatcher(p))
        object_method(top, sym("vis"));
    return nullptr;
}

bool is_plain_abstraction(jpatcher *x) { return x->abstraction && !x->editedabstraction; }

bool box_shows_contents(jpatcher *x) {
    auto shows = qor::patchers_hooks().boxview_display_containingview;
    return x->box && shows && shows(x->box);
}

std::string name_of(jpatcher *x) { return x->name ? x->name->name : ""; }

std::string filled(const char *format, const std::string &name) {
    const char *translated = str_tr(format);
    int n = std::snprintf(nullptr, 0, translated, name.c_str());
    if (n < 0)
        return name;
    std::string out(size_t(n) + 1, '\0');
    std::snprintf(out.data(), out.size(), translated, name.c_str());
    out.resize(size_t(n));
    return out;
}

void offer(qlong *item, symbol **items, jpatcher *x) {
    if (is_plain_abstraction(x)) {
        std::string name = name_of(x);
        debracket(name.data());
        name.resize(std::char_traits<char>::length(name.c_str()));
        items[0] = gensym((std::string(str_tr("Open Original")) + " \"" + name + "\"").c_str());
        *item = 1;
    } else if (box_shows_contents(x)) {
        items[0] = gensym(filled("New Patcher With Contents of %s", name_of(x)).c_str());
        items[1] = gensym(filled("New View of %s", name_of(x)).c_str());
        *item = 2;
    }
}

// A new document with this patcher's contents, pasted as an edit of its
// controller so that it can be undone there.
object *new_patcher_with_contents(object *p) {
    auto *fresh =
        static_cast<object *>(object_new_typed(sym("nobox"), sym("jpatcher"), 0, nullptr));
    if (!fresh)
        return nullptr;
    if (dictionary *d = dictionary_new()) {
        jpatcher_appendtodictionary(p, d);
        if (object *controller = jpatcher_get_controller(fresh))
            jpatchercontroller_pastefromdictionary(controller, d, 0);
        object_free(d);
    }
    return fresh;
}

// Answers the view or the patcher it made.
object *choose(object *p, jpatcher *x, qlong item) {
    if (is_plain_abstraction(x)) {
        openoriginal_msg(p);
    } else if (item == 2) {
        auto make = qor::patchers_hooks().view_make;
        object *view = make ? make(p, nullptr, 0) : nullptr;
        if (view)
            object_method(view, sym("vis"));
        return view;
    } else if (item == 1) {
        return new_patcher_with_contents(p);
    }
    return nullptr;
}

// The holding box's menu asks twice: with item 0 for the items (room for
// two symbols), then with the number of the one chosen; the choice
// answers the view or patcher it made.
void *contextmenu_msg(object *p, qlong *item, symbol **items) {
    jpatcher *x = qor::patcher_record(p);
    if (!x || !item || !x->box)
        return nullptr;
    if (*item != 0)
        return choose(p, x, *item);
    if (items)
        offer(item, items, x);
    return nullptr;
}

} // namespace

extern "C" void jpatcher_relatedpatchers_initclass(qorclass *c) {
    using qor::as_method;
    class_addmethod(c, as_method(openoriginal_msg), "openoriginal", ATOM_CANT, 0);
    class_addmethod(c, as_method(openparent_msg), "openparent", ATOM_CANT, 0);
    class_addmethod(c, as_method(opentoppatcher_msg), "opentoppatcher", ATOM_CANT, 0);
    class_addmethod(c, as_method(contextmenu_msg), "contextmenu", ATOM_CANT, 0);
}
