/*
** tests/styles/inheritance/named_styles_test.cpp
** The named styles a patcher defines: merging a saved style (kept when
** new, compared when the name is taken, colours as the 0-255 components
** they show), the document's "styles" array read and written in name
** order, and a template's styles merged into the patcher it is applied to.
*/
#include "tests/patcher/document/document_fixture.h"

#include "patcher/document/patcher_document.h"
#include "patcher/prototypes/patcher_templates.h"
#include "styles/inheritance/named_styles.h"
#include "styles/library/style_library.h"

#include "qor/dictionary.h"

#include <string>
#include <vector>

namespace qor::test {
namespace {

// Builds the text of a saved style. bgcolor is the comma-separated component list, and extra goes
// inside "default" right after it, so it must begin with a comma. Nothing is escaped, so a name
// must not contain quotes.
std::string style_json(const char *name, const char *bgcolor, const char *extra = "") {
    return std::string("{ \"name\" : \"") + name + "\", \"default\" : { \"bgcolor\" : [ " +
           bgcolor + " ]" + extra + " }, \"parentstyle\" : \"\", \"multi\" : 0 }";
}

// The order is passed on unsorted, so tests that compare this list also check the order
// named_style_names gives.
std::vector<std::string> names(object *p) {
    std::vector<std::string> out;
    for (symbol *s : named_style_names(p))
        out.push_back(s->name);
    return out;
}

class NamedStyles : public DocumentTest {};

TEST_F(NamedStyles, AMergeKeepsANewStyleAndComparesATakenName) {
    object *p = patcher();
    // The -1 shows that the call writes its answer even when that answer is 0.
    qlong changed = -1;
    // The name is still free, so the style is stored, and with nothing to compare against, no
    // change is reported.
    ASSERT_EQ(style_mergetopatcher(p, json(style_json("warm", "0.5, 0.2, 0.1, 1.0")), &changed),
              QERR_NONE);
    EXPECT_EQ(changed, 0);
    // Each case meets the same stored "warm". Colours compare as rounded components: 0.5 gives
    // 127.5 and so 128, 0.502 gives 128.01 and also 128, but 0.498 gives 126.99 and so 127, which
    // counts as a change. An added attribute or another "multi" value counts as well.
    struct Case {
        const char *what;
        std::string style;
        qlong changed;
    } cases[] = {
        {"the same values", style_json("warm", "0.5, 0.2, 0.1, 1.0"), 0},
        {"the same 0-255 components", style_json("warm", "0.502, 0.2, 0.1, 1.0"), 0},
        {"another component", style_json("warm", "0.498, 0.2, 0.1, 1.0"), 1},
        {"another attribute", style_json("warm", "0.5, 0.2, 0.1, 1.0", ", \"fontsize\" : 14.0"), 1},
        {"multi-class",
         "{ \"name\" : \"warm\", \"default\" : { \"bgcolor\" : [ 0.5, 0.2, 0.1, 1.0 ] "
         "}, \"multi\" : 1 }",
         1},
    };
    for (const Case &c : cases) {
        // Set back for each case, so a result left over from the one before cannot pass.
        changed = -1;
        EXPECT_EQ(style_mergetopatcher(p, json(c.style), &changed), QERR_NONE) << c.what;
        EXPECT_EQ(changed, c.changed) << c.what;
    }
    // The patcher keeps its own style whatever came in.
    dictionary *kept = named_style_lookup(p, gensym("warm"));
    ASSERT_TRUE(kept);
    atom *v = nullptr;
    qlong n = 0;
    dictionary_getatoms(sub(kept, "default"), gensym("bgcolor"), &n, &v);
    ASSERT_EQ(n, 4);
    // Exactly 0.5: neither the equal 0.502 nor the differing 0.498 was written over the stored
    // value.
    EXPECT_EQ(atom_getfloat(v), 0.5);

    // A style without a name gets a unique one; no patcher or style: refused.
    EXPECT_EQ(style_mergetopatcher(p, json("{ \"default\" : { \"fontsize\" : 9.0 } }"), nullptr),
              QERR_NONE);
    // "warm" and the style that was given a name. The merges under the taken name added no
    // entries.
    EXPECT_EQ(named_style_names(p).size(), 2u);
    EXPECT_EQ(style_mergetopatcher(nullptr, json(style_json("x", "0, 0, 0, 1")), &changed),
              QERR_BADARG);
    EXPECT_EQ(style_mergetopatcher(p, nullptr, &changed), QERR_BADARG);
}

TEST_F(NamedStyles, ADocumentDefinesItsStylesAndWritesThemInNameOrder) {
    // The styles are listed with zeta first, so finding alpha first later cannot come from keeping
    // the order of the input.
    const std::string text = "{ \"patcher\" : { \"boxes\" : [ ], \"lines\" : [ ], \"styles\" : [ " +
                             style_json("zeta", "0.1, 0.1, 0.1, 1.0") + ", " +
                             style_json("alpha", "0.9, 0.9, 0.9, 1.0") + " ] } }";
    object *p = load(json(text));
    ASSERT_TRUE(p);
    EXPECT_EQ(names(p), (std::vector<std::string>{"alpha", "zeta"}));
    dictionary *inner = sub(write(p), "patcher");
    ASSERT_TRUE(inner);
    std::vector<std::string> written;
    qlong n = 0;
    atom *v = nullptr;
    ASSERT_EQ(dictionary_getatoms(inner, gensym("styles"), &n, &v), QERR_NONE);
    for (qlong i = 0; i < n; i++) {
        auto *element = static_cast<dictionary *>(atom_getobj(v + i));
        written.push_back(sym_of(element, "name"));
        // The keys are compared as an ordered list, so the order within each written style is
        // checked too, not just which keys are there.
        EXPECT_EQ(keys_of(element),
                  (std::vector<std::string>{"name", "default", "parentstyle", "multi"}));
    }
    EXPECT_EQ(written, (std::vector<std::string>{"alpha", "zeta"}));
    // Read back, the written document defines the same styles, unchanged.
    object *again = load(json(to_json(write(p))));
    EXPECT_EQ(names(again), names(p));
    qlong conflict = -1;
    // Each name is already taken in this patcher, so the merge compares every style. No conflict
    // means the values came through the text form unchanged.
    EXPECT_EQ(jpatcher_definestylesfromdictionary(again, inner, &conflict), QERR_NONE);
    EXPECT_EQ(conflict, 0);

    // A patcher that defines none writes no "styles".
    EXPECT_FALSE(dictionary_hasentry(sub(write(patcher()), "patcher"), gensym("styles")));
}

TEST_F(NamedStyles, ATemplateMergesItsStylesIntoThePatcher) {
    object *p = patcher();
    // Takes the name "shared" first, so the template's style of that name has something to collide
    // with.
    style_mergetopatcher(p, json(style_json("shared", "0.3, 0.3, 0.3, 1.0")), nullptr);
    // The closing 5 is not a style. It is passed over without an error, and the two styles before
    // it still take effect.
    dictionary *templ = json("{ \"styles\" : [ " + style_json("shared", "0.7, 0.7, 0.7, 1.0") +
                             ", " + style_json("fromtemplate", "0.2, 0.4, 0.6, 1.0") + ", 5 ] }");
    qlong conflict = -1;
    EXPECT_EQ(jpatcher_definestylesfromdictionary(p, templ, &conflict), QERR_NONE);
    // Only "shared" conflicts; "fromtemplate" is a new name and is simply added.
    EXPECT_EQ(conflict, 1) << "the patcher's own \"shared\" differs";
    // Defined in this patcher alone, so its absence from the second patcher's names below shows
    // that named styles belong to one patcher and not to all.
    style_mergetopatcher(p, json(style_json("other", "0, 0, 0, 1")), nullptr);

    object *q = patcher();
    // The same dictionary serves a second time, so the merge above must have left its styles in
    // place. This patcher has no styles of its own and takes both.
    templates_applyattributesfrompatcherdictionary(q, templ);
    EXPECT_EQ(names(q), (std::vector<std::string>{"fromtemplate", "shared"}));
    qlong n = 0;
    atom *v = nullptr;
    dictionary_getatoms(sub(named_style_lookup(p, gensym("shared")), "default"), gensym("bgcolor"),
                        &n, &v);
    ASSERT_EQ(n, 4);
    // 0.3 is the patcher's own value and 0.7 the template's. The conflict was reported but nothing
    // was replaced.
    EXPECT_EQ(atom_getfloat(v), 0.3) << "a taken name keeps the patcher's style";
}

} // namespace
} // namespace qor::test
