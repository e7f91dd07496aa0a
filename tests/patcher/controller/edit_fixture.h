/*
** tests/patcher/controller/edit_fixture.h
** Edits through the controller for its tests: a box class made from its
** dictionary that writes itself back (id, class, rectangle, text), keeps
** its text, and on "enter" either keeps itself (text only) or makes its
** object anew as a new box with the same id; a least view of the patcher;
** and short forms for sending edit messages and reading rectangles.
*/
#pragma once

#include "../undo/undo_fixture.h"

#include "boxes/base/box_record.h"
#include "boxes/iolets/jbox_iolets.h"
#include "core/classes/class_record.h"
#include "patcher/controller/controller_edits.h"
#include "patcher/editing/patcher_editing.h"
#include "patcher/geometry/patcher_geometry.h"
#include "patcher/lines/patcher_lines.h"
#include "patcherview/view/patcherview_object.h"
#include "support/attr_objects.h"
#include "support/headless_view.h"
#include "qor/attr.h"
#include "qor/dictionary.h"
#include "qor/geometry.h"
#include "qor/inout.h"
#include "qor/jbox.h"
#include "qor/linklist.h"
#include "qor/msgdebug.h"
#include "qor/message.h"
#include "qor/sysmem.h"

#include <cstring>
#include <string>
#include <vector>

namespace qor::test {

struct EditBox {
    jbox b;
    char text[64];
    object *out;
    qlong made; // the generation of the object: 1 when made, +1 per re-make
};

inline dictionary *editbox_dictionary(object *box) {
    auto *x = reinterpret_cast<EditBox *>(box);
    dictionary *d = dictionary_new();
    dictionary_appendsym(d, gensym("qorclass"), object_classname(box));
    dictionary_appendsym(d, gensym("id"), x->b.b_id);
    atom r[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(r + i, x->b.b_patching_rect[i]);
    dictionary_appendatoms(d, gensym("patching_rect"), 4, r);
    dictionary_appendsym(d, gensym("text"), gensym(x->text));
    dictionary_appendlong(d, gensym("made"), x->made);
    return d;
}

inline void *editbox_new(symbol *, qlong argc, atom *argv);

inline void editbox_free(EditBox *x) { jbox_free(&x->b); }

inline void *editbox_append(EditBox *x, dictionary *d) {
    dictionary *mine = editbox_dictionary(&x->b.b_ob);
    dictionary_copy_to_existing(mine, d);
    object_free(mine);
    return nullptr;
}

inline void *editbox_settext(EditBox *x, const char *text) {
    std::snprintf(x->text, sizeof x->text, "%s", text ? text : "");
    return nullptr;
}

inline void *editbox_gettext(EditBox *x, qlong *size, char **text) {
    size_t n = std::strlen(x->text) + 1;
    *text = static_cast<char *>(sysmem_newptr(qlong(n)));
    std::memcpy(*text, x->text, n);
    *size = qlong(n);
    return nullptr;
}

// Text beginning with "obj" makes the object anew, as an object box does
// when its class or arguments change; other text stays text.
inline void *editbox_enter(EditBox *x) {
    if (std::strncmp(x->text, "obj", 3) != 0)
        return nullptr;
    object *p = x->b.b_patcher;
    dictionary *inner = editbox_dictionary(&x->b.b_ob);
    dictionary_deleteentry(inner, gensym("made"));
    dictionary_appendlong(inner, gensym("made"), x->made + 1);
    atom self;
    atom_setobj(&self, x);
    jpatcher_remove(p, gensym("remove"), 1, &self); // x is gone from here on
    dictionary *outer = dictionary_new();
    dictionary_appenddictionary(outer, gensym("box"), &inner->d_ob);
    atom a, rv;
    atom_setobj(&a, outer);
    object_method_typed(p, gensym("newobject"), 1, &a, &rv);
    object_free(outer);
    return nullptr;
}

// The snapshot list every edit box answers "snapshotlist" with (none
// unless a test sets one).
inline object *&editbox_snapshotlist() {
    static object *list = nullptr;
    return list;
}

inline void *editbox_getsnapshotlist(EditBox *) { return editbox_snapshotlist(); }

inline qorclass *editbox_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("ctl_editbox", M(editbox_new), M(editbox_free), sizeof(EditBox),
                                nullptr, ATOM_GIMME, 0);
        jbox_initclass(k, JBOX_FONTATTR);
        k->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
        class_addmethod(k, M(editbox_append), "appendtodictionary", ATOM_CANT, 0);
        class_addmethod(k, M(editbox_settext), "settext", ATOM_CANT, 0);
        class_addmethod(k, M(editbox_gettext), "gettext", ATOM_CANT, 0);
        class_addmethod(k, M(editbox_enter), "enter", 0);
        class_addmethod(k, M(editbox_getsnapshotlist), "snapshotlist", ATOM_CANT, 0);
        class_register(gensym("box"), k);
        return k;
    }();
    return c;
}

inline void *editbox_new(symbol *, qlong argc, atom *argv) {
    auto *d = argc == 1 ? static_cast<dictionary *>(atom_getobj(argv)) : nullptr;
    if (!d)
        return nullptr;
    auto *x = static_cast<EditBox *>(object_alloc(editbox_class()));
    jbox_new(&x->b, 0, argc, argv);
    x->out = reinterpret_cast<object *>(c_outlet_new(x, nullptr));
    // Holds itself: its own leftmost inlet and its outlet are the box's.
    jbox_iosetup(&x->b.b_ob, &x->b.b_ob);
    symbol *text = nullptr;
    if (dictionary_getsym(d, gensym("text"), &text) == QERR_NONE && text)
        editbox_settext(x, text->name);
    x->made = 1;
    dictionary_getlong(d, gensym("made"), &x->made);
    // Holds itself, its own leftmost inlet drawn first, and is ready.
    jbox_iosetup(&x->b.b_ob, &x->b.b_ob);
    jbox_ready(&x->b);
    return x;
}

class EditTest : public UndoTest {
protected:
    void SetUp() override {
        UndoTest::SetUp();
        editbox_class();
    }

    // A box made by the patcher alone (nothing recorded).
    static object *make(object *p, double x, double y, double w = 50, double h = 20,
                        const char *text = "") {
        char spec[256];
        std::snprintf(spec, sizeof spec,
                      "@qorclass ctl_editbox @patching_rect %g %g %g %g @text \"%s\"", x, y, w, h,
                      text);
        dictionary *inner = dictionary_fromtext(spec);
        dictionary *outer = dictionary_new();
        dictionary_appenddictionary(outer, gensym("box"), &inner->d_ob);
        atom a, rv;
        atom_setobj(&a, outer);
        object_method_typed(p, gensym("newobject"), 1, &a, &rv);
        object_free(outer);
        return static_cast<object *>(atom_getobj(&rv));
    }
    static std::string text_of(object *box) {
        return box ? reinterpret_cast<EditBox *>(box)->text : "";
    }
    static qrect rect(object *box, const char *name = "patching_rect") {
        qrect r = {0, 0, 0, 0};
        jbox_get_rect_for_sym(box, gensym(name), &r);
        return r;
    }
    static std::vector<double> xywh(object *box) {
        qrect r = rect(box);
        return {r.x, r.y, r.width, r.height};
    }
    // The message's answer (typedmess hands it back).
    static qlong send(object *c, const char *message, std::vector<atom> args) {
        return reinterpret_cast<qlong>(
            typedmess(c, gensym(message), int16_t(args.size()), args.data()));
    }
    static atom obj(object *o) {
        atom a;
        atom_setobj(&a, o);
        return a;
    }
    static atom num(double v) {
        atom a;
        atom_setfloat(&a, v);
        return a;
    }
    static atom lng(qlong v) {
        atom a;
        atom_setlong(&a, v);
        return a;
    }
    static atom sym(const char *s) {
        atom a;
        atom_setsym(&a, gensym(s));
        return a;
    }
    // Box ids from the front of the patcher to its back.
    static std::vector<std::string> order(object *p) {
        std::vector<std::string> out;
        for (linklist_element *e = record(p)->p_boxes->l_head; e; e = e->next)
            out.push_back(jbox_get_id(static_cast<object *>(e->item))->name);
        return out;
    }
    static size_t boxcount(object *p) { return size_t(linklist_getsize(record(p)->p_boxes)); }
    static size_t linecount(object *p) { return size_t(linklist_getsize(record(p)->p_lines)); }
    static size_t steps(object *p) { return manager_of(p)->u_undostack->size(); }
    // An unlocked view of p (a view starts with its patcher's lock),
    // linked to its controller.
    object *least_view(object *p) {
        object *v = qor::test::headless_view(p);
        object_attr_setchar(v, gensym("locked"), 0);
        jpatchercontroller_setpatcherview(controller_of(p), v);
        views_.push_back(v);
        return v;
    }
    static patcherview *view_record(object *v) { return reinterpret_cast<patcherview *>(v); }
    // What the view's "selectedboxes" or "selectedlines" holds.
    static std::vector<object *> selection(object *v, const char *which) {
        return qor::test::attr_objects(v, which);
    }
    void TearDown() override {
        for (object *v : views_)
            object_free(v);
        views_.clear();
        UndoTest::TearDown();
    }

private:
    std::vector<object *> views_;
};

} // namespace qor::test
