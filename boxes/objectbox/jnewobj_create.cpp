/*
** boxes/objectbox/jnewobj_create.cpp
** Making an object box from its box dictionary: the object its text (or
** the document's own creation messages) makes, a subpatcher for "p" and
** "patcher", a box of a user-interface class in place of the object box,
** or a failed box holding a placeholder. Then the held object takes back
** the state the document saved for it.
*/
#include "boxes/objectbox/jnewobj.h"

#include "boxes/base/box_record.h"
#include "boxes/boxes_entries.h"
#include "boxes/iolets/jbox_iolets.h"
#include "boxes/objectbox/placeholder_object.h"
#include "boxes/text/textfield.h"

#include "core/classes/class_record.h"
#include "core/legacy/legacy_creation.h"
#include "files/translation/translation.h"
#include "patcher/editing/patcher_editing.h"
#include "patcher/patchers/class_factory.h"
#include "patcher/patchers/patcher_object.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/binbuf.h"
#include "qor/boxtext.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/loader.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/textfield.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace qor {
qorclass *jnewobj_class();
}

namespace {

// Creation flags: no drawn border, a text field, a box text buffer, the
// frame drawn when locked, the background drawn.
constexpr qlong kCreationFlags = 0x1c802;

symbol *sym(const char *text) { return gensym(text); }

char *copy_text(const char *text) {
    const size_t n = std::strlen(text);
    auto *out = static_cast<char *>(sysmem_newptr(qlong(n + 1)));
    if (out)
        std::memcpy(out, text, n + 1);
    return out;
}

// "text", or the "text" of a "textfield" sub-dictionary; empty when
// neither holds a string.
const char *box_text(dictionary *d) {
    const char *text = nullptr;
    if (dictionary_getstring(d, sym("text"), &text) == QERR_NONE && text)
        return text;
    object *field = nullptr;
    if (dictionary_getdictionary(d, sym("textfield"), &field) == QERR_NONE && field &&
        dictionary_getstring(reinterpret_cast<dictionary *>(field), sym("text"), &text) ==
            QERR_NONE &&
        text)
        return text;
    return "";
}

qlong read_long(dictionary *d, const char *key) {
    qlong v = 0;
    return dictionary_getlong(d, sym(key), &v) == QERR_NONE ? v : 0;
}

dictionary *sub_dictionary(dictionary *d, const char *key) {
    object *sub = nullptr;
    if (dictionary_getdictionary(d, sym(key), &sub) != QERR_NONE || !sub)
        return nullptr;
    return reinterpret_cast<dictionary *>(sub);
}

struct Creation {
    jnewobj *x;
    dictionary *d;
    symbol *ns;       // the patcher's class namespace
    bool donewobj;    // the document's earlier messages made the object
    bool noeval;      // do not evaluate the text
    bool placeholder; // the box asked for a placeholder: not a failure
    object *made = nullptr;
};

qlong text_count(jnewobj *x) { return x->b.b_boxatoms ? x->b.b_boxatoms->a_argc : 0; }
atom *text_atoms(jnewobj *x) { return x->b.b_boxatoms ? x->b.b_boxatoms->a_argv : nullptr; }

symbol *first_word(jnewobj *x) {
    return text_count(x) > 0 && text_atoms(x)[0].a_type == ATOM_SYM ? text_atoms(x)[0].a_w.w_sym
                                                                    : nullptr;
}

// The class the first word names when it is a user-interface class.
qorclass *ui_class_named(Creation &c) {
    symbol *word = first_word(c.x);
    qorclass *k = word ? class_findbyname_casefree(c.ns, word) : nullptr;
    return k && (k->c_flags & CLASS_FLAG_UI) ? k : nullptr;
}

// Takes from the box dictionary what the new box keeps of the old one's
// place and identity: positions from rectangles, at most two values.
void copy_position(dictionary *from, dictionary *to, const char *position, const char *rect) {
    if (dictionary_hasentry(to, sym(position)))
        return;
    qlong n = 0;
    atom *v = nullptr;
    if ((dictionary_getatoms(from, sym(position), &n, &v) != QERR_NONE || n < 1) &&
        (dictionary_getatoms(from, sym(rect), &n, &v) != QERR_NONE || n < 1))
        return;
    dictionary_appendatoms(to, sym(position), std::min<qlong>(n, 2), v);
}

dictionary *ui_dictionary(Creation &c, qorclass *k) {
    dictionary *u = dictionary_new();
    if (!u)
        return nullptr;
    dictionary_appendsym(u, sym("qorclass"), k->c_sym);
    if (text_count(c.x) > 1)
        attr_args_dictionary(u, text_count(c.x) - 1, text_atoms(c.x) + 1);
    dictionary_chuckentry(u, sym("#P"));
    dictionary_appendobject_flags(u, sym("#P"), c.x->b.b_patcher, DICTIONARY_ENTRY_REFERENCE);
    copy_position(c.d, u, "patching_position", "patching_rect");
    copy_position(c.d, u, "presentation_position", "presentation_rect");
    for (const char *key :
         {"id", "varname", "hidden", "orderfront", "orderbefore", "presentation"}) {
        symbol *keys[2] = {sym(key), nullptr};
        if (!dictionary_hasentry(u, keys[0]))
            dictionary_copyentries(c.d, u, keys);
    }
    const char *text = nullptr;
    if (!dictionary_hasentry(u, sym("boxtext")) &&
        dictionary_getstring(c.d, sym("text"), &text) == QERR_NONE && text)
        dictionary_appendstring(u, sym("boxtext"), text);
    dictionary_copyunique_defaults(u, k);
    return u;
}

// The object box gives way to a box of the user-interface class its text
// names, made where the object box stood; the patcher adds the box this
// answers. A class that fails keeps the document's entries in a
// placeholder box.
object *convert_to_ui(Creation &c, qorclass *k) {
    object *patcher = c.x->b.b_patcher;
    dictionary *u = ui_dictionary(c, k);
    object_free(&c.x->b.b_ob);
    if (!u)
        return nullptr;
    atom a;
    atom_setobj(&a, &u->d_ob);
    auto *made = static_cast<object *>(object_new_typed(c.ns, k->c_sym, 1, &a));
    if (!made)
        made = jpatcher_makejuibogus(patcher, k->c_sym, u);
    object_free(u);
    return made;
}

// The receiver a creation message is sent to.
object *creation_receiver() { return sym("#N")->thing; }

object *evaluate_text(Creation &c) {
    atom *argv = text_atoms(c.x);
    if (argv[0].a_type != ATOM_SYM) {
        char first[64] = {};
        atoms_totext(first, sizeof first, 1, argv);
        size_t n = std::strlen(first);
        while (n > 0 && first[n - 1] == ' ')
            first[--n] = '\0';
        object_error(&c.x->b.b_ob, "%s: %s", first, gensym_tr("No such object")->name);
        return nullptr;
    }
    symbol *classname = argv[0].a_w.w_sym;
    object *factory = jpatcher_getclassfactory(c.x->b.b_patcher);
    const qlong count = std::min<qlong>(text_count(c.x) - 1, INT16_MAX);
    if (!factory)
        return static_cast<object *>(newload(classname, count, argv + 1));
    g_qor_newest = nullptr;
    auto *made = static_cast<object *>(typedmess(factory, classname, int16_t(count), argv + 1));
    return made ? made : g_qor_newest;
}

// "save" atoms with their "$" arguments from the patcher's arguments.
object *evaluate_save(Creation &c) {
    qlong n = 0;
    atom *v = nullptr;
    if (dictionary_getatoms(c.d, sym("save"), &n, &v) != QERR_NONE || n < 1)
        return nullptr;
    atombuf *ab = atombuf_new(n, v);
    if (!ab)
        return nullptr;
    qlong argc = 0;
    atom *args = nullptr;
    if (c.x->b.b_patcher && object_attr_get(c.x->b.b_patcher, sym("arguments")))
        object_attr_getvalueof(c.x->b.b_patcher, sym("arguments"), &argc, &args);
    if (argc > 0)
        atombuf_replaceargs(ab, argc, args, '$', 0);
    sysmem_freeptr(args);
    object *made = qor::jnewobj_evaluate_document_messages(c.x, ab->a_argc, ab->a_argv);
    atombuf_free(ab);
    return made;
}

// Step 6: an embedded subpatcher from the document's "patcher"
// dictionary, or a new empty one.
object *make_subpatcher(Creation &c) {
    object *patcher = c.x->b.b_patcher;
    dictionary *sub = sub_dictionary(c.d, "patcher");
    dictionary *made_here = nullptr;
    if (sub) {
        qlong argc = 0;
        atom *args = nullptr;
        if (patcher && object_attr_get(patcher, sym("arguments")))
            object_attr_getvalueof(patcher, sym("arguments"), &argc, &args);
        if (argc > 0)
            dictionary_appendatoms(sub, sym("arguments"), argc, args);
        sysmem_freeptr(args);
        dictionary_appendlong(sub, sym("vol"), 0);
    } else {
        sub = made_here = dictionary_new();
        if (!sub)
            return nullptr;
        dictionary_appendlong(sub, sym("visible"), 1);
        dictionary_appendlong(sub, sym("locked"), 0);
        symbol *tmpl = patcher ? object_attr_getsym(patcher, sym("subpatcher_template")) : nullptr;
        if (tmpl && tmpl->name[0])
            dictionary_appendsym(sub, sym("newobj_subpatcher_template"), tmpl);
    }
    dictionary_appendobject_flags(sub, sym("###box###"), &c.x->b.b_ob, DICTIONARY_ENTRY_REFERENCE);
    if (c.ns != sym("box"))
        dictionary_appendsym(sub, sym("classnamespace"), c.ns);
    atom a;
    atom_setobj(&a, &sub->d_ob);
    auto *made = static_cast<object *>(object_new_typed(sym("nobox"), sym("jpatcher"), 1, &a));
    g_qor_newest = made;
    dictionary_deleteentry(sub, sym("arguments"));
    dictionary_chuckentry(sub, sym("###box###"));
    if (made_here)
        object_free(made_here);
    return made;
}

bool is_subpatcher_word(symbol *s) { return s == sym("p") || s == sym("patcher"); }

// The object the document's earlier messages made, unless another box
// already holds it: a document that says so wrongly must not give one
// object two boxes to be freed by.
object *newest_unheld(jnewobj *x) {
    object *o = g_qor_newest;
    void *box = nullptr;
    if (!o || (object_obex_lookup(o, sym("#B"), &box) == QERR_NONE && box && box != &x->b.b_ob))
        return nullptr;
    return o;
}

// Step 5: what evaluating the box makes; c.placeholder when the box asks
// for one without failing.
object *evaluate(Creation &c) {
    if (!c.donewobj && is_subpatcher_word(first_word(c.x)) && c.ns == sym("box"))
        return make_subpatcher(c);
    if (dictionary_hasentry(c.d, sym("save")))
        return evaluate_save(c);
    if (c.donewobj)
        return newest_unheld(c.x);
    if (atombuf_misc(c.x->b.b_boxatoms) & 2) {
        object_error(&c.x->b.b_ob, "%s", gensym_tr("object box has comma or semicolon")->name);
        return nullptr;
    }
    if (c.noeval || text_count(c.x) < 1) {
        c.placeholder = true;
        return nullptr;
    }
    return evaluate_text(c);
}

// The held object knows its box and its patcher, whatever the allocation
// stored; a patcher arranges itself in the box.
void hold(jnewobj *x, object *made) {
    void *box = nullptr;
    if (object_obex_lookup(made, sym("#B"), &box) != QERR_NONE || box != &x->b.b_ob) {
        if (box)
            object_obex_store(made, sym("#B"), nullptr);
        object_obex_store(made, sym("#B"), &x->b.b_ob);
        void *patcher = nullptr;
        if (x->b.b_patcher &&
            (object_obex_lookup(made, sym("#P"), &patcher) != QERR_NONE || !patcher))
            object_obex_store(made, sym("#P"), x->b.b_patcher);
    }
    jbox_setinlet(&x->b.b_ob, made);
    g_qor_newest = nullptr;
}

// A placeholder in place of the object the text did not make. An empty
// box (or one told not to evaluate) is not a failure: it shows one inlet
// and one outlet, ready for lines, and is not painted as failed.
void hold_placeholder(jnewobj *x, bool failed) {
    x->b.b_bogus = failed ? 1 : 0;
    object *placeholder = nullptr;
    if (object *receiver = creation_receiver(); receiver && zgetfn(receiver, sym("jbogus")))
        placeholder = static_cast<object *>(object_method(receiver, sym("jbogus")));
    if (!placeholder)
        placeholder = jbogus_new();
    if (!placeholder)
        return;
    hold(x, placeholder);
    if (!failed) {
        jbogus_makeinlet(&x->b.b_ob, 0);
        jbogus_makeoutlet(&x->b.b_ob, 0);
    }
}

void set_textfield(jnewobj *x) {
    object *field = x->b.b_textfield;
    if (!field)
        return;
    qor::textfield_typedasbox(field);
    jnewobj_settextmargins(x, x->b.b_patcher);
}

// Steps 3 to 10. Answers another box when the text named a
// user-interface class (the object box is then gone), else x.
object *make_object(Creation &c) {
    jnewobj *x = c.x;
    bool ui_made_once = false;
    for (;;) {
        if (!jpatcher_loading_eventcontext() || ui_made_once)
            if (qorclass *k = ui_class_named(c))
                return convert_to_ui(c, k);
        qor::freshbox_set(true);
        object *made = evaluate(c);
        qor::freshbox_take();
        if (made && qor::jnewobj_is_ui_object(made)) {
            if (g_qor_newest == made)
                g_qor_newest = nullptr;
            object_free(made);
            // Evaluation that keeps making user-interface objects from
            // text that names none would never end: one retry, then the
            // box fails.
            if (ui_made_once) {
                made = nullptr;
            } else {
                ui_made_once = true;
                continue;
            }
        }
        if (made)
            hold(x, made);
        else
            hold_placeholder(x, !c.placeholder);
        return &x->b.b_ob;
    }
}

} // namespace

namespace qor {

bool jnewobj_is_ui_object(object *o) {
    qorclass *k = o ? object_class(o) : nullptr;
    return k && (k->c_flags & CLASS_FLAG_UI);
}

bool jnewobj_is_subpatcher_text(const char *text) {
    if (!text)
        return false;
    while (*text == ' ' || *text == '\t')
        text++;
    const size_t n = std::strcspn(text, " \t\r\n");
    return (n == 1 && text[0] == 'p') || (n == 7 && std::strncmp(text, "patcher", 7) == 0);
}

} // namespace qor

extern "C" {

void *jnewobj_new(symbol *, qlong argc, atom *argv) {
    auto *d = static_cast<dictionary *>(object_dictionaryarg(argc, argv));
    if (!d)
        return nullptr;
    auto *x = static_cast<jnewobj *>(object_alloc(qor::jnewobj_class()));
    if (!x)
        return nullptr;
    for (double &c : x->bgcolor)
        c = 1.0;
    x->text = copy_text(box_text(d));
    x->kept = dictionary_clone(d);
    if (x->kept)
        dictionary_chuckentry(x->kept, sym("#P"));
    // The box is "#B" while its object is made, so that the object learns
    // its box and the loader's errors name it; afterwards the binding goes
    // back, so that no later load finds a box that may be gone by then.
    symbol *pound_b = sym("#B");
    object *previous = pound_b->thing;
    pound_b->thing = &x->b.b_ob;
    jbox_processlegacydefaults(&x->b, d, 0);
    if (jbox_new(&x->b, kCreationFlags, argc, argv) != QERR_NONE || !x->text) {
        pound_b->thing = previous;
        object_free(x);
        return nullptr;
    }
    Creation c{x, d, sym("box"), read_long(d, "donewobj") != 0, read_long(d, "noeval") != 0, false};
    if (x->b.b_patcher) {
        symbol *ns = object_attr_getsym(x->b.b_patcher, sym("classnamespace"));
        c.ns = ns && ns->name[0] ? ns : sym("box");
    }
    if (!c.donewobj)
        g_qor_newest = nullptr;
    // Kept as parsed, so that scripting tells the int 100 from 100.
    if (text_count(x) > 0)
        jbox_set_savedtext(&x->b, text_count(x), text_atoms(x));
    object *result = make_object(c);
    // Whatever the text made is held now, or gone: no later box may take
    // it as its own.
    g_qor_newest = nullptr;
    if (result != &x->b.b_ob) {
        pound_b->thing = previous;
        return result;
    }
    qor::jnewobj_restore_state(x, d);
    pound_b->thing = previous;
    set_textfield(x);
    if (jpatcher_is_patcher(x->b.b_object) && is_subpatcher_word(first_word(x)))
        typedmess(x->b.b_object, first_word(x),
                  int16_t(std::min<qlong>(text_count(x) - 1, INT16_MAX)), text_atoms(x) + 1);
    attr_dictionary_process(x, d);
    jbox_ready(&x->b);
    return x;
}

} // extern "C"
