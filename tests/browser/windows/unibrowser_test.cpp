/*
** tests/browser/windows/unibrowser_test.cpp
** The documentation browser class headless: its six preferences (names,
** types, labels, styles), the window rectangles read back as four floats,
** the open states that read 0 and open nothing; finding the web
** applications over fixture "docs" and "Updates" folders (older, equal and
** newer updates, missing files and versions, the version-named folder);
** version order, file URLs and the pages a window goes to.
*/
#include "browser/windows/unibrowser.h"

#include "support/application_scope.h"
#include "support/temp_folder.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/scheduler.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace qor::test;
using namespace qor::browser;
namespace fs = std::filesystem;

// Checks the documentation browser at two levels: its preferences, as attributes on an application
// object, and the plain functions that choose which web application a window loads. The preference
// tests need an ApplicationScope first and unibrowser_initclass after it, because the attributes
// are looked up on that scope's object. The others pass strings and folders straight in. Finding a
// web application takes two calls, where the versions read from the installation are handed to the
// function that weighs them against the updates and returns a URL per kind.
symbol *sym(const char *text) { return gensym(text); }

// Reports through all_floats whether there were exactly four values and each was a float, because
// the numbers alone would compare equal for integers too. The fetched atoms belong to the caller
// and are freed here.
std::vector<double> rect_of(object *app, const char *name, bool *all_floats) {
    qlong argc = 0;
    atom *argv = nullptr;
    object_attr_getvalueof(app, sym(name), &argc, &argv);
    std::vector<double> r;
    *all_floats = argc == 4;
    for (qlong i = 0; i < argc; i++) {
        r.push_back(atom_getfloat(argv + i));
        *all_floats = *all_floats && atom_gettype(argv + i) == ATOM_FLOAT;
    }
    sysmem_freeptr(argv);
    return r;
}

TEST(DocumentationBrowser, DefinesItsSixPreferences) {
    ApplicationScope scope;
    unibrowser_initclass();
    // An attribute without a label or style gives a null symbol, which is read as "" below. An
    // empty style in this table therefore means none is set.
    const struct {
        const char *name, *type, *label, *style;
    } prefs[] = {
        {"unibrowser_docsrect", "atom", "Documents Browser Window Location", "rect"},
        {"unibrowser_docsopen", "long", "Documents Browser Open State", ""},
        {"unibrowser_filerect", "atom", "File Browser Window Location", "rect"},
        {"unibrowser_fileopen", "long", "File Browser Open State", ""},
        {"unibrowser_pmanrect", "atom", "Package Manager Window Location", "rect"},
        {"unibrowser_pmanopen", "long", "Package Manager Open State", ""},
    };
    for (const auto &p : prefs) {
        SCOPED_TRACE(p.name);
        object *attr = object_attr_get(scope.app(), sym(p.name));
        ASSERT_NE(attr, nullptr);
        // The untyped call returns a bare pointer, which is the type's symbol.
        EXPECT_EQ(static_cast<symbol *>(object_method(attr, sym("gettype"))), sym(p.type));
        symbol *label = object_attr_attr_getsym(scope.app(), sym(p.name), sym("label"));
        EXPECT_STREQ(label ? label->name : "", p.label);
        symbol *style = object_attr_attr_getsym(scope.app(), sym(p.name), sym("style"));
        EXPECT_STREQ(style ? style->name : "", p.style);
    }
}

TEST(DocumentationBrowser, RectanglesReadBackAsSetAndOpenStatesReadZero) {
    ApplicationScope scope;
    unibrowser_initclass();
    object *app = scope.app();
    bool floats = false;
    // The starting rectangle is the same for the three kinds: 100, 100, 800, 600.
    for (const char *name : {"unibrowser_docsrect", "unibrowser_filerect", "unibrowser_pmanrect"}) {
        EXPECT_EQ(rect_of(app, name, &floats), (std::vector<double>{100, 100, 800, 600})) << name;
        EXPECT_TRUE(floats) << name;
    }
    atom r[4];
    const long values[4] = {10, 20, 300, 400}; // integers in, floats out
    for (int i = 0; i < 4; i++)
        atom_setlong(r + i, values[i]);
    object_attr_setvalueof(app, sym("unibrowser_filerect"), 4, r);
    EXPECT_EQ(rect_of(app, "unibrowser_filerect", &floats), (std::vector<double>{10, 20, 300, 400}));
    EXPECT_TRUE(floats);
    EXPECT_EQ(rect_of(app, "unibrowser_docsrect", &floats), (std::vector<double>{100, 100, 800, 600}))
        << "only its own kind changes";
    // r still holds 10, 20, 300 and 400, so a setter that took the three values would show in the
    // next check.
    object_attr_setvalueof(app, sym("unibrowser_pmanrect"), 3, r); // too few: ignored
    EXPECT_EQ(rect_of(app, "unibrowser_pmanrect", &floats), (std::vector<double>{100, 100, 800, 600}));
    // Puts the file browser's rectangle back to its starting value, so that the changed one does
    // not carry over to a later test.
    const double back[4] = {100, 100, 800, 600};
    for (int i = 0; i < 4; i++)
        atom_setfloat(r + i, back[i]);
    object_attr_setvalueof(app, sym("unibrowser_filerect"), 4, r);

    for (const char *name : {"unibrowser_docsopen", "unibrowser_fileopen", "unibrowser_pmanopen"}) {
        // Setting the state to 1 only asks for a window. The queue is run before reading, so the 0
        // is seen after the deferred work and not merely before it.
        object_attr_setlong(app, sym(name), 1);
        for (int i = 0; i < 5; i++)
            sched_dequeue(); // the deferred "unibrowser" makes nothing
        EXPECT_EQ(object_attr_getlong(app, sym(name)), 0) << name;
    }
}

// A web application folder: "index.html" and "info.json" with a version
// (none written for an empty version, no file at all for null).
void webapp(const fs::path &folder, const char *version, bool index = true) {
    fs::create_directories(folder);
    if (index)
        std::ofstream(folder / "index.html") << "<p>";
    // An empty version writes "{}", a file that exists but has no version. "1.2.0" writes
    // {"version": "1.2.0"}.
    if (version)
        std::ofstream(folder / "info.json") << (*version ? std::string("{\"version\": \"") + version + "\"}" : "{}");
}

TEST(DocumentationBrowser, FindsTheNewestWebApplicationOfEachKind) {
    TempFolder t("unibrowser");
    const fs::path docs = fs::path(t.dir) / "docs", updates = fs::path(t.dir) / "Updates";
    // Same order as the indices kUniDocs, kUniFile and kUniPman, whose folder is named "package".
    for (const char *kind : {"docs", "file", "package"})
        webapp(docs / "unibrowser" / kind, "1.2.0");
    // No "9.9.9" folder exists yet, so the versions are read from the folder directly under
    // "docs".
    const std::array<std::string, 3> installed = unibrowser_installedversions(docs.string(), "9.9.9");
    EXPECT_EQ(installed, (std::array<std::string, 3>{"1.2.0", "1.2.0", "1.2.0"}));

    auto url = [](const fs::path &p) { return unibrowser_fileurl((p / "index.html").string()); };
    // An update is taken when its version is equal to or newer than the installed 1.2.0. "1.10.0"
    // counts as newer because 10 is compared with 2 as a number, and "1.3" wins without a third
    // part. An update whose version is missing is not taken.
    const struct {
        const char *name;
        const char *versions[3]; // of the updates, per kind; null: no folder
        bool updated[3];
    } cases[] = {
        {"no updates", {nullptr, nullptr, nullptr}, {false, false, false}},
        {"older, equal, newer", {"1.1.9", "1.2.0", "1.10.0"}, {false, true, true}},
        {"missing version", {"", "1.3", nullptr}, {false, true, false}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Folders left by the previous case would otherwise be found again where this one has
        // null.
        fs::remove_all(updates);
        for (int k = 0; k < 3; k++)
            if (c.versions[k])
                webapp(updates / "unibrowser" / unibrowser_folder(k), c.versions[k]);
        const auto urls = unibrowser_baseurls(updates.string(), docs.string(), "9.9.9", installed);
        for (int k = 0; k < 3; k++) {
            const fs::path from = (c.updated[k] ? updates : docs) / "unibrowser" / unibrowser_folder(k);
            EXPECT_EQ(urls[k], url(from)) << unibrowser_folder(k);
        }
    }

    // The installation's folder of the program's version wins over the
    // folder itself; a copy without "index.html" is none.
    webapp(docs / "9.9.9" / "unibrowser" / "docs", "2.0");
    // Has a version but no page, so its version is still reported while its URL comes out empty.
    webapp(docs / "9.9.9" / "unibrowser" / "file", "2.0", false);
    // Once the version-named folder exists it is used alone. Its "package" is missing, and the
    // 1.2.0 copy outside it is not used instead.
    const auto versioned = unibrowser_installedversions(docs.string(), "9.9.9");
    EXPECT_EQ(versioned[kUniDocs], "2.0");
    EXPECT_EQ(versioned[kUniFile], "2.0");
    EXPECT_EQ(versioned[kUniPman], "");
    // The empty updates folder leaves only the installation to choose from.
    const auto urls = unibrowser_baseurls("", docs.string(), "9.9.9", versioned);
    EXPECT_EQ(urls[kUniDocs], url(docs / "9.9.9" / "unibrowser" / "docs"));
    EXPECT_EQ(urls[kUniFile], "");
    EXPECT_EQ(urls[kUniPman], "") << "no info.json of the version's folder";
    EXPECT_EQ(unibrowser_baseurls("", (fs::path(t.dir) / "none").string(), "9.9.9", versioned),
              (std::array<std::string, 3>{}));
}

TEST(DocumentationBrowser, ComparesDottedVersionsAndEncodesFileUrls) {
    // Parts are compared as numbers and missing ones count as 0, so "1.2" equals "1.2.0" and
    // "1.2.1" comes before "1.2.10". The results are checked as exactly -1, 0 or 1.
    const struct {
        const char *a, *b;
        int order;
    } versions[] = {
        {"1.2.0", "1.2.0", 0}, {"1.2", "1.2.0", 0},  {"1.10", "1.9", 1},  {"1.2.1", "1.2.10", -1},
        {"2", "1.99.99", 1},   {"", "0.0.1", -1},    {"", "", 0},         {"1.2.0.1", "1.2", 1},
    };
    for (const auto &v : versions)
        EXPECT_EQ(unibrowser_versioncompare(v.a, v.b), v.order) << v.a << " vs " << v.b;
    EXPECT_EQ(unibrowser_fileurl("/opt/Qor Docs/unibrowser/index.html"),
              "file:///opt/Qor%20Docs/unibrowser/index.html");
    // Escaping works on UTF-8 bytes, so "ë" becomes the two escapes %C3%AB. A "%" in a file name
    // is escaped as well, while the slashes stay.
    EXPECT_EQ(unibrowser_fileurl("/home/zoë/a#b?c%/index.html"), "file:///home/zo%C3%AB/a%23b%3Fc%25/index.html");
}

TEST(DocumentationBrowser, GoesToPagesInsideItsBase) {
    const std::string base = "file:///docs/index.html";
    // "inside" depends on what the window shows now, not on the page asked for: the third case
    // asks for a page of the base while the window is elsewhere, and gets false. "relative" is
    // what remains of the page after the base is taken off.
    const struct {
        const char *page, *current;
        const char *full, *relative;
        bool inside;
    } cases[] = {
        {"#browse/metro", "", "file:///docs/index.html#browse/metro", "#browse/metro", false},
        {"#browse/metro", "file:///docs/index.html#x", "file:///docs/index.html#browse/metro", "#browse/metro", true},
        {"file:///docs/index.html#ref", "https://elsewhere/", "file:///docs/index.html#ref", "#ref", false},
        {"", "file:///docs/index.html", "file:///docs/index.html", "", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.page);
        const UniPage p = unibrowser_page(base, c.page, c.current);
        EXPECT_EQ(p.full, c.full);
        EXPECT_EQ(p.relative, c.relative);
        EXPECT_EQ(p.inside, c.inside);
    }
    // Without a base URL the page itself is read.
    EXPECT_EQ(unibrowser_page("", "#browse/x", "").full, "#browse/x");
    // An overlong page is cut, not refused, and the result holds at most 2047 characters.
    EXPECT_EQ(unibrowser_page(base, std::string(4000, 'p'), "").full.size(), 2047u);
}

} // namespace
