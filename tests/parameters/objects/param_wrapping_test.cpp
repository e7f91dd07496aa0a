// Wrapped messages: with parameter mode on the value passes the pre step,
// the class's own method and then the post step or "valueof"; with it off
// only the class's own method runs. Messages are sent as a patch line
// sends them (typed atoms through the dispatcher).
#include "parameters/objects/param_wrapping.h"

#include "parameters/objects/owner_fixture.h"

#include "qor/message.h"

namespace qor::test::owner {
namespace {

// The class's own method. Like the other steps it logs its name and argument, so a test can
// compare both the order of the calls and the value each one got.
qlong real_int(object *, qlong n) {
    log("real " + std::to_string(n));
    return n;
}
// Doubles the value so that its result can be followed: a 5 sent must reach the class's method as
// 10.
qlong pre_double(object *, qlong n) {
    log("pre " + std::to_string(n));
    return n * 2;
}
// Returns a number far from its input. None of the expected values contains the added 1000, so
// what a post step returns must not end up as the owner's value.
qlong post_int(object *, qlong n) {
    log("post " + std::to_string(n));
    return n + 1000;
}
double real_float(object *, double f) {
    char word[32];
    std::snprintf(word, sizeof word, "real %g", f);
    log(word);
    return f;
}
void real_bang(object *) { log("real bang"); }
void real_anything(object *, symbol *s, qlong argc, atom *argv) {
    log("real " + std::string(s->name) + (argc ? " " + text(argc, argv) : ""));
}
// Returns nothing, so for messages with a list of atoms the pre step can't replace the value the
// way pre_double does.
void pre_anything(object *, symbol *s, qlong, atom *) { log("pre " + std::string(s->name)); }
// Registered as the message itself, in place of one of the parameter_default functions.
qlong replacement_int(object *, qlong n) {
    log("replacement " + std::to_string(n));
    return n;
}

// Sends through the dispatcher and drops the result. Tests that need the returned number call
// parameter_default_float directly.
void send_int(Owner *x, qlong n) {
    atom a;
    atom_setlong(&a, n);
    object_method_typed(x, S("int"), 1, &a, nullptr);
}

// The arguments are parsed from text. An empty string skips the parsing, so argv stays null and
// there is nothing to free.
void send(Owner *x, const char *selector, const char *args) {
    qlong argc = 0;
    atom *argv = nullptr;
    if (*args)
        atom_setparse(&argc, &argv, args);
    object_method_typed(x, S(selector), argc, argv, nullptr);
    if (argv)
        sysmem_freeptr(argv);
}

using WrappingTest = OwnerTest;

struct IntCase {
    const char *name;
    // Passed on to class_parameter_addmethod. In the rows, 1 goes with a pre step, 2 with a post
    // step and 3 with both.
    qlong flags;
    bool with_pre, with_post, mode;
    std::vector<std::string> calls;
    std::string value; // the object's value afterwards
};

// Sending 5 with a pre step gives pre 5, real 10 and a value of 10. With a post step the value
// stays 0: the post step takes over from "valueof", and these ones store nothing. With the mode
// off neither step runs, even if declared.
TEST_F(WrappingTest, IntPassesThroughTheParameterOnlyInParameterMode) {
    const IntCase cases[] = {
        {"pre on", 1, true, false, true, {"pre 5", "real 10"}, "10"},
        {"pre off", 1, true, false, false, {"real 5"}, "0"},
        {"plain on", 0, false, false, true, {"real 5"}, "5"},
        {"post on", 2, false, true, true, {"real 5", "post 5"}, "0"},
        {"pre and post on", 3, true, true, true, {"pre 5", "real 10", "post 10"}, "0"},
        {"pre and post off", 3, true, true, false, {"real 5"}, "0"},
    };
    for (const IntCase &c : cases) {
        SCOPED_TRACE(c.name);
        qorclass *k = new_class([&](qorclass *cls) {
            // The step functions are variable arguments placed ahead of the atom types, pre before
            // post, with a 0 ending the list. The call therefore has to be written out for each
            // combination the flags announce.
            if (c.with_pre && c.with_post)
                class_parameter_addmethod(cls, M_(real_int), "int", c.flags, M_(pre_double),
                                          M_(post_int), ATOM_LONG, 0);
            else if (c.with_pre)
                class_parameter_addmethod(cls, M_(real_int), "int", c.flags, M_(pre_double), ATOM_LONG, 0);
            else if (c.with_post)
                class_parameter_addmethod(cls, M_(real_int), "int", c.flags, M_(post_int), ATOM_LONG, 0);
            else
                class_parameter_addmethod(cls, M_(real_int), "int", c.flags, ATOM_LONG, 0);
        });
        Owner *x = make(k);
        ASSERT_NE(x, nullptr);
        // An Int range of 0 to 127 leaves both 5 and 10 unclipped.
        if (c.mode)
            mode_on(x, "1", "0 127");
        // Drops whatever the setup may have logged, so that only the message sent next is
        // compared.
        calls().clear();
        send_int(x, 5);
        EXPECT_EQ(calls(), c.calls);
        EXPECT_EQ(text(qlong(x->value->size()), x->value->data()), c.value);
        // Read through the attribute as well, but only in the rows where the wrapper itself has
        // set it.
        if (c.mode && !c.with_post) {
            EXPECT_EQ(attr_text(x, "valueof"), c.value);
        }
    }
}

TEST_F(WrappingTest, FloatReturnsTheValueTheParameterHolds) {
    qorclass *k = new_class([](qorclass *cls) {
        class_parameter_addmethod(cls, M_(real_float), "float", 0, ATOM_FLOAT, 0);
    });
    Owner *x = make(k);
    ASSERT_NE(x, nullptr);
    // The owner's value must still be 0 after this call, because the parameter takes no part while
    // the mode is off.
    EXPECT_DOUBLE_EQ(parameter_default_float(&x->ob, 42.5), 42.5) << "mode off: as given";
    EXPECT_EQ(text(1, x->value->data()), "0");
    mode_on(x, "0", "0 10");
    // The parameter clips to its range and says so.
    EXPECT_DOUBLE_EQ(parameter_default_float(&x->ob, 42.5), 10.0);
    EXPECT_EQ(text(1, x->value->data()), "10");
}

TEST_F(WrappingTest, BangRunsTheClassMethodInBothModes) {
    qorclass *k = new_class([](qorclass *cls) {
        // The first 0 is the flags and the second ends an empty list of types, as a bang has no
        // arguments.
        class_parameter_addmethod(cls, M_(real_bang), "bang", 0, 0);
    });
    Owner *x = make(k);
    ASSERT_NE(x, nullptr);
    send(x, "bang", "");
    mode_on(x, "0", "0 10");
    send(x, "bang", "");
    EXPECT_EQ(calls(), (std::vector<std::string>{"real bang", "real bang"}));
    // A bang carries no value, so the parameter has nothing to store and keeps its 0.
    EXPECT_EQ(text(1, x->value->data()), "0");
}

// The selector becomes the first atom of the value, except for "list", where the atoms alone are
// the message: "set 1 2" is stored whole, "list 3 4 5" as "3 4 5".
TEST_F(WrappingTest, AnythingSetsValueofToTheMessage) {
    struct Case {
        const char *selector, *args;
        bool mode;
        std::string value;
    } cases[] = {
        {"set", "1 2", true, "set 1 2"},
        {"list", "3 4 5", true, "3 4 5"},
        {"set", "1 2", false, "0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.selector) + (c.mode ? " on" : " off"));
        qorclass *k = new_class([](qorclass *cls) {
            class_parameter_addmethod(cls, M_(real_anything), "set", 1, M_(pre_anything), ATOM_GIMME, 0);
            class_parameter_addmethod(cls, M_(real_anything), "list", 0, ATOM_GIMME, 0);
        });
        Owner *x = make(k);
        ASSERT_NE(x, nullptr);
        if (c.mode)
            mode_on(x, "3", nullptr); // Blob: the value is the atoms themselves
        calls().clear();
        send(x, c.selector, c.args);
        std::vector<std::string> expected;
        // Only "set" was declared with a pre step, and it is skipped while the mode is off.
        if (c.mode && std::string(c.selector) == "set")
            expected.push_back("pre set");
        expected.push_back("real " + std::string(c.selector) + " " + c.args);
        EXPECT_EQ(calls(), expected);
        EXPECT_EQ(text(qlong(x->value->size()), x->value->data()), c.value);
    }
}

// Three registrations show the choice: 0x8000 leaves the method unwrapped, 4 uses the function
// given after the flags, and otherwise the message's name selects the default.
TEST_F(WrappingTest, FlagsChooseTheMessageFunctionAndTheMethodObjectCarriesTheRest) {
    qorclass *k = new_class([](qorclass *cls) {
        EXPECT_EQ(class_parameter_addmethod(cls, M_(real_int), "int", 0x8000, ATOM_LONG, 0), QERR_NONE);
        EXPECT_EQ(class_parameter_addmethod(cls, M_(real_anything), "frob", 4, M_(replacement_int),
                                            ATOM_LONG, 0),
                  QERR_NONE);
        EXPECT_EQ(class_parameter_addmethod(cls, M_(real_int), "float", 3, M_(pre_double),
                                            M_(post_int), ATOM_FLOAT, 0),
                  QERR_NONE);
    });
    // Not wrapped: the class's own function is the message.
    EXPECT_EQ(class_method(k, S("int")), M_(real_int));
    EXPECT_EQ(class_method(k, S("frob")), M_(replacement_int));
    EXPECT_EQ(class_method(k, S("float")), M_(parameter_default_float));
    // The class's function is no longer the message, so the wrapper finds it, and the optional
    // steps, as attributes of the method object.
    auto mo = reinterpret_cast<object *>(class_getmethod_object(k, S("float")));
    ASSERT_NE(mo, nullptr);
    EXPECT_EQ(object_attr_getobj(mo, S("real_method")), reinterpret_cast<void *>(M_(real_int)));
    EXPECT_EQ(object_attr_getobj(mo, S("pre_method")), reinterpret_cast<void *>(M_(pre_double)));
    EXPECT_EQ(object_attr_getobj(mo, S("post_method")), reinterpret_cast<void *>(M_(post_int)));
    auto frob = reinterpret_cast<object *>(class_getmethod_object(k, S("frob")));
    EXPECT_EQ(object_attr_getobj(frob, S("real_method")), reinterpret_cast<void *>(M_(real_anything)));
    // A step that wasn't declared has no attribute at all. Code reading the method object has to
    // allow for that.
    EXPECT_EQ(object_attr_get(frob, S("pre_method")), nullptr);

    Owner *x = make(k);
    ASSERT_NE(x, nullptr);
    mode_on(x, "1", "0 127");
    send_int(x, 7);
    EXPECT_EQ(calls(), std::vector<std::string>{"real 7"});
    EXPECT_EQ(text(1, x->value->data()), "0") << "an unwrapped int leaves the parameter alone";

    method real, pre, post;
    // The third argument is the enabling switch. With 0 the real method is still found while the
    // pre step is held back, although the method object stores it.
    parameter_get_methods(&x->ob, S("float"), 0, &real, &pre, &post);
    EXPECT_EQ(real, M_(real_int));
    EXPECT_EQ(pre, nullptr) << "pre and post only when enabled";
    parameter_get_methods(&x->ob, S("float"), 1, &real, &pre, &post);
    EXPECT_EQ(pre, M_(pre_double));
    EXPECT_EQ(post, M_(post_int));
}

// "whatever" isn't declared by the class, so its "anything" entry answers. A class with neither
// must give null, not a method left over from the lookup before.
TEST_F(WrappingTest, LookupFallsBackToAnythingAndAnswersNullForOthers) {
    qorclass *k = new_class([](qorclass *cls) {
        class_parameter_addmethod(cls, M_(real_anything), "anything", 0, ATOM_GIMME, 0);
    });
    Owner *x = make(k);
    ASSERT_NE(x, nullptr);
    method real, pre, post;
    parameter_get_methods(&x->ob, S("whatever"), 1, &real, &pre, &post);
    EXPECT_EQ(real, M_(real_anything));
    qorclass *plain = new_class([](qorclass *) {});
    Owner *y = make(plain);
    parameter_get_methods(&y->ob, S("whatever"), 1, &real, &pre, &post);
    EXPECT_EQ(real, nullptr);
    EXPECT_EQ(class_parameter_addmethod(nullptr, M_(real_int), "int", 0, 0), QERR_BADARG);
    // A wrapped message without a real method runs only its steps.
    mode_on(y, "3", nullptr);
    // There is no class method to call, but "valueof" is still set. With no atoms, the selector
    // alone makes the value "hello".
    parameter_default_anything(&y->ob, S("hello"), 0, nullptr);
    EXPECT_EQ(text(qlong(y->value->size()), y->value->data()), "hello");
}

TEST_F(WrappingTest, ClassesThatKeepNoListStillGetTheMethodObject) {
    qorclass *k = new_class([](qorclass *cls) {
        const int64_t before = cls->c_messcount;
        // The flag is on for this one registration and then cleared, so the rest of the class
        // setup runs as usual. The message count must not move, yet the method object has to be
        // found by name.
        cls->c_flags |= CLASS_FLAG_METHODS_ONLY;
        class_parameter_addmethod(cls, M_(real_int), "int", 0, ATOM_LONG, 0);
        cls->c_flags &= ~CLASS_FLAG_METHODS_ONLY;
        EXPECT_EQ(cls->c_messcount, before);
    });
    auto mo = reinterpret_cast<object *>(class_getmethod_object(k, S("int")));
    ASSERT_NE(mo, nullptr);
    EXPECT_EQ(object_attr_getobj(mo, S("real_method")), reinterpret_cast<void *>(M_(real_int)));
}

TEST_F(WrappingTest, ReadingBackTakesTheFirstOfALongerOwnerValue) {
    qorclass *k = new_class([](qorclass *cls) {
        class_parameter_addmethod(cls, M_(real_float), "float", 0, ATOM_FLOAT, 0);
    });
    Owner *x = make(k);
    ASSERT_NE(x, nullptr);
    mode_on(x, "0", "0 10");
    // Too long for the one atom the read offers first: the owner answers
    // in an array of its own.
    x->value->assign(3, atom{});
    atom_setfloat(&(*x->value)[0], 3);
    atom_setfloat(&(*x->value)[1], 4);
    atom_setfloat(&(*x->value)[2], 5);
    EXPECT_EQ(attr_text(x, "valueof"), "3");
    // A normal value has to work again after the long one: 7 lies within 0 to 10 and comes back
    // unclipped.
    EXPECT_DOUBLE_EQ(parameter_default_float(&x->ob, 7), 7.0);
}

// Bang, int and float have typed functions of their own. The other two names tried, "list" and
// "set", share the one that takes a selector and atoms.
TEST(ParameterOverrideMethod, ByName) {
    EXPECT_EQ(class_parameter_get_override_method_for_name(gensym("bang")), M_(parameter_default_bang));
    EXPECT_EQ(class_parameter_get_override_method_for_name(gensym("int")), M_(parameter_default_int));
    EXPECT_EQ(class_parameter_get_override_method_for_name(gensym("float")), M_(parameter_default_float));
    EXPECT_EQ(class_parameter_get_override_method_for_name(gensym("list")), M_(parameter_default_anything));
    EXPECT_EQ(class_parameter_get_override_method_for_name(gensym("set")), M_(parameter_default_anything));
}

} // namespace
} // namespace qor::test::owner
