// Name paths and box paths: components split on ":" with runs as one and
// a leading separator meaning a global name, the limits on components and
// dotted names, resolving into subpatchers, up to the parent, into
// instances of a "poly~", to an attribute of a box without patcher, and
// box paths made and resolved both ways.
#include "tests/patcher/patcher_fixture.h"

#include "patcher/editing/patcher_editing.h"
#include "patcher/scripting/patcher_scripting.h"
#include "qor/attr.h"
#include "qor/dictionary.h"
#include "qor/scripting.h"
#include "qor/sysmem.h"

#include <string>
#include <vector>

namespace {

using qor::test::M;
using qor::test::PatcherTest;
using qor::test::TestBox;

// A box holding numbered instance patchers, as a "poly~" does.
struct PolyBox {
    // Has to stay the first member: the memory from object_alloc is used both as a PolyBox and as
    // an object, so the box record with its object header must start at offset 0.
    jbox b;
    // Held by pointer because object_alloc hands out raw memory and runs no C++ constructor.
    // poly() makes the vector, and polybox_free deletes it together with the patchers in it, which
    // the box owns.
    std::vector<object *> *instances;
    double frequency;
};

// The index counts from 0, while the number in a dotted name counts from 1, so "voices.3" has to
// arrive here as 2. With three instances, 0 to 2 give a patcher, and -1 or 3 gives null.
void *polybox_subpatcher(PolyBox *x, qlong index, void *) {
    return index >= 0 && index < qlong(x->instances->size()) ? (*x->instances)[size_t(index)]
                                                             : nullptr;
}

// The vector goes last because the loop still reads the instance patchers from it.
void polybox_free(PolyBox *x) {
    jbox_free(&x->b);
    for (object *p : *x->instances)
        object_free(p);
    delete x->instances;
}

// The class name is the one difference between the classes made here, so two boxes with the same
// method and the same instances can be told apart by name alone. No constructor is given, since
// poly() allocates from the class pointer and does the setup itself.
qorclass *polybox_class(const char *name) {
    qorclass *c = class_new(name, nullptr, M(polybox_free), sizeof(PolyBox), nullptr, 0);
    class_addmethod(c, M(polybox_subpatcher), "subpatcher", ATOM_CANT, 0);
    class_addattr(c, attr_offset_new(gensym("frequency"), gensym("float64"), 0, nullptr, nullptr,
                                     offsetof(PolyBox, frequency)));
    jbox_initclass(c, 0);
    return c;
}

class NamePaths : public PatcherTest {
protected:
    TestBox *named(object *p, const char *name, object *sub = nullptr) {
        TestBox *b = box(p, sub);
        object_attr_setsym(&b->b.b_ob, gensym("varname"), gensym(name));
        return b;
    }
    // Does by hand what a box constructor would do. jbox_new gets no arguments here, so the
    // patcher is stored under "#P" before it is called. A count of 0 gives a box whose
    // "subpatcher" method answers null for every index.
    PolyBox *poly(object *p, qorclass *c, const char *name, int count) {
        auto *x = static_cast<PolyBox *>(object_alloc(c));
        object_obex_store(x, gensym("#P"), p);
        jbox_new(&x->b, 0, 0, nullptr);
        x->instances = new std::vector<object *>;
        for (int i = 0; i < count; i++) {
            auto *inst = static_cast<object *>(object_new(gensym("nobox"), gensym("jpatcher")));
            x->instances->push_back(inst);
        }
        object_attr_setsym(&x->b.b_ob, gensym("varname"), gensym(name));
        return x;
    }
    // Copies the names out, so that a test can compare plain vectors and the array can be freed
    // here. A refused path and an empty one both come back as an empty vector.
    static std::vector<std::string> components(const char *path) {
        symbol **c = nullptr;
        qlong n = jpatcher_namepath_symarray_new(gensym(path), &c);
        std::vector<std::string> out;
        for (qlong i = 0; i < n; i++)
            out.push_back(c[i]->name);
        if (c) {
            EXPECT_EQ(c[n], nullptr); // null-terminated
            sysmem_freeptr(c);
        }
        return out;
    }
};

TEST_F(NamePaths, ComponentsSplitOnRunsOfSeparatorsAndMarkGlobal) {
    using V = std::vector<std::string>;
    // The leading separator of "::m::b" becomes a component of its own, "global", which makes
    // three with "m" and "b". A trailing run, as in "a::", adds no empty component.
    struct Case {
        const char *path;
        V expected;
    } cases[] = {
        {"a::b", {"a", "b"}},
        {"a:::b", {"a", "b"}},
        {"a:b", {"a", "b"}},
        {"::m::b", {"global", "m", "b"}},
        {"osc", {"osc"}},
        {"a::", {"a"}},
        {"", {}},
        {"::", {"global"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(components(c.path), c.expected) << c.path;
}

TEST_F(NamePaths, OverlongPathsAreRefusedWhole) {
    // 512 characters are one past the limit and 511 are the longest component still taken, so the
    // two checks sit on both sides of the edge.
    std::string component(512, 'x');
    EXPECT_TRUE(components(component.c_str()).empty()) << "component over 511 bytes";
    EXPECT_EQ(components(std::string(511, 'x').c_str()).size(), 1u);
    // Each "a::" counts as one component, since the trailing separator adds none: 256 rounds give
    // 256 components, and the 255 rounds below give the largest accepted path.
    std::string many;
    for (int i = 0; i < 256; i++)
        many += "a::";
    EXPECT_TRUE(components(many.c_str()).empty()) << "256 components";
    std::string most;
    for (int i = 0; i < 255; i++)
        most += "a::";
    EXPECT_EQ(components(most.c_str()).size(), 255u);
}

TEST_F(NamePaths, ResolvesThroughSubpatchersParentsAndGlobalMarks) {
    object *top = patcher();
    object *sub = subpatcher(top);
    TestBox *topOsc = named(top, "osc");
    named(top, "sub", sub);
    TestBox *inner = named(sub, "osc");
    object *marked = patcher();
    TestBox *markedOsc = named(marked, "osc");
    // The address of the patcher makes the global name differ from that of any other patcher alive
    // in this process.
    std::string mark = "pathmark_" + std::to_string(reinterpret_cast<uintptr_t>(marked));
    object_attr_setsym(marked, gensym("globalpatchername"), gensym(mark.c_str()));

    struct Case {
        object *from;
        std::string path;
        object *box;
        object *patcher;
    } cases[] = {
        {top, "osc", &topOsc->b.b_ob, top},
        {top, "sub::osc", &inner->b.b_ob, sub},
        {top, "sub:::osc", &inner->b.b_ob, sub},
        {sub, "parent::osc", &topOsc->b.b_ob, top},
        {sub, "osc", &inner->b.b_ob, sub},
        {top, "::" + mark + "::osc", &markedOsc->b.b_ob, marked},
        {top, "sub::missing", nullptr, nullptr},
        {top, "missing::osc", nullptr, nullptr},
        {top, "", nullptr, nullptr},
    };
    for (const Case &c : cases) {
        object *found = nullptr;
        // Starts as a real symbol, so the check for null below shows that the resolver writes this
        // output itself, for paths that resolve and for paths that fail.
        symbol *attr = gensym("unset");
        EXPECT_EQ(jpatcher_resolvebox_ex(c.from, gensym(c.path.c_str()), &attr, &found), c.box)
            << c.path;
        EXPECT_EQ(found, c.patcher) << c.path;
        EXPECT_EQ(attr, nullptr) << c.path;
    }
    // A marker alone names its patcher and no box.
    EXPECT_EQ(jpatcher_resolvepatcher(top, gensym(("::" + mark).c_str())), marked);
    // A path that ends at a box with a subpatcher gives the patcher inside it here, not the box.
    EXPECT_EQ(jpatcher_resolvepatcher(top, gensym("sub")), sub);
    EXPECT_EQ(jpatcher_resolveobj(top, gensym("sub::osc"), nullptr), &inner->b.b_ob);
    EXPECT_EQ(jpatcher_resolvebox(nullptr, gensym("osc"), nullptr), nullptr);
}

TEST_F(NamePaths, DottedNamesPickInstancesOnlyOfPolyBoxes) {
    static qorclass *polyclass = polybox_class("poly~");
    static qorclass *plainclass = polybox_class("namepaths_notpoly");
    object *top = patcher();
    PolyBox *voices = poly(top, polyclass, "voices", 3);
    PolyBox *plain = poly(top, plainclass, "plain", 3);
    // Named inside the third instance, so "voices.3::osc" can find it only by passing through that
    // instance.
    TestBox *third = named((*voices->instances)[2], "osc");
    // The dot is part of this box's whole name. "osc.0" must therefore find it as it stands,
    // without being split into a name and a number.
    TestBox *dotted = named(top, "osc.0");

    object *instance = nullptr;
    EXPECT_EQ(jpatcher_getnamedbox_ex(top, gensym("voices.3"), &instance), &voices->b.b_ob);
    EXPECT_EQ(instance, (*voices->instances)[2]);
    // The instance still holds the third patcher from the call before, so the null expected next
    // shows that the lookup clears its output when the index is out of range.
    EXPECT_EQ(jpatcher_getnamedbox_ex(top, gensym("voices.9"), &instance), &voices->b.b_ob);
    EXPECT_EQ(instance, nullptr) << "no ninth instance: the box alone";
    EXPECT_EQ(jpatcher_getnamedbox_ex(top, gensym("plain.2"), &instance), &plain->b.b_ob);
    EXPECT_EQ(instance, nullptr) << "the number means nothing to another class";
    EXPECT_EQ(jpatcher_getnamedbox_ex(top, gensym("osc.0"), &instance), &dotted->b.b_ob);
    EXPECT_EQ(jpatcher_getnamedbox_ex(top, gensym("nobox.0"), &instance), nullptr)
        << ".0 is no instance number: looked up only whole";
    // The name has 258 characters, 256 before the dot and two after, and the lookup has to answer
    // null for it.
    std::string longdotted = std::string(256, 'v') + ".1";
    EXPECT_EQ(jpatcher_getnamedbox_ex(top, gensym(longdotted.c_str()), &instance), nullptr);

    object *found = nullptr;
    EXPECT_EQ(jpatcher_resolvebox_ex(top, gensym("voices.3::osc"), nullptr, &found),
              &third->b.b_ob);
    EXPECT_EQ(found, (*voices->instances)[2]);
    // Number 2 is the second instance, at index 1 of the vector.
    EXPECT_EQ(jpatcher_resolvepatcher(top, gensym("voices.2")), (*voices->instances)[1]);
}

TEST_F(NamePaths, LastComponentFallsBackToAnAttributeOfABoxWithoutPatcher) {
    static qorclass *lfoclass = polybox_class("namepaths_lfo");
    object *top = patcher();
    // With no instances the box has no patcher to descend into, so the component after "lfo" can
    // only be an attribute name.
    PolyBox *lfo = poly(top, lfoclass, "lfo", 0);
    symbol *attr = nullptr;
    object *found = nullptr;
    // The answer is the box itself, the attribute name comes back through attr, and the patcher
    // reported is the one that holds the box.
    EXPECT_EQ(jpatcher_resolvebox_ex(top, gensym("lfo::frequency"), &attr, &found),
              &lfo->b.b_ob);
    EXPECT_EQ(attr, gensym("frequency"));
    EXPECT_EQ(found, top);
    EXPECT_EQ(jpatcher_resolvebox(top, gensym("lfo::nosuchattribute"), &attr), nullptr);
}

TEST_F(NamePaths, BoxPathsNameBoxesByIdsAndResolveBack) {
    object *top = patcher();
    object *sub = subpatcher(top);
    TestBox *holder = box(top, sub);
    TestBox *inner = box(sub);
    std::string expected = id(holder) + "::" + id(inner);
    EXPECT_EQ(std::string(qor::script_boxpath(&inner->b.b_ob)->name), expected);
    // The path of a patcher is that of the box holding it, so the path of sub is one id long.
    EXPECT_EQ(std::string(jpatcher_get_boxpath(sub)->name), id(holder));
    EXPECT_EQ(jpatcher_get_boxpath(top), gensym("")) << "a top-level patcher has no box";

    EXPECT_EQ(jpatcher_resolvebox_boxpath(top, gensym(expected.c_str())), &inner->b.b_ob);
    EXPECT_EQ(jpatcher_resolveobj_boxpath(top, gensym(id(holder).c_str())), &holder->b.b_ob);
    // The first path fails at its last component and the next one already at its first. Both have
    // to give null, not the box reached so far.
    EXPECT_EQ(jpatcher_resolvebox_boxpath(top, gensym((id(holder) + "::obj-999").c_str())),
              nullptr);
    EXPECT_EQ(jpatcher_resolvebox_boxpath(top, gensym("obj-999::obj-1")), nullptr);
}

TEST_F(NamePaths, NewObjectLogKeepsCreationOrderAndOnlyReferences) {
    object *p = patcher();
    EXPECT_EQ(jpatcher_getnewobjectssize(p), 0);
    qlong n = 0;
    atom *boxes = nullptr;
    EXPECT_EQ(jpatcher_getnewobjects(p, &n, &boxes), QERR_GENERIC) << "no log";
    jpatcher_beginlognewobjects(p);
    EXPECT_EQ(jpatcher_getnewobjects(p, &n, &boxes), QERR_GENERIC) << "empty log";
    TestBox *a = box(p);
    TestBox *b = box(p);
    // The boxes are entered by hand. The count of exactly 2 below also shows that making them
    // through the fixture added no entries while the log was running.
    jpatcher_appendnewobject(p, &a->b.b_ob);
    jpatcher_appendnewobject(p, &b->b.b_ob);
    ASSERT_EQ(jpatcher_getnewobjects(p, &n, &boxes), QERR_NONE);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(atom_getobj(boxes), &a->b.b_ob);
    EXPECT_EQ(atom_getobj(boxes + 1), &b->b.b_ob);
    // The array of atoms belongs to the caller, the boxes it points to do not.
    sysmem_freeptr(boxes);
    jpatcher_endlognewobjects(p);
    EXPECT_EQ(jpatcher_getnewobjectssize(p), 0);
    // Ending the log freed no box: both are still in the patcher.
    EXPECT_EQ(jpatcher_getnthobject(p, 0), &b->b.b_ob);
    // The patcher lists its newest box first, so a is at index 1 here although it came first in
    // the log.
    EXPECT_EQ(jpatcher_getnthobject(p, 1), &a->b.b_ob);
}

TEST_F(NamePaths, RenameTableAnswersOnlyWhileItExists) {
    object *p = patcher();
    jpatcher_appendnamechange(p, gensym("osc"), gensym("osc[1]"));
    EXPECT_EQ(jpatcher_getnamechange(p, gensym("osc")), gensym("osc")) << "no table: not kept";
    record(p)->p_pasterename = dictionary_new();
    jpatcher_appendnamechange(p, gensym("osc"), gensym("osc[1]"));
    // A second entry for the same old name takes the place of the first, so "osc" now leads to
    // "osc[2]".
    jpatcher_appendnamechange(p, gensym("osc"), gensym("osc[2]"));
    EXPECT_EQ(jpatcher_getnamechange(p, gensym("osc")), gensym("osc[2]"));
    EXPECT_EQ(jpatcher_getnamechange(p, gensym("lfo")), gensym("lfo"));
    // The test made the table, so it frees it, and then clears the field so that the patcher is
    // not left pointing at freed memory.
    object_free(record(p)->p_pasterename);
    record(p)->p_pasterename = nullptr;
}

} // namespace
