/*
** tests/boxes/objectbox/jnewobj_creation_test.cpp
** How an object box is made: the class set-up, user-interface text
** turned into a box of that class (not while a document loads, and
** evaluation that keeps making user-interface objects ending as a failed
** box), the document's saved messages with "$" arguments and only to "#"
** receivers, "donewobj", "p" subpatchers, and the held object's state
** restored with "parameter_enable" last.
*/
#include "objectbox_fixture.h"

#include "core/legacy/legacy_creation.h"
#include "patcher/naming/patcher_naming.h"
#include "runtime/application/application_hooks.h"
#include "support/post_capture.h"

#include "qor/class.h"
#include "qor/eventcontext.h"
#include "qor/loader.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/patcher.h"
#include "qor/atomarray.h"
#include "qor/geometry.h"

#include <gtest/gtest.h>

namespace {

using namespace qor::test;

dictionary *with_atoms(dictionary *d, const char *key, const char *text) {
    qlong n = 0;
    atom *v = nullptr;
    atom_setparse(&n, &v, text);
    dictionary_appendatoms(d, gensym(key), n, v);
    sysmem_freeptr(v);
    return d;
}

dictionary *parsed(const char *text) {
    dictionary *d = dictionary_new();
    qlong n = 0;
    atom *v = nullptr;
    atom_setparse(&n, &v, text);
    attr_args_dictionary(d, n, v);
    sysmem_freeptr(v);
    return d;
}

class ObjectBoxCreation : public ObjectBoxTest {};

TEST_F(ObjectBoxCreation, TheClassIsABoxClassUnderBothNames) {
    qorclass *c = class_findbyname(gensym("box"), gensym("newobj"));
    ASSERT_NE(c, nullptr);
    qorclass *alias = class_findbyname(gensym("box"), gensym("newex"));
    ASSERT_NE(alias, nullptr);
    EXPECT_TRUE(alias->c_flags & CLASS_FLAG_ALIAS);
    EXPECT_EQ(alias->c_size, c->c_size);
    EXPECT_TRUE(c->c_flags & CLASS_FLAG_DICTIONARY_CONSTRUCTOR);
    object *box = objectbox("oc_rec");
    ASSERT_NE(box, nullptr);
    double bg[4] = {};
    qlong n = 4;
    atom *v = nullptr;
    ASSERT_EQ(object_attr_getvalueof(box, gensym("bgcolor"), &n, &v), QERR_NONE);
    ASSERT_EQ(n, 4);
    for (int i = 0; i < 4; i++)
        bg[i] = atom_getfloat(v + i);
    sysmem_freeptr(v);
    EXPECT_EQ(bg[0] + bg[1] + bg[2] + bg[3], 4.0);
    for (const char *m : {"paint", "jsave", "enter", "pupdate", "postname", "updatetextmargins",
                          "understands", "objectspecific_enumerate", "drag_newobj_message"})
        EXPECT_NE(zgetfn(box, gensym(m)), nullptr) << m;
    // "understands" answers for the held object.
    for (const char *selector : {"int", "nothing_here"}) {
        atom arg, rv;
        atom_setsym(&arg, gensym(selector));
        atom_setlong(&rv, -1);
        object_method_typed(box, gensym("understands"), 1, &arg, &rv);
        EXPECT_EQ(atom_getlong(&rv) != 0, std::string(selector) == "int") << selector;
    }
}

// Double clicks and the context menu's object-specific entries reach the
// held object when it answers them; a box whose object does not is left
// alone.
TEST_F(ObjectBoxCreation, DoubleClicksAndObjectSpecificEntriesPassToTheHeldObject) {
    object *box = objectbox("oc_rec");
    object *quiet = objectbox("oc_inplace");
    qpt pt{3, 4};
    for (object *b : {box, quiet}) {
        // As the view calls it: the point by value.
        auto click = reinterpret_cast<void (*)(object *, object *, qpt, qlong)>(
            reinterpret_cast<void (*)()>(zgetfn(b, gensym("mousedoubleclick"))));
        click(b, nullptr, pt, 0);
        object_method(b, gensym("objectspecific_enumerate"), reinterpret_cast<void *>(intptr_t(7)),
                      reinterpret_cast<void *>(intptr_t(8)));
    }
    EXPECT_EQ(oc_log(), (std::vector<std::string>{"new ", "new ", "dblclick", "enumerate 7 8"}));
}

TEST_F(ObjectBoxCreation, UserInterfaceTextBecomesABoxOfThatClassWhereTheObjectBoxStood) {
    dictionary *extra = dictionary_new();
    with_atoms(extra, "patching_rect", "40. 50. 100. 22.");
    dictionary_appendsym(extra, gensym("varname"), gensym("dial_one"));
    object *box = objectbox("OC_UI @size 7", extra);
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(object_classname(box), gensym("oc_ui"));
    dictionary *given = reinterpret_cast<OcUi *>(box)->given;
    symbol *s = nullptr;
    const char *text = nullptr;
    qlong size = 0, n = 0;
    atom *pos = nullptr;
    EXPECT_EQ(dictionary_getsym(given, gensym("qorclass"), &s), 0);
    EXPECT_EQ(s, gensym("oc_ui"));
    EXPECT_EQ(dictionary_getlong(given, gensym("size"), &size), 0);
    EXPECT_EQ(size, 7);
    EXPECT_EQ(dictionary_getstring(given, gensym("boxtext"), &text), 0);
    EXPECT_STREQ(text, "OC_UI @size 7");
    ASSERT_EQ(dictionary_getatoms(given, gensym("patching_position"), &n, &pos), 0);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(atom_getfloat(pos), 40.);
    EXPECT_EQ(atom_getfloat(pos + 1), 50.);
    EXPECT_FALSE(dictionary_hasentry(given, gensym("patching_rect")));
    EXPECT_EQ(jbox_get_varname(box), gensym("dial_one"));
    EXPECT_EQ(jpatcher_get_count(p), 1);
}

TEST_F(ObjectBoxCreation, WhileADocumentLoadsTheTextStaysInAnObjectBox) {
    PostCapture quiet;
    eventcontext_begin(EVENTCONTEXT_LOADING, 0, nullptr, p);
    object *box = objectbox("oc_ui 3");
    eventcontext_end();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(object_classname(box), gensym("newobj"));
}

// Text that names no user-interface class but whose evaluation makes a
// user-interface object would go back and evaluate again for ever; after
// one retry the box fails, keeping its text.
TEST_F(ObjectBoxCreation, EvaluationThatKeepsMakingUserInterfaceObjectsEndsAsAFailedBox) {
    oc_sneaky_calls() = 0;
    object *box = objectbox("oc_sneaky 1");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(object_classname(box), gensym("newobj"));
    EXPECT_EQ(oc_sneaky_calls(), 2);
    EXPECT_EQ(jbox_get_bogus(box), 1);
    EXPECT_EQ(object_classname(jbox_get_object(box)), gensym("jbogus"));
    EXPECT_EQ(object_attr_getsym(box, gensym("text")), gensym("oc_sneaky 1"));
}

// Saved messages are document data: those to creation-time receivers
// run with the patcher's arguments in place of "$1" ...; a message to the
// application object or any named object is refused on the box and the
// rest still run.
TEST_F(ObjectBoxCreation, SavedMessagesRunOnlyForHashReceiversWithDollarArgumentsReplaced) {
    // The creation receiver a document's messages name, as the
    // application binds it.
    object *creator = nullptr;
    if (!gensym("#N")->thing && qor::application_hooks().qnew_make)
        gensym("#N")->thing = creator = qor::application_hooks().qnew_make();
    ASSERT_NE(gensym("#N")->thing, nullptr);
    object *target = static_cast<object *>(newload(gensym("oc_rec"), 0, nullptr));
    ASSERT_NE(target, nullptr);
    gensym("oc_target")->thing = target;
    // The patcher's arguments: its own number, then what it was given.
    atom args[3];
    atom_setlong(args, 1000);
    atom_setlong(args + 1, 7);
    atom_setsym(args + 2, gensym("x"));
    object_addattr_atoms(p, gensym("arguments"), gensym("atom"), 0, 3, args);
    oc_log().clear();
    dictionary *extra =
        with_atoms(dictionary_new(), "save",
                   "#N oc_rec $1 $2 ; qor setsomething 1 ; oc_target 5 ; #B bgcolor 0. 0. 1. 1. ;");
    PostCapture posts;
    object *box = objectbox("oc_rec", extra);
    gensym("oc_target")->thing = nullptr;
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(*rec(box)->args, "7 x");
    EXPECT_EQ(oc_log(), std::vector<std::string>{"new 7 x"}); // the target heard nothing
    size_t refused = 0;
    for (const auto &l : posts.lines())
        if (l.kind == POST_KIND_ERROR && l.owner == box &&
            l.text.find("refused") != std::string::npos)
            refused++;
    EXPECT_EQ(refused, 2u);
    qlong n = 0;
    atom *v = nullptr;
    object_attr_getvalueof(box, gensym("bgcolor"), &n, &v);
    ASSERT_EQ(n, 4);
    EXPECT_EQ(atom_getfloat(v), 0.);
    sysmem_freeptr(v);
    object_free(target);
    if (creator) {
        gensym("#N")->thing = nullptr;
        object_free(creator);
    }
}

TEST_F(ObjectBoxCreation, DonewobjHoldsTheObjectTheDocumentAlreadyMade) {
    auto *made = static_cast<object *>(newload(gensym("oc_rec"), 0, nullptr));
    ASSERT_NE(made, nullptr);
    g_qor_newest = made;
    dictionary *extra = dictionary_new();
    dictionary_appendlong(extra, gensym("donewobj"), 1);
    object *box = objectbox("oc_rec 1 2 3", extra);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(jbox_get_object(box), made);
    void *b = nullptr;
    object_obex_lookup(made, gensym("#B"), &b);
    EXPECT_EQ(b, box);
}

// A document may say "donewobj" where nothing was made for the box: the
// object another box holds is not taken (two boxes would free it).
TEST_F(ObjectBoxCreation, DonewobjNeverTakesAnObjectAnotherBoxHolds) {
    object *first = objectbox("oc_rec 1");
    ASSERT_NE(first, nullptr);
    object *held = jbox_get_object(first);
    g_qor_newest = held;
    dictionary *extra = dictionary_new();
    dictionary_appendlong(extra, gensym("donewobj"), 1);
    PostCapture quiet;
    object *second = objectbox("oc_rec 2", extra);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(jbox_get_object(second), held);
    EXPECT_EQ(jbox_get_bogus(second), 1);
    EXPECT_EQ(jbox_get_object(first), held);
}

// Describing and finding read the text as typed into the object box itself.
TEST_F(ObjectBoxCreation, ItsTextDescribesItsSubpatcherAndIsFound) {
    object *box = objectbox("p inner 3");
    ASSERT_NE(box, nullptr);
    object *sub = jbox_get_object(box);
    ASSERT_TRUE(jpatcher_is_patcher(sub));
    char text[64];
    jpatcher_getdescription(sub, text, sizeof text);
    EXPECT_STREQ(text, "subpatcher inner 3");

    struct Case {
        const char *pattern;
        qlong found;
    } cases[] = {{"inner 3", 1}, {"INNER", 1}, {"inner 4", 0}};
    for (const Case &c : cases) {
        qlong nb = -1, np = -1;
        atom *boxes = nullptr, *patchers = nullptr;
        ASSERT_EQ(jpatcher_find(p, c.pattern, 2, &nb, &boxes, &np, &patchers), QERR_NONE);
        EXPECT_EQ(nb, c.found) << c.pattern;
        if (nb == 1) {
            EXPECT_EQ(atom_getsym(boxes), jbox_get_id(box));
        }
        sysmem_freeptr(boxes);
        sysmem_freeptr(patchers);
    }
}

TEST_F(ObjectBoxCreation, PMakesANamedSubpatcherFromTheDocumentOrEmpty) {
    object *empty = objectbox("p first");
    ASSERT_NE(empty, nullptr);
    object *sub = jbox_get_object(empty);
    ASSERT_TRUE(jpatcher_is_patcher(sub));
    EXPECT_EQ(jpatcher_get_box(sub), empty);
    EXPECT_EQ(jpatcher_get_parentpatcher(sub), p);
    EXPECT_EQ(jpatcher_get_name(sub), gensym("first"));

    dictionary *inner = dictionary_new();
    dictionary *box = dictionary_new();
    dictionary_appendsym(box, gensym("qorclass"), gensym("newobj"));
    dictionary_appendstring(box, gensym("text"), "oc_rec inside");
    dictionary_appendsym(box, gensym("id"), gensym("obj-1"));
    with_atoms(box, "patching_rect", "10. 10. 60. 22.");
    dictionary *wrap = dictionary_new();
    dictionary_appenddictionary(wrap, gensym("box"), &box->d_ob);
    atom a;
    atom_setobj(&a, wrap);
    atomarray *boxes = atomarray_new(1, &a);
    atomarray_flags(boxes, ATOMARRAY_OWNS_OBJECTS);
    dictionary_appendatomarray(inner, gensym("boxes"), &boxes->a_ob);
    dictionary *extra = dictionary_new();
    dictionary_appenddictionary(extra, gensym("patcher"), &inner->d_ob);
    oc_log().clear();
    object *full = objectbox("patcher second", extra);
    ASSERT_NE(full, nullptr);
    object *sub2 = jbox_get_object(full);
    ASSERT_TRUE(jpatcher_is_patcher(sub2));
    EXPECT_EQ(jpatcher_get_count(sub2), 1);
    EXPECT_EQ(jpatcher_get_name(sub2), gensym("second"));
    EXPECT_EQ(oc_log(), std::vector<std::string>{"new inside"});
}

TEST_F(ObjectBoxCreation, TheHeldObjectGetsItsStateBackWithParameterEnableLast) {
    dictionary *extra = dictionary_new();
    dictionary_appenddictionary(extra, gensym("saved_object_attributes"),
                                &parsed("@parameter_enable 1 @alpha 3")->d_ob);
    dictionary_appenddictionary(extra, gensym("frozen_object_attributes"),
                                &parsed("@beta 4")->d_ob);
    object *box = objectbox("oc_rec", extra);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(oc_log(),
              (std::vector<std::string>{"new ", "alpha 3", "beta 4", "parameter_enable 1"}));
    EXPECT_EQ(object_attr_attr_getlong(jbox_get_object(box), gensym("beta"), gensym("frozen")), 1);
}

} // namespace
