// Attribute objects: the four attribute classes and their value types, the
// messages every attribute answers, clip and function filters, the value
// as text and as a message template, and cloning.
#include "core/attributes/attr_internal.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/hashtab.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "support/atom_builders.h"
#include "support/post_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using qor::test::F;
using qor::test::L;
using qor::test::S;

using qor::test::PostCapture;

// Exercises attribute objects through their messages and the matching C functions. Values travel
// through set_all and get_all, which send "set" and "get" with a target object. An attribute from
// attribute_new keeps its value itself and can do with a null target, while the offset kinds read
// and write a field of Target. Owned holds one Target and frees the attributes handed to keep; the
// others are freed by the test that made them. Filters sit between these messages and the storage,
// and the later tests check what they change, how values turn into text and what a clone carries
// along.
symbol *sym(const char *text) { return gensym(text); }

// Goes through void (*)(), which compilers accept as a neutral function type, so that functions of
// differing signatures can be passed and compared as method without a cast warning.
template <class F> method M(F *fn) {
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(fn));
}

// Atoms as short text: longs, floats with %g, symbols, "$n", objects as "obj".
std::string show(const std::vector<atom> &atoms) {
    // The text does not tell a long from a float: %g prints 12.0 as 12. Where the atom type
    // matters, a test has to look at a_type itself.
    std::string out;
    for (const atom &a : atoms) {
        if (!out.empty())
            out += ' ';
        // Symbols longer than 63 characters are cut here, so expected texts must stay shorter than
        // that.
        char buf[64];
        switch (a.a_type) {
        case ATOM_LONG:
            snprintf(buf, sizeof buf, "%lld", static_cast<long long>(a.a_w.w_long));
            break;
        case ATOM_FLOAT:
            snprintf(buf, sizeof buf, "%g", a.a_w.w_float);
            break;
        case ATOM_SYM:
            snprintf(buf, sizeof buf, "%s", a.a_w.w_sym ? a.a_w.w_sym->name : "(null)");
            break;
        case ATOM_DOLLAR:
            snprintf(buf, sizeof buf, "$%lld", static_cast<long long>(a.a_w.w_long));
            break;
        case ATOM_OBJ:
            snprintf(buf, sizeof buf, "obj");
            break;
        default:
            snprintf(buf, sizeof buf, "?%d", a.a_type);
        }
        out += buf;
    }
    return out;
}

// The value through the attribute's "get" message, atoms allocated.
std::vector<atom> get_all(object *attr, void *target) {
    // A count of 0 and a null pointer ask the attribute to allocate the atoms. The block then
    // belongs to the caller, so it is copied into the vector and released.
    qlong argc = 0;
    atom *argv = nullptr;
    object_method(attr, sym("get"), target, &argc, &argv);
    std::vector<atom> out(argv, argv + argc);
    sysmem_freeptr(argv);
    return out;
}

// The vector is taken by value, so a setter or filter that rewrites the array does not reach the
// caller's atoms. The count is passed in a pointer-sized argument because object_method takes
// untyped arguments.
void set_all(object *attr, void *target, std::vector<atom> values) {
    object_method(attr, sym("set"), target, reinterpret_cast<void *>(values.size()), values.data());
}

// An object holding one field of every storage type.
struct Target {
    // Must stay the first member, since a Target is allocated and freed as an object.
    object ob;
    uint8_t c;
    // Two bytes wide to match the size of the filepath type; a wider value loses its upper bits.
    int16_t path;
    int32_t i32;
    qlong l;
    float f32;
    double f64;
    symbol *s;
    void *o;
    atom a;
    // Serves as the count field of the array attributes that are given its offset; others use the
    // arrays below without any count.
    qlong count;
    qlong longs[4];
    atom atoms[4];
};

qorclass *target_class() {
    // The static runs the lambda once, so the class is created and registered a single time
    // however many Targets the tests allocate.
    static qorclass *c = [] {
        qorclass *k = class_new("attrtest_target", nullptr, nullptr, sizeof(Target), nullptr, 0);
        class_register(sym("nobox"), k);
        return k;
    }();
    return c;
}

// Frees the kept attributes first and the target after them. An Owned must not be copied, because
// both copies would free the same objects.
struct Owned {
    Target *t = static_cast<Target *>(object_alloc(target_class()));
    std::vector<object *> attrs;
    ~Owned() {
        for (object *a : attrs)
            object_free(a);
        object_free(t);
    }
    // Returns its argument, so a creating call can be wrapped directly. An object handed over here
    // must not be freed by the test as well.
    object *keep(object *a) {
        attrs.push_back(a);
        return a;
    }
};

TEST(AttrClasses, BootRegistersTheSixClassesInNobox) {
    for (const char *name : {"attribute", "attribute_threadspecific", "attr_offset",
                             "attr_offset_array", "attr_filter_clip", "attr_filter_proc"})
        EXPECT_NE(class_findbyname(sym("nobox"), sym(name)), nullptr) << name;
}

// One value of every type written at an offset and read back.
TEST(AttrTypes, OffsetValuesConvertByType) {
    // Integers keep their low bits: 300 in a char is 300 - 256 = 44, -1 reads back as 255,
    // 4294967301 is 2^32 + 5 and gives 5 as int32, and 70000 - 65536 = 4464 fits the two-byte
    // path. Floats lose their fraction toward zero, so 7.9 gives 7 and -2.7 gives -2.
    struct Case {
        const char *type;
        size_t offset;
        atom in;
        std::string out;
    };
    // Only the address is used, as a non-null pointer to carry through the attribute; show prints
    // "obj" without looking behind it.
    int marker = 0;
    atom obj;
    atom_setobj(&obj, &marker);
    const Case cases[] = {
        {"char", offsetof(Target, c), L(300), "44"},
        {"char", offsetof(Target, c), L(-1), "255"},
        {"char", offsetof(Target, c), F(7.9), "7"},
        {"long", offsetof(Target, l), L(-5000000000), "-5000000000"},
        {"atom_long", offsetof(Target, l), F(-2.7), "-2"},
        {"int32", offsetof(Target, i32), L(4294967301), "5"},
        {"float32", offsetof(Target, f32), F(0.5), "0.5"},
        {"float32", offsetof(Target, f32), L(3), "3"},
        {"float64", offsetof(Target, f64), F(1e300), "1e+300"},
        {"symbol", offsetof(Target, s), S("abc"), "abc"},
        {"object", offsetof(Target, o), obj, "obj"},
        {"pointer", offsetof(Target, o), obj, "obj"},
        {"atom", offsetof(Target, a), S("kept"), "kept"},
        {"atom", offsetof(Target, a), F(2.5), "2.5"},
        {"filepath", offsetof(Target, path), L(70000), "4464"},
    };
    for (const Case &c : cases) {
        Owned o;
        object *attr =
            o.keep(attr_offset_new(sym("v"), sym(c.type), 0, nullptr, nullptr, qlong(c.offset)));
        set_all(attr, o.t, {c.in});
        EXPECT_EQ(show(get_all(attr, o.t)), c.out) << c.type;
    }
}

TEST(AttrTypes, UnknownTypeReadsZeroWritesNothingAndSizesZero) {
    // Has to exist before the calls below, so that the messages they post can be looked up in it.
    PostCapture cap;
    EXPECT_EQ(attribute_sizeof(sym("bogus")), 0);
    EXPECT_TRUE(cap.contains("attribute: unknown type 'bogus'"));
    EXPECT_EQ(attribute_sizeof(nullptr), 0);
    EXPECT_TRUE(cap.contains("attribute: unknown type 'NULL'"));
    struct Size {
        const char *type;
        qlong bytes;
    };
    // The eight-byte entries for symbol, object and pointer, and sixteen for atom, hold on a
    // 64-bit platform.
    for (Size s : {Size{"char", 1}, Size{"long", 8}, Size{"int32", 4}, Size{"atom_long", 8},
                   Size{"float32", 4}, Size{"float64", 8}, Size{"symbol", 8}, Size{"object", 8},
                   Size{"pointer", 8}, Size{"atom", 16}, Size{"filepath", 2}})
        EXPECT_EQ(attribute_sizeof(sym(s.type)), s.bytes) << s.type;

    Owned o;
    // A value to recognise: the set must leave 1234 in the field, and the get must answer 0
    // instead of reading the field.
    o.t->l = 1234;
    object *attr =
        o.keep(attr_offset_new(sym("v"), sym("bogus"), 0, nullptr, nullptr, offsetof(Target, l)));
    set_all(attr, o.t, {L(99)});
    EXPECT_EQ(o.t->l, 1234);
    EXPECT_EQ(show(get_all(attr, o.t)), "0");
}

TEST(AttrValue, HoldsItsValueWithTheCallersArrayRule) {
    // A new attribute starts with one zero of its own type, here a float atom, not with an empty
    // value.
    object *attr = attribute_new(sym("v"), sym("float64"), 0, nullptr, nullptr);
    EXPECT_EQ(show(get_all(attr, nullptr)), "0");
    EXPECT_EQ(get_all(attr, nullptr)[0].a_type, ATOM_FLOAT);
    // The number of values follows the set, growing from one to three, and the long 2 is stored as
    // a float64.
    set_all(attr, nullptr, {F(1.5), L(2), F(3.25)});
    EXPECT_EQ(show(get_all(attr, nullptr)), "1.5 2 3.25");
    EXPECT_EQ(reinterpret_cast<qlong>(object_method(attr, sym("getsize"))), 3);

    atom two[2];
    // A non-zero count with an array means the caller provides the room. Of the three stored
    // values two fit, argc stays 2 and argv still points at the same array.
    qlong argc = 2;
    atom *argv = two;
    EXPECT_EQ(attribute_method_get(nullptr, attr, &argc, &argv), 0);
    EXPECT_EQ(argc, 2);
    EXPECT_EQ(argv, two);
    EXPECT_EQ(show({two[0], two[1]}), "1.5 2");

    // "size" keeps what fits and clears what it adds.
    object_method(attr, sym("size"), reinterpret_cast<void *>(4));
    EXPECT_EQ(show(get_all(attr, nullptr)), "1.5 2 3.25 0");

    set_all(attr, nullptr, {});
    // A count of 0 asks for allocation even though argv is not null. As the value is now empty,
    // nothing is allocated and the old pointer is replaced by null.
    argc = 0;
    argv = two;
    EXPECT_EQ(attribute_method_get(nullptr, attr, &argc, &argv), 0);
    EXPECT_EQ(argc, 0);
    EXPECT_EQ(argv, nullptr);
    EXPECT_EQ(reinterpret_cast<qlong>(object_method(attr, sym("getsize"))), 0);
    object_free(attr);
}

// Retyping converts the stored values so the block matches the new type;
// reading three 16-byte atoms from a block sized for three bytes would
// run past it.
TEST(AttrValue, RetypingResizesAndConvertsStorage) {
    // In the first row 300 has already become 44 when it was stored as a char, so the change to
    // atom keeps 44. In the last row the symbol x has no numeric value and turns into 0.
    struct Case {
        const char *from, *to;
        std::vector<atom> in;
        std::string out;
    };
    const Case cases[] = {
        {"char", "atom", {L(1), L(2), L(300)}, "1 2 44"},
        {"long", "float64", {L(1), L(-2), L(3)}, "1 -2 3"},
        {"float64", "char", {F(1.9), F(2.1)}, "1 2"},
        {"symbol", "atom", {S("a"), S("b")}, "a b"},
        {"atom", "long", {F(2.5), S("x")}, "2 0"},
    };
    for (const Case &c : cases) {
        PostCapture quiet;
        object *attr = attribute_new(sym("v"), sym(c.from), 0, nullptr, nullptr);
        set_all(attr, nullptr, c.in);
        object_method(attr, sym("settype"), sym(c.to));
        EXPECT_EQ(static_cast<symbol *>(object_method(attr, sym("gettype"))), sym(c.to));
        std::vector<atom> got = get_all(attr, nullptr);
        EXPECT_EQ(show(got), c.out) << c.from << " -> " << c.to;
        // Checks the atom type separately, because show prints a whole float and a long alike.
        if (std::string(c.to) == "long" || std::string(c.to) == "char") {
            for (const atom &a : got)
                EXPECT_EQ(a.a_type, ATOM_LONG);
        }
        // Writes the original values again through the new type, so a block still sized for the
        // old one would be overrun here.
        set_all(attr, nullptr, c.in); // the new size is used from here on
        object_free(attr);
    }
}

// Each thread has a value of its own that starts at 0, so the second thread does not see the 5 set
// by the first, and its 7 does not reach the first.
TEST(AttrPerThread, EachThreadReadsWhatItSet) {
    object *attr = attribute_threadspecific_new(sym("t"), sym("long"), 0, nullptr, nullptr);
    set_all(attr, nullptr, {L(5)});
    // Starting at -1 tells a 0 that was really read from a thread that stored nothing. The results
    // are checked after the join, on the test's own thread.
    qlong seen_before = -1, seen_after = -1;
    std::thread other([&] {
        seen_before = atom_getlong(&get_all(attr, nullptr)[0]);
        set_all(attr, nullptr, {L(7)});
        seen_after = atom_getlong(&get_all(attr, nullptr)[0]);
    });
    other.join();
    EXPECT_EQ(seen_before, 0);
    EXPECT_EQ(seen_after, 7);
    EXPECT_EQ(show(get_all(attr, nullptr)), "5");
    // Unlike attribute_new's kind, this one holds exactly one value: an empty set puts it back to
    // 0 and leaves the size at 1, and a "size" of 9 is ignored.
    set_all(attr, nullptr, {});
    EXPECT_EQ(show(get_all(attr, nullptr)), "0");
    EXPECT_EQ(reinterpret_cast<qlong>(object_method(attr, sym("getsize"))), 1);
    object_method(attr, sym("size"), reinterpret_cast<void *>(9));
    EXPECT_EQ(reinterpret_cast<qlong>(object_method(attr, sym("getsize"))), 1);

    // Gives the original a non-zero value on this thread, so that the 0 read from the clone shows
    // that values are not carried over.
    set_all(attr, nullptr, {L(3)});
    auto copy = static_cast<object *>(object_clone(attr));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(show(get_all(copy, nullptr)), "0"); // a fresh key
    object_free(copy);
    object_free(attr);
}

TEST(AttrOffsetArray, ZeroesTheRestWithoutCountFieldAndStoresTheCountWithOne) {
    Owned o;
    // The 0 before the array offset means that there is no count field, so all four elements are
    // read each time.
    object *plain = o.keep(attr_offset_array_new(sym("a"), sym("long"), 4, 0, nullptr, nullptr, 0,
                                                 offsetof(Target, longs)));
    object *counted =
        o.keep(attr_offset_array_new(sym("b"), sym("long"), 4, 0, nullptr, nullptr,
                                     offsetof(Target, count), offsetof(Target, longs)));
    // The 9s make it visible which elements a set touches: without a count field the two unused
    // ones become 0.
    for (qlong &v : o.t->longs)
        v = 9;
    set_all(plain, o.t, {L(1), L(2)});
    EXPECT_EQ(show(get_all(plain, o.t)), "1 2 0 0");

    for (qlong &v : o.t->longs)
        v = 9;
    // With a count field the elements beyond the two set keep their 9, and only the count of 2
    // hides them from a get.
    set_all(counted, o.t, {L(1), L(2)});
    EXPECT_EQ(o.t->count, 2);
    EXPECT_EQ(o.t->longs[2], 9);
    EXPECT_EQ(show(get_all(counted, o.t)), "1 2");

    // More than the maximum is cut; a count field out of range is read as
    // far as the array goes.
    set_all(counted, o.t, {L(1), L(2), L(3), L(4), L(5)});
    EXPECT_EQ(o.t->count, 4);
    o.t->count = 1000;
    EXPECT_EQ(show(get_all(counted, o.t)), "1 2 3 4");
    // A negative count reads as an empty value, whereas a count that is too large is cut to the
    // maximum of 4.
    o.t->count = -3;
    EXPECT_TRUE(get_all(counted, o.t).empty());

    // getsize answers the maximum of 4, not the live count, which is still -3 at this point.
    EXPECT_EQ(reinterpret_cast<qlong>(object_method(counted, sym("getsize"))), 4);
    EXPECT_EQ(reinterpret_cast<qlong>(object_method(counted, sym("getoffsetcount"))),
              qlong(offsetof(Target, count)));
    EXPECT_EQ(reinterpret_cast<qlong>(object_method(counted, sym("getoffset"))),
              qlong(offsetof(Target, longs)));
}

TEST(AttrOffsetArray, AtomElementsAreLeftAsTheyWere) {
    Owned o;
    object *attr = o.keep(attr_offset_array_new(sym("a"), sym("atom"), 4, 0, nullptr, nullptr, 0,
                                                offsetof(Target, atoms)));
    // Without a count field long elements would be zeroed after a short set. Atoms are not, so the
    // three old symbols remain and are read back as well.
    for (atom &a : o.t->atoms)
        a = S("old");
    set_all(attr, o.t, {L(1)});
    EXPECT_EQ(show(get_all(attr, o.t)), "1 old old old");
}

TEST(AttrMessages, NamesTypesMethodsAndFlags) {
    object *attr = attribute_new(sym("size"), sym(""), 0, nullptr, nullptr);
    // Each answer comes back as void *, so numeric results are cast to qlong at the place of use.
    auto call = [attr](const char *msg, void *arg = nullptr) {
        return object_method(attr, sym(msg), arg);
    };
    EXPECT_EQ(call("getname"), sym("size"));
    EXPECT_EQ(call("gettype"), sym("atom"));
    call("settype", sym(""));
    EXPECT_EQ(call("gettype"), sym("atom"));
    // A null type falls back on atom instead of leaving the attribute without a type.
    call("settype", nullptr);
    EXPECT_EQ(call("gettype"), sym("atom"));
    call("setname", nullptr);
    EXPECT_EQ(call("getname"), sym(""));
    EXPECT_EQ(call("class_attribute"), reinterpret_cast<void *>(1));

    auto fn = [](void *p) { return reinterpret_cast<method>(p); };
    EXPECT_EQ(fn(call("getmethod", sym("get"))), M(attribute_method_get));
    EXPECT_EQ(fn(call("getmethod", sym("set"))), M(attribute_method_set));
    EXPECT_EQ(call("getmethod", sym("other")), nullptr);
    object_method(attr, sym("setmethod"), sym("get"), M(attr_offset_get));
    EXPECT_EQ(fn(call("getmethod", sym("get"))), M(attr_offset_get));
    // A null method restores the default of this attribute kind, attribute_method_get, and not the
    // attr_offset_get that was installed just before.
    object_method(attr, sym("setmethod"), sym("get"), nullptr);
    EXPECT_EQ(fn(call("getmethod", sym("get"))), M(attribute_method_get));

    // Bit 0x1 turns off canget, 0x2 canset, 0x100 usercanget and 0x200 usercanset, each on its
    // own; 0x302 combines the last three. In the rows after that, bits from 0x10000 to 0x80000
    // change the method type reported for "get" alone, and those from 0x1000000 up the one for
    // "set" alone.
    struct Flags {
        qlong flags;
        qlong canget, canset, usercanget, usercanset, gettype, settype;
    };
    for (Flags f : {Flags{0, 1, 1, 1, 1, 8, 8}, Flags{0x1, 0, 1, 1, 1, 8, 8},
                    Flags{0x2, 1, 0, 1, 1, 8, 8}, Flags{0x100, 1, 1, 0, 1, 8, 8},
                    Flags{0x200, 1, 1, 1, 0, 8, 8}, Flags{0x302, 1, 0, 0, 0, 8, 8},
                    Flags{0x10000, 1, 1, 1, 1, 65, 8}, Flags{0x30000, 1, 1, 1, 1, 66, 8},
                    Flags{0xC0000, 1, 1, 1, 1, 68, 8}, Flags{0x40000, 1, 1, 1, 1, 67, 8},
                    Flags{0x5000000, 1, 1, 1, 1, 8, 67}, Flags{0x9000000, 1, 1, 1, 1, 8, 68}}) {
        // Replaces the whole flag word, so one attribute can serve all rows without bits left over
        // from the row before.
        object_method(attr, sym("setflags"), reinterpret_cast<void *>(f.flags));
        EXPECT_EQ(reinterpret_cast<qlong>(call("getflags")), f.flags);
        EXPECT_EQ(reinterpret_cast<qlong>(call("canget")), f.canget) << f.flags;
        EXPECT_EQ(reinterpret_cast<qlong>(call("canset")), f.canset) << f.flags;
        EXPECT_EQ(reinterpret_cast<qlong>(call("usercanget")), f.usercanget) << f.flags;
        EXPECT_EQ(reinterpret_cast<qlong>(call("usercanset")), f.usercanset) << f.flags;
        EXPECT_EQ(reinterpret_cast<qlong>(call("getmethodtype", sym("get"))), f.gettype) << f.flags;
        EXPECT_EQ(reinterpret_cast<qlong>(call("getmethodtype", sym("set"))), f.settype) << f.flags;
    }
    EXPECT_EQ(attr_canget(nullptr), 0);
    EXPECT_EQ(attr_usercanset(nullptr), 0);
    object_free(attr);
}

// Filters that record what they saw and double every value.
std::vector<std::string> g_filtered;
// A filter works in place: what it leaves in argv is what goes on to the setter or back to the
// reader. It is a plain function pointer and cannot capture, hence the global record, which a test
// clears before it counts on the contents.
qerr doubling(void *, object *, qlong argc, atom *argv) {
    std::vector<atom> seen(argv, argv + argc);
    // Recorded before the doubling, so the log shows the incoming values.
    g_filtered.push_back(show(seen));
    for (qlong i = 0; i < argc; i++)
        atom_setlong(&argv[i], atom_getlong(&argv[i]) * 2);
    return 0;
}

// Starts at -1 so that a setter that never ran differs from one that was called with no values.
qlong g_setter_count = -1;
qerr counting_setter(void *, object *, qlong argc, atom *) {
    g_setter_count = argc;
    return 0;
}

TEST(AttrFilters, FunctionFiltersRunOnTheWayInAndOut) {
    Owned o;
    object *attr =
        o.keep(attr_offset_new(sym("v"), sym("long"), 0, nullptr, nullptr, offsetof(Target, l)));
    g_filtered.clear();
    // Setting 3 stores 6, because the filter runs before the field is written.
    EXPECT_EQ(attr_addfilterset_proc(attr, M(doubling)), 0);
    set_all(attr, o.t, {L(3)});
    EXPECT_EQ(o.t->l, 6);
    // Installing a filter swaps the attribute's "set" method for a wrapper, which runs the filter
    // and then the real setter.
    EXPECT_EQ(reinterpret_cast<method>(object_method(attr, sym("getmethod"), sym("set"))),
              M(attr_filterset_wrap));
    EXPECT_NE(object_method(attr, sym("get_filterset")), nullptr);

    EXPECT_EQ(attr_addfilterget_proc(attr, M(doubling)), 0);
    // The filter doubles a copy of the stored 6 on the way out, so 12 is read while the field
    // keeps its 6.
    EXPECT_EQ(show(get_all(attr, o.t)), "12");
    EXPECT_EQ(o.t->l, 6);
    // One run on the way in with 3 and one on the way out with 6. This has to be checked before
    // the next get, which would add another entry.
    EXPECT_EQ(g_filtered, (std::vector<std::string>{"3", "6"}));

    // Something that does not filter is refused and the filter stays.
    object *notafilter = attribute_new(sym("x"), sym("long"), 0, nullptr, nullptr);
    // A refused object is not taken over by the attribute, so the test still has to free it.
    EXPECT_EQ(reinterpret_cast<qerr>(object_method(attr, sym("filterget"), notafilter)), -1);
    EXPECT_EQ(show(get_all(attr, o.t)), "12");
    object_free(notafilter);

    // Null removes the filter.
    EXPECT_EQ(reinterpret_cast<qerr>(object_method(attr, sym("filterget"), nullptr)), 0);
    EXPECT_EQ(show(get_all(attr, o.t)), "6");
    // Removing the filter also puts the attribute's own get method back in place of the wrapper.
    EXPECT_EQ(reinterpret_cast<method>(object_method(attr, sym("getmethod"), sym("get"))),
              M(attr_offset_get));
    EXPECT_EQ(attr_filterget_wrap(o.t, attr, nullptr, nullptr), QERR_BADARG);
    EXPECT_EQ(attr_addfilterset_proc(nullptr, M(doubling)), -1);
    EXPECT_EQ(attr_filter_proc_filter(nullptr, 0, nullptr, o.t, attr), QERR_BADARG);
}

TEST(AttrFilters, SetFilterSeesAtMost256Values) {
    // The custom setter only records the count, so the test sees how many values get past the
    // filter and not what is stored.
    object *attr = attribute_new(sym("v"), sym("long"), 0, nullptr, M(counting_setter));
    attr_addfilterset_proc(attr, M(doubling));
    g_filtered.clear();
    // All ones, because each value then shows as a single '1' in the recorded text and counting
    // that character counts the values.
    std::vector<atom> many(300, L(1));
    Target *t = static_cast<Target *>(object_alloc(target_class()));
    set_all(attr, t, many);
    EXPECT_EQ(g_setter_count, 256);
    ASSERT_EQ(g_filtered.size(), 1u);
    EXPECT_EQ(std::count(g_filtered[0].begin(), g_filtered[0].end(), '1'), 256);
    object_free(t);
    object_free(attr);
}

TEST(AttrFilters, ClipScalesAndBounds) {
    // Scaling comes before the conversion to the type: 5 * 0.5 = 2.5 becomes 2 as a long. A bound
    // applies only when its switch is on, so -7 is raised to 2 even though zod is 1. The symbol
    // type leaves 40 alone despite a maximum of 1. As a long, NaN gives 0 and 5 * 1e300 stops at
    // the largest 64-bit value.
    struct Case {
        const char *type;
        bool usescale, usemin, usemax;
        double scale, min, zod;
        atom in;
        std::string out;
    };
    const Case cases[] = {
        {"long", false, true, true, 1, 0, 1, F(7.9), "1"},
        {"long", false, true, true, 1, 0, 1, F(-3.2), "0"},
        {"long", true, false, false, 0.5, 0, 1, L(5), "2"},
        {"int32", false, false, false, 1, 0, 1, F(-2.9), "-2"},
        {"char", false, true, true, 1, 0, 255, L(300), "255"},
        {"float64", false, true, true, 1, -1, 1, F(0.25), "0.25"},
        {"float32", true, true, true, 10, 0, 5, F(0.25), "2.5"},
        {"float64", false, true, false, 1, 2, 1, F(-7), "2"},
        {"symbol", false, true, true, 1, 0, 1, L(40), "40"},
        {"long", false, false, false, 1, 0, 1, F(NAN), "0"},
        {"long", true, false, false, 1e300, 0, 1, L(5), "9223372036854775807"},
    };
    for (const Case &c : cases) {
        // Uses the internal struct to set the fields directly, so that each case can be run
        // without an attribute around the filter.
        auto f = reinterpret_cast<qor::AttrFilterClip *>(attr_filter_clip_new());
        f->type = sym(c.type);
        f->usescale = c.usescale;
        f->usemin = c.usemin;
        f->usemax = c.usemax;
        f->scale = c.scale;
        f->min = c.min;
        f->zod = c.zod;
        // The filter writes its result over the atom it is given, so it gets a copy and the const
        // table stays as it is.
        atom a = c.in;
        EXPECT_EQ(attr_filter_clip_filter(&f->ob, 1, &a, nullptr, nullptr), 0);
        EXPECT_EQ(show({a}), c.out) << c.type << " " << show({c.in});
        object_free(f);
    }
    EXPECT_EQ(attr_filter_clip_filter(nullptr, 0, nullptr, nullptr, nullptr), QERR_BADARG);
}

TEST(AttrFilters, ClipFilterDefaultsAreItsAttributes) {
    // Out of the box a filter bounds to 0..1 and does not scale. Code that wants other behaviour
    // has to change the switches as well as the numbers.
    object *f = attr_filter_clip_new();
    EXPECT_EQ(object_attr_getsym(f, sym("type")), sym("float64"));
    EXPECT_EQ(object_attr_getfloat(f, sym("scale")), 1.0);
    EXPECT_EQ(object_attr_getfloat(f, sym("min")), 0.0);
    EXPECT_EQ(object_attr_getfloat(f, sym("zod")), 1.0);
    EXPECT_EQ(object_attr_getlong(f, sym("usescale")), 0);
    EXPECT_EQ(object_attr_getlong(f, sym("usemin")), 1);
    EXPECT_EQ(object_attr_getlong(f, sym("usemax")), 1);
    object_free(f);
}

TEST(AttrFilters, InstallersTypeTheFilterAfterTheAttribute) {
    Owned o;
    object *attr =
        o.keep(attr_offset_new(sym("v"), sym("long"), 0, nullptr, nullptr, offsetof(Target, l)));
    // The two switches come first, then the minimum and the maximum: 12.7 is cut to 10 and -4 is
    // raised to 0.
    EXPECT_EQ(attr_addfilter_clip(attr, 1, 1, 0, 10), 0);
    set_all(attr, o.t, {F(12.7)});
    EXPECT_EQ(o.t->l, 10);
    set_all(attr, o.t, {F(-4)});
    EXPECT_EQ(o.t->l, 0);
    auto f = static_cast<object *>(object_method(attr, sym("get_filterset")));
    // The installer has set the type from the attribute; a filter made on its own would still say
    // float64.
    EXPECT_EQ(object_attr_getsym(f, sym("type")), sym("long"));
    EXPECT_EQ(object_attr_getlong(f, sym("usescale")), 0);

    // A scaled set filter with its inverse as get filter gives back what
    // was set, within the bounds.
    object *real = o.keep(
        attr_offset_new(sym("r"), sym("float64"), 0, nullptr, nullptr, offsetof(Target, f64)));
    // Setting 50 stores 50 * 0.01 = 0.5, and the get side divides by the same scale and gives 50
    // again.
    EXPECT_EQ(attr_addfilter_clip_scale(real, 1, 1, 0.01, 0, 1), 0);
    set_all(real, o.t, {F(50)});
    EXPECT_DOUBLE_EQ(o.t->f64, 0.5);
    EXPECT_EQ(show(get_all(real, o.t)), "50");
    // The bounds apply after scaling: 250 * 0.01 = 2.5 is cut to 1.
    set_all(real, o.t, {F(250)});
    EXPECT_DOUBLE_EQ(o.t->f64, 1.0);

    // Only the maximum is switched on here. The stored 0 passes unchanged, and the 8 written
    // straight into the field below is read as 3.
    EXPECT_EQ(attr_addfilterget_clip(attr, 0, 1, 0, 3), 0);
    EXPECT_EQ(show(get_all(attr, o.t)), "0");
    o.t->l = 8;
    EXPECT_EQ(show(get_all(attr, o.t)), "3");
    EXPECT_EQ(attr_addfilterset_clip(nullptr, 1, 1, 0, 1), -1);
    EXPECT_EQ(attr_addfilter_clip_scale(nullptr, 1, 1, 2, 0, 1), -1);
}

TEST(AttrText, GettextCutsValuesAndCharacters) {
    // A limit of 0 means no limit. maxvalues cuts the numbers and adds "...", but the symbol and
    // atom rows come out whole in spite of a limit of 1. maxchars counts characters, not bytes:
    // the accented letter takes two bytes, so a limit of 5 still lets all six bytes through.
    struct Case {
        const char *type;
        std::vector<atom> values;
        qlong maxvalues, maxchars;
        std::string text;
    };
    const Case cases[] = {
        {"long", {L(1), L(2), L(3)}, 2, 0, "1 2 ..."},
        {"long", {L(1), L(2), L(3)}, 0, 0, "1 2 3"},
        {"long", {L(1), L(2), L(3)}, 3, 0, "1 2 3"},
        {"symbol", {S("a"), S("b"), S("c")}, 1, 0, "a b c"},
        {"atom", {S("a"), L(2)}, 1, 0, "a 2"},
        {"float64", {F(0.5)}, 0, 0, "0.5"},
        {"symbol", {S("h\xC3\xA9llo")}, 0, 3, "h\xC3\xA9l ..."},
        {"symbol", {S("h\xC3\xA9llo")}, 0, 5, "h\xC3\xA9llo"},
        {"pointer", {L(0)}, 0, 0, ""},
    };
    for (const Case &c : cases) {
        Owned o;
        object *attr = o.keep(attribute_new(sym("v"), sym(c.type), 0, nullptr, nullptr));
        set_all(attr, nullptr, c.values);
        qlong size = 0;
        // A null text pointer asks attr_gettext to allocate the string, which the caller then
        // frees.
        char *text = nullptr;
        EXPECT_EQ(attr_gettext(attr, o.t, &size, &text, c.maxvalues, c.maxchars, 0), 0);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(std::string(text), c.text) << c.type;
        // The reported size includes the terminating zero.
        EXPECT_EQ(size, qlong(c.text.size()) + 1) << c.type;
        sysmem_freeptr(text);
    }
}

TEST(AttrText, GettextIntoTheCallersBufferStaysWithinIt) {
    Owned o;
    object *attr = o.keep(attribute_new(sym("v"), sym("long"), 0, nullptr, nullptr));
    set_all(attr, nullptr, {L(123), L(456), L(789)});
    char buf[6];
    std::memset(buf, 'x', sizeof buf);
    char *text = buf;
    // The buffer has six bytes but only five are offered, so the last x shows any write past the
    // limit. Four characters and the terminating zero fill the five, which leaves "123 " of the
    // longer text.
    qlong size = 5;
    EXPECT_EQ(object_method(attr, sym("gettext"), o.t, &size, &text, reinterpret_cast<void *>(1),
                            nullptr, nullptr),
              nullptr);
    EXPECT_EQ(text, buf);
    EXPECT_EQ(std::string(buf), "123 ");
    EXPECT_EQ(buf[5], 'x');

    size = 0;
    text = nullptr;
    // A target is required even though this attribute keeps its value itself.
    EXPECT_EQ(attr_gettext(attr, nullptr, &size, &text, 0, 0, 0), -1);
    EXPECT_EQ(attr_gettext(attr, o.t, nullptr, &text, 0, 0, 0), -1);
    EXPECT_EQ(attr_gettext(nullptr, o.t, &size, &text, 0, 0, 0), -1);
}

// A getter that always answers six values.
qerr six_values(void *, object *, qlong *argc, atom **argv) {
    *argv = static_cast<atom *>(sysmem_newptr(6 * sizeof(atom)));
    *argc = 6;
    // Ignores any array the caller offers and hands over a new block, which the receiver has to
    // free.
    for (qlong i = 0; i < 6; i++)
        (*argv)[i] = L(i);
    return 0;
}

TEST(AttrText, GetformatGivesOneToNineDollars) {
    Owned o;
    // An attribute without values still yields one placeholder, so the template is never empty.
    object *empty = o.keep(attribute_new(sym("e"), sym("long"), 0, nullptr, nullptr));
    set_all(empty, nullptr, {});
    object *three = o.keep(attribute_new(sym("t"), sym("long"), 0, nullptr, nullptr));
    set_all(three, nullptr, {L(1), L(2), L(3)});
    object *array = o.keep(attr_offset_array_new(sym("a"), sym("long"), 20, 0, nullptr, nullptr,
                                                 offsetof(Target, count), offsetof(Target, l)));
    // With the live count at 0 the template goes by the maximum of 20 instead, which is then held
    // to nine placeholders.
    o.t->count = 0;
    struct Case {
        object *attr;
        qlong n;
        std::string dollars;
    };
    for (Case c : {Case{empty, 1, "$1"}, Case{three, 3, "$1 $2 $3"},
                   Case{array, 9, "$1 $2 $3 $4 $5 $6 $7 $8 $9"}}) {
        qlong argc = 0;
        atom *argv = nullptr;
        EXPECT_EQ(attr_getformat(c.attr, o.t, &argc, &argv), c.n);
        EXPECT_EQ(show(std::vector<atom>(argv, argv + argc)), c.dollars);
        sysmem_freeptr(argv);
    }
    // An array of maximum 20 answers with its actual count when that is known.
    object *small = o.keep(attr_offset_array_new(sym("s"), sym("long"), 20, 0, M(six_values),
                                                 nullptr, 0, offsetof(Target, l)));
    qlong argc = 0;
    atom *argv = nullptr;
    EXPECT_EQ(attr_getformat(small, o.t, &argc, &argv), 6);
    sysmem_freeptr(argv);
    // A caller's array gets no more than it holds.
    atom two[2];
    argc = 2;
    argv = two;
    // The return value is the full number of placeholders, 3, while argc tells how many were
    // written into the caller's two atoms.
    EXPECT_EQ(attr_getformat(three, o.t, &argc, &argv), 3);
    EXPECT_EQ(argc, 2);
    EXPECT_EQ(show({two[0], two[1]}), "$1 $2");
}

TEST(AttrClone, CopiesStorageFiltersAndOwnAttributes) {
    Owned o;
    // Flag 0x200 makes usercanset answer 0, yet the "set" message below still stores values.
    object *attr = attribute_new(sym("v"), sym("long"), 0x200, nullptr, nullptr);
    set_all(attr, nullptr, {L(1), L(2)});
    // Added after the values were set, so the stored 1 and 2 are not doubled.
    attr_addfilterset_proc(attr, M(doubling));
    object_addattr(attr, attribute_new(sym("label"), sym("symbol"), 0, nullptr, nullptr));
    auto copy = static_cast<object *>(object_clone(attr));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(object_method(copy, sym("getname")), sym("v"));
    EXPECT_EQ(reinterpret_cast<qlong>(object_method(copy, sym("getflags"))), 0x200);
    EXPECT_EQ(show(get_all(copy, nullptr)), "1 2");
    auto filter = static_cast<object *>(object_method(copy, sym("get_filterset")));
    EXPECT_NE(filter, nullptr);
    // The clone needs a filter object of its own, since each attribute frees the filter it holds.
    EXPECT_NE(filter, object_method(attr, sym("get_filterset")));
    EXPECT_NE(object_attr_get(copy, sym("label")), nullptr);
    EXPECT_NE(object_attr_get(copy, sym("label")), object_attr_get(attr, sym("label")));

    set_all(copy, o.t, {L(5)}); // function filters need a target
    EXPECT_EQ(show(get_all(copy, nullptr)), "10");
    EXPECT_EQ(show(get_all(attr, nullptr)), "1 2");
    // The original goes first on purpose: the clone must still read its 10 afterwards, so it may
    // not share storage with the original.
    object_free(attr);
    EXPECT_EQ(show(get_all(copy, nullptr)), "10");
    object_free(copy);

    object *offset =
        o.keep(attr_offset_new(sym("o"), sym("long"), 0, nullptr, nullptr, offsetof(Target, l)));
    attr_addfilter_clip(offset, 1, 1, 0, 1);
    auto ocopy = static_cast<object *>(object_clone(offset));
    o.keep(ocopy);
    EXPECT_EQ(reinterpret_cast<qlong>(object_method(ocopy, sym("getoffset"))),
              qlong(offsetof(Target, l)));
    // The clone has the same offset and a clip filter too, so 7 is cut to 1 and lands in the very
    // field the original would write.
    set_all(ocopy, o.t, {L(7)});
    EXPECT_EQ(o.t->l, 1);
}

} // namespace
