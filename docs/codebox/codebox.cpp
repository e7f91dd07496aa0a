/*
** docs/codebox/codebox.cpp
** The code box class: its attributes, making it from its box dictionary
** (the code under "code"), freeing it, saving the code, the font of its
** editor and the notifications of the views it is shown in.
*/
#include "docs/codebox/codebox.h"

#include "docs/codebox/code_box_component.h"
#include "docs/editor/vov_record.h"
#include "graphics/color/color_convert.h"

#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/jgraphics.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcherview.h"
#include "qor/styles.h"
#include "qor/symbol.h"
#include "qor/translation.h"
#include "qor/sysmem.h"

#include <cstddef>
#include <cstring>
#include <mutex>
#include <new>

namespace {

// Registers the "codebox" class and handles a box's life from dictionary to save and release.
// `codebox_initclass` has to run before a box is made, since `codebox_new` allocates from
// `s_class`. Each box keeps a table of its views, which the margin and bar setters walk to update
// the components. Attribute changes arrive in `codebox_notify`, which adjusts zoom, lock, size,
// colour or font and then passes the message to the base box.
qorclass *s_class = nullptr;
std::once_flag s_once;

// Bits 0, 1 and 6: the leftmost inlet first, no drawn border, the size
// kept as given.
constexpr qlong kBoxFlags = JBOX_DRAWFIRSTIN | JBOX_NODRAWBOX | JBOX_GROWBOTH;

symbol *sym(const char *text) { return gensym(text); }

using qor::as_method;

// Allocated with sysmem because `codebox_free` releases it with `sysmem_freeptr`. The extra byte
// holds the terminator; the result is null when the allocation fails.
char *copy_text(const char *text) {
    const size_t n = std::strlen(text);
    auto *copy = static_cast<char *>(sysmem_newptr(qlong(n + 1)));
    if (copy)
        std::memcpy(copy, text, n + 1);
    return copy;
}

qlong free_item(void *item, void *) {
    object_free(item);
    return 0;
}

void *codebox_new(symbol *, qlong argc, atom *argv) {
    auto *d = static_cast<dictionary *>(object_dictionaryarg(argc, argv));
    if (!d)
        return nullptr;
    auto *x = static_cast<t_codebox *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    x->views = new (std::nothrow) std::vector<CodeBoxView>();
    x->errors = linklist_new();
    // The tests run left to right, so `jbox_new` is reached only with both containers made. On
    // failure `object_free` leads to `codebox_free`, which tests the pointers it releases.
    if (!x->views || !x->errors || jbox_new(&x->b, kBoxFlags, argc, argv) != QERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->b.b_object = &x->b.b_ob;
    const char *code = nullptr;
    if (dictionary_getstring(d, sym("code"), &code) == QERR_NONE && code)
        x->code = copy_text(code);
    // Defaults go in before the dictionary is processed, so values saved with the box replace
    // them. The views table already exists by then, because the margin and bar setters walk it; it
    // is still empty, so they only store the value.
    x->syntax = sym(".js");
    x->margin = 4;
    x->fontpanel_isfixedwidth = 1;
    x->compiletarget = nullptr;
    jbox_set_fontname(&x->b.b_ob, qor::vov_defaultfontname());
    attr_dictionary_process(x, d);
    // "dirty" is itself an attribute the dictionary may carry, so it is cleared after processing:
    // a newly made box starts unchanged.
    x->dirty = 0;
    x->wheelguard = false;
    jbox_ready(&x->b);
    return x;
}

// The views' box components delete the components; only the table goes.
void codebox_free(t_codebox *x) {
    if (x->code)
        sysmem_freeptr(x->code);
    x->code = nullptr;
    // A null table means construction stopped before `jbox_new`, so there is no base box to take
    // down.
    if (x->b.b_ob.o_magic && x->views)
        jbox_free(&x->b);
    delete x->views;
    x->views = nullptr;
    if (x->errors) {
        // The items are freed one by one first, while the list can still be walked.
        linklist_funall(x->errors, free_item, nullptr);
        linklist_chuck(x->errors);
        x->errors = nullptr;
    }
}

void jsave(t_codebox *x, dictionary *d) {
    // Runs before `x->code` is read, since it may replace the text. A box without code writes no
    // "code" entry, which `codebox_new` accepts.
    qor::codebox_updatecode(x);
    if (x->code && d)
        dictionary_appendstring(d, sym("code"), x->code);
}

qerr margin_set(t_codebox *x, void *, qlong argc, atom *argv) {
    if (argc < 1 || !argv)
        return QERR_NONE;
    const auto margin = int32_t(atom_getlong(argv));
    if (margin == x->margin)
        return QERR_NONE;
    x->margin = margin;
    for (const CodeBoxView &v : *x->views) {
        // `setMargin` only stores the number, so `resized` has to follow for the editor to move.
        // Going from 4 to 10 at zoom 1 narrows the editor of a 200 wide view from 192 to 180.
        v.component->setMargin(margin);
        v.component->resized();
    }
    return QERR_NONE;
}

// Takes effect in the layout at the next resize or zoom.
qerr insidebar_set(t_codebox *x, void *, qlong argc, atom *argv) {
    if (argc < 1 || !argv)
        return QERR_NONE;
    // Compared as on or off: a change from 1 to 5 does nothing, and the stored value is 0 or 1.
    const bool on = atom_getlong(argv) != 0;
    if (on == (x->insidebar != 0))
        return QERR_NONE;
    x->insidebar = on ? 1 : 0;
    for (const CodeBoxView &v : *x->views)
        v.component->setInsidebar(on);
    return QERR_NONE;
}

// A locked patcher makes the code read-only, except in drawer mode, where it stays editable.
void apply_locked(t_codebox *x, object *view) {
    if (CodeBoxComponent *c = qor::codebox_component_for(x, view))
        c->getCodeEditor().setReadOnly(patcherview_get_locked(view) && !x->drawermode);
}

void zoom_view(t_codebox *x, object *view) {
    if (CodeBoxComponent *c = qor::codebox_component_for(x, view))
        c->zoomTo(float(patcherview_get_zoomfactor(view)));
}

// Gives the box the view's whole size at the origin: a view of 800 by 600 at (50, 80) yields (0,
// 0, 800, 600). A failed read leaves the box's rectangle as it was.
void fill_view(t_codebox *x, object *view) {
    qrect r{};
    if (patcherview_get_rect(view, &r) != QERR_NONE)
        return;
    r.x = r.y = 0;
    jbox_set_rect_for_view(&x->b.b_ob, view, &r);
}

void textcolor_changed(t_codebox *x) {
    CodeBoxComponent *c = qor::codebox_getcbc(x);
    jrgba colour{};
    if (c && object_attr_getjrgba(x, sym("textcolor"), &colour) == QERR_NONE)
        c->getCodeEditor().setColour(juce::CodeEditorComponent::defaultTextColourId, juce_color_from_jrgba(&colour));
}

// For "attr_modified", `data` is the changed attribute and is asked for its name. The sender is
// used as a view only for zoomfactor, locked and rect; the colour and font branches ignore it.
// Names are compared by pointer, which relies on `gensym` returning one symbol per text. The base
// box receives every message, handled here or not.
void *codebox_notify(t_codebox *x, symbol *s, symbol *msg, void *sender, void *data) {
    if (msg == sym("attr_modified") && data) {
        auto *name = static_cast<symbol *>(object_method(data, sym("getname")));
        auto *view = static_cast<object *>(sender);
        if (name == sym("zoomfactor"))
            zoom_view(x, view);
        else if (name == sym("locked"))
            apply_locked(x, view);
        else if (name == sym("rect") && x->drawermode)
            fill_view(x, view);
        else if (name == sym("textcolor"))
            textcolor_changed(x);
        else if (name == sym("fontname") || name == sym("fontsize") || name == sym("fontface"))
            qor::codebox_update_font(x);
    }
    return jbox_notify(&x->b, s, msg, sender, data);
}

// The value is passed as text and parsed by the named type, so "0. 0. 200. 200." becomes four
// numbers. The attribute has to be on the class before a property is attached.
void add_prop(qorclass *c, const char *attr, const char *prop, const char *type, const char *value) {
    class_attr_addattr_parse(c, sym(attr), sym(prop), sym(type), 0, value);
}

void add_attr(qorclass *c, const char *name, const char *type, size_t offset, method setter = nullptr) {
    class_addattr(c, attr_offset_new(sym(name), sym(type), 0, nullptr, setter, qlong(offset)));
}

// The colour is four consecutive doubles starting at the offset. Marking it as a style attribute
// lets the box's style supply the value when the box has none of its own.
void add_colour(qorclass *c, const char *name, size_t offset, const char *label, const char *preview) {
    class_addattr(c, attr_offset_array_new(sym(name), sym("float64"), 4, 0, nullptr,
                                           as_method(jgraphics_attr_setrgba), 0, qlong(offset)));
    add_prop(c, name, "paint", "long", "1");
    add_prop(c, name, "preview", "symbol", preview);
    add_prop(c, name, "style", "symbol", "rgba");
    class_attr_addattr_format(c, sym(name), sym("label"), sym("symbol"), 0, "s", gensym_tr(label));
    add_prop(c, name, "save", "long", "1");
    class_attr_addattr_format(c, sym(name), sym("category"), sym("symbol"), 0, "s", gensym_tr("Color"));
    class_attr_setstyle(c, sym(name));
}

// The older default an old document that names no background takes.
void add_legacy_bgcolor(qorclass *c) {
    add_prop(c, "bgcolor", "legacydefault", "atom", "0.49019607843137 0.49803921568627 0.51764705882353 1.");
    auto *table = static_cast<dictionary *>(class_extra_lookup(c, sym("legacydefaults")));
    // An existing table is extended, not replaced, so entries already in it survive. If no table
    // can be made or stored, only the property set above remains.
    if (!table) {
        table = dictionary_new();
        if (!table || class_extra_store(c, sym("legacydefaults"), &table->d_ob) != QERR_NONE)
            return;
    }
    dictionary_appendsym(table, sym("bgcolor"), sym("bgcolor"));
}

// Each attribute is added before its properties. "patching_rect" is not added here: it comes from
// `jbox_initclass`, which `make_class` calls first.
void add_attributes(qorclass *c) {
    add_prop(c, "patching_rect", "default", "float64", "0. 0. 200. 200.");
    add_attr(c, "syntax", "symbol", offsetof(t_codebox, syntax));
    add_prop(c, "syntax", "default", "symbol", ".js");
    add_attr(c, "margin", "int32", offsetof(t_codebox, margin), as_method(margin_set));
    add_prop(c, "margin", "default", "long", "4");
    add_attr(c, "dirty", "char", offsetof(t_codebox, dirty));
    add_attr(c, "insidebar", "long", offsetof(t_codebox, insidebar), as_method(insidebar_set));
    add_prop(c, "insidebar", "default", "long", "0");
    add_attr(c, "drawermode", "char", offsetof(t_codebox, drawermode));
    add_prop(c, "drawermode", "invisible", "long", "1");
    add_colour(c, "textcolor", offsetof(t_codebox, textcolor), "Text Color", "text_letter");
    add_colour(c, "bgcolor", offsetof(t_codebox, bgcolor), "Background Color", "rect_fill");
    add_legacy_bgcolor(c);
    add_attr(c, "fontpanel_isfixedwidth", "char", offsetof(t_codebox, fontpanel_isfixedwidth));
    add_prop(c, "fontpanel_isfixedwidth", "invisible", "long", "1");
}

void make_class() {
    qorclass *c = class_new("codebox", as_method(codebox_new), as_method(codebox_free), sizeof(t_codebox),
                            nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    // Matches `codebox_new`, which takes its arguments as a dictionary and returns null without
    // one.
    c->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, JBOX_FONTATTR);
    class_addmethod(c, as_method(codebox_notify), "notify", ATOM_CANT, 0);
    class_addmethod(c, as_method(jsave), "jsave", ATOM_CANT, 0);
    class_addmethod(c, as_method(qor::codebox_updatecode), "updatecode", ATOM_CANT, 0);
    qor::codebox_addviewmethods(c);
    add_attributes(c);
    class_register(sym("box"), c);
    // Set last, so it stays null if the class could not be made.
    s_class = c;
}

} // namespace

namespace qor {

void codebox_update_font(t_codebox *x) {
    CodeBoxComponent *c = codebox_getcbc(x);
    if (!c)
        return;
    symbol *name = jbox_get_fontname(&x->b.b_ob);
    const double size = jbox_get_fontsize(&x->b.b_ob);
    int style = juce::Font::plain;
    if (jbox_get_font_weight(&x->b.b_ob) != JGRAPHICS_FONT_WEIGHT_NORMAL)
        style |= juce::Font::bold;
    if (jbox_get_font_slant(&x->b.b_ob) != JGRAPHICS_FONT_SLANT_NORMAL)
        style |= juce::Font::italic;
    // The 12 is only a starting height; `withPointHeight` replaces it with the box's size in
    // points. Bold and italic are separate bits and may both be set. A missing name becomes an
    // empty string.
    juce::Font font(juce::String::fromUTF8(name ? name->name : ""), 12.0f, style);
    c->getCodeEditor().setFont(font.withPointHeight(float(size)));
}

} // namespace qor

extern "C" {

// Later calls do nothing, even if `class_new` failed the first time, because `make_class` returns
// normally and uses up the flag.
void codebox_initclass(void) { std::call_once(s_once, make_class); }

} // extern "C"
