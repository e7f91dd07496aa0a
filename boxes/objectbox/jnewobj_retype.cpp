/*
** boxes/objectbox/jnewobj_retype.cpp
** Text typed again into an object box: the held object takes it in place
** when its class says so (and a subpatcher takes a new name), otherwise
** a new box made from the new text replaces this one, keeping its id,
** name, place, stacking and lines. Class-name substitutions swap a typed
** name for a whole other text.
*/
#include "boxes/objectbox/jnewobj.h"

#include "boxes/base/box_record.h"
#include "boxes/base/boxes_hooks.h"
#include "boxes/iolets/jbox_iolets.h"

#include "core/classes/class_record.h"
#include "patcher/document/patcher_document.h"

#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/attr.h"
#include "qor/binbuf.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Applies text typed into an existing object box, and keeps the table of class-name substitutions.
// Both entry points run retype, which copies the field's text, records its first word in the
// history hooks, and then either feeds the text to the held object or builds a one-box document
// and swaps it in for this box. The swap frees the box, so whatever needs it must happen earlier.
// While the swap runs, the old object's saved state hangs on a reserved symbol for the new
// object's constructor. The substitution table has its own lock and is consulted only when a box
// is replaced.
symbol *sym(const char *text) { return gensym(text); }

// Made on first use; its texts live for the run, as callers may hold them.
std::unordered_map<symbol *, const char *> *g_substitutions = nullptr;
// Created together with the map under the lock, so a non-null map means this list exists too.
std::vector<const char *> *g_replaced_substitutions = nullptr;
// Guards both pointers and their contents, but not the use of a text after substitute_get has
// returned it.
std::mutex g_substitutions_lock;

// The first word: up to the first blank, tab, CR or LF, within the first
// 1,023 bytes.
symbol *first_word(const char *text) {
    // For "metro 500" the result is the symbol "metro". Empty text, or text that starts with a
    // blank, gives the empty symbol, and a longer word is cut at 1,023 bytes to leave room for the
    // terminator.
    char word[1024];
    size_t n = 0;
    while (n < sizeof word - 1 && text[n] && !std::strchr(" \t\r\n", text[n])) {
        word[n] = text[n];
        n++;
    }
    word[n] = '\0';
    return sym(word);
}

void record_typed(jnewobj *x, symbol *word, const char *text) {
    // Each hook is optional and tested on its own. The collection entry falls back to the "box"
    // namespace when there is no patcher or its namespace is empty.
    const qor::BoxesHooks &h = qor::boxes_hooks();
    if (h.object_typed)
        h.object_typed(word);
    if (h.userhistory_add)
        h.userhistory_add(sym("newobj"), word, sym("object"), sym(""));
    if (h.objectcollection_addtext) {
        symbol *ns =
            x->b.b_patcher ? object_attr_getsym(x->b.b_patcher, sym("classnamespace")) : nullptr;
        h.objectcollection_addtext(ns && ns->name[0] ? ns : sym("box"), sym("newobj"),
                                   sym("recent"), text);
    }
}

bool is_subpatcher_word(symbol *s) { return s == sym("p") || s == sym("patcher"); }

bool ui_word(symbol *word) {
    qorclass *k = class_findbyname(sym("box"), word);
    return k && (k->c_flags & CLASS_FLAG_UI);
}

// There are two ways to stay in place. A class with the flag accepts new text as long as the typed
// word is its own class name. A subpatcher does when both the old text, still in x->text, and the
// new word are of the subpatcher kind, so "p one" can become "p two". A box without a held object
// is always replaced.
bool takes_text_in_place(jnewobj *x, symbol *word) {
    object *o = x->b.b_object;
    if (!o)
        return false;
    qorclass *k = object_class(o);
    if (k && (k->c_flags & JNEWOBJ_CLASS_FLAG_RETYPE_IN_PLACE) && object_classname(o) == word)
        return true;
    return is_subpatcher_word(word) && qor::jnewobj_is_subpatcher_text(x->text);
}

char *copy_text(const char *text) {
    const size_t n = std::strlen(text);
    auto *out = static_cast<char *>(sysmem_newptr(qlong(n + 1)));
    if (out)
        std::memcpy(out, text, n + 1);
    return out;
}

void update_in_place(jnewobj *x, const char *text) {
    // The attribute is cleared before the object is freed, so that it never points at freed
    // memory.
    if (object_attr_get(&x->b.b_ob, sym("frozen_text"))) {
        auto *frozen = static_cast<object *>(object_attr_getobj(&x->b.b_ob, sym("frozen_text")));
        object_attr_setobj(&x->b.b_ob, sym("frozen_text"), nullptr);
        if (frozen)
            object_free(frozen);
    }
    const qlong len = qlong(std::strlen(text));
    // Both allocations are made before the stored text or atoms change, so running out of memory
    // leaves them intact.
    handle h = sysmem_newhandle(len + 1);
    char *copy = copy_text(text);
    if (!h || !copy) {
        sysmem_freehandle(h);
        sysmem_freeptr(copy);
        object_error(&x->b.b_ob, "out of memory: the text stays as it was");
        return;
    }
    std::memcpy(*h, text, size_t(len + 1));
    atombuf_text_flags(&x->b.b_boxatoms, h, len, 3);
    sysmem_freehandle(h);
    // The old text goes only now, with its replacement already in hand.
    sysmem_freeptr(x->text);
    x->text = copy;
    if (x->b.b_boxatoms)
        jbox_set_savedtext(&x->b, x->b.b_boxatoms->a_argc, x->b.b_boxatoms->a_argv);
    // The new atoms are sent to the held object as a message; an empty list is not sent.
    if (x->b.b_boxatoms && x->b.b_boxatoms->a_argc > 0)
        atombuf_eval(x->b.b_boxatoms, 0, nullptr, x->b.b_object);
}

// An attribute that cannot be read or has no values adds no entry. One value is stored as a plain
// atom, several as an array.
void append_attr(jnewobj *x, dictionary *d, const char *name) {
    qlong n = 0;
    atom *v = nullptr;
    if (object_attr_getvalueof(&x->b.b_ob, sym(name), &n, &v) == QERR_NONE && n > 0) {
        if (n == 1)
            dictionary_appendatom(d, sym(name), v);
        else
            dictionary_appendatoms(d, sym(name), n, v);
    }
    sysmem_freeptr(v);
}

void append_box_look(jnewobj *x, dictionary *d) {
    append_attr(x, d, "patching_rect");
    append_attr(x, d, "presentation_rect");
    dictionary_appendlong(d, sym("linecount"), -1);
    dictionary_appendlong(d, sym("presentation_linecount"), -1);
    // Only attributes this box has, and whose values differ from their defaults, are written. The
    // three in the next list go in even at their defaults.
    for (const char *name : {"fontname", "fontsize", "fontface", "textjustification", "color",
                             "bgcolor", "textcolor", "style"})
        if (object_attr_get(&x->b.b_ob, sym(name)) &&
            !jbox_isdefaultattribute(&x->b.b_ob, sym(name)))
            append_attr(x, d, name);
    for (const char *name : {"background", "hidden", "ignoreclick"})
        append_attr(x, d, name);
    if (x->b.b_varname && x->b.b_varname->name[0])
        dictionary_appendsym(d, sym("varname"), x->b.b_varname);
    if (x->b.b_annotation && x->b.b_annotation[0])
        dictionary_appendstring(d, sym("annotation"), x->b.b_annotation);
    if (x->b.b_hint && x->b.b_hint[0])
        dictionary_appendstring(d, sym("hint"), x->b.b_hint);
    jbox_append_boxview_attributes(&x->b, d);
}

// The old object's own account of itself, for the new object's
// constructor to take over; null when it gives none.
dictionary *old_object(jnewobj *x) {
    object *o = x->b.b_object;
    if (!o || !zgetfn(o, sym("appendtodictionary")))
        return nullptr;
    // An object without an appendtodictionary method has no state to pass on. Otherwise its class
    // name and its dictionary travel together in wrap, and the caller frees only wrap.
    dictionary *inner = dictionary_new();
    dictionary *wrap = dictionary_new();
    if (!inner || !wrap) {
        if (inner)
            object_free(inner);
        if (wrap)
            object_free(wrap);
        return nullptr;
    }
    object_method(o, sym("appendtodictionary"), inner);
    dictionary_appendsym(wrap, sym("newobj_old_object_classname"), object_classname(o));
    dictionary_appenddictionary(wrap, sym("newobj_old_object_dictionary"), &inner->d_ob);
    return wrap;
}

// {"boxes": [{"box": d}]} with the application's version; owns d.
dictionary *box_document(dictionary *d) {
    dictionary *outer = dictionary_new();
    dictionary *wrap = dictionary_new();
    atom a;
    atom_setobj(&a, wrap);
    atomarray *array = outer && wrap ? atomarray_new(1, &a) : nullptr;
    if (!array) {
        // d is released on failure as well, so the caller must not touch or free it once it has
        // been passed in.
        for (dictionary *o : {outer, wrap, d})
            if (o)
                object_free(o);
        return nullptr;
    }
    dictionary_appenddictionary(wrap, sym("box"), &d->d_ob);
    // The array takes over wrap, which holds d, so freeing the outer document releases the whole
    // tree.
    atomarray_flags(array, ATOMARRAY_OWNS_OBJECTS);
    dictionary_appendatomarray(outer, sym("boxes"), &array->a_ob);
    jpatcher_appendappversiontodictionary(outer);
    return outer;
}

void replace_box(jnewobj *x, symbol *word, const char *text) {
    dictionary *d = dictionary_new();
    if (!d)
        return;
    dictionary_appendsym(d, sym("qorclass"), sym("newobj"));
    dictionary *old = old_object(x);
    // The symbol's thing is the channel to the new object's constructor, which runs during the
    // swap. The earlier value is saved and put back, so a replacement nested inside another does
    // not lose the outer one's state.
    symbol *bound = sym("__newobj_old_object__");
    object *previous = bound->thing;
    if (old)
        bound->thing = &old->d_ob;
    if (!ui_word(word))
        append_box_look(x, d);
    // A substitution replaces the whole text, not just the word. If "tb" stands for "trigger
    // bang", typing "tb 5" makes a box with the text "trigger bang" and the 5 is dropped.
    const char *substitution = substitute_get(word);
    dictionary_appendstring(d, sym("text"), substitution ? substitution : text);
    dictionary *document = box_document(d);
    // The replace step frees this box: nothing of it is touched after.
    if (document) {
        jbox_swapme(&x->b.b_ob, &document->d_ob);
        object_free(document);
    }
    // The symbol is restored before the dictionary is freed, so it is not left pointing at freed
    // memory. This uses locals only, as the box may be gone.
    if (old) {
        bound->thing = previous;
        object_free(old);
    }
}

void retype(jnewobj *x) {
    object *field = x->b.b_textfield;
    if (!field) {
        object_error(&x->b.b_ob, "jnewobj_enter: no textfield!");
        return;
    }
    char *text = nullptr;
    qlong size = 0;
    if (zgetfn(field, sym("gettextptr")))
        object_method(field, sym("gettextptr"), &text, &size);
    if (!text) {
        object_error(&x->b.b_ob, "jnewobj_enter: textPtr is NULL!");
        return;
    }
    // An empty text on a box that holds nothing changes nothing. If an object is held, the empty
    // text goes on and is handled like any other.
    if (!text[0] && !x->b.b_object)
        return;
    // The field's text may change under what follows.
    const std::string typed(text);
    symbol *word = first_word(typed.c_str());
    // Recording reads the box's patcher, so it has to come before a replacement that may free the
    // box.
    record_typed(x, word, typed.c_str());
    if (takes_text_in_place(x, word))
        update_in_place(x, typed.c_str());
    else
        replace_box(x, word, typed.c_str());
}

} // namespace

extern "C" {

void jnewobj_enter(jnewobj *x) { retype(x); }
void jnewobj_pupdate(jnewobj *x) { retype(x); }

void substitute_set(symbol *name, qlong argc, atom *argv) {
    if (!name || argc < 1 || !argv)
        return;
    char *text = nullptr;
    qlong size = 0;
    // On success the converted text passes to the table; on failure or an empty result it is
    // released here and an existing substitution stays in force.
    if (atom_gettext(argc, argv, &size, &text, 0) != QERR_NONE || !text || !text[0]) {
        sysmem_freeptr(text);
        return;
    }
    std::lock_guard<std::mutex> hold(g_substitutions_lock);
    if (!g_substitutions) {
        g_substitutions = new std::unordered_map<symbol *, const char *>;
        g_replaced_substitutions = new std::vector<const char *>;
    }
    // An earlier text is kept, not freed: a caller may still hold it.
    const char *&entry = (*g_substitutions)[name];
    // Looking up a new name inserts a null entry, so a non-null one means the name was set before.
    if (entry)
        g_replaced_substitutions->push_back(entry);
    entry = text;
}

const char *substitute_get(symbol *name) {
    std::lock_guard<std::mutex> hold(g_substitutions_lock);
    // Before the first substitute_set there is no map and every name gives null. The returned text
    // remains valid after the lock is released, because replaced texts are kept.
    if (!g_substitutions || !name)
        return nullptr;
    auto found = g_substitutions->find(name);
    return found == g_substitutions->end() ? nullptr : found->second;
}

} // extern "C"
