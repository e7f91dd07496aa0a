/*
** tests/boxes/objectbox/objectbox_fixture.h
** Classes the object-box tests make boxes of: a recorder that logs its
** arguments, attribute settings and messages and saves itself; one that
** takes re-typed text in place; a user-interface box class; a class
** whose constructor answers a user-interface object; a text field that
** answers the text the test typed.
*/
#pragma once

#include "boxes/objectbox/jnewobj.h"
#include "core/classes/class_record.h"
#include "patcher/patcher_fixture.h"
#include "support/atom_builders.h"
#include "support/class_helpers.h"
#include "support/object_box.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/binbuf.h"
#include "qor/dictionary.h"
#include "qor/inout.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/sysmem.h"

#include <string>
#include <vector>

namespace qor::test {

// A static inside an inline function gives the whole test program one log, whichever source file
// appends to it. Constructors, attribute setters and message methods push a line as they run, so
// the order of lines is the order of calls, and ObjectBoxTest empties it before each test.
inline std::vector<std::string> &oc_log() {
    static std::vector<std::string> log;
    return log;
}

inline std::string oc_text(qlong argc, atom *argv) { return atoms_as_text(argc, argv); }

// The object header comes first so that a pointer to the record also serves as a pointer to its
// object. The string is held by pointer because object_alloc hands back plain memory in which no
// C++ constructor has run; oc_rec_new_in creates it and oc_rec_free deletes it.
struct OcRec {
    object ob;
    outlet *out;
    qlong alpha, beta, gamma, parameter_enable;
    std::string *args;
};

// Null until oc_make_classes has run, which also uses it as the sign that all the classes exist.
// The constructors allocate from these holders, so they must be filled before a box is made.
inline qorclass *&oc_rec_class() {
    static qorclass *c = nullptr;
    return c;
}
inline qorclass *&oc_inplace_class() {
    static qorclass *c = nullptr;
    return c;
}

// Shared by both recorder classes: a constructor is not told which class it was called for, so
// each wrapper passes its own.
inline void *oc_rec_new_in(qorclass *c, qlong argc, atom *argv) {
    auto *x = static_cast<OcRec *>(object_alloc(c));
    if (!x)
        return nullptr;
    x->out = c_outlet_new(x, nullptr);
    // Matches the default "9" declared for gamma in oc_make_rec. It is stored directly and not
    // through the setter, so making an object logs no "gamma" line.
    x->gamma = 9;
    x->args = new std::string(oc_text(argc, argv));
    oc_log().push_back("new " + *x->args);
    return x;
}
inline void *oc_rec_new(symbol *, qlong argc, atom *argv) {
    return oc_rec_new_in(oc_rec_class(), argc, argv);
}
inline void *oc_inplace_new(symbol *, qlong argc, atom *argv) {
    return oc_rec_new_in(oc_inplace_class(), argc, argv);
}
inline void oc_rec_free(OcRec *x) { delete x->args; }
inline void oc_rec_int(OcRec *x, qlong n) { oc_log().push_back("int " + std::to_string(n)); }
// Logs the selector, then a space and the arguments only if there are some, so a bare message such
// as "reset" is logged with no trailing space.
inline void oc_rec_anything(OcRec *x, symbol *s, qlong argc, atom *argv) {
    oc_log().push_back(std::string(s->name) + (argc ? " " + oc_text(argc, argv) : ""));
}
inline void oc_rec_dblclick(OcRec *) { oc_log().push_back("dblclick"); }
inline void *oc_rec_enumerate(OcRec *, void *a, void *b) {
    // The pointers are logged as numbers, so a test can pass small made-up values: a of 3 and a
    // null b give "enumerate 3 0".
    oc_log().push_back("enumerate " + std::to_string(reinterpret_cast<intptr_t>(a)) + " " +
                       std::to_string(reinterpret_cast<intptr_t>(b)));
    return nullptr;
}
inline void oc_rec_save(OcRec *x, binbuf *b) {
    // Writes two symbols and a fixed number whatever the object holds, so a test can tell this
    // text from what a box would write of itself. The cast matters: the arguments are variadic,
    // and a plain int would not have the width that the "l" expects.
    binbuf_vinsert(b, "ssl", gensym("#N"), gensym("oc_rec"), qlong(42));
}

// Makes one logging setter per field. Setting with no arguments stores 0, and the line shows the
// value after it was stored: alpha set to 5 logs "alpha 5", and set to nothing logs "alpha 0".
#define OC_SETTER(field)                                                                           \
    inline qerr oc_set_##field(OcRec *x, object *, qlong argc, atom *argv) {                       \
        x->field = argc ? atom_getlong(argv) : 0;                                                  \
        oc_log().push_back(std::string(#field " ") + std::to_string(x->field));                    \
        return QERR_NONE;                                                                          \
    }
OC_SETTER(alpha)
OC_SETTER(beta)
OC_SETTER(gamma)
OC_SETTER(parameter_enable)
#undef OC_SETTER

inline qorclass *oc_make_rec(const char *name, method ctor, bool in_place) {
    qorclass *c = class_new(name, ctor, M(oc_rec_free), sizeof(OcRec), nullptr, ATOM_GIMME, 0);
    class_addmethod(c, M(oc_rec_int), "int", ATOM_LONG, 0);
    class_addmethod(c, M(oc_rec_anything), "anything", ATOM_GIMME, 0);
    // The in-place class gets only the flag. It has no save, dblclick or enumerate method, so
    // those three log lines can come from oc_rec alone.
    if (in_place) {
        c->c_flags |= JNEWOBJ_CLASS_FLAG_RETYPE_IN_PLACE;
    } else {
        class_addmethod(c, M(oc_rec_save), "save", ATOM_CANT, 0);
        class_addmethod(c, M(oc_rec_dblclick), "dblclick", ATOM_CANT, 0);
        class_addmethod(c, M(oc_rec_enumerate), "objectspecific_enumerate", ATOM_CANT, 0);
    }
    // Each attribute made here is marked to be saved and is given a default as text to parse. The
    // setter is passed along with the offset, so a change goes through the log as well as into the
    // field.
    auto attr = [c](const char *n, method setter, size_t at, const char *def) {
        class_addattr(c, attr_offset_new(gensym(n), gensym("long"), 0, nullptr, setter, qlong(at)));
        class_attr_addattr_parse(c, gensym(n), gensym("save"), gensym("long"), 0, "1");
        class_attr_addattr_parse(c, gensym(n), gensym("default"), gensym("long"), 0, def);
    };
    attr("alpha", M(oc_set_alpha), offsetof(OcRec, alpha), "0");
    attr("beta", M(oc_set_beta), offsetof(OcRec, beta), "0");
    attr("gamma", M(oc_set_gamma), offsetof(OcRec, gamma), "9");
    // Added without the helper above, so unlike the other three it carries neither a save mark nor
    // a default; setting it is still logged.
    class_addattr(c, attr_offset_new(gensym("parameter_enable"), gensym("long"), 0, nullptr,
                                     M(oc_set_parameter_enable),
                                     qlong(offsetof(OcRec, parameter_enable))));
    class_register(gensym("box"), c);
    return c;
}

// A user-interface box: made only from a box dictionary, which it keeps
// a copy of for the test to read.
struct OcUi {
    jbox b;
    dictionary *given;
};
inline qorclass *&oc_ui_class() {
    static qorclass *c = nullptr;
    return c;
}
inline void *oc_ui_new(symbol *, qlong argc, atom *argv) {
    // Without a dictionary among the arguments the constructor answers null before anything is
    // allocated, so plain typed arguments make no object.
    auto *d = static_cast<dictionary *>(object_dictionaryarg(argc, argv));
    if (!d)
        return nullptr;
    auto *x = static_cast<OcUi *>(object_alloc(oc_ui_class()));
    if (!x)
        return nullptr;
    if (jbox_new(&x->b, 0, argc, argv) != QERR_NONE) {
        object_free(x);
        return nullptr;
    }
    // The argument belongs to the caller, so the object keeps its own copy, which oc_ui_free
    // releases. jbox_ready comes last, when the fields of the box are filled in.
    x->given = dictionary_clone(d);
    jbox_ready(&x->b);
    return x;
}
inline void oc_ui_free(OcUi *x) {
    jbox_free(&x->b);
    if (x->given)
        object_free(x->given);
}

// A plain object of a user-interface class, and a class whose
// constructor answers one.
inline qorclass *&oc_uiplain_class() {
    static qorclass *c = nullptr;
    return c;
}
// Counts constructor calls over the whole run. SetUp does not reset it, so a test has to compare
// it with a value read beforehand.
inline int &oc_sneaky_calls() {
    static int n = 0;
    return n;
}
// Answers an object of a different class from the one asked for, and one that carries the
// user-interface flag. The call is counted first, so it shows even if the allocation fails.
inline void *oc_sneaky_new(symbol *, qlong, atom *) {
    oc_sneaky_calls()++;
    return object_alloc(oc_uiplain_class());
}

// The text field the tests type into; text null answers no text.
struct OcField {
    // The text is borrowed, not copied: the string given to type_into must live as long as the
    // field may be asked for it.
    object ob;
    const char *text;
};
inline qorclass *&oc_field_class() {
    static qorclass *c = nullptr;
    return c;
}
inline void oc_field_gettextptr(OcField *f, char **text, qlong *size) {
    *text = const_cast<char *>(f->text);
    *size = f->text ? qlong(std::strlen(f->text)) : 0;
}

inline void oc_make_classes() {
    // The classes are made once for the whole program, however many tests run; later calls stop
    // here.
    if (oc_rec_class())
        return;
    oc_rec_class() = oc_make_rec("oc_rec", M(oc_rec_new), false);
    oc_inplace_class() = oc_make_rec("oc_inplace", M(oc_inplace_new), true);
    qorclass *ui =
        class_new("oc_ui", M(oc_ui_new), M(oc_ui_free), sizeof(OcUi), nullptr, ATOM_GIMME, 0);
    // Goes with oc_ui_new, which accepts nothing but a dictionary.
    ui->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(ui, 0);
    class_register(gensym("box"), ui);
    ui->c_flags |= CLASS_FLAG_UI;
    oc_ui_class() = ui;
    // Registered under "nobox" and without a constructor, so it is kept out of the "box" names;
    // oc_sneaky_new allocates it straight from the class pointer.
    qorclass *plain = class_new("oc_uiplain", nullptr, nullptr, sizeof(object), nullptr, 0);
    class_register(gensym("nobox"), plain);
    plain->c_flags |= CLASS_FLAG_UI;
    oc_uiplain_class() = plain;
    // This class has no user-interface flag of its own, so nothing about it tells in advance what
    // its constructor will answer.
    class_register(gensym("box"), class_new("oc_sneaky", M(oc_sneaky_new), nullptr, sizeof(object),
                                            nullptr, ATOM_GIMME, 0));
    qorclass *field = class_new("oc_field", nullptr, nullptr, sizeof(OcField), nullptr, 0);
    class_addmethod(field, M(oc_field_gettextptr), "gettextptr", ATOM_CANT, 0);
    class_register(gensym("nobox"), field);
    oc_field_class() = field;
}

class ObjectBoxTest : public PatcherTest {
protected:
    void SetUp() override {
        PatcherTest::SetUp();
        oc_make_classes();
        // The log outlives each test, so it is emptied here, before the test makes its first box.
        oc_log().clear();
        p = patcher();
    }
    object *objectbox(const char *text, dictionary *extra = nullptr) {
        return make_object_box(p, text, extra);
    }
    // The cast is unchecked: use it only for a box that holds an oc_rec or oc_inplace object.
    static OcRec *rec(object *box) { return reinterpret_cast<OcRec *>(jbox_get_object(box)); }
    // Ends an edit of the box's text with that text, as the in-box editor
    // does; null text: the field has none.
    static void type_into(object *box, const char *text) {
        auto *b = reinterpret_cast<jbox *>(box);
        // The box's own field takes the text as the editor leaves it.
        if (text && b->b_textfield && zgetfn(b->b_textfield, gensym("gettextptr"))) {
            object_method(b->b_textfield, gensym("settext"), const_cast<char *>(text));
            object_method(box, gensym("enter"));
            return;
        }
        // Reached with a null text or with a field that has no gettextptr. A field of another
        // class is freed and replaced by an oc_field, which can answer that there is no text.
        if (b->b_textfield && object_classname(b->b_textfield) != gensym("oc_field")) {
            object_free(b->b_textfield);
            b->b_textfield = nullptr;
        }
        if (!b->b_textfield)
            b->b_textfield = static_cast<object *>(object_alloc(oc_field_class()));
        reinterpret_cast<OcField *>(b->b_textfield)->text = text;
        object_method(box, gensym("enter"));
    }

    object *p = nullptr;
};

} // namespace qor::test
