// Object transforms: registration marks on the method object, the
// dictionary-text handler, "Changed Attributes to Arguments" with its
// rules (changed, given and frozen attributes; empty values; the video
// objects' never-carried and rotation attributes; long texts built
// whole), and the patcher's "Patcher to Bpatcher".
#include "tests/patcher/patcher_fixture.h"

#include "patcher/patchers/patchers_hooks.h"
#include "patcher/transforms/object_transforms.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/dictionary.h"
#include "qor/message.h"
#include "qor/transform.h"

#include <string>

namespace {

using qor::test::M;
using qor::test::PatcherTest;

// The object an object box holds, with the attributes the transform reads.
struct AttrObj {
    // Stays the first member, because held_object hands out its address as the whole object and
    // attribute offsets count from the start of the struct.
    object ob;
    qlong interval;
    qlong active;
    symbol *label;
    // The array lengths here, 4, 3, 4 and 2, have to agree with the counts that attrobj_class
    // gives when it registers these fields.
    double rotate[4];
    double rotatexyz[3];
    double quat[4];
    double bounds[2];
};

struct AttrBox {
    // Has to come first: held_object turns an object pointer straight into an AttrBox pointer,
    // which only works if the box header sits at offset 0.
    jbox b;
    symbol *text;
    AttrObj *inner;
};

// The box owns its inner object: make allocates one for each box, and it is freed here after the
// jbox part.
void attrbox_free(AttrBox *x) {
    jbox_free(&x->b);
    object_free(x->inner);
}

// Built once, on the first call, and then shared by every AttrObj. State kept on the class's
// attributes therefore outlives a single box and can reach later cases and tests.
qorclass *attrobj_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("transforms_test_obj", nullptr, nullptr, sizeof(AttrObj), nullptr,
                                0);
        auto one = [&](const char *name, const char *type, size_t offset) {
            class_addattr(k, attr_offset_new(gensym(name), gensym(type), 0, nullptr, nullptr,
                                             qlong(offset)));
        };
        // Registers an array of doubles stored inside the struct. A count larger than the field
        // would let a parsed value run into the next field.
        auto many = [&](const char *name, qlong count, size_t offset) {
            class_addattr(k, attr_offset_array_new(gensym(name), gensym("float64"), count, 0,
                                                   nullptr, nullptr, 0, qlong(offset)));
        };
        one("interval", "long", offsetof(AttrObj, interval));
        one("active", "long", offsetof(AttrObj, active));
        one("label", "symbol", offsetof(AttrObj, label));
        many("rotate", 4, offsetof(AttrObj, rotate));
        many("rotatexyz", 3, offsetof(AttrObj, rotatexyz));
        many("quat", 4, offsetof(AttrObj, quat));
        many("bounds", 2, offsetof(AttrObj, bounds));
        return k;
    }();
    return c;
}

qorclass *attrbox_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("transforms_test_box", nullptr, M(attrbox_free), sizeof(AttrBox),
                                nullptr, 0);
        jbox_initclass(k, 0);
        class_addattr(k, attr_offset_new(gensym("text"), gensym("symbol"), 0, nullptr, nullptr,
                                         offsetof(AttrBox, text)));
        jnewobj_addstandardtransforms(k);
        // No handler function is given, only dictionary text. Sending the method is expected to
        // answer a dictionary parsed from that text, here qorclass toggle and size 20.
        class_addtransform(k, nullptr, "transforms_test_totoggle", nullptr, "Make a Toggle",
                           "@qorclass toggle @size 20");
        return k;
    }();
    return c;
}

// The box layer's answer for the object a box holds.
object *held_object(object *box) {
    // Symbols from gensym are unique per name, so comparing pointers is enough. The cast below is
    // valid only after this check.
    if (object_classname(box) == gensym("transforms_test_box"))
        return &reinterpret_cast<AttrBox *>(box)->inner->ob;
    // An object of another class stands for itself, so patchers and ordinary boxes pass through
    // unchanged.
    return box;
}

class Transforms : public PatcherTest {
protected:
    void SetUp() override {
        PatcherTest::SetUp();
        saved_ = qor::patchers_hooks().box_object;
        qor::patchers_hooks().box_object = held_object;
    }
    void TearDown() override {
        PatcherTest::TearDown();
        // Put back after the base teardown, so held_object still answers while the fixture takes
        // its objects down.
        qor::patchers_hooks().box_object = saved_;
    }
    // Makes a box in patcher p whose inner object has no attribute marked as modified. The patcher
    // is stored under #P before jbox_new, so it can be looked up while the box is being set up.
    // Fields not set here are expected to start at zero, which is why the cases see active written
    // as 0.
    AttrBox *make(object *p, const char *text) {
        auto *x = static_cast<AttrBox *>(object_alloc(attrbox_class()));
        object_obex_store(x, gensym("#P"), p);
        jbox_new(&x->b, 0, 0, nullptr);
        x->text = gensym(text);
        x->inner = static_cast<AttrObj *>(object_alloc(attrobj_class()));
        x->inner->label = gensym("");
        // Modified marks live on the class's attributes: start clean.
        object_attr_cleanall(x->inner);
        return x;
    }
    // Runs the transform and answers the resulting text. Two markers keep failures apart in the
    // test output: "<null>" when no dictionary came back, "<bad>" when one came back without class
    // newobj or without a text.
    static std::string transformed(AttrBox *x) {
        dictionary *d = nullptr;
        object_transform_changedattrs(x, gensym("transform_changedattrs"), &d);
        if (!d)
            return "<null>";
        symbol *cls = nullptr, *text = nullptr;
        dictionary_getsym(d, gensym("qorclass"), &cls);
        dictionary_getsym(d, gensym("text"), &text);
        // The name is copied into a string before the dictionary is freed.
        std::string out = cls == gensym("newobj") && text ? text->name : "<bad>";
        object_free(d);
        return out;
    }
    // Goes through the attribute rather than the struct field, because writing the field directly
    // would leave no modified mark for the transform to find.
    static void set(AttrBox *x, const char *attr, const char *text) {
        object_attr_setparse(x->inner, gensym(attr), text);
    }

private:
    object *(*saved_)(object *) = nullptr;
};

TEST_F(Transforms, RegistrationMarksTheMethodObject) {
    qorclass *c = attrbox_class();
    method_object *m = class_getmethod_object(c, gensym("transform_changedattrs"));
    ASSERT_TRUE(m);
    EXPECT_EQ(object_attr_getsym(m, gensym("transformlabel")),
              gensym("Changed Attributes to Arguments"));
    EXPECT_EQ(object_attr_getsym(m, gensym("transformenabler")),
              gensym("transform_changedattrs_enable"));
    // This method carries no dictionary text, which is why object_transform_parse answers null for
    // it in the next test.
    EXPECT_EQ(object_attr_get(m, gensym("transform")), nullptr);
    method_object *t = class_getmethod_object(c, gensym("transforms_test_totoggle"));
    ASSERT_TRUE(t);
    EXPECT_EQ(object_attr_getsym(t, gensym("transform")), gensym("@qorclass toggle @size 20"));
    EXPECT_EQ(object_attr_get(t, gensym("transformenabler")), nullptr);

    jpatcher_initclass();
    method_object *pm = class_getmethod_object(object_class(patcher()), gensym("transform_tobpatcher"));
    ASSERT_TRUE(pm);
    EXPECT_EQ(object_attr_getsym(pm, gensym("transformlabel")), gensym("Patcher to Bpatcher"));
}

TEST_F(Transforms, ParseAnswersTheDictionaryTextOrNothing) {
    object *p = patcher();
    AttrBox *x = make(p, "metro");
    // Starts as a bogus non-null pointer, so a handler that leaves the result untouched cannot
    // pass for one that sets it. It also means the handler must not read or free the old value.
    dictionary *d = reinterpret_cast<dictionary *>(1);
    // The name appears twice: the first picks the method, the second is the symbol argument that
    // the method itself receives.
    object_method(x, gensym("transforms_test_totoggle"), gensym("transforms_test_totoggle"), &d);
    ASSERT_TRUE(d);
    symbol *cls = nullptr;
    EXPECT_EQ(dictionary_getsym(d, gensym("qorclass"), &cls), QERR_NONE);
    EXPECT_EQ(cls, gensym("toggle"));
    qlong size = 0;
    EXPECT_EQ(dictionary_getlong(d, gensym("size"), &size), QERR_NONE);
    EXPECT_EQ(size, 20);
    object_free(d);
    d = reinterpret_cast<dictionary *>(1);
    object_transform_parse(x, gensym("transform_changedattrs"), &d);
    EXPECT_EQ(d, nullptr) << "a method without transform text";
}

TEST_F(Transforms, ChangedAttributesBecomeArguments) {
    // Each case pairs a box text with a change made after the box is built. In the fourth, both
    // attributes are given in the text: active reads 0 from the object and interval reads 7, so
    // the values 1 and 3 are replaced while their order stays.
    struct Case {
        const char *text;
        void (*change)(AttrBox *);
        const char *expected;
    } cases[] = {
        {"metro 100", [](AttrBox *) {}, "metro 100"},
        {"metro 100", [](AttrBox *x) { set(x, "interval", "5"); }, "metro 100 @interval 5"},
        // Given in the text, now back at its default: written with its value.
        {"metro 100 @active 1", [](AttrBox *) {}, "metro 100 @active 0"},
        {"metro 100 @active 1 @interval 3", [](AttrBox *x) { set(x, "interval", "7"); },
         "metro 100 @active 0 @interval 7"},
        // An empty symbol is left as the text had it.
        {"metro @label hello", [](AttrBox *) {}, "metro @label hello"},
        {"metro", [](AttrBox *x) { object_attr_freeze(x->inner, gensym("active"), 1); },
         "metro @active 0"},
    };
    for (const Case &c : cases) {
        object *p = patcher();
        AttrBox *x = make(p, c.text);
        c.change(x);
        EXPECT_EQ(transformed(x), c.expected) << c.text;
        // Undone after each case, even those that froze nothing. A frozen mark left on the shared
        // attribute would add "@active 0" to later results, turning "metro 100" into "metro 100
        // @active 0".
        object_attr_freeze(x->inner, gensym("active"), 0);
    }
}

TEST_F(Transforms, VideoObjectsDropBoundsAndConsolidateRotation) {
    object *p = patcher();
    // The inner object is of the same test class as before; only the name at the start of the text
    // makes this a video object.
    AttrBox *gl = make(p, "wug.gl.gridshape");
    set(gl, "rotate", "90 0 0 1");
    set(gl, "bounds", "1 2");
    set(gl, "rotatexyz", "0 0 45");
    std::string out = transformed(gl);
    // The trailing space matters: "@rotate" alone would also match the "@rotatexyz" that is
    // expected below.
    EXPECT_EQ(out.find("@rotate "), std::string::npos) << out;
    EXPECT_EQ(out.find("@quat"), std::string::npos) << out;
    EXPECT_EQ(out.find("@bounds"), std::string::npos) << out;
    EXPECT_NE(out.find("@rotatexyz 0. 0. 45."), std::string::npos) << out;

    // Making this box also clears the marks that the edits to gl left on the shared class, so gl
    // has to be transformed before this point.
    AttrBox *plain = make(p, "wug.movie");
    set(plain, "bounds", "1 2");
    EXPECT_NE(transformed(plain).find("@bounds"), std::string::npos) << "only for wug.gl.";
    // The prefix decides: 2 for "wug.gl.", 1 for any other "wug." name, 0 for the rest.
    EXPECT_EQ(get_object_name_class("wug.gl.x"), 2);
    EXPECT_EQ(get_object_name_class("wug.x"), 1);
    EXPECT_EQ(get_object_name_class("metro"), 0);
}

TEST_F(Transforms, LongTextsAreBuiltWhole) {
    object *p = patcher();
    std::string text = "metro";
    // The digits add 50 + 540 + 2100 characters for one-, two- and three-digit numbers, so with
    // "metro" the text is 2695 long.
    for (int i = 0; i < 400; i++)
        text += " arg" + std::to_string(i);
    // Keeps the test meaningful: with a shorter text, a result cut at 2048 characters would go
    // unnoticed.
    ASSERT_GT(text.size(), 2048u);
    AttrBox *x = make(p, text.c_str());
    set(x, "interval", "9");
    EXPECT_EQ(transformed(x), text + " @interval 9");
    AttrBox *none = make(p, "");
    EXPECT_EQ(transformed(none), "<null>") << "no text: no result";
}

TEST_F(Transforms, PatcherToBpatcherNamesTheFileOrEmbedsTheDocument) {
    object *p = patcher();
    dictionary *d = nullptr;
    object_method(p, gensym("transform_tobpatcher"), gensym("transform_tobpatcher"), &d);
    ASSERT_TRUE(d);
    // Starts at 0, so an entry that was never written cannot look like a 1.
    qlong embed = 0;
    EXPECT_EQ(dictionary_getlong(d, gensym("embed"), &embed), QERR_NONE);
    EXPECT_EQ(embed, 1);
    EXPECT_TRUE(dictionary_hasentry(d, gensym("patcher")));
    object_free(d);

    // With vol and a name both set, the patcher counts as filed, and the answer carries the file
    // name in place of the embedded document.
    record(p)->vol = 5;
    record(p)->name = gensym("my synth.qorpat");
    jpatcher_transform_tobpatcher(p, gensym("transform_tobpatcher"), &d);
    ASSERT_TRUE(d);
    symbol *name = nullptr;
    EXPECT_EQ(dictionary_getsym(d, gensym("name"), &name), QERR_NONE);
    EXPECT_EQ(name, gensym("my synth.qorpat"));
    EXPECT_FALSE(dictionary_hasentry(d, gensym("patcher")));
    object_free(d);
    // Reset so that the fixture does not tear down a patcher that still looks filed.
    record(p)->vol = 0;
}

} // namespace
