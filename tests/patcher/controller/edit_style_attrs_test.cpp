// Style attributes through the controller: undoing and redoing "setattr"
// brings back both the value and whether the box inherited it, and
// "setdefaults" makes style attributes follow their style again, in one
// step that undoes.
#include "edit_fixture.h"

#include "qor/attrprops.h"
#include "qor/styles.h"

#include <cstddef>

namespace qor::test {
namespace {

// The jbox has to come first: the tests cast the object pointer from an atom straight to
// ColourBox, which only works while both start at the same address.
struct ColourBox {
    jbox b;
    double bg[4];
};

void *colourbox_new(symbol *, qlong argc, atom *argv);
void colourbox_free(ColourBox *x) { jbox_free(&x->b); }

qorclass *colourbox_class() {
    // The function-local static builds and registers the class on the first call, and later calls
    // return the same pointer. The order inside matters: bgcolor must exist as an attribute before
    // class_attr_setstyle can mark it by name.
    static qorclass *c = [] {
        qorclass *k = class_new("ctl_colourbox", M(colourbox_new), M(colourbox_free),
                                sizeof(ColourBox), nullptr, ATOM_GIMME, 0);
        jbox_initclass(k, 0);
        k->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
        class_addattr(k, attr_offset_array_new(gensym("bgcolor"), gensym("float64"), 4, 0,
                                               nullptr, nullptr, 0, offsetof(ColourBox, bg)));
        class_addstyleattr(k);
        class_attr_setstyle(k, gensym("bgcolor"));
        class_register(gensym("box"), k);
        return k;
    }();
    return c;
}

void *colourbox_new(symbol *, qlong argc, atom *argv) {
    // Accepts exactly one atom holding an object, which is passed on to jbox_new. Any other
    // arguments give null before anything is allocated.
    if (argc != 1 || !atom_getobj(argv))
        return nullptr;
    auto *x = static_cast<ColourBox *>(object_alloc(colourbox_class()));
    jbox_new(&x->b, 0, argc, argv);
    jbox_ready(&x->b);
    return x;
}

class EditStyleAttrs : public EditTest {
protected:
    ColourBox *box(object *p) {
        // Called for its side effect: the class must be registered before newobject looks up the
        // name ctl_colourbox in the dictionary.
        colourbox_class();
        dictionary *inner = dictionary_fromtext("@qorclass ctl_colourbox @patching_rect 0 0 40 20");
        dictionary *outer = dictionary_new();
        dictionary_appenddictionary(outer, gensym("box"), &inner->d_ob);
        atom a = obj(&outer->d_ob), rv;
        object_method_typed(p, gensym("newobject"), 1, &a, &rv);
        // Only outer is freed, since inner was appended to it and goes with it.
        object_free(outer);
        return static_cast<ColourBox *>(atom_getobj(&rv));
    }
    static void set(object *c, ColourBox *x, double red) {
        atom b = obj(&x->b.b_ob);
        const double rgba[4] = {red, 0, 0, 1};
        // A failed ASSERT leaves only this helper, so the calling test would run on to its own
        // checks.
        ASSERT_EQ(jpatchercontroller_setcolorattr(c, 1, &b, gensym("bgcolor"), -1, rgba), 0);
    }
    static qlong inherited(ColourBox *x) {
        return object_attr_getinherited(&x->b.b_ob, gensym("bgcolor"));
    }
};

TEST_F(EditStyleAttrs, UndoRestoresValueAndInheritance) {
    object *p = patcher();
    object *c = controller_of(p);
    ColourBox *x = box(p);
    ASSERT_NE(x, nullptr);
    ASSERT_TRUE(object_hasstyle(&x->b.b_ob));
    EXPECT_EQ(inherited(x), 1);
    set(c, x, 0.3);
    EXPECT_EQ(inherited(x), 0);
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(inherited(x), 1) << "back to following the style";
    ASSERT_EQ(jpatchercontroller_redo(c), 0);
    EXPECT_EQ(inherited(x), 0);
    EXPECT_DOUBLE_EQ(x->bg[0], 0.3);
    // A box that holds its own value before the edit keeps holding one.
    ColourBox *y = box(p);
    ASSERT_NE(y, nullptr);
    const double own[4] = {0.4, 0, 0, 1};
    // Sets the value on the box directly, not through the controller, so y has stopped inheriting
    // before the recorded edit. Undo must then give back 0.4 with inheritance still off, where x
    // went back to 1.
    object_attr_setdouble_array(&y->b.b_ob, gensym("bgcolor"), 4, own);
    ASSERT_EQ(inherited(y), 0);
    set(c, y, 0.7);
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(inherited(y), 0);
    EXPECT_DOUBLE_EQ(y->bg[0], 0.4);
}

TEST_F(EditStyleAttrs, SetDefaultsMakesStyleAttributesInheritedInOneStep) {
    object *p = patcher();
    object *c = controller_of(p);
    ColourBox *x = box(p);
    ASSERT_NE(x, nullptr);
    set(c, x, 0.6);
    // Counted after set, so the difference measures setdefaults alone. Undoing that one step must
    // bring back 0.6 and the not-inherited state together.
    const size_t before = steps(p);
    atom b = obj(&x->b.b_ob);
    ASSERT_EQ(jpatchercontroller_setdefaults(c, 1, &b, 0), 0);
    EXPECT_EQ(inherited(x), 1);
    EXPECT_EQ(steps(p), before + 1);
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(inherited(x), 0);
    EXPECT_DOUBLE_EQ(x->bg[0], 0.6);
}

} // namespace
} // namespace qor::test
