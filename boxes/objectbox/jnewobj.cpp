/*
** boxes/objectbox/jnewobj.cpp
** The object box ("newobj", box namespace): a box whose text names a
** class and its arguments. Made from its box dictionary, it evaluates the
** text through the class factory of its patcher's namespace (loaded
** classes, externals and abstractions on the search path), holds the
** object that results, and takes its inlets and outlets from it, so patch
** lines join the held object. Text that makes nothing leaves a failed box
** that keeps its text, its place and its connections in the document: it
** holds a placeholder object that grows the inlets and outlets its lines
** need.
*/
#include "boxes/base/box_record.h"
#include "boxes/iolets/jbox_iolets.h"
#include "boxes/boxes_entries.h"
#include "boxes/objectbox/placeholder_object.h"

#include "core/classes/class_record.h"
#include "files/translation/translation.h"
#include "patcher/patchers/class_factory.h"

#include "qor/atom.h"
#include "qor/attr.h"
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

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace {

struct jnewobj {
    jbox b;
    double bgcolor[4];
    dictionary *kept; /* the box dictionary as the document gave it */
    char *text;       /* owned; the box text, never null once made */
    char bogus;       /* the text made nothing */
};

qorclass *g_class = nullptr;
std::once_flag g_once;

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

bool has_separator(qlong argc, const atom *argv) {
    for (qlong i = 0; i < argc; i++)
        if (argv[i].a_type == ATOM_SEMI || argv[i].a_type == ATOM_COMMA)
            return true;
    return false;
}

// The creation message: the first word names the class, the rest are its
// arguments. The namespace's factory makes it; without one (no creation
// receiver bound yet) the loader is asked directly, as the receiver would.
object *evaluate(jnewobj *x, qlong argc, atom *argv) {
    if (argv[0].a_type != ATOM_SYM) {
        char first[64] = {};
        atoms_totext(first, sizeof first, 1, argv);
        size_t n = std::strlen(first);
        while (n > 0 && first[n - 1] == ' ')
            first[--n] = '\0';
        object_error(&x->b.b_ob, "%s: %s", first, gensym_tr("No such object")->name);
        return nullptr;
    }
    symbol *classname = argv[0].a_w.w_sym;
    object *factory = jpatcher_getclassfactory(x->b.b_patcher);
    if (!factory)
        return static_cast<object *>(newload(classname, argc - 1, argv + 1));
    const qlong count = std::min<qlong>(argc - 1, INT16_MAX);
    return static_cast<object *>(typedmess(factory, classname, int16_t(count), argv + 1));
}

// The held object knows its box and its patcher, whatever the allocation
// stored; a patcher arranges itself in the box.
void hold(jnewobj *x, object *made) {
    void *box = nullptr;
    if (object_obex_lookup(made, sym("#B"), &box) != QERR_NONE || box != &x->b.b_ob)
        object_obex_store(made, sym("#B"), &x->b.b_ob);
    void *patcher = nullptr;
    if (x->b.b_patcher &&
        (object_obex_lookup(made, sym("#P"), &patcher) != QERR_NONE || !patcher))
        object_obex_store(made, sym("#P"), x->b.b_patcher);
    jbox_setinlet(&x->b.b_ob, made);
}

// A placeholder in place of the object the text did not make. An empty
// box (or one told not to evaluate) is not a failure: it shows one inlet
// and one outlet, ready for lines, and is not painted as failed.
void hold_placeholder(jnewobj *x, bool failed) {
    x->bogus = failed ? 1 : 0;
    object *placeholder = jbogus_new();
    if (!placeholder)
        return;
    hold(x, placeholder);
    if (!failed) {
        jbogus_makeinlet(&x->b.b_ob, 0);
        jbogus_makeoutlet(&x->b.b_ob, 0);
    }
}

void make_object(jnewobj *x, bool noeval) {
    qlong argc = 0;
    atom *argv = nullptr;
    if (atom_setparse(&argc, &argv, x->text) != QERR_NONE) {
        hold_placeholder(x, true);
        return;
    }
    // Kept as parsed, so that scripting tells the int 100 from 100.
    jbox_set_savedtext(&x->b, argc, argv);
    if (argc <= 0 || noeval) {
        sysmem_freeptr(argv);
        hold_placeholder(x, false);
        return;
    }
    object *made = nullptr;
    if (has_separator(argc, argv))
        object_error(&x->b.b_ob, "%s", gensym_tr("object box has comma or semicolon")->name);
    else
        made = evaluate(x, argc, argv);
    sysmem_freeptr(argv);
    if (made)
        hold(x, made);
    else
        hold_placeholder(x, true);
}

void *jnewobj_new(symbol *, qlong argc, atom *argv) {
    auto *d = static_cast<dictionary *>(object_dictionaryarg(argc, argv));
    if (!d)
        return nullptr;
    auto *x = static_cast<jnewobj *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    for (double &c : x->bgcolor)
        c = 1.0;
    x->text = copy_text(box_text(d));
    x->kept = dictionary_clone(d);
    if (x->kept)
        dictionary_chuckentry(x->kept, sym("#P"));
    if (jbox_new(&x->b, JBOX_NODRAWBOX | JBOX_TEXTFIELD, argc, argv) != QERR_NONE || !x->text) {
        object_free(x);
        return nullptr;
    }
    // The box is "#B" while its object is made, so that the object learns
    // its box and the loader's errors name it; a later load must not find
    // a box bound that may be gone by then.
    symbol *pound_b = sym("#B");
    object *previous = pound_b->thing;
    pound_b->thing = &x->b.b_ob;
    qlong noeval = 0;
    if (dictionary_getlong(d, sym("noeval"), &noeval) != QERR_NONE)
        noeval = 0;
    qor::freshbox_set(true);
    make_object(x, noeval != 0);
    qor::freshbox_take();
    pound_b->thing = previous;
    jbox_ready(&x->b);
    return x;
}

void jnewobj_free(jnewobj *x) {
    if (object *held = x->b.b_object) {
        x->b.b_object = nullptr;
        // The box's header words lend the held object's chains.
        x->b.b_ob.o_inlet = nullptr;
        x->b.b_ob.o_outlet = nullptr;
        object_free(held);
    }
    jbox_free(&x->b);
    if (x->kept)
        object_free(x->kept);
    x->kept = nullptr;
    sysmem_freeptr(x->text);
    x->text = nullptr;
}

// The document's own entries come back as they came (a failed box loses
// nothing); what the box itself may have changed is written over them in
// place.
void jnewobj_appendtodictionary(jnewobj *x, dictionary *d) {
    if (!d)
        return;
    if (x->kept)
        dictionary_copyunique(d, x->kept);
    dictionary_appendsym(d, sym("qorclass"), sym("newobj"));
    if (x->b.b_id)
        dictionary_appendsym(d, sym("id"), x->b.b_id);
    atom rect[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(rect + i, x->b.b_patching_rect[i]);
    dictionary_appendatoms(d, sym("patching_rect"), 4, rect);
    if (!dictionary_hasentry(d, sym("text")))
        dictionary_appendstring(d, sym("text"), x->text);
    if (x->b.b_varname && x->b.b_varname->name[0])
        dictionary_appendsym(d, sym("varname"), x->b.b_varname);
}

qerr get_text(jnewobj *x, object *, qlong *argc, atom **argv) {
    char alloc = 0;
    if (!argc || !argv || atom_alloc(argc, argv, &alloc))
        return QERR_GENERIC;
    atom_setsym(*argv, sym(x->text ? x->text : ""));
    return QERR_NONE;
}

// The name messages about the box are posted under: the first word of a
// failed box, else the class of the object it holds.
void jnewobj_postname(jnewobj *x, symbol **name) {
    if (!name)
        return;
    if (!x->bogus) {
        *name = x->b.b_object ? object_classname(x->b.b_object) : sym("");
        return;
    }
    qlong argc = 0;
    atom *argv = nullptr;
    *name = sym("");
    if (atom_setparse(&argc, &argv, x->text) == QERR_NONE && argc > 0 &&
        argv[0].a_type == ATOM_SYM)
        *name = argv[0].a_w.w_sym;
    sysmem_freeptr(argv);
}

qerr set_readonly(jnewobj *, object *, qlong, atom *) { return QERR_NONE; }

void make_class() {
    qorclass *c = class_new("newobj", qor::as_method(jnewobj_new), qor::as_method(jnewobj_free),
                            sizeof(jnewobj), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    c->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, JBOX_TEXTFIELD | JBOX_COLOR);
    constexpr qlong READONLY_HIDDEN = 0x202;
    class_addattr(c, attribute_new(sym("text"), sym("symbol"), READONLY_HIDDEN,
                                   qor::as_method(get_text), qor::as_method(set_readonly)));
    class_addattr(c, attr_offset_array_new(sym("bgcolor"), sym("float64"), 4, 0, nullptr, nullptr,
                                           0, qlong(offsetof(jnewobj, bgcolor))));
    class_addmethod(c, qor::as_method(jnewobj_appendtodictionary), "appendtodictionary",
                    ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(jnewobj_postname), "postname", ATOM_CANT, 0);
    class_register(sym("box"), c);
    g_class = c;
}

} // namespace

extern "C" void jnewobj_initclass(void) { std::call_once(g_once, make_class); }
