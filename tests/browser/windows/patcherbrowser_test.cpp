/*
** tests/browser/windows/patcherbrowser_test.cpp
** The file browser window without a display: the texts it makes (the
** page handed to the documentation browser, cut at a whole character
** before encoding; creation texts keeping a spaced font name one atom;
** the details markup), and a bare window over a fixture index: query
** dictionaries and their order, tabs applied and the selected-tab store,
** the row texts of a tab with a subcategory, an invalid query logged and
** sent anyway.
*/
#include "tests/browser/windows/browser_window_fixture.h"

#include "browser/windows/browser_details.h"
#include "browser/windows/patcherbrowser.h"

#include "support/post_capture.h"

#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/registry.h"
#include "qor/dictionary.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qor::test::browserwindow {
namespace {

using qor::browserwindow::openquery_page;

symbol *sym(const char *text) { return gensym(text); }

// Undoes percent escapes: "a%2Fb" gives "a/b". A '%' with fewer than two characters after it is
// copied as it stands, so an escape cut short at the end stays visible in the result and fails the
// prefix check.
std::string decoded(const std::string &encoded) {
    std::string out;
    for (size_t i = 0; i < encoded.size(); i++) {
        if (encoded[i] == '%' && i + 2 < encoded.size()) {
            out += char(std::stoi(encoded.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += encoded[i];
        }
    }
    return out;
}

// A multi-byte sequence missing its last bytes makes the string invalid, which is how a page cut
// inside a character is noticed.
bool whole_utf8(const std::string &s) { return juce::CharPointer_UTF8::isValidString(s.c_str(), int(s.size())); }

TEST(PatcherBrowserTexts, TheHandOffPageIsCutAtAWholeCharacterAndItsEncodingFits) {
    const std::string e2 = "\xC3\xA9";         // é: 6 bytes encoded
    const std::string e3 = "\xE2\x82\xAC";     // €: 9 bytes encoded
    std::string many_e2, many_e3;
    for (int i = 0; i < 100; i++) {
        many_e2 += e2;
        many_e3 += e3;
    }
    const struct {
        const char *what;
        std::string omni, text;
        std::string want; // empty: check the bounds only
    } cases[] = {
        {"joined by one space", "objects", "metro", "objects%20metro"},
        {"no omnistring", "", "a/b?c", "a%2Fb%3Fc"},
        {"no text", "objects", "", "objects"},
        {"unreserved kept", "", "A-z_0.9~", "A-z_0.9~"},
        {"long ASCII", "objects", std::string(300, 'a'), ""},
        {"two-byte characters", "", many_e2, ""},
        {"three-byte characters", "x", many_e3, ""},
        {"spaces cost three", "", std::string(100, ' '), ""},
    };
    // The cases with a wanted text fit whole, so they are compared exactly. The long ones leave it
    // empty and are held to three rules instead: at most 255 bytes, no split character, and no
    // room left for another one.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string page = openquery_page(c.omni.c_str(), c.text.c_str());
        if (!c.want.empty()) {
            EXPECT_EQ(page, c.want);
        }
        EXPECT_LE(page.size(), 255u);
        const std::string plain = decoded(page);
        EXPECT_TRUE(whole_utf8(plain)) << "no character cut in two";
        // Rebuilds the uncut text by the rule under test: one space between the two parts, and
        // none when either part is empty.
        std::string joined = c.omni;
        if (!c.text.empty())
            joined += (joined.empty() ? "" : " ") + c.text;
        EXPECT_EQ(joined.compare(0, plain.size(), plain), 0) << "a prefix of the joined text";
        // As much as fits: one more whole character would not.
        if (plain.size() < joined.size()) {
            // Finds the end of the next whole character. It steps past the lead byte, then over
            // continuation bytes, whose top two bits are 10. For "x" and the three-byte
            // characters, the "x" and the space take 1 + 3 bytes and 27 characters take 243,
            // making 247; one more would make 256, just over the limit.
            size_t next = plain.size() + 1;
            while (next < joined.size() && (static_cast<unsigned char>(joined[next]) & 0xC0) == 0x80)
                next++;
            EXPECT_GT(qor::browserwindow::percent_encode(joined.substr(0, next)).size(), 255u);
        }
    }
    // 255 bytes hold 42 two-byte characters (252), never a dangling "%C3".
    const std::string page = openquery_page("", many_e2.c_str());
    EXPECT_EQ(page.size(), 252u);
    EXPECT_EQ(page.substr(page.size() - 6), "%C3%A9");
}

TEST(PatcherBrowserTexts, CreationTextsKeepEveryFormattedValueOneAtom) {
    const jrgba bg{0.25, 0.5, 0.75, 1};
    // The second name is the plain case, the first has a space, and the third has double quotes of
    // its own, which the text must carry through the parser without ending the value early.
    for (const char *font : {"DejaVu Sans", "Arial", "Lucida \"Grande\" Pro"}) {
        SCOPED_TRACE(font);
        for (const std::string &text :
             {qor::browserwindow::resultsbox_text(sym("photogrid"), sym("audio file"), font, 1, bg),
              qor::browserwindow::filtertabs_text(font)}) {
            // The text goes in as an argument to "%s", not as the format itself, so a percent sign
            // in it could not be read as a conversion.
            dictionary *d = dictionary_sprintf("%s", text.c_str());
            ASSERT_NE(d, nullptr) << text;
            qlong n = 0;
            atom *av = nullptr;
            // A font name left unquoted would be split at its space, so "DejaVu Sans" would give n
            // = 2. The atoms are read before the dictionary is freed and are not freed on their
            // own.
            ASSERT_EQ(dictionary_getatoms(d, sym("fontname"), &n, &av), QERR_NONE);
            ASSERT_EQ(n, 1) << text;
            EXPECT_STREQ(atom_getsym(av)->name, font);
            // Four atoms here show that the quoting of the font name did not swallow or shift the
            // other keys of the text.
            EXPECT_EQ(dictionary_getatoms(d, sym("patching_rect"), &n, &av), QERR_NONE);
            EXPECT_EQ(n, 4);
            object_free(d);
        }
    }
    dictionary *d = dictionary_sprintf(
        "%s", qor::browserwindow::resultsbox_text(sym("results"), sym("audio file"), "Sans", 1, bg).c_str());
    ASSERT_NE(d, nullptr);
    qlong n = 0;
    atom *av = nullptr;
    // The kind has a space as well, so it needs the same quoting as the font name to come back as
    // one symbol. Symbols are unique for each name, so comparing the pointers is enough.
    ASSERT_EQ(dictionary_getatoms(d, sym("kind"), &n, &av), QERR_NONE);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(atom_getsym(av), sym("audio file"));
    ASSERT_EQ(dictionary_getatoms(d, sym("bgcolor"), &n, &av), QERR_NONE);
    ASSERT_EQ(n, 4);
    // The third atom is blue. The red, green and blue of bg all differ, so swapped components
    // would show, and 0.75 is exact in binary, so the trip through text loses nothing.
    EXPECT_DOUBLE_EQ(atom_getfloat(av + 2), 0.75);
    symbol *prefix = nullptr;
    EXPECT_EQ(dictionary_getsym(d, sym("controllername"), &prefix), QERR_NONE);
    EXPECT_EQ(prefix, sym("__patcherbrowser__"));
    object_free(d);
}

TEST(PatcherBrowserTexts, DetailsMarkupBecomesBoldRunsAndLines) {
    using qor::browserwindow::details_runs;
    const struct {
        const char *markup;
        std::vector<std::string> want; // "B:" bold, "|" a line break before
    } cases[] = {
        {"plain", {"plain"}},
        {"<b>metro</b> ticks", {"B:metro", " ticks"}},
        {"a<br />b<br/>c", {"a", "|b", "|c"}},
        {"x &amp; y &lt;z&gt; &quot;q&quot;", {"x & y <z> \"q\""}},
        {"<i>unknown</i> tag", {"unknown tag"}},
        {"lone < sign", {"lone < sign"}},
        {"", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.markup);
        std::vector<std::string> got;
        // Flattens each run into one string so that a whole result can be compared at once: a
        // break comes first, then the bold mark, then the text, so a bold run on a new line would
        // read "|B:text".
        for (const auto &r : details_runs(c.markup))
            got.push_back(std::string(r.linebreak ? "|" : "") + (r.bold ? "B:" : "") + r.text);
        // Runs split only where the look changes: join neighbours alike.
        std::vector<std::string> joined;
        // A plain run without a break is added to the one before it unless that one starts with
        // "B:". So "unknown" and " tag" count the same as a single "unknown tag", and the test
        // does not depend on where the parser splits plain text. Bold runs and runs after a break
        // always start a new entry.
        for (const std::string &g : got)
            if (!joined.empty() && g.rfind("|", 0) != 0 && g.rfind("B:", 0) != 0 && joined.back().rfind("B:", 0) != 0)
                joined.back() += g;
            else
                joined.push_back(g);
        EXPECT_EQ(joined, c.want);
    }
}

// A stand-in model: the query dictionaries it was sent, cloned.
struct Model {
    // The object header comes first, so that a pointer to a Model can be used as a pointer to an
    // object.
    object ob;
};
// The tests own these clones. TearDown frees them and empties the list, so each test counts its
// queries from zero.
std::vector<dictionary *> g_queries;

// The static local registers the class once per process, however many fixtures ask for it.
qorclass *model_class() {
    static qorclass *c = [] {
        // The lambda captures nothing, so the unary plus can turn it into the plain function
        // pointer a method needs; it reaches g_queries because that is a global. It clones because
        // a test reads the query after the call has returned, when the sender may have changed its
        // own dictionary.
        auto query = [](Model *, dictionary *q) { g_queries.push_back(dictionary_clone(q)); };
        qorclass *k = class_new("browserwindow_test_model", nullptr, nullptr, sizeof(Model), nullptr, 0);
        class_addmethod(k, qor::as_method(+query), "query", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// Returns the keys in the dictionary's own order, so a test can check the sequence as well as the
// set. The key array is freed here; the names are copied into strings first.
std::vector<std::string> keys_of(dictionary *d) {
    qlong n = 0;
    symbol **keys = nullptr;
    dictionary_getkeys_ordered(d, &n, &keys);
    std::vector<std::string> out;
    for (qlong i = 0; i < n; i++)
        out.push_back(keys[i]->name);
    if (keys)
        sysmem_freeptr(keys);
    return out;
}

std::string text_of(dictionary *d, const char *key) {
    symbol *s = nullptr;
    return d && dictionary_getsym(d, sym(key), &s) == QERR_NONE && s ? s->name : "<none>";
}

// The result still belongs to the dictionary it was found in, so callers must not free it. It is
// null when the key is missing or d is null.
dictionary *sub_of(dictionary *d, const char *key) {
    object *o = nullptr;
    return d && dictionary_getdictionary(d, sym(key), &o) == QERR_NONE ? reinterpret_cast<dictionary *>(o) : nullptr;
}

// A notice reaching the window, as its boxes', model's and listener's do.
void tell(t_patcherbrowser *x, const char *msg, void *sender, void *data) {
    // The sender matters: the window takes "results" from its model, and the tests below check
    // that the same notice from another object changes nothing.
    object_method(x, sym("notify"), sym("nobox"), sym(msg), sender, data);
}

class BareWindow : public qor::test::owners::IndexFixture {
protected:
    // The order counts: the owners are registered before the lookup that needs them, and saved
    // tabs are forgotten so that nothing carries over from an earlier test.
    void SetUp() override {
        IndexFixture::SetUp();
        register_owners();
        patcherbrowser_forgetsavedtabs();
        model = static_cast<object *>(object_alloc(model_class()));
        x = patcherbrowser_new();
        ASSERT_NE(x, nullptr);
        // The fields are filled by hand, with no view and no boxes. The owner is looked up by
        // category and namespace together, so both are set first.
        x->category = sym(kFullKey);
        x->classnamespace = sym("box");
        x->owner = categoryowner_lookup(x->category, x->classnamespace);
        ASSERT_NE(x->owner, nullptr);
        x->model = model;
        patcherbrowser_readtabs(x);
    }
    void TearDown() override {
        // TearDown also runs after a failed assertion in SetUp, so x may still be null. The window
        // goes before the model because it holds a pointer to it.
        if (x)
            object_free(x);
        object_free(model);
        for (dictionary *q : g_queries)
            object_free(q);
        g_queries.clear();
        patcherbrowser_forgetsavedtabs();
        IndexFixture::TearDown();
    }
    // Null until a query has been sent; text_of and sub_of accept that, but keys_of does not check
    // for it.
    dictionary *last() { return g_queries.empty() ? nullptr : g_queries.back(); }

    object *model = nullptr;
    t_patcherbrowser *x = nullptr;
};

TEST_F(BareWindow, QueriesCarryTextCategoryNameSpaceAndACloneOfTheTabsDictionaryInOrder) {
    object_method(x, sym("initquery")); // no filter-tab list: tab 0 at once
    ASSERT_EQ(g_queries.size(), 1u);
    EXPECT_EQ(keys_of(last()), (std::vector<std::string>{"text", "category", "classnamespace", "extra"}));
    EXPECT_EQ(text_of(last(), "text"), "");
    EXPECT_EQ(text_of(last(), "category"), kFullKey);
    EXPECT_EQ(text_of(last(), "classnamespace"), "box");
    EXPECT_EQ(text_of(sub_of(last(), "extra"), "category"), "All");
    EXPECT_NE(sub_of(last(), "extra"), x->query) << "a clone, not the window's own";

    // Typing: the text is sent and the tab saved, its dictionary the tab's.
    tell(x, "searchtext", nullptr, sym("me"));
    ASSERT_EQ(g_queries.size(), 2u);
    EXPECT_EQ(text_of(last(), "text"), "me");
    dictionary *saved = patcherbrowser_savedtab(x->category);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(text_of(saved, "category"), "All");
    EXPECT_EQ(text_of(saved, "filter"), "<none>") << "the typed text is not the tab's";
    EXPECT_NE(saved, x->query);
    EXPECT_EQ(qor::browserwindow::savedtab_key(x->category), std::string("patcherbrowser_") + kFullKey + "_selectedtab");

    // The index listener's "update" asks again with the same text.
    object *listener = x->listener;
    // The model is passed off as the listener for one notice, so that "update" comes from the
    // sender the window expects. The real listener is put back before the window is freed.
    x->listener = model;
    tell(x, "update", model, nullptr);
    x->listener = listener;
    ASSERT_EQ(g_queries.size(), 3u);
    EXPECT_EQ(text_of(last(), "text"), "me");
}

TEST_F(BareWindow, ATabWithASubcategoryIsAppliedSavedAndNamedInItsRow) {
    x->pendingsubcategory = 1;
    // Row numbers travel as pointer-sized arguments, so the number is widened to qlong before the
    // cast. Row 1 is "Math", and its subcategories are "int" at 0 and "float" at 1.
    object_method(x, sym("filtertab_itemselected"), reinterpret_cast<void *>(qlong(1)));
    EXPECT_EQ(x->pendingsubcategory, -1) << "used once";
    EXPECT_EQ(x->subcategory, 1);
    ASSERT_EQ(g_queries.size(), 1u);
    EXPECT_EQ(text_of(sub_of(last(), "extra"), "subcategory"), "float");
    EXPECT_EQ(text_of(patcherbrowser_savedtab(x->category), "subcategory"), "float");

    // Only the selected row with a chosen subcategory gets a text put together from two names, and
    // that one the caller must free. The others are the label alone with nothing to free, and row
    // 7, past the end, gives an empty string instead of null.
    const struct {
        qlong row, selected;
        const char *want;
        qlong mustfree;
    } rows[] = {{1, 1, "Math float", 1}, {1, 0, "Math", 0}, {0, 1, "All", 0}, {2, 1, "Time", 0}, {7, 1, "", 0}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.row);
        char *text = nullptr;
        // Starts at a value no row expects, so a method that leaves the output unset fails the
        // comparison.
        qlong mustfree = -1;
        object_method(x, sym("filtertab_getitem"), reinterpret_cast<void *>(r.row), reinterpret_cast<void *>(r.selected),
                      &text, nullptr, nullptr, &mustfree);
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, r.want);
        EXPECT_EQ(mustfree, r.mustfree);
        if (mustfree)
            sysmem_freeptr(text);
    }
    qlong count = -1;
    object_method(x, sym("filtertab_count"), &count);
    EXPECT_EQ(count, 3);
    // Subcategory 0 again: the label alone.
    object_method(x, sym("filtertab_itemselected"), reinterpret_cast<void *>(qlong(1)));
    // The pending number went back to -1 after its one use, so choosing the same tab again falls
    // back to its first subcategory.
    EXPECT_EQ(x->subcategory, 0);
    EXPECT_EQ(text_of(sub_of(last(), "extra"), "subcategory"), "int");
}

TEST_F(BareWindow, AnInvalidQueryIsLoggedAndSentAllTheSameButNeverSaved) {
    PostCapture posts;
    // Drops the window's reference and clears the pointer together, so that no dangling pointer is
    // left for the calls below or for TearDown.
    object_release(x->query);
    x->query = nullptr;
    object_method(x, sym("sendquery"));
    EXPECT_TRUE(posts.contains("SENDQUERY NOGOOD", PostCapture::kSystemLog));
    ASSERT_EQ(g_queries.size(), 1u) << "sent all the same";
    // "extra" is there even without a query dictionary, so a model sees the same four keys in
    // either case.
    EXPECT_EQ(keys_of(last()), (std::vector<std::string>{"text", "category", "classnamespace", "extra"}));
    // Typing normally saves the tab, as the first test shows. Here the invalid query stops that,
    // and the store stays as empty as SetUp left it.
    tell(x, "searchtext", nullptr, sym("m"));
    EXPECT_TRUE(posts.contains("NOGOOD!", PostCapture::kSystemLog));
    EXPECT_EQ(patcherbrowser_savedtab(x->category), nullptr);
}

TEST_F(BareWindow, ResultsAnswerRowsAndNothingPastTheEnd) {
    add_names();
    // The model's answer as it notifies it.
    dictionary *results = dictionary_new();
    std::vector<atom> rows(2);
    for (int i = 0; i < 2; i++) {
        dictionary *r = dictionary_new();
        dictionary_appendsym(r, sym("filename"), sym(i ? "mtof" : "metro"));
        dictionary_appendsym(r, sym("displayname"), sym(i ? "mtof" : "metro"));
        // Only the first row gets a kind; the drag check below relies on this difference.
        if (i == 0)
            dictionary_appendsym(r, sym("kind"), sym("object"));
        atom_setobj(&rows[size_t(i)], r);
    }
    dictionary_appendatoms(results, sym("results"), 2, rows.data());
    tell(x, "results", x->owner, results); // not from the model: ignored
    qlong count = -1;
    object_method(x, sym("results_count"), &count);
    EXPECT_EQ(count, 0);
    tell(x, "results", model, results);
    object_method(x, sym("results_count"), &count);
    EXPECT_EQ(count, 2);
    // 0 and 1 are the two rows; 2 is just past the end and -1 lies before the start. Both of those
    // must give empty strings, not null, and no drag object.
    for (qlong row : {0, 1, 2, -1}) {
        SCOPED_TRACE(row);
        char *text = nullptr, *file = nullptr;
        qlong mustfree = -1;
        object_method(x, sym("results_getitem"), reinterpret_cast<void *>(row), nullptr, &text, &file, nullptr,
                      &mustfree);
        EXPECT_STREQ(text, row == 0 ? "metro" : row == 1 ? "mtof" : "");
        EXPECT_STREQ(file, row == 0 ? "metro" : row == 1 ? "mtof" : "");
        EXPECT_EQ(mustfree, 0);
        object *drag = nullptr;
        object_method(x, sym("results_getdrag"), reinterpret_cast<void *>(row), &drag);
        EXPECT_EQ(drag != nullptr, row == 0) << "only a result with a kind drags";
        if (drag) {
            EXPECT_EQ(object_attr_getsym(drag, sym("dragrole")), sym("object"));
            symbol *name = nullptr;
            object_method(drag, sym("getname"), &name);
            EXPECT_EQ(name, sym("metro"));
            // The drag object is handed over to the caller, who frees it.
            object_free(drag);
        }
    }
    jrgba bg{}, sel{}, text{};
    object_method(x, sym("results_itemcolors"), reinterpret_cast<void *>(qlong(1)), nullptr, &bg, &sel, &text);
    EXPECT_EQ(sel.alpha, 0) << "unselected rows have no selection colour";
    qlong height = 0;
    object_method(x, sym("results_getrowheight"), &height);
    EXPECT_EQ(height, 22);
    object_free(results); // the window keeps its own retain
}

} // namespace
} // namespace qor::test::browserwindow
