/*
** tests/parameters/presets/preset_fixture.h
** Preset boxes in real patchers with small box classes that take part:
** each answers "preset" through one of the collecting calls and notes in
** one log every state message a recall sends it.
*/
#pragma once

#include "patcher/patcher_fixture.h"
#include "support/class_helpers.h"
#include "support/object_box.h"

#include "boxes/base/box_from_dictionary.h"
#include "core/classes/class_record.h"
#include "parameters/presets/preset_box.h"
#include "patcher/lines/patcher_lines.h"
#include "patcher/patchers/patcher_object.h"
#include "parameters/presets/preset_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/inout.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/preset.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qor::test::presets {

// What recalls delivered, as "<name> <selector> <value>".
inline std::vector<std::string> &heard() {
    static std::vector<std::string> log;
    return log;
}

// How a part box answers "preset".
enum class Answer : qlong { Int, Set, Store, Alias };

struct PartBox {
    jbox b;
    qlong value;
    qlong answer;
    symbol *name;
    object *echo_to; // a preset box sent echo_msg when a recall arrives
    symbol *echo_msg;
    bool echo_on_store; // echo when asked for its state, too
};

inline void part_note(PartBox *x, const char *selector, qlong v) {
    heard().push_back(std::string(x->name->name) + " " + selector + " " + std::to_string(v));
}

inline void part_echo(PartBox *x);

inline void part_preset(PartBox *x) {
    if (x->echo_on_store)
        part_echo(x);
    switch (Answer(x->answer)) {
    case Answer::Int: preset_int(&x->b.b_ob, x->value); break;
    case Answer::Set: preset_set(&x->b.b_ob, x->value); break;
    case Answer::Store:
        preset_store("ossl", &x->b.b_ob, object_classname(&x->b.b_ob), gensym("int"), x->value);
        break;
    case Answer::Alias:
        preset_store("ossl", &x->b.b_ob, gensym("preset_part_real"), gensym("int"), x->value);
        break;
    }
}

inline void part_echo(PartBox *x) {
    if (x->echo_to && x->echo_msg) {
        atom a;
        atom_setlong(&a, 2);
        object_method_typed(x->echo_to, x->echo_msg, 1, &a, nullptr);
    }
}

inline void part_int(PartBox *x, qlong v) {
    x->value = v;
    part_note(x, "int", v);
    part_echo(x);
}
inline void part_set(PartBox *x, qlong v) {
    x->value = v;
    part_note(x, "set", v);
}

inline symbol *part_realclass(PartBox *x, void *) {
    return Answer(x->answer) == Answer::Alias ? gensym("preset_part_real") : gensym("");
}

inline void *part_new(symbol *, qlong argc, atom *argv);

inline qorclass *part_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("preset_part", M(part_new), M(jbox_free), sizeof(PartBox), nullptr, ATOM_GIMME, 0);
        k->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
        jbox_initclass(k, 0);
        class_addmethod(k, M(part_preset), "preset", 0);
        class_addmethod(k, M(part_int), "int", ATOM_LONG, 0);
        class_addmethod(k, M(part_set), "set", ATOM_LONG, 0);
        // Frees the box: what a recalled neighbour may do to it.
        class_addmethod(k, M(+[](PartBox *x, qlong) { object_free(&x->b.b_ob); }), "vanish", ATOM_LONG, 0);
        // Old documents' "#P user" lines give their rectangle.
        class_addmethod(k, M(+[](dictionary *d, symbol *, qlong argc, atom *argv) {
                            if (d && argc >= 4)
                                dictionary_appendatoms(d, gensym("patching_rect"), 4, argv);
                        }),
                        "stdargs", ATOM_CANT, 0);
        class_addattr(k, attribute_new(gensym("realclass"), gensym("symbol"), 0, M(+[](PartBox *x, object *, qlong *argc, atom **argv) {
                                           if (*argc < 1 || !*argv)
                                               *argv = static_cast<atom *>(sysmem_newptr(sizeof(atom)));
                                           *argc = 1;
                                           atom_setsym(*argv, part_realclass(x, nullptr));
                                           return QERR_NONE;
                                       }),
                                       nullptr));
        class_register(gensym("box"), k);
        return k;
    }();
    return c;
}

inline void *part_new(symbol *, qlong argc, atom *argv) {
    // Its own leftmost inlet, so that patch lines reach it.
    return box_from_dictionary(part_class(), JBOX_DRAWFIRSTIN, argc, argv, nullptr);
}

// A text object that takes part from an object box: "preset_textpart".
struct TextPart {
    object ob;
    qlong value;
};
inline void textpart_preset(TextPart *x) {
    preset_store("ossl", &x->ob, gensym("preset_textpart"), gensym("int"), x->value);
}
inline void textpart_int(TextPart *x, qlong v) {
    x->value = v;
    heard().push_back("text int " + std::to_string(v));
}
inline void *textpart_new(symbol *, qlong, atom *);
inline qorclass *textpart_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("preset_textpart", M(textpart_new), nullptr, sizeof(TextPart), nullptr, ATOM_GIMME, 0);
        class_addmethod(k, M(textpart_preset), "preset", 0);
        class_addmethod(k, M(textpart_int), "int", ATOM_LONG, 0);
        class_register(gensym("box"), k);
        return k;
    }();
    return c;
}
inline void *textpart_new(symbol *, qlong, atom *) { return object_alloc(textpart_class()); }

class PresetFixture : public PatcherTest {
protected:
    void SetUp() override {
        PatcherTest::SetUp();
        jpreset_initclass();
        part_class();
        textpart_class();
        heard().clear();
        p = patcher();
        ASSERT_NE(p, nullptr);
    }

    PresetBox *preset_in(object *patcher) {
        auto *box = reinterpret_cast<PresetBox *>(make_class_box(patcher, "preset"));
        EXPECT_NE(box, nullptr);
        return box;
    }

    PartBox *part_in(object *patcher, const char *name, qlong value, Answer answer = Answer::Int) {
        auto *x = reinterpret_cast<PartBox *>(make_class_box(patcher, "preset_part"));
        EXPECT_NE(x, nullptr);
        if (x) {
            x->name = gensym(name);
            x->value = value;
            x->answer = qlong(answer);
        }
        return x;
    }

    TextPart *text_in(object *patcher, qlong value, object **box_out = nullptr) {
        object *box = make_object_box(patcher, "preset_textpart");
        if (box_out)
            *box_out = box;
        auto *x = box ? reinterpret_cast<TextPart *>(jbox_get_object(box)) : nullptr;
        EXPECT_NE(x, nullptr);
        if (x)
            x->value = value;
        return x;
    }

    // A patch line from the preset box's outlet to the box, in their
    // patcher: freeing either end removes it.
    static void line_to(PresetBox *x, qlong outlet_index, object *box) {
        ASSERT_EQ(jpatcher_connectobj(jbox_get_patcher(&x->b.b_ob), &x->b.b_ob, outlet_index, box, 0, 0, 0, 0),
                  QERR_NONE);
    }
    // A connection to an object outside the box's patcher; the caller
    // frees the object after the box.
    static void join(PresetBox *x, qlong outlet_index, void *to) {
        ASSERT_EQ(outlet_add(outlet_nth(x, outlet_index), to), QERR_NONE);
    }

    // The names of the part boxes in the patcher's box-list order.
    static std::vector<std::string> box_order(object *patcher, const char *selector) {
        std::vector<std::string> names;
        for (qlong i = 0; object *box = jpatcher_getnthobject(patcher, i); i++)
            if (object_classname(box) == gensym("preset_part")) {
                auto *part = reinterpret_cast<PartBox *>(box);
                names.push_back(std::string(part->name->name) + " " + selector + " " + std::to_string(part->value));
            }
        return names;
    }

    static void send(void *x, const char *selector, qlong n) {
        atom a;
        atom_setlong(&a, n);
        object_method_typed(x, gensym(selector), 1, &a, nullptr);
    }

    // The slot's data with objects as "@<name>" and the rest as text.
    static std::string slot_text(PresetBox *x, qlong n) {
        PresetSlot *slot = preset_slot(x, n);
        if (!slot)
            return "<none>";
        qlong count = 0;
        atom *atoms = nullptr;
        atomarray_getatoms(slot->data, &count, &atoms);
        std::string text;
        for (qlong i = 0; i < count; i++) {
            const atom &a = atoms[i];
            if (!text.empty())
                text += " ";
            if (a.a_type == ATOM_LONG)
                text += std::to_string(a.a_w.w_long);
            else if (a.a_type == ATOM_SYM)
                text += a.a_w.w_sym->name;
            else if (a.a_type == ATOM_OBJ)
                text += "@";
            else
                text += "?";
        }
        return text;
    }

    object *p = nullptr;
};

} // namespace qor::test::presets
