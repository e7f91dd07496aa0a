// Restoring appearance defaults through the controller: which attributes
// go back, the style left or kept, the attribute whose default cannot be
// read, and the one step that undoes it all.
#include "edit_fixture.h"
#include "support/post_capture.h"

#include "qor/attrprops.h"

#include <cstddef>
#include <string>

namespace qor::test {
namespace {

// Builds a box class whose attributes carry different mixes of default properties, makes a box of
// it through the patcher's "newobject", and restores its defaults with the style dropped and then
// kept. The constructor gives each field with a readable default some other value, so a restored
// field can be told from one left alone. One call to jpatchercontroller_setdefaults does the whole
// restore, and a single undo has to bring back the values set by the constructor.
struct StyledBox {
    jbox b;
    double bright;  // appearance default 0.25
    double size;    // a default, but no appearance
    double legacy;  // an appearance default known only by name
    double flat;    // "appearance_default" present with the value 0: still one
    double framed;  // an appearance default, but an attribute of the box
    symbol *style;
    symbol *parentstyle;
};

void *styledbox_new(symbol *, qlong argc, atom *argv);
void styledbox_free(StyledBox *x) { jbox_free(&x->b); }

// The class is built and registered on the first call only; the static pointer gives later calls
// the same class.
qorclass *styledbox_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("ctl_styledbox", M(styledbox_new), M(styledbox_free),
                                sizeof(StyledBox), nullptr, ATOM_GIMME, 0);
        jbox_initclass(k, 0);
        // The constructor takes its box as one dictionary atom, which is the form styled sends.
        k->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
        struct A {
            const char *name, *type;
            size_t offset;
        } attrs[] = {{"bright", "float64", offsetof(StyledBox, bright)},
                     {"size", "float64", offsetof(StyledBox, size)},
                     {"legacy", "float64", offsetof(StyledBox, legacy)},
                     {"flat", "float64", offsetof(StyledBox, flat)},
                     {"framed", "float64", offsetof(StyledBox, framed)},
                     {"style", "symbol", offsetof(StyledBox, style)},
                     {"parentstyle", "symbol", offsetof(StyledBox, parentstyle)}};
        // Getter and setter are null, so an attribute is just the struct field at its offset, and
        // the tests can read the fields directly.
        for (const A &a : attrs)
            class_addattr(k, attr_offset_new(gensym(a.name), gensym(a.type), 0, nullptr, nullptr,
                                             qlong(a.offset)));
        class_attr_addattr_parse(k, gensym("bright"), gensym("default"), gensym("float64"), 0,
                                 "0.25");
        class_attr_addattr_parse(k, gensym("bright"), gensym("appearance_default"),
                                 gensym("long"), 0, "1");
        class_attr_addattr_parse(k, gensym("size"), gensym("default"), gensym("float64"), 0, "9");
        // Here "defaultname" stands in place of "default". The attribute is marked as appearance,
        // yet no value can be read for it, so the field must stay at 5 and a message is posted.
        class_attr_addattr_parse(k, gensym("legacy"), gensym("defaultname"), gensym("symbol"), 0,
                                 "oldname");
        class_attr_addattr_parse(k, gensym("legacy"), gensym("appearance_default"),
                                 gensym("long"), 0, "1");
        for (const char *name : {"flat", "framed"}) {
            class_attr_addattr_parse(k, gensym(name), gensym("default"), gensym("float64"), 0,
                                     "0.5");
            // The std::string makes this a comparison of text; two char pointers would compare
            // addresses.
            class_attr_addattr_parse(k, gensym(name), gensym("appearance_default"),
                                     gensym("long"), 0, name == std::string("flat") ? "0" : "1");
        }
        // This property is what sets "framed" apart: it has the same default of 0.5 as "flat", but
        // as a box attribute it must keep its 8.
        class_attr_addattr_parse(k, gensym("framed"), gensym("jboxattr"), gensym("long"), 0, "1");
        class_register(gensym("box"), k);
        return k;
    }();
    return c;
}

// Anything but a single object atom is refused with null, before memory is allocated.
void *styledbox_new(symbol *, qlong argc, atom *argv) {
    if (argc != 1 || !atom_getobj(argv))
        return nullptr;
    auto *x = static_cast<StyledBox *>(object_alloc(styledbox_class()));
    jbox_new(&x->b, 0, argc, argv);
    x->bright = 0.9;
    x->size = 30;
    x->legacy = 5;
    x->flat = 7;
    x->framed = 8;
    x->style = gensym("dark");
    x->parentstyle = gensym("base");
    return x;
}

class EditDefaults : public EditTest {
protected:
    StyledBox *styled(object *p) {
        // Registers the class first, since "newobject" finds it by the name in the dictionary.
        styledbox_class();
        dictionary *inner = dictionary_fromtext("@qorclass ctl_styledbox @patching_rect 0 0 40 20");
        dictionary *outer = dictionary_new();
        dictionary_appenddictionary(outer, gensym("box"), &inner->d_ob);
        atom a = obj(&outer->d_ob), rv;
        object_method_typed(p, gensym("newobject"), 1, &a, &rv);
        // Only the outer dictionary is freed, as the inner one was handed to it above.
        object_free(outer);
        return static_cast<StyledBox *>(atom_getobj(&rv));
    }
};

TEST_F(EditDefaults, AppearanceDefaultsReturnInOneStepThatUndoes) {
    struct Case {
        qlong keepstyle;
        const char *style; // after
    } cases[] = {{0, ""}, {1, "dark"}};
    for (const Case &k : cases) {
        // A new patcher for each case starts with no recorded steps, so the count of 1 below
        // belongs to this restore alone.
        object *p = patcher();
        object *c = controller_of(p);
        StyledBox *x = styled(p);
        ASSERT_NE(x, nullptr);
        // Has to exist before the restore, or the message about "legacy" would be posted before
        // anything captures it.
        PostCapture posts;
        atom box = obj(&x->b.b_ob);
        ASSERT_EQ(jpatchercontroller_setdefaults(c, 1, &box, k.keepstyle), 0);
        EXPECT_DOUBLE_EQ(x->bright, 0.25) << "an appearance default";
        EXPECT_DOUBLE_EQ(x->size, 30) << "a default that is not the appearance";
        EXPECT_DOUBLE_EQ(x->legacy, 5);
        EXPECT_DOUBLE_EQ(x->flat, 0.5) << "the property's presence makes the appearance default";
        EXPECT_DOUBLE_EQ(x->framed, 8) << "a box attribute keeps its value";
        EXPECT_EQ(posts.count("ctl_styledbox: legacy attr uses defaultname, no longer supported"),
                  1u);
        EXPECT_EQ(x->style, gensym(k.style)) << "keep-style " << k.keepstyle;
        // The parent style goes with the style: both are emptied when keepstyle is 0 and both stay
        // when it is 1.
        EXPECT_EQ(x->parentstyle, gensym(k.keepstyle ? "base" : ""));
        EXPECT_EQ(steps(p), 1u);
        ASSERT_EQ(jpatchercontroller_undo(c), 0);
        // The values from the constructor return, not the defaults: 0.25 goes back to 0.9 and 0.5
        // back to 7.
        EXPECT_DOUBLE_EQ(x->bright, 0.9);
        EXPECT_DOUBLE_EQ(x->flat, 7);
        EXPECT_EQ(x->style, gensym("dark"));
        EXPECT_EQ(x->parentstyle, gensym("base"));
    }
}

} // namespace
} // namespace qor::test
