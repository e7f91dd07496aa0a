// Colour attributes linked to named colours: set at once, kept in step
// with every change of the on colour (never the off colour), waiting for
// a colour not defined yet, one listener per owner, and nothing left
// listening once the owner is freed.
#include "styles/colors/jcolor.h"
#include "styles/colors/jcolor_listener.h"
#include "styles/colors/jcolor_theme.h"
#include "support/boot.h"
#include "support/class_helpers.h"
#include "support/temp_folder.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/colors.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace qor::test {
namespace {

// Links the colour attributes of a small test object to named colours and watches what its setter
// receives. A link pushes the on colour through the setter, and later changes to the table or a
// loaded theme arrive the same way. The setter stores the channels in the object and logs each
// call in a list held by the fixture. Tests clear that list after linking, so that it shows only
// the change under test.
struct Owner {
    object ob;
    // Holds the object's attached data; the class is told this offset, and the listener is stored
    // through it.
    void *obex;
    double bg[4];
    double fg[4];
    // Points to the fixture's list, so the log can still be read after the owner is freed. Null
    // turns logging off.
    std::vector<std::string> *sets;
};

// Takes at most four values; with fewer, the remaining channels keep what they had. The log entry
// holds the attribute name and the first channel with six decimals, as in "bgcolor 0.500000".
qerr owner_set(Owner *x, object *attr, qlong argc, atom *argv) {
    symbol *name = reinterpret_cast<qorattr *>(attr)->a_name;
    double *field = name == gensym("bgcolor") ? x->bg : x->fg;
    for (qlong i = 0; i < 4 && i < argc; ++i)
        field[i] = atom_getfloat(argv + i);
    if (x->sets)
        x->sets->push_back(std::string(name->name) + " " + std::to_string(field[0]));
    return QERR_NONE;
}

qorclass *owner_class() {
    static qorclass *c = [] {
        qorclass *k = class_new(unique_name("jcl_", "owner").c_str(), nullptr, nullptr,
                                sizeof(Owner), nullptr, 0);
        class_obexoffset_set(k, offsetof(Owner, obex));
        // Both attributes share one setter, which tells them apart by name, while the first letter
        // picks the storage offset.
        for (const char *name : {"bgcolor", "fgcolor"})
            class_addattr(k, attr_offset_array_new(gensym(name), gensym("float64"), 4, 0, nullptr,
                                                   M(owner_set), 0,
                                                   name[0] == 'b' ? offsetof(Owner, bg)
                                                                  : offsetof(Owner, fg)));
        return k;
    }();
    return c;
}

class LinkedColours : public ::testing::Test {
protected:
    void SetUp() override {
        boot();
        jcolor_clear();
        owner = static_cast<Owner *>(object_alloc(owner_class()));
        ASSERT_NE(owner, nullptr);
        owner->sets = &sets;
        // No test colour has a channel of -1, so finding it later proves that the setter never
        // ran.
        for (double &v : owner->bg)
            v = -1;
    }
    void TearDown() override {
        // A test that frees the owner itself sets the pointer to null, which keeps it from being
        // freed twice.
        if (owner)
            object_free(owner);
        jcolor_clear();
    }
    void define(const char *id, jrgba on, jrgba off = {0, 0, 0, 1}) {
        jcolor_new(gensym(id), &on, &off, 0, nullptr, nullptr);
    }
    Owner *owner = nullptr;
    std::vector<std::string> sets;
};

TEST_F(LinkedColours, LinkSetsAtOnceAndFollowsOnlyTheOnColour) {
    define("lc_a", {0.25, 0, 0, 1});
    define("lc_b", {0.75, 0, 0, 1});
    EXPECT_EQ(jcolor_linkcolor(owner, gensym("lc_a"), gensym("bgcolor")), QERR_NONE);
    // Repeats the link on purpose: the change below must still reach bgcolor once.
    EXPECT_EQ(jcolor_linkcolor(owner, gensym("lc_a"), gensym("bgcolor")), QERR_NONE);
    jcolor_linkcolor(owner, gensym("lc_b"), gensym("fgcolor"));
    EXPECT_DOUBLE_EQ(owner->bg[0], 0.25);
    EXPECT_DOUBLE_EQ(owner->fg[0], 0.75);

    sets.clear();
    const jrgba half = {0.5, 0.5, 0.5, 1};
    jcolor_setcolor(gensym("lc_a"), &half, nullptr);
    EXPECT_EQ(sets, std::vector<std::string>{"bgcolor 0.500000"}) << "a pair linked twice is one";

    sets.clear();
    const jrgba white = {1, 1, 1, 1};
    // The null on colour leaves 0.5 in place. The change still causes one set of bgcolor, which
    // repeats that 0.5 instead of passing on the white.
    jcolor_setcolor(gensym("lc_a"), nullptr, &white);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_DOUBLE_EQ(owner->bg[0], 0.5) << "the off colour is never pushed";
    EXPECT_DOUBLE_EQ(owner->fg[0], 0.75) << "another id's attribute stays";
}

TEST_F(LinkedColours, OneListenerPerOwnerUnderTheNullKey) {
    define("lc_a", {0.25, 0, 0, 1});
    jcolor_linkcolor(owner, gensym("lc_a"), gensym("bgcolor"));
    void *first = nullptr, *second = nullptr;
    object_obex_lookup(owner, nullptr, &first);
    // The id lc_b is not defined here, yet linking it must reuse the listener that the first link
    // attached.
    jcolor_linkcolor(owner, gensym("lc_b"), gensym("fgcolor"));
    object_obex_lookup(owner, nullptr, &second);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(object_classname(first), gensym("jcolorlistener"));
}

TEST_F(LinkedColours, AnUnknownIdWaitsForItsFirstEntry) {
    EXPECT_EQ(jcolor_linkcolor(owner, gensym("lc_later"), gensym("bgcolor")), QERR_NONE);
    EXPECT_DOUBLE_EQ(owner->bg[0], -1) << "left as it is";
    EXPECT_TRUE(sets.empty());
    TempFolder folder("qor_jcl");
    // The list also holds a bare number and an entry with no id. Neither stops the load, which
    // returns QERR_NONE and applies the good entry.
    folder.put("t.qortheme", R"({"colors":[{"id":"lc_later","oncolor":[0.125,0.0,0.0,1.0]},)"
                             R"(7,{"oncolor":[1.0,1.0,1.0]}]})");
    int16_t path = 0;
    ASSERT_EQ(path_frompathname(folder.dir.c_str(), &path, nullptr), QERR_NONE);
    EXPECT_EQ(jcolor_loadtheme("t.qortheme", path, 0), QERR_NONE);
    EXPECT_DOUBLE_EQ(owner->bg[0], 0.125);
    // The same file name with new content: the second load has to read the file again for 0.5 to
    // replace 0.125.
    folder.put("t.qortheme", R"({"colors":[{"id":"lc_later","oncolor":[0.5,0.0,0.0,1.0]}]})");
    jcolor_loadtheme("t.qortheme", path, 0);
    EXPECT_DOUBLE_EQ(owner->bg[0], 0.5) << "a theme reusing the id changes it at once";
}

TEST_F(LinkedColours, AFreedOwnerIsNeverNotified) {
    define("lc_a", {0.25, 0, 0, 1});
    jcolor_linkcolor(owner, gensym("lc_a"), gensym("bgcolor"));
    object_free(owner);
    owner = nullptr;
    // Linking already logged one set; it is removed so that an entry after the change could only
    // come from the freed owner's link.
    sets.clear();
    const jrgba half = {0.5, 0.5, 0.5, 1};
    jcolor_setcolor(gensym("lc_a"), &half, nullptr); // the sanitizer sees any use of the freed
    EXPECT_TRUE(sets.empty());
}

TEST_F(LinkedColours, BadArgumentsAreRefused) {
    EXPECT_EQ(jcolor_linkcolor(nullptr, gensym("lc_a"), gensym("bgcolor")), QERR_BADARG);
    EXPECT_EQ(jcolor_linkcolor(owner, nullptr, gensym("bgcolor")), QERR_BADARG);
    EXPECT_EQ(jcolor_linkcolor(owner, gensym("lc_a"), nullptr), QERR_BADARG);
    // The lookup leaves this null when nothing is attached, which shows that a refused call does
    // not create a listener before it checks its arguments.
    void *listener = nullptr;
    object_obex_lookup(owner, nullptr, &listener);
    EXPECT_EQ(listener, nullptr);
}

} // namespace
} // namespace qor::test
