/*
** boxes/objectbox/placeholder_box.cpp
** The placeholder box ("juibogus", box namespace): stands where a box's
** class could not be made. Every entry of its dictionary that names no
** attribute of its own becomes a bogus attribute that is saved again, so
** the document writes back what it read; it paints a hatched frame with
** the missing class's name.
*/
#include "boxes/objectbox/placeholder_box.h"

#include "boxes/base/box_record.h"
#include "boxes/base/boxes_hooks.h"
#include "core/classes/class_record.h"
#include "files/translation/translation.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/colors.h"
#include "qor/dictionary.h"
#include "qor/help.h"
#include "qor/jgraphics.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/utils.h"

#include <algorithm>
#include <vector>
#include <cstddef>
#include <mutex>
#include <string>

namespace {

// The box's own inlet counts, no drawn border, resized both ways.
constexpr qlong kPlaceholderFlags = 0x4B;

qorclass *g_class = nullptr;
std::once_flag g_once;

symbol *sym(const char *name) { return gensym(name); }

void ignore(juibogus *) {}

bool same_atoms(qlong n, const atom *a, qlong m, const atom *b) {
    if (n != m)
        return false;
    for (qlong i = 0; i < n; i++) {
        const bool anum = a[i].a_type == ATOM_LONG || a[i].a_type == ATOM_FLOAT;
        const bool bnum = b[i].a_type == ATOM_LONG || b[i].a_type == ATOM_FLOAT;
        if (anum || bnum) {
            if (!anum || !bnum || atom_getfloat(a + i) != atom_getfloat(b + i))
                return false;
        } else if (a[i].a_type != b[i].a_type || a[i].a_w.w_obj != b[i].a_w.w_obj) {
            return false;
        }
    }
    return true;
}

void set_char_prop(juibogus *x, symbol *attr, const char *prop) {
    atom one;
    atom_setlong(&one, 1);
    object_attr_addattr_atoms(x, attr, sym(prop), sym("char"), 0, 1, &one);
}

// One attribute, saved again and marked as standing in, for each entry
// the class knows nothing of. "arguments" and "#P" belong to loading.
void add_bogus_attributes(juibogus *x, dictionary *d) {
    qlong n = 0;
    symbol **keys = nullptr;
    if (dictionary_getkeys_ordered(d, &n, &keys) != QERR_NONE)
        return;
    for (qlong i = 0; i < n; i++) {
        symbol *key = keys[i];
        if (key == sym("arguments") || key == sym("#P") || object_attr_get(x, key))
            continue;
        qlong count = 0;
        atom *values = nullptr;
        dictionary_getatoms(d, key, &count, &values);
        if (object_addattr_atoms(x, key, sym("atom"), 0, count, values) != QERR_NONE)
            continue;
        set_char_prop(x, key, "save");
        set_char_prop(x, key, "bogus");
    }
    dictionary_freekeys(d, n, keys);
}

// Attributes a user may change on a placeholder, besides the bogus ones.
bool editable(symbol *key) {
    for (const char *name : {"id", "patching_rect", "presentation_rect", "presentation", "hidden",
                             "varname"})
        if (key == sym(name))
            return true;
    return false;
}

// The entry as the document gave it, unless the box's value of it has
// changed since: a value read back unchanged keeps its written form.
void write_entry(juibogus *x, dictionary *out, symbol *key) {
    qlong kn = 0;
    atom *kv = nullptr;
    dictionary_getatoms(x->kept, key, &kn, &kv);
    const bool own = object_attr_get(x, key) &&
                     (editable(key) || object_attr_attr_getlong(x, key, sym("bogus")));
    qlong n = 0;
    atom *v = nullptr;
    if (own && object_attr_getvalueof(x, key, &n, &v) == QERR_NONE && !same_atoms(n, v, kn, kv) &&
        n > 0) {
        if (n == 1)
            dictionary_appendatom(out, key, v);
        else
            dictionary_appendatoms(out, key, n, v);
    } else {
        symbol *one[] = {key, nullptr};
        dictionary_copyentries(x->kept, out, one);
    }
    if (v)
        sysmem_freeptr(v);
}

// In the document's order; the class it stands for is its class there.
void placeholder_appendtodictionary(juibogus *x, dictionary *d) {
    if (!d || !x->kept)
        return;
    qlong n = 0;
    symbol **keys = nullptr;
    if (dictionary_getkeys_ordered(x->kept, &n, &keys) != QERR_NONE)
        return;
    const bool named = x->realclass && x->realclass->name[0];
    for (qlong i = 0; i < n; i++) {
        if (keys[i] == sym("qorclass") && named)
            dictionary_appendsym(d, keys[i], x->realclass);
        else
            write_entry(x, d, keys[i]);
    }
    dictionary_freekeys(x->kept, n, keys);
    if (named && !dictionary_hasentry(d, sym("qorclass")))
        dictionary_appendsym(d, sym("qorclass"), x->realclass);
}

dictionary *placeholder_getkept(juibogus *x) { return x->kept; }

void make_class() {
    qorclass *c = class_new("juibogus", qor::as_method(juibogus_new),
                            qor::as_method(juibogus_free), sizeof(juibogus), nullptr, ATOM_GIMME,
                            0);
    if (!c)
        return;
    c->c_noinlet = 1;
    c->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, 0);
    for (const char *selector : {"int", "float", "bang", "list", "anything"})
        class_addmethod(c, qor::as_method(ignore), selector, ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(ignore), "mousedown", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(juibogus_paint), "paint", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(juibogus_postname), "postname", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(juibogus_helpname), "helpname", ATOM_CANT, 0);
    class_addattr(c, attr_offset_new(sym("realclass"), sym("symbol"), 0, nullptr, nullptr,
                                     offsetof(juibogus, realclass)));
    class_addmethod(c, qor::as_method(placeholder_appendtodictionary), "appendtodictionary",
                    ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(placeholder_getkept), "getkeptdictionary", ATOM_CANT, 0);
    class_register(sym("box"), c);
    g_class = c;
}

std::vector<symbol *> keys_of(dictionary *d) {
    qlong n = 0;
    symbol **keys = nullptr;
    std::vector<symbol *> out;
    if (d && dictionary_getkeys(d, &n, &keys) == QERR_NONE && keys) {
        out.assign(keys, keys + n);
        dictionary_freekeys(d, n, keys);
    }
    return out;
}

} // namespace

extern "C" {

void jbox_placeholder_initclass(void) { std::call_once(g_once, make_class); }

void *juibogus_new(symbol *, qlong argc, atom *argv) {
    auto *given = static_cast<dictionary *>(object_dictionaryarg(argc, argv));
    if (!given)
        return nullptr;
    auto *x = static_cast<juibogus *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    std::vector<symbol *> written = keys_of(given);
    if (jbox_new(&x->b, kPlaceholderFlags, argc, argv) != QERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->b.b_object = &x->b.b_ob;
    x->b.b_bogus = 1;
    x->realclass = sym("");
    x->kept = dictionary_clone(given);
    if (x->kept) {
        // The stand-in's own class defaults are no part of the missing
        // class's box: the box is written back as the document had it.
        for (symbol *key : keys_of(x->kept))
            if (key != sym("patching_rect") &&
                std::find(written.begin(), written.end(), key) == written.end())
                dictionary_deleteentry(x->kept, key);
        // "#P" came from the patcher, not from the document.
        dictionary_chuckentry(x->kept, sym("#P"));
        add_bogus_attributes(x, x->kept);
        attr_dictionary_process(x, x->kept);
        // Written back as "qorclass", in the document's own place.
        dictionary_chuckentry(x->kept, sym("realclass"));
    }
    if (!x->realclass)
        x->realclass = sym("");
    object_error(&x->b.b_ob, gensym_tr("%s: no such object")->name, x->realclass->name);
    jbox_ready(&x->b);
    return x;
}

void juibogus_free(juibogus *x) {
    jbox_free(&x->b);
    if (x->kept)
        object_free(x->kept);
    x->kept = nullptr;
}

void juibogus_postname(juibogus *x, symbol **name) {
    if (name)
        *name = x->realclass ? x->realclass : sym("");
}

void juibogus_helpname(juibogus *x, char *name) {
    if (name)
        strncpy_zero(name, x->realclass ? x->realclass->name : "", 256);
}

void juibogus_paint(juibogus *x, object *view) {
    auto context = qor::boxes_hooks().view_jgraphics;
    t_jgraphics *g = context ? context(view) : nullptr;
    qrect r{};
    if (!g || jbox_get_rect_for_view(&x->b.b_ob, view, &r) != QERR_NONE)
        return;
    jgraphics_set_source_rgba(g, 0.8, 0.8, 0.8, 1);
    jgraphics_rectangle(g, 0, 0, r.width, r.height);
    jgraphics_stroke(g);
    // The default theme's value, should the colour table not know it.
    jrgba bogus = {0.8, 0.2, 0.2, 1};
    jcolor_getcolor(sym("object_bogus_color"), &bogus, nullptr);
    bogus.alpha = 0.6;
    jgraphics_set_source_jrgba(g, &bogus);
    jgraphics_diagonal_line_fill(g, 2, 0, 0, r.width, r.height);
    const char *name = x->realclass && x->realclass->name[0] ? x->realclass->name : "juibogus";
    const std::string text = std::string("(") + name + ")";
    const jrgba grey = {0.4, 0.4, 0.4, 1};
    const qrect at = {0, 0, r.width, r.height};
    jgraphics_textbox(g, text.c_str(), &at, &grey, t_jgraphics_text_justification(9), systemfontname(),
                      0.1, 10, 24, JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_BOLD);
}

} // extern "C"
