/*
** tests/patcher/help/help_entries_test.cpp
** Help is reported once under the name its patcher would have, reference
** openers do nothing, a documentation search percent-encodes its text,
** and the interface font name comes quoted when it holds spaces.
*/
#include "qor/help.h"

#include "support/class_helpers.h"
#include "support/post_capture.h"

#include "qor/atom.h"
#include "qor/class.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qor::test::M;
using qor::test::PostCapture;

// Tests what the help entry points report and open. Error posts are read through a PostCapture
// placed around the calls. Searches are observed through a small browser class registered under
// the name the query opens: its constructor puts the text it is given in g_searches and the new
// object in g_browsers, and the test compares the first and frees the second. Both vectors outlive
// a test, so the search test clears them itself.
std::vector<std::string> g_searches;
std::vector<object *> g_browsers;

struct Browser {
    object ob;
};

void *browser_new(symbol *, qlong argc, atom *argv) {
    static qorclass *c = class_findbyname(gensym("nobox"), gensym("unibrowser"));
    if (argc > 0)
        g_searches.push_back(atom_getsym(argv)->name);
    auto *x = static_cast<object *>(object_alloc(c));
    g_browsers.push_back(x);
    return x;
}

TEST(HelpEntries, HelpIsReportedOnceAndReferenceOpenersDoNothing) {
    for (const char *name : {"help_test_nosuchclass", "another one"}) {
        PostCapture cap;
        classname_openhelp(name);
        EXPECT_EQ(cap.lines().size(), 1u) << name;
        EXPECT_EQ(cap.count(std::string("no help file found for ") + name, POST_KIND_ERROR), 1u)
            << name;
    }
    PostCapture cap;
    // One capture spans all the calls from here on, so a post from any of them fails the last
    // check.
    classname_openhelp(std::string(600, 'h').c_str());
    classname_openhelp("");
    classname_openrefpage("metro");
    openrefbar("metro");
    object_openquery(nullptr);
    EXPECT_EQ(openhelp("metro"), -1);
    EXPECT_EQ(openrefpage("metro"), -1);
    EXPECT_TRUE(cap.lines().empty()) << "names over the limit and empty ones are no names";
}

TEST(HelpEntries, ASearchOpensTheBrowserOnItsEncodedText) {
    g_searches.clear();
    classname_openquery("line~ 2"); // no browser yet: nothing opens
    EXPECT_TRUE(g_searches.empty());
    // Registered only after the query above, which needs the class to be absent; the condition
    // avoids a second registration.
    if (!class_getifloaded(gensym("nobox"), gensym("unibrowser"))) {
        qorclass *c = class_new("unibrowser", M(browser_new), nullptr, sizeof(Browser), nullptr,
                                ATOM_GIMME, 0);
        class_register(gensym("nobox"), c);
    }
    // Each escaped character becomes % and its two hex digits: ~ is 7E and a space is 20, so line~
    // 2 ends in line%7E%202, where the last 2 is the digit itself.
    struct Case {
        const char *text, *search;
    } cases[] = {
        {"metro", "#search/metro"},
        {"line~ 2", "#search/line%7E%202"},
        {"a(b)", "#search/a%28b%29"},
    };
    for (const Case &c : cases) {
        g_searches.clear();
        classname_openquery(c.text);
        ASSERT_EQ(g_searches.size(), 1u) << c.text;
        EXPECT_EQ(g_searches[0], c.search);
    }
    for (object *browser : g_browsers)
        object_free(browser);
    g_browsers.clear();
}

TEST(HelpEntries, TheInterfaceFontNameIsQuotedWhenItHoldsSpaces) {
    symbol *font = systemfontsym();
    ASSERT_NE(font, nullptr);
    std::string name = systemfontname();
    // The symbol holds the bare name and only the string form is quoted; which branch runs depends
    // on the font in use.
    if (std::string(font->name).find(' ') != std::string::npos)
        EXPECT_EQ(name, std::string("\"") + font->name + "\"");
    else
        EXPECT_EQ(name, font->name);
}

} // namespace
