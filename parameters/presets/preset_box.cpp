/*
** parameters/presets/preset_box.cpp
** The "preset" box: its class, attributes, inlet and outlets, and the
** messages that store, recall and clear its slots.
*/
#include "parameters/presets/preset_box.h"
#include "parameters/presets/preset_record.h"
#include "parameters/presets/vpreset.h"

#include "core/classes/class_record.h"
#include "core/messaging/dispatch.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/defer.h"
#include "qor/dictionary.h"
#include "qor/inout.h"
#include "qor/jbox.h"
#include "qor/jgraphics.h"
#include "qor/legacy.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/translation.h"

#include <cstddef>
#include <cstdio>
#include <iterator>
#include <mutex>
#include <new>

using qor::PresetBox;

namespace {

// Defines the "preset" box class and turns its messages into calls on the jpreset functions, which
// do the storing, recalling, drawing and file work. jpreset_initclass builds the class once,
// adding box basics, methods and attributes before registering it. preset_new then builds each
// instance from a dictionary: the box part, outlets and defaults come first, then the slots, and
// the saved attributes last. The slots belong to the box until preset_free deletes them.
constexpr qlong kBoxFlags = 0x1004F;

// Set only after the class is complete and registered; while it is null, preset_new makes no
// instances.
qorclass *g_class = nullptr;
std::once_flag g_once;

symbol *sym(const char *text) { return gensym(text); }

// The array index matches the left-to-right position that preset_assist describes: outlets[1]
// sends the recalled number, outlets[3] is the one for the stored number.
void make_outlets(PresetBox *x) {
    // Made right to left: each new outlet goes first.
    x->outlets[3] = intout(x);
    x->outlets[2] = outlet_new(x, "preset");
    x->outlets[1] = intout(x);
    x->outlets[0] = outlet_new(x, "preset");
}

// Returns null when the arguments hold no dictionary, the class is not ready or the allocation
// fails.
void *preset_new(symbol *, qlong argc, atom *argv) {
    auto *d = static_cast<dictionary *>(object_dictionaryarg(argc, argv));
    if (!d || !g_class)
        return nullptr;
    auto *x = static_cast<PresetBox *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    if (jbox_new(&x->b, kBoxFlags, argc, argv) != QERR_NONE) {
        object_free(x);
        return nullptr;
    }
    // The box is its own object, so b_object points back to the instance itself.
    x->b.b_object = &x->b.b_ob;
    make_outlets(x);
    // These defaults have to come before attr_dictionary_process, or they would overwrite what the
    // saved dictionary sets, such as embed or bubblesize.
    x->storagename = x->filetypename = sym("");
    x->embed = 1;
    x->bubblesize = 8;
    x->margin = x->spacing = 4;
    // Slots waiting from a vpreset are taken over, and olddatapending marks them as old data still
    // to be dealt with; otherwise the box starts with an empty set. This comes before the
    // attributes are read, because preset_data is an attribute whose setter works on this box.
    x->slots = qor::vpreset_takeover();
    if (x->slots)
        x->olddatapending = 1;
    else
        x->slots = new (std::nothrow) qor::PresetSlots;
    jbox_processlegacydefaults(&x->b, d, 0);
    attr_dictionary_process(x, d);
    // Comes last, once outlets, slots and attributes are in place, since it declares the box ready
    // for use.
    jbox_ready(&x->b);
    return x;
}

// The storage is detached while the slots still exist, and the box part is freed last because the
// earlier steps still use the instance. The pointers are cleared so that jbox_free cannot lead
// back to deleted memory.
void preset_free(PresetBox *x) {
    qor::jpreset_pattrstorage_detach(x);
    delete x->slots;
    x->slots = nullptr;
    delete x->boxlist;
    x->boxlist = nullptr;
    jbox_free(&x->b);
}

// The index is not checked, so callers must pass 0 to 3 and pick an integer outlet; an outlet that
// was not made is skipped.
void send_number(PresetBox *x, qlong outlet, qlong n) {
    if (x->outlets[outlet])
        outlet_int(static_cast<::outlet *>(x->outlets[outlet]), n);
}

// Recalls the current slot again. Slots count from one, so a current of 0 does nothing. Unlike
// preset_int, it sends no number itself.
void preset_bang(PresetBox *x) {
    if (x->current > 0)
        qor::jpreset_execute(x, x->current);
}

// The list's values are ignored; it acts as a bang.
void preset_list(PresetBox *x, symbol *, qlong, atom *) { preset_bang(x); }

// A slot whose state is 3 is neither recalled nor reported. Otherwise the number leaves outlet 1
// only after jpreset_execute has returned. Floats arrive here too, through preset_float.
void preset_int(PresetBox *x, qlong n) {
    if (qor::jpreset_getstate(x, n) == 3)
        return;
    qor::jpreset_execute(x, n);
    send_number(x, 1, n);
}

void preset_float(PresetBox *x, double f) { preset_int(x, qor::truncate_float(f)); }

void preset_storemsg(PresetBox *x, qlong n) { qor::jpreset_store(x, n); }
void preset_clearmsg(PresetBox *x, qlong n) { qor::jpreset_clear(x, n); }
// Here -1 stands for all slots. As preset_clearmsg passes its number on unchanged, "clear -1" has
// the same effect as "clearall".
void preset_clearall(PresetBox *x) { qor::jpreset_clear(x, -1); }

// A null symbol becomes the empty one, so filetypename can be read without a null check.
void preset_name(PresetBox *x, symbol *s) { x->filetypename = s ? s : sym(""); }

void preset_readmsg(PresetBox *x, symbol *s, qlong argc, atom *argv) { qor::jpreset_read(x, s, argc, argv); }
void preset_writemsg(PresetBox *x, symbol *s, qlong argc, atom *argv) { qor::jpreset_write(x, s, argc, argv); }

void preset_jsavemsg(PresetBox *x, dictionary *d) {
    if (d)
        qor::jpreset_jsave(x, d);
}

void preset_loadbangmsg(PresetBox *x) { qor::jpreset_loadbang(x); }

// The buffer must hold 256 characters. An io of 1 means the inlet and other values an outlet; an
// outlet index outside 0 to 3 leaves the buffer untouched. Only the outlet texts are translated.
void preset_assist(PresetBox *, void *, qlong io, qlong index, char *s) {
    static const char *const outlets[] = {
        "Connect to Objects to Include in a Preset", "Preset Number When Recalled",
        "Connect to Objects to Exclude From a Preset", "Preset Number When Stored"};
    if (io == 1)
        std::snprintf(s, 256, "%s", "Store or Recall Presets");
    else if (index >= 0 && index < qlong(std::size(outlets)))
        std::snprintf(s, 256, "%s", gensym_tr(outlets[index])->name);
}

void preset_stdargs(dictionary *d, symbol *, qlong argc, atom *argv) {
    if (!d)
        return;
    // Typed arguments give the box's place and size: 10 20 100 40 becomes the patching_rect 10.
    // 20. 100. 40. With fewer than four no rectangle is written, and any beyond the fourth are
    // ignored.
    if (argc >= 4) {
        atom rect[4];
        for (int i = 0; i < 4; i++)
            atom_setfloat(rect + i, atom_getfloat(argv + i));
        dictionary_appendatoms(d, sym("patching_rect"), 4, rect);
    }
    dictionary_appendlong(d, sym("bubblesize"), 8);
    dictionary_appendlong(d, sym("margin"), 4);
    dictionary_appendlong(d, sym("spacing"), 2);
}

// Sizes below 2 are raised to 2, so 1 and -5 both give 2 while 12 stays 12; there is no upper
// limit. A call without a value keeps the present size.
qerr set_bubblesize(PresetBox *x, object *, qlong argc, atom *argv) {
    if (argc > 0 && argv) {
        const qlong size = atom_getlong(argv);
        x->bubblesize = size < 2 ? 2 : size;
    }
    return QERR_NONE;
}

// The change is put off to the low-priority queue, so get_storage may still give the earlier name
// right after a set. At most one value is passed on; an empty set goes through with a count of 0
// instead of being dropped.
qerr set_storage(PresetBox *x, object *, qlong argc, atom *argv) {
    defer_low(x, qor::jpreset_pattrstorage_psto, sym("pattrstorage"), short(argc > 0 ? 1 : 0), argv);
    return QERR_NONE;
}

qerr get_storage(PresetBox *x, object *, qlong *argc, atom **argv) {
    if (!argc || !argv)
        return QERR_GENERIC;
    // Uses the caller's atom when there is room for one; otherwise allocates one, which the caller
    // then has to free.
    if (*argc < 1 || !*argv) {
        *argv = static_cast<atom *>(sysmem_newptr(sizeof(atom)));
        if (!*argv)
            return QERR_OUTOFMEM;
    }
    *argc = 1;
    atom_setsym(*argv, x->storagename ? x->storagename : sym(""));
    return QERR_NONE;
}

// Each row holds a property's name, type and value as text. The value is parsed, so a label with
// spaces carries its own inner quotes to stay one symbol. The attribute must already have been
// added to the class.
void props(qorclass *c, const char *attr, const char *const (*rows)[3], size_t n) {
    for (size_t i = 0; i < n; i++)
        class_attr_addattr_parse(c, sym(attr), sym(rows[i][0]), sym(rows[i][1]), 0, rows[i][2]);
}

// Records the default on the attribute and also lists the attribute's name in a table kept on the
// class.
void add_legacydefault(qorclass *c, const char *attr, const char *value) {
    class_attr_addattr_parse(c, sym(attr), sym("legacydefault"), sym("atom"), 0, value);
    auto *table = static_cast<dictionary *>(class_extra_lookup(c, sym("legacydefaults")));
    // The first colour creates the table and stores it on the class; later ones find it there and
    // add to it.
    if (!table) {
        table = dictionary_new();
        if (!table || class_extra_store(c, sym("legacydefaults"), &table->d_ob) != QERR_NONE)
            return;
    }
    dictionary_appendsym(table, sym(attr), sym(attr));
}

// One row for add_color. The offset must be that of a colour field in PresetBox, and stylemap is
// null for a colour that has none.
struct ColorAttr {
    const char *name, *label, *preview, *stylemap, *legacy;
    size_t offset;
};

void add_color(qorclass *c, const ColorAttr &a) {
    // The field is exposed as four doubles, so it has to be laid out as red, green, blue and alpha
    // in float64.
    class_addattr(c, attr_offset_array_new(sym(a.name), sym("float64"), 4, 0, nullptr,
                                           qor::as_method(jgraphics_attr_setrgba), 0, qlong(a.offset)));
    const char *const rows[][3] = {{"paint", "long", "1"},         {"style", "symbol", "rgba"},
                                   {"save", "long", "1"},          {"label", "symbol", a.label},
                                   {"preview", "symbol", a.preview}, {"category", "symbol", "Color"}};
    props(c, a.name, rows, std::size(rows));
    if (a.stylemap)
        class_attr_addattr_parse(c, sym(a.name), sym("stylemap"), sym("symbol"), 0, a.stylemap);
    add_legacydefault(c, a.name, a.legacy);
}

// An attribute has to exist before properties can be set on it. patching_rect, style and the font
// attributes are not added here, so jbox_initclass must have run first.
void add_attributes(qorclass *c) {
    class_attr_addattr_parse(c, sym("patching_rect"), sym("default"), sym("float64"), 0, "0. 0. 100. 40.");
    class_addattr(c, attr_offset_new(sym("embed"), sym("char"), 0, nullptr, nullptr, offsetof(PresetBox, embed)));
    static const char *const embed[][3] = {{"save", "long", "1"},        {"style", "symbol", "onoff"},
                                           {"label", "symbol", "\"Save Preset in Patcher\""},
                                           {"category", "symbol", "Behavior"}, {"basic", "long", "1"},
                                           {"default", "char", "1"}};
    props(c, "embed", embed, std::size(embed));
    class_addattr(c, attr_offset_new(sym("bubblesize"), sym("long"), 0, nullptr,
                                     qor::as_method(set_bubblesize), offsetof(PresetBox, bubblesize)));
    static const char *const bubble[][3] = {{"save", "long", "1"}, {"paint", "long", "1"},
                                            {"label", "symbol", "\"Slot Size\""},
                                            {"category", "symbol", "Appearance"}, {"default", "long", "8"}};
    props(c, "bubblesize", bubble, std::size(bubble));
    const ColorAttr colors[] = {
        {"bgcolor", "\"Background Color\"", "rect_fill", nullptr, ".94 .94 .94 1.", offsetof(PresetBox, bgcolor)},
        {"textcolor", "\"Text Color\"", "text_number", nullptr, ".5 .5 .5 1.", offsetof(PresetBox, textcolor)},
        {"stored1", "\"Stored Color\"", "rect_fill", "accentcolor", ".412 .412 .412 1.", offsetof(PresetBox, stored1)},
        {"active1", "\"Active Color\"", "rect_fill", "color", ".79 .83 1. 1.", offsetof(PresetBox, active1)},
        {"emptycolor", "\"Empty Color\"", "rect_fill", "elementcolor", ".83 .83 .83 1.", offsetof(PresetBox, emptycolor)},
    };
    for (const ColorAttr &a : colors)
        add_color(c, a);
    class_attr_addattr_parse(c, sym("bgcolor"), sym("basic"), sym("long"), 0, "1");
    // Has its own getter and setter because a set must go through the deferred attach instead of
    // writing a field.
    class_addattr(c, attribute_new(sym("pattrstorage"), sym("symbol"), 0, qor::as_method(get_storage),
                                   qor::as_method(set_storage)));
    class_attr_addattr_parse(c, sym("pattrstorage"), sym("label"), sym("symbol"), 0, "Pattrstorage");
    // Takes saved preset data in through its setter. It has no getter, is hidden, and is kept out
    // of the ordinary attribute save.
    class_addattr(c, attribute_new(sym("preset_data"), sym("object"), 0, nullptr, qor::as_method(qor::jpreset_attr_setpresetdata)));
    class_attr_addattr_parse(c, sym("preset_data"), sym("invisible"), sym("long"), 0, "1");
    class_attr_addattr_parse(c, sym("preset_data"), sym("save"), sym("long"), 0, "0");
    // Old attribute names stay known, so a document that has them can still set them. The setter
    // accepts and discards the value, which is why margin and spacing keep the 4 given in
    // preset_new.
    for (const char *old : {"active2", "bordercolor", "circlecolor", "clicked1", "clicked2", "margin", "showtrack",
                            "spacing", "stored2"}) {
        class_addattr(c, attribute_new(sym(old), sym("atom"), 0, nullptr,
                                       qor::as_method(+[](void *, object *, qlong, atom *) { return QERR_NONE; })));
        class_attr_addattr_parse(c, sym(old), sym("obsolete"), sym("long"), 0, "1");
        class_attr_addattr_parse(c, sym(old), sym("invisible"), sym("long"), 0, "1");
    }
    // Runs after the colours are added, since it marks them along with the font attributes.
    for (const char *styled : {"bgcolor", "textcolor", "stored1", "active1", "emptycolor", "fontname", "fontsize", "fontface"})
        class_attr_addattr_parse(c, sym(styled), sym("styled"), sym("long"), 0, "1");
    class_attr_addattr_parse(c, sym("style"), sym("introduced"), sym("symbol"), 0, "7.0.0");
}

// Methods marked CANT are called with plain C arguments that are not checked against a type list,
// so their signatures must match what the caller passes. The trailing 0 ends each argument list.
void add_methods(qorclass *c) {
    constexpr int CANT = ATOM_CANT;
    class_addmethod(c, qor::as_method(preset_bang), "bang", 0);
    class_addmethod(c, qor::as_method(preset_list), "list", ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(preset_int), "int", ATOM_LONG, 0);
    class_addmethod(c, qor::as_method(preset_float), "float", ATOM_FLOAT, 0);
    class_addmethod(c, qor::as_method(preset_storemsg), "store", ATOM_LONG, 0);
    class_addmethod(c, qor::as_method(preset_clearmsg), "clear", ATOM_LONG, 0);
    class_addmethod(c, qor::as_method(preset_clearall), "clearall", 0);
    class_addmethod(c, qor::as_method(preset_readmsg), "read", ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(preset_writemsg), "write", ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(preset_name), "name", ATOM_DEFSYM, 0);
    class_addmethod(c, qor::as_method(qor::jpreset_paint), "paint", CANT, 0);
    class_addmethod(c, qor::as_method(qor::jpreset_mousedown), "mousedown", CANT, 0);
    class_addmethod(c, qor::as_method(qor::jpreset_mouseup), "mouseup", CANT, 0);
    class_addmethod(c, qor::as_method(qor::jpreset_mousemove), "mousemove", CANT, 0);
    class_addmethod(c, qor::as_method(qor::jpreset_mouseleave), "mouseleave", CANT, 0);
    class_addmethod(c, qor::as_method(qor::jpreset_notify), "notify", CANT, 0);
    class_addmethod(c, qor::as_method(preset_jsavemsg), "jsave", CANT, 0);
    class_addmethod(c, qor::as_method(preset_assist), "assist", CANT, 0);
    class_addmethod(c, qor::as_method(preset_loadbangmsg), "loadbang", CANT, 0);
    class_addmethod(c, qor::as_method(preset_stdargs), "stdargs", CANT, 0);
}

void make_class() {
    qorclass *c = class_new("preset", qor::as_method(preset_new), qor::as_method(preset_free), sizeof(PresetBox),
                            nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    // Instances are to be built from a dictionary, which preset_new requires.
    c->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    // Must come before add_attributes, which sets properties on attributes the box base supplies;
    // JBOX_FONTATTR asks for the font ones.
    jbox_initclass(c, JBOX_FONTATTR);
    add_methods(c);
    add_attributes(c);
    class_register(sym("box"), c);
    g_class = c;
}

} // namespace

// Repeated or simultaneous calls build the class once. If class_new fails, make_class still
// returns normally, so it is not tried again and preset_new keeps returning null.
extern "C" void jpreset_initclass(void) { std::call_once(g_once, make_class); }
