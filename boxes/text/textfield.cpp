/*
** boxes/text/textfield.cpp
** The text field object: its class and attributes, creation with its
** first text buffer, freeing, the edit view, writing the text into a
** box dictionary, and the editing options of a box the user types.
*/
#include "boxes/text/textfield.h"

#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/textfield.h"

#include <cstddef>
#include <mutex>

namespace {

// The first buffer: 31 bytes of text and the terminating zero.
constexpr qlong kFirstCapacity = 31;
// Nobody sets it through the attribute layer from outside.
constexpr qlong kReadOnly = ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET;

std::once_flag g_once;
qorclass *g_class = nullptr;

symbol *sym(const char *name) { return gensym(name); }

// One row per char-sized option, used twice: add_attributes takes the name, offset and access to
// publish it, and set_initial takes the offset and initial value to fill it. A field of another
// size must not be listed, since both treat the offset as a single char.
struct Flag {
    const char *name;
    size_t offset;
    char initial;
    qlong access;
};

// Takes the attribute name and the offset from the same word, so the two cannot disagree:
// TF_FLAG(wordwrap, 1) becomes the name "wordwrap", the offset of wordwrap, initial value 1 and
// access 0. "ready" is written out in full because it needs kReadOnly.
#define TF_FLAG(name, initial) {#name, offsetof(t_textfield, name), initial, 0}
constexpr Flag kFlags[] = {
    TF_FLAG(editwhenunlocked, 0), TF_FLAG(editonclick, 1), TF_FLAG(selectallonedit, 1),
    TF_FLAG(noactivate, 0),       TF_FLAG(readonly, 0),    TF_FLAG(wordwrap, 1),
    TF_FLAG(useellipsis, 0),      TF_FLAG(autoscroll, 0),  TF_FLAG(wantsreturn, 1),
    TF_FLAG(wantstab, 0),         TF_FLAG(autofixwidth, 0), TF_FLAG(isediting, 0),
    TF_FLAG(underline, 0),        TF_FLAG(dontsave, 0),    TF_FLAG(visible, 1),
    {"ready", offsetof(t_textfield, ready), 0, kReadOnly},
    TF_FLAG(justification, 1),    TF_FLAG(ownertextcolor, 0),
};
#undef TF_FLAG

// No getter or setter is given for these attributes, so the attribute layer reads and writes the
// record at the offsets directly. The type named here must therefore match the field's C type, and
// the arrays their length of 4.
void add_attributes(qorclass *c) {
    class_addattr(c, attr_offset_new(sym("owner"), sym("object"), kReadOnly, nullptr, nullptr,
                                     offsetof(t_textfield, owner)));
    class_addattr(c, attr_offset_array_new(sym("textcolor"), sym("float64"), 4, 0, nullptr, nullptr,
                                           0, offsetof(t_textfield, textcolor)));
    class_addattr(c, attr_offset_array_new(sym("textmargins"), sym("float64"), 4, 0, nullptr,
                                           nullptr, 0, offsetof(t_textfield, textmargins)));
    class_addattr(c, attr_offset_new(sym("emptytext"), sym("symbol"), 0, nullptr, nullptr,
                                     offsetof(t_textfield, emptytext)));
    class_addattr(c, attr_offset_new(sym("editview"), sym("object"), kReadOnly, nullptr, nullptr,
                                     offsetof(t_textfield, editview)));
    for (const Flag &f : kFlags)
        class_addattr(c, attr_offset_new(sym(f.name), sym("char"), f.access, nullptr, nullptr,
                                         qlong(f.offset)));
}

// ATOM_CANT marks methods that take plain C arguments such as pointers, not atoms. A caller must
// pass exactly the arguments of the C function, as nothing checks them on the way.
void add_methods(qorclass *c) {
    using qor::as_method;
    class_addmethod(c, as_method(textfield_settext), "settext", ATOM_CANT, 0);
    class_addmethod(c, as_method(textfield_appendtext), "appendtext", ATOM_CANT, 0);
    class_addmethod(c, as_method(textfield_prependtext), "prependtext", ATOM_CANT, 0);
    class_addmethod(c, as_method(textfield_gettextptr), "gettextptr", ATOM_CANT, 0);
    class_addmethod(c, as_method(textfield_getptr), "getptr", ATOM_CANT, 0);
    class_addmethod(c, as_method(textfield_getptr_forview), "getptr_forview", ATOM_CANT, 0);
    class_addmethod(c, as_method(textfield_seteditview), "seteditview", ATOM_CANT, 0);
    class_addmethod(c, as_method(textfield_notifytextchanged), "textchanged", ATOM_CANT, 0);
    class_addmethod(c, as_method(textfield_notify), "notify", ATOM_CANT, 0);
    class_addmethod(c, as_method(textfield_createfont), "createfont", ATOM_CANT, 0);
    class_addmethod(c, as_method(textfield_newtextlayout), "newtextlayout", ATOM_CANT, 0);
    class_addmethod(c, as_method(textfield_paint), "paint", ATOM_CANT, 0);
    class_addmethod(c, as_method(textfield_getlayoutinfo), "getlayoutinfo", ATOM_CANT, 0);
    class_addmethod(c, as_method(textfield_appendtodictionary), "appendtodictionary", ATOM_CANT,
                    0);
}

void make_class() {
    qorclass *c = class_new("textfield", qor::as_method(textfield_new), qor::as_method(textfield_free),
                            sizeof(t_textfield), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    // Attributes and methods are in place before the class is registered, and g_class is set last,
    // so a class that could not be made leaves it null.
    add_attributes(c);
    add_methods(c);
    class_register(sym("nobox"), c);
    g_class = c;
}

void set_initial(t_textfield *x, object *owner) {
    x->owner = owner;
    // Counts text bytes without the terminating zero, and must agree with the buffer of
    // kFirstCapacity + 1 bytes that textfield_new allocates.
    x->capacity = kFirstCapacity;
    // Only the alpha is written; red, green and blue stay 0 from the fresh record, which gives
    // opaque black.
    x->textcolor[3] = 1;
    const double margins[4] = {4, 3, 4, 3};
    for (int i = 0; i < 4; i++)
        x->textmargins[i] = margins[i];
    x->emptytext = sym("");
    // Writes the bytes straight into the record without going through the attributes, so nobody is
    // notified while the field is half built.
    for (const Flag &f : kFlags)
        reinterpret_cast<char *>(x)[f.offset] = f.initial;
}

dictionary *dictionary_of(qlong argc, atom *argv) {
    // The dictionary is optional: a missing second argument, or one that is not an object, gives
    // null and the field starts empty.
    if (argc < 2 || atom_gettype(argv + 1) != ATOM_OBJ)
        return nullptr;
    auto *d = static_cast<object *>(atom_getobj(argv + 1));
    // An object atom can carry an object of any class, so the class name is tested before the
    // cast.
    return d && object_classname(d) == sym("dictionary") ? reinterpret_cast<dictionary *>(d)
                                                         : nullptr;
}

} // namespace

namespace qor {

void textfield_typedasbox(object *field) {
    if (!field)
        return;
    // Changes what set_initial chose for a plain field: editing in an unlocked view and automatic
    // width go from 0 to 1, editing on a click and accepting Return from 1 to 0.
    object_attr_setlong(field, sym("editwhenunlocked"), 1);
    textfield_set_autofixwidth(field, 1);
    textfield_set_editonclick(field, 0);
    textfield_set_wantsreturn(field, 0);
}

} // namespace qor

extern "C" {

// textfield_new calls this as well, so the first field makes the class if nobody did before;
// call_once lets later calls pass through.
void textfield_initclass(void) { std::call_once(g_once, make_class); }

void *textfield_new(symbol *, qlong argc, atom *argv) {
    // The owner is required and is checked before anything is allocated, so this refusal has
    // nothing to release.
    if (argc < 1 || !argv || atom_gettype(argv) != ATOM_OBJ || !atom_getobj(argv)) {
        error("textfield_new: first parameter needs to be the owner.");
        return nullptr;
    }
    textfield_initclass();
    // Obtained before the object, so no field ever exists without a text. The 32 cleared bytes
    // already form an empty, terminated string.
    auto *text = static_cast<char *>(sysmem_newptrclear(kFirstCapacity + 1));
    if (!text) {
        error("textfield_new: can't allocate text buffer.");
        return nullptr;
    }
    auto *x = static_cast<t_textfield *>(object_alloc(g_class));
    if (!x) {
        // No field owns the buffer yet, so textfield_free will not run and it has to be released
        // here.
        sysmem_freeptr(text);
        return nullptr;
    }
    // Capacity and buffer must both be set before textfield_settext below, which works on them.
    set_initial(x, static_cast<object *>(atom_getobj(argv)));
    x->text = text;
    object_obex_autostimulate_set(x, 1);
    const char *initial = nullptr;
    // Reads the same "text" key that textfield_appendtodictionary writes, so a saved box gets its
    // text back. Without the key, or with a null string, the field keeps its empty text.
    if (dictionary *d = dictionary_of(argc, argv);
        d && dictionary_getstring(d, sym("text"), &initial) == QERR_NONE && initial)
        textfield_settext(x, initial);
    return x;
}

void textfield_free(t_textfield *x) {
    if (!x)
        return;
    // The cached font is owned by the field and goes with it; the owner and the edit view are only
    // referred to and are left alone.
    textfield_invalidatecache(x);
    sysmem_freeptr(x->text);
    x->text = nullptr;
}

// Only the font is released. The cached sizes and line count keep their old numbers, and a null
// cachedfont is what tells that they no longer hold. Calling it again is harmless, as the null
// pointer stops it.
void textfield_invalidatecache(t_textfield *x) {
    if (x && x->cachedfont) {
        jfont_destroy(x->cachedfont);
        x->cachedfont = nullptr;
    }
}

// A view starts editing and null ends it. The view is stored as given and is not freed with the
// field, so whoever set it must pass null when it goes away.
void textfield_seteditview(t_textfield *x, object *view) {
    if (!x)
        return;
    x->editview = view;
    x->isediting = view ? 1 : 0;
}

void textfield_appendtodictionary(t_textfield *x, dictionary *d) {
    // Writes the current buffer as a string under "text"; an empty text is written too, as no test
    // for it is made.
    if (x && d)
        dictionary_appendstring(d, sym("text"), x->text);
}

} // extern "C"
