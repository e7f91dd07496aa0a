/*
** tests/boxes/text/textfield_fixture.h
** Text boxes for the text field's tests: a box class with a text field
** made from a box dictionary, counting the "textchanged" messages it gets,
** and a view that tells its visible canvas rectangle, lock and mode.
*/
#pragma once

#include "support/box_new_ready.h"
#include "boxes/base/box_record.h"
#include "boxes/text/textfield.h"
#include "patcher/notify/patcher_notify.h"
#include "patcher/patcher_fixture.h"

#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/dictionary.h"
#include "qor/message.h"
#include "qor/patcher.h"

#include <string>
#include <vector>

namespace qor::test {

// Supplies the box, the view and the fixture on which the text-field tests run. SetUp registers
// the box class, links a CanvasView to the patcher and makes it count as visible, all before a
// test makes its first box. make() then describes a box in a dictionary and creates it through the
// ordinary box constructor. What follows can be seen in two places: the box counts the
// "textchanged" messages it gets, and the view writes its notifications into the fixture's log.
struct TextBox {
    // Has to stay the first member: the object that creation returns is cast straight to TextBox,
    // and box calls get a pointer to the same address.
    jbox b;
    qlong textchanged; // "textchanged" messages the box got
};

// The class pointer sits in a function of its own because textbox_new needs it while
// textbox_class() is what fills it in.
inline qorclass *&textbox_class_slot() {
    static qorclass *c = nullptr;
    return c;
}

inline void *textbox_new(symbol *, qlong argc, atom *argv) {
    return qor::test::textfield_box_new<TextBox>(textbox_class_slot(), argc, argv);
}

inline void textbox_free(TextBox *x) { jbox_free(&x->b); }
inline void textbox_textchanged(TextBox *x) { x->textchanged++; }

// The slot is filled last, after the class is registered, and later calls return it without
// registering again.
inline qorclass *textbox_class() {
    if (!textbox_class_slot()) {
        qorclass *c = class_new("textfield_test_box", M(textbox_new), M(textbox_free),
                                sizeof(TextBox), nullptr, ATOM_GIMME, 0);
        c->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
        jbox_initclass(c, JBOX_TEXTFIELD);
        class_addmethod(c, M(textbox_textchanged), "textchanged", 0);
        class_register(gensym("box"), c);
        textbox_class_slot() = c;
    }
    return textbox_class_slot();
}

// A view that answers what the text field asks of a patcher view.
struct CanvasView {
    // First for the same reason: logview_free and logview_notice receive a CanvasView and treat it
    // as a LogView.
    LogView v; // logs every notification
    char locked;
    char presentation;
    qrect visible;
};

inline void canvasview_visible(CanvasView *x, qrect *r) { *r = x->visible; }

inline qorclass *canvasview_class() {
    // Built once, on the first call. The class has no constructor, so SetUp fills in the fields
    // after object_alloc.
    static qorclass *c = [] {
        qorclass *k = class_new("textfield_test_view", nullptr, M(logview_free), sizeof(CanvasView),
                                nullptr, 0);
        for (const char *name : {"boxnotify", "linenotify", "patchernotify"})
            class_addmethod(k, M(logview_notice), name, ATOM_GIMME, 0);
        class_addmethod(k, M(canvasview_visible), "getvisiblecanvasrect", ATOM_CANT, 0);
        // The attribute reads the member at its offset, so a test changes the lock just by
        // assigning view->locked.
        class_addattr(k, attr_offset_new(gensym("locked"), gensym("char"), 0, nullptr, nullptr,
                                         offsetof(CanvasView, locked)));
        class_addattr(k, attr_offset_new(gensym("presentation"), gensym("char"), 0, nullptr,
                                         nullptr, offsetof(CanvasView, presentation)));
        return k;
    }();
    return c;
}

class TextFieldTest : public PatcherTest {
protected:
    void SetUp() override {
        PatcherTest::SetUp();
        textbox_class();
        p = patcher();
        auto *v = static_cast<CanvasView *>(object_alloc(canvasview_class()));
        v->v.patcher = p;
        // The view writes into the fixture's own vector, so it must be freed before the fixture
        // ends, as TearDown does.
        v->v.log = &log;
        v->visible = {0, 0, 400, 300};
        jpatcher_linkview(p, &v->v.ob);
        view = v;
        jpatcher_addvisibleview(p, 1); // shown: text is laid out at once
    }
    // The dictionaries and the view refer to the patcher, so they go before the base class tears
    // down.
    void TearDown() override {
        for (dictionary *d : dicts_)
            object_free(d);
        object_free(&view->v.ob);
        PatcherTest::TearDown();
    }
    // A text box at (x, y, width, height) with the text and, when
    // linecount > 0, the saved line count.
    TextBox *make(const char *text, qrect at = {10, 10, 100, 20}, qlong linecount = 0) {
        dictionary *d = dictionary_new();
        dicts_.push_back(d);
        dictionary_appendsym(d, gensym("qorclass"), gensym("textfield_test_box"));
        dictionary_appendobject_flags(d, gensym("#P"), p, DICTIONARY_ENTRY_REFERENCE);
        dictionary_appendstring(d, gensym("text"), text);
        double r[4] = {at.x, at.y, at.width, at.height};
        atom v[4];
        for (int i = 0; i < 4; i++)
            atom_setfloat(v + i, r[i]);
        dictionary_appendatoms(d, gensym("patching_rect"), 4, v);
        // With 0 the key is left out, so the box sees no saved count at all.
        if (linecount)
            dictionary_appendlong(d, gensym("linecount"), linecount);
        atom a;
        atom_setobj(&a, d);
        return static_cast<TextBox *>(
            object_new_typed(gensym("box"), gensym("textfield_test_box"), 1, &a));
    }
    static t_textfield *field(TextBox *x) {
        return reinterpret_cast<t_textfield *>(x->b.b_textfield);
    }
    static qrect rect(TextBox *x, const char *which = "patching_rect") {
        qrect r{};
        jbox_get_rect_for_sym(&x->b.b_ob, gensym(which), &r);
        return r;
    }
    // Counts log entries that contain the text anywhere, each entry once. A short name therefore
    // also matches longer ones that begin with it.
    size_t told(const std::string &what) const {
        size_t n = 0;
        for (const std::string &s : log)
            n += s.find(what) != std::string::npos;
        return n;
    }
    object *p = nullptr;
    CanvasView *view = nullptr;
    std::vector<std::string> log;

private:
    std::vector<dictionary *> dicts_;
};

} // namespace qor::test
