// The tests documentation tools apply to a method's description: group
// references, and the rule that keeps a method out of an object's page
// (marks, the two flags that keep wrapper and snapshot methods, and the
// "undocumentedfor" list against the object's own help name).
#include "docs/reference/refpage.h"
#include "support/boot.h"
#include "support/class_helpers.h"

#include "qor/atom.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/help.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using qor::test::M;
using qor::test::unique_name;

// Builds method descriptions in memory and checks how the reference-page code classifies them.
// describe turns a Description into a method_object carrying attributes, instance makes an object
// whose class may answer "helpname", and the fixture keeps one object for each help-name
// situation. The tests pass object, description and flags to the functions under test and compare
// the answers with tables. The suite boots once before the first object is made, and each test
// frees the descriptions it creates.
symbol *S(const char *s) { return gensym(s); }

struct Plain {
    object ob;
};

void helpname_a(object *, char *buf) { std::strcpy(buf, "rpm_helpA"); }
void helpname_empty(object *, char *buf) { buf[0] = '\0'; }

// A null helpname leaves the class without that method, a different case from a method that writes
// an empty name. SetUp calls this before each test, so the same stem arrives repeatedly and goes
// through unique_name before a class is made from it.
object *instance(const char *stem, void (*helpname)(object *, char *)) {
    qorclass *c = class_new(unique_name("rpm_", stem).c_str(), nullptr, nullptr, sizeof(Plain),
                            nullptr, 0);
    if (helpname)
        class_addmethod(c, M(helpname), "helpname", ATOM_CANT, 0);
    class_register(S("nobox"), c);
    return static_cast<object *>(object_alloc(c));
}

void nothing(object *) {}

// A method description with the given long marks and "undocumentedfor".
struct Description {
    std::vector<std::pair<const char *, qlong>> marks;
    std::vector<std::string> undocumentedfor;
};

// The caller owns the result and releases it with object_free.
method_object *describe(const Description &d) {
    method_object *m = method_object_new(M(nothing), "rpm_method", 0);
    // A mark of 0 is still added as an attribute, so a table row can tell "present but zero" from
    // "absent".
    for (auto [name, value] : d.marks) {
        atom a;
        atom_setlong(&a, value);
        object_addattr(m, attribute_new_atoms(S(name), S("long"), 0, 1, &a));
    }
    // An empty list adds no attribute at all, so the "empty list" row tests a description without
    // "undocumentedfor", not one holding zero names.
    if (!d.undocumentedfor.empty()) {
        std::vector<atom> names(d.undocumentedfor.size());
        for (size_t i = 0; i < names.size(); ++i)
            atom_setsym(&names[i], S(d.undocumentedfor[i].c_str()));
        object_addattr(m, attribute_new_atoms(S("undocumentedfor"), S("symbol"), 0,
                                              qlong(names.size()), names.data()));
    }
    return m;
}

// 33 names with the object's help name first or last: only the first 32
// are read.
std::vector<std::string> long_list(bool helpname_last) {
    std::vector<std::string> names;
    for (int i = 0; i < 32; ++i)
        names.push_back("rpm_other" + std::to_string(i));
    // The fillers run from rpm_other0 to rpm_other31. Inserted first, the help name gets index 0
    // and is found; inserted last, it gets index 32, one past the last index read.
    names.insert(helpname_last ? names.end() : names.begin(), "rpm_helpA");
    return names;
}

class RefpageMethods : public ::testing::Test {
protected:
    static void SetUpTestSuite() { qor::test::boot(); }
    void SetUp() override {
        helped = instance("helped", helpname_a);
        emptyhelp = instance("emptyhelp", helpname_empty);
        nohelp = instance("nohelp", nullptr);
    }
    void TearDown() override {
        // Only the objects go; the classes made for them stay registered.
        for (object *x : {helped, emptyhelp, nohelp})
            object_free(x);
    }
    object *helped = nullptr;
    object *emptyhelp = nullptr;
    object *nohelp = nullptr;
};

TEST_F(RefpageMethods, MarksAndFlagsDecideBeforeTheList) {
    // 0x200 keeps methods marked "mcwrappermethod" and 0x400 those marked "snapshot"; neither flag
    // stands in for the other. "undocumented" and "obsolete" win even with both set (0x600), and a
    // mark of 0 counts as no mark.
    const struct {
        const char *what;
        Description d;
        qlong flags;
        qlong undocumented;
    } cases[] = {
        {"plain", {}, 0, 0},
        {"undocumented", {{{"undocumented", 1}}, {}}, 0x600, 1},
        {"undocumented 0", {{{"undocumented", 0}}, {}}, 0, 0},
        {"obsolete", {{{"obsolete", 1}}, {}}, 0x600, 1},
        {"wrapper method", {{{"mcwrappermethod", 1}}, {}}, 0, 1},
        {"wrapper method kept", {{{"mcwrappermethod", 1}}, {}}, 0x200, 0},
        {"wrapper method, snapshot flag only", {{{"mcwrappermethod", 1}}, {}}, 0x400, 1},
        {"snapshot method", {{{"snapshot", 1}}, {}}, 0, 1},
        {"snapshot method kept", {{{"snapshot", 1}}, {}}, 0x400, 0},
        {"snapshot method, wrapper flag only", {{{"snapshot", 1}}, {}}, 0x200, 1},
        {"both kept", {{{"mcwrappermethod", 1}, {"snapshot", 1}}, {}}, 0x600, 0},
    };
    for (const auto &c : cases) {
        method_object *m = describe(c.d);
        EXPECT_EQ(object_refpage_method_is_undocumented(helped, (object *)m, c.flags),
                  c.undocumented)
            << c.what;
        object_free(m);
    }
}

TEST_F(RefpageMethods, TheListCountsOnlyForAnObjectWhoseHelpNameItHolds) {
    // A match needs a help name that isn't empty: who 1 and who 2 both expect 0, whatever their
    // lists hold.
    const struct {
        const char *what;
        std::vector<std::string> list;
        int who; // 0 helped, 1 empty help name, 2 no helpname method
        qlong undocumented;
    } cases[] = {
        {"empty list", {}, 0, 0},
        {"listed", {"rpm_helpA"}, 0, 1},
        {"not listed", {"rpm_helpB"}, 0, 0},
        {"listed, empty help name", {"rpm_helpA", ""}, 1, 0},
        {"listed, no helpname method", {"rpm_helpA"}, 2, 0},
        {"33 names, first", long_list(false), 0, 1},
        {"33 names, the 33rd unread", long_list(true), 0, 0},
    };
    for (const auto &c : cases) {
        object *x = c.who == 0 ? helped : c.who == 1 ? emptyhelp : nohelp;
        method_object *m = describe({{}, c.list});
        // These descriptions carry no marks, so with both keeping flags set an answer of 1 can
        // come only from the list.
        EXPECT_EQ(object_refpage_method_is_undocumented(x, (object *)m, 0x600), c.undocumented)
            << c.what;
        object_free(m);
    }
}

TEST_F(RefpageMethods, GroupReferencesAreMarkedOnTheDescription) {
    method_object *marked = describe({{{"groupreference", 1}}, {}});
    method_object *zero = describe({{{"groupreference", 0}}, {}});
    method_object *plain = describe({});
    // The object may be null here, since the mark is read from the description.
    EXPECT_EQ(object_refpage_method_is_groupreference(nullptr, (object *)marked), 1);
    EXPECT_EQ(object_refpage_method_is_groupreference(helped, (object *)zero), 0);
    EXPECT_EQ(object_refpage_method_is_groupreference(helped, (object *)plain), 0);
    // A null description answers 0 to both questions instead of failing.
    EXPECT_EQ(object_refpage_method_is_groupreference(helped, nullptr), 0);
    EXPECT_EQ(object_refpage_method_is_undocumented(helped, nullptr, 0), 0);
    for (method_object *m : {marked, zero, plain})
        object_free(m);
}

} // namespace
