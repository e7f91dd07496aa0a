// Reference-page and help-file names: object names through the object-name
// table (kept video names, the patcher, multichannel wrappers and their own
// objects, case-sensitive prefixes), the page an object names itself, the
// help name's answers, and a class's attribute names.
#include "core/classes/class_record.h"
#include "docs/reference/refpage.h"
#include "support/application_scope.h"
#include "support/boot.h"
#include "support/class_helpers.h"

#include "qor/attr.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/nametab.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using qor::test::M;
using qor::test::unique_name;

symbol *S(const char *s) { return gensym(s); }

class RefpageNames : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        qor::test::boot();
        // A wrapped object whose help name differs from the name's tail,
        // a multichannel object of its own, and names with look-alike
        // prefixes that must not count as wrappers.
        nametab_add(S("mc.rpn_gain~"), S("mc.wrapper~"), S("rpn_level~"), S(""));
        nametab_add(S("mc.rpn_own~"), S("mc.rpn_own~"), S("rpn_ownhelp~"), S(""));
        nametab_add(S("mcs.rpn_gain~"), S("mc.wrapper~"), S("rpn_mcslevel~"), S(""));
        nametab_add(S("MC.rpn_gain~"), S("mc.wrapper~"), S("rpn_uplevel~"), S(""));
        nametab_add(S("mc.rpn_plain"), S("rpn_plainfile"), S(""), S(""));
        nametab_add(S("rpn_alias"), S("rpn_file"), S("rpn_aliashelp"), S(""));
        nametab_add(S("wug.qt.movie"), S("wug.qt"), S("rpn_moviehelp"), S(""));
    }
};

struct NameCase {
    const char *name;
    const char *page;
};

TEST_F(RefpageNames, ObjectNamesMapToThePageTheyAreFiledUnder) {
    const NameCase cases[] = {
        {"wug.qt.movie", "wug.qt.movie"},   // kept even though the table knows it
        {"wug.qt.grab", "wug.qt.grab"},
        {"wug.qt.record", "wug.qt.record"},
        {"rpn_unknown", "rpn_unknown"},     // unknown names are their own page
        {"mc.rpn_gain~", "mc.rpn_level~"},  // wrapper: mc. + help name, not the tail
        {"mc.rpn_own~", "mc.rpn_own~"},     // its help name's file is no wrapper
        {"mc.rpn_plain", "mc.rpn_plain"},   // help name given as none
        {"mcs.rpn_gain~", "rpn_mcslevel~"}, // "mcs." is not "mc."
        {"MC.rpn_gain~", "rpn_uplevel~"},   // the prefix is case-sensitive
        {"rpn_alias", "rpn_aliashelp"},
    };
    for (const NameCase &c : cases)
        EXPECT_STREQ(object_refpage_objname2objname(S(c.name))->name, c.page) << c.name;
    EXPECT_EQ(object_refpage_objname2objname(nullptr), nullptr);
}

TEST_F(RefpageNames, TheEditorsPatcherIsFiledAsPatcherOnlyWhenTheTableDoesNotKnowIt) {
    char help[256];
    const bool known = nametab_helpname(help, S("jpatcher"));
    EXPECT_STREQ(object_refpage_objname2objname(S("jpatcher"))->name, known ? help : "patcher");
    EXPECT_STREQ(object_refpage_objname2objname(S("JPatcher"))->name, "JPatcher");
}

// An object that names its page, one that names none, one of a class
// without attributes.
struct Plain {
    object ob;
};

void writes_page(object *, char *buf) { std::strcat(buf, "rpn_ownpage"); }

qorclass *plain_class(const char *stem, bool with_page) {
    qorclass *c = class_new(unique_name("rpn_", stem).c_str(), nullptr, nullptr, sizeof(Plain),
                            nullptr, 0);
    if (with_page)
        class_addmethod(c, M(writes_page), "refpagename", ATOM_CANT, 0);
    class_register(S("nobox"), c);
    return c;
}

TEST_F(RefpageNames, AnObjectsOwnPageReplacesTheBufferAndNoPageLeavesItAsItWas) {
    object *paged = static_cast<object *>(object_alloc(plain_class("paged", true)));
    object *unpaged = static_cast<object *>(object_alloc(plain_class("unpaged", false)));
    char buf[512];

    std::strcpy(buf, "left over");
    object_getrefpagefilename_ext(paged, S("box"), buf);
    EXPECT_STREQ(buf, "rpn_ownpage"); // cleared before the method appends

    std::strcpy(buf, "left over");
    object_getrefpagefilename_ext(unpaged, S("box"), buf);
    EXPECT_STREQ(buf, "left over");

    std::strcpy(buf, "left over");
    object_getrefpagefilename(paged, buf); // no patcher: the "box" namespace
    EXPECT_STREQ(buf, "rpn_ownpage");
    object_getrefpagefilename(unpaged, buf);
    EXPECT_STREQ(buf, "rpn_ownpage");
    object_getrefpagefilename(nullptr, buf);
    EXPECT_STREQ(buf, "rpn_ownpage");

    std::strcpy(buf, "kept");
    object_gethelpfilename(paged, buf);
    EXPECT_STREQ(buf, "kept");
    EXPECT_EQ(object_gethelpfiletab(), S(""));
    object_free(paged);
    object_free(unpaged);
}

TEST_F(RefpageNames, AttributeNamesAreListedUnlessTheClassHasNoneOrNoTable) {
    qorclass *with = plain_class("attrs", false);
    class_addattr(with, attr_offset_new(S("rpn_one"), S("long"), 0, nullptr, nullptr, 0));
    class_addattr(with, attr_offset_new(S("rpn_two"), S("long"), 0, nullptr, nullptr, 0));
    qlong count = 0;
    symbol **names = nullptr;
    EXPECT_EQ(class_attr_getnames(with, &count, &names), 0);
    ASSERT_EQ(count, 2);
    ASSERT_NE(names, nullptr);
    std::string listed = std::string(names[0]->name) + "," + names[1]->name;
    EXPECT_TRUE(listed == "rpn_one,rpn_two" || listed == "rpn_two,rpn_one") << listed;
    sysmem_freeptr(names);

    symbol *marker = S("untouched");
    const struct {
        const char *what;
        qorclass *c;
    } untouched[] = {
        {"flagged as having no attributes", [&] {
             qorclass *c = plain_class("flagged", false);
             class_addattr(c, attr_offset_new(S("rpn_hidden"), S("long"), 0, nullptr, nullptr, 0));
             c->c_flags |= CLASS_FLAG_NO_ATTRIBUTE_MESSAGES;
             return c;
         }()},
        {"without an attribute table", plain_class("tableless", false)},
    };
    for (const auto &u : untouched) {
        qlong n = 77;
        symbol **out = &marker;
        EXPECT_EQ(class_attr_getnames(u.c, &n, &out), 0) << u.what;
        EXPECT_EQ(n, 77) << u.what;
        EXPECT_EQ(out, &marker) << u.what;
    }
}

TEST_F(RefpageNames, TheGeneratorsFoldersAreWhatTheApplicationObjectLastSaid) {
    qor::test::ApplicationScope scope;
    object *app = scope.app();
    ASSERT_NE(app, nullptr);
    object_method(app, S("setrefgensourcepath"), S("/rpn/src"));
    object_method(app, S("setrefgendestinationpath"), S("/rpn/dest"));
    object_method(app, S("setrefgentestpath"), S("/rpn/test"));
    const qor::RefgenPaths paths = qor::refgen_paths();
    EXPECT_EQ(paths.source, S("/rpn/src"));
    EXPECT_EQ(paths.destination, S("/rpn/dest"));
    EXPECT_EQ(paths.test, S("/rpn/test"));
}

} // namespace
