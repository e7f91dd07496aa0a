// The reference bar in a patcher with views that have no window: the
// categories a dictionary gives (placeholders, display names, entries that
// are not dictionaries, "OBJARG_NAME"), both filters and the rows under
// them, category names, the selection heard by an attached client, one
// component per view forgotten with its view, and rows and headers
// painted in the theme's colours.
#include "tests/patcher/patcher_fixture.h"

#include "docs/reference/refbar.h"
#include "docs/reference/refbar_box.h"
#include "docs/reference/refbar_component.h"
#include "support/class_helpers.h"
#include "support/headless_view.h"
#include "support/test_theme.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/boxtext.h"
#include "qor/dictionary.h"
#include "qor/jdrag.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/registry.h"
#include "qor/sysmem.h"
#include "qor/translation.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace qor::test {
namespace {

symbol *sym(const char *text) { return gensym(text); }

// An item of a fixture: its value is a dictionary unless `plain`.
struct Item {
    const char *name;
    // Null leaves the key out of the entry, while "" stores an empty value; the two cases are
    // tested separately.
    const char *displayname = nullptr;
    const char *digest = nullptr;
    // A plain item stores a symbol in place of a dictionary, and its display name and digest are
    // then ignored.
    bool plain = false;
};

// Builds one category, in the order of the list. The entries are nested in the dictionary
// returned, so the caller handles only that one.
dictionary *category(std::initializer_list<Item> items) {
    dictionary *d = dictionary_new();
    for (const Item &i : items) {
        if (i.plain) {
            dictionary_appendsym(d, sym(i.name), sym("not a dictionary"));
            continue;
        }
        dictionary *e = dictionary_new();
        if (i.displayname)
            dictionary_appendsym(e, sym("displayname"), sym(i.displayname));
        if (i.digest)
            dictionary_appendsym(e, sym("digest"), sym(i.digest));
        dictionary_appenddictionary(d, sym(i.name), reinterpret_cast<object *>(e));
    }
    return d;
}

// Keys in an order no sort would give.
dictionary *operators() {
    // Each entry of "math" covers a case of its own: a plain digest, a reserved name, two
    // spellings of a placeholder text, an empty display name, a value that is no dictionary, and a
    // capital letter for the case-sensitive filters.
    dictionary *d = dictionary_new();
    dictionary_appenddictionary(d, sym("math"),
                                reinterpret_cast<object *>(category({
                                    {"abs", nullptr, "absolute value"},
                                    {"OBJARG_NAME", nullptr, "never a row"},
                                    {"cos", "cosine", "TEXT HERE"},
                                    {"sin", "", "TEXT_HERE"},
                                    {"tan", nullptr, nullptr, true},
                                    {"Atan", nullptr, "inverse tangent"},
                                })));
    dictionary_appenddictionary(d, sym("logic"), reinterpret_cast<object *>(category({
                                                     {"and", nullptr, "both true"},
                                                     {"or"},
                                                 })));
    // A category whose value is a symbol: the bar has to keep its name and give it no items.
    dictionary_appendsym(d, sym("broken"), sym("no items here"));
    return d;
}

// What a client attached to the bar hears.
struct Listener {
    object ob;
    // Belongs to the test, not to the listener, so the vector has to outlive the attachment.
    std::vector<std::string> *heard;
};

// Records the names of modified attributes in the order heard. The data of an "attr_modified"
// notice is the attribute object, which is asked for its name; other notices, and those without
// data, are ignored.
void *listener_notify(Listener *x, symbol *, symbol *msg, void *, void *data) {
    if (msg == sym("attr_modified") && data)
        if (auto *name = static_cast<symbol *>(object_method(data, sym("getname"))))
            x->heard->push_back(name->name);
    return nullptr;
}

// The class is registered once, on the first call. The caller attaches the object, and must detach
// it before freeing it.
object *listener(std::vector<std::string> *heard) {
    static qorclass *c = [] {
        qorclass *k = class_new("refbar_test_listener", nullptr, nullptr, sizeof(Listener), nullptr, 0);
        class_addmethod(k, M(listener_notify), "notify", ATOM_CANT, 0);
        class_register(sym("nobox"), k);
        return k;
    }();
    auto *x = static_cast<Listener *>(object_alloc(c));
    x->heard = heard;
    return &x->ob;
}

class RefbarBox : public PatcherTest {
protected:
    // As a member it is constructed before SetUp and destroyed after TearDown, so it spans the
    // life of the boxes, views and components the tests make.
    MessageThreadForTest toolkit;
    void SetUp() override {
        PatcherTest::SetUp();
        // The class has to exist before make() asks for a box of it by name.
        refbar_initclass();
        p = patcher();
        ASSERT_NE(p, nullptr);
        x = make();
        ASSERT_NE(x, nullptr);
    }
    void TearDown() override {
        // Views go in the reverse order of their making, and before the base class takes down the
        // patcher they show.
        for (auto it = views.rbegin(); it != views.rend(); ++it)
            object_free(*it);
        views.clear();
        PatcherTest::TearDown();
    }
    // Makes a bar from a box description; `extra` adds attributes at its end, as in
    // "@classnamespace yez". Answers null when the text does not parse or the box cannot be made.
    _refbar *make(const char *extra = "") {
        std::string text = std::string("@qorclass refbar @patching_rect 0 0 250 400 ") + extra;
        // The text goes in as an argument of "%s", so a percent sign in `extra` is not read as a
        // format.
        dictionary *d = dictionary_sprintf("%s", text.c_str());
        object *made = d ? newobject_fromdictionary(p, d) : nullptr;
        if (d)
            object_free(d);
        return reinterpret_cast<_refbar *>(made);
    }
    // The dictionary is freed as soon as the message returns, so these tests also need the bar to
    // have taken its names and texts by then, not to keep a pointer to it.
    void give(dictionary *d) {
        object_method(x, sym("dictionary_categories"), d);
        object_free(d);
    }
    // The view is remembered for TearDown to free. A test that frees one itself has to remove it
    // from `views`, or it would be freed twice.
    object *view() {
        object *v = headless_view(p);
        if (v)
            views.push_back(v);
        return v;
    }
    // Compares symbols by address, which gensym makes sufficient: the same text gives the same
    // symbol. Null means no such category.
    _catinfo *cat(const char *name) {
        for (long i = 0; i < x->categorycount; ++i)
            if (x->categories[i]->name == sym(name))
                return x->categories[i];
        return nullptr;
    }
    // The rows of a category as its list shows them: "text|description".
    std::vector<std::string> rows(const char *name) {
        // A model of its own around the same box: what is shown depends on the box's state, not on
        // the model, so a temporary one sees the filters already run.
        refbar model(x);
        std::vector<std::string> out;
        _catinfo *c = cat(name);
        // The test on c comes first, so an unknown category gives no rows and the model is never
        // asked about a null one.
        for (int r = 0; c && r < model.getNumRowsForSection(c); ++r) {
            juce::Image icon;
            juce::String text, description;
            model.getSectionItem(c, r, icon, nullptr, text, description);
            out.push_back((text + "|" + description).toStdString());
        }
        return out;
    }
    // Keeps what stands before the first bar character, so "abs|absolute value" becomes "abs".
    std::vector<std::string> names(const char *name) {
        std::vector<std::string> out;
        for (const std::string &r : rows(name))
            out.push_back(r.substr(0, r.find('|')));
        return out;
    }

    object *p = nullptr;
    _refbar *x = nullptr;
    std::vector<object *> views;
};

using Names = std::vector<std::string>;

TEST_F(RefbarBox, ANewBarIsEmptyInTheBoxNamespace) {
    EXPECT_EQ(x->categorycount, 0);
    EXPECT_EQ(x->classnamespace, sym("box"));
    EXPECT_EQ(x->selectedname, sym(""));
    // Starts at a value other than 0, so the check below shows that the bar wrote the count.
    qlong count = 9;
    symbol **keys = nullptr;
    object_method(x, sym("getcategories"), &count, &keys);
    EXPECT_EQ(count, 0);
    // An array is handed out even when it holds nothing, and the caller frees it in both cases.
    EXPECT_NE(keys, nullptr);
    sysmem_freeptr(keys);
    object_method(x, sym("scrolltocategory"), sym("math")); // nothing to scroll
    // An attribute in the box's description takes the place of the default namespace "box".
    _refbar *other = make("@classnamespace yez");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->classnamespace, sym("yez"));
    object_free(other);
}

TEST_F(RefbarBox, CategoriesFollowTheDictionarysKeysAndItsItemTexts) {
    give(operators());
    qlong count = 0;
    symbol **keys = nullptr;
    object_method(x, sym("getcategories"), &count, &keys);
    ASSERT_EQ(count, 3);
    // The order is that of the dictionary's keys, neither sorted nor reversed, and "broken" counts
    // although it has no items.
    EXPECT_EQ(Names({keys[0]->name, keys[1]->name, keys[2]->name}), Names({"math", "logic", "broken"}));
    sysmem_freeptr(keys);
    ASSERT_NE(cat("math"), nullptr);
    // The name stays the dictionary's key, used for lookups; the label is its translation, used
    // for display.
    EXPECT_EQ(cat("math")->label, gensym_tr("math"));
    EXPECT_TRUE(cat("math")->open);
    EXPECT_FALSE(cat("math")->showsall);

    // Every name starts with the empty text, so all items are visible and the rows below are the
    // whole category.
    object_method(x, sym("perform_filter_startswith"), sym(""));
    // Placeholders and empty display names give nothing; an entry that is
    // no dictionary is listed by name alone.
    EXPECT_EQ(rows("math"), Names({"abs|absolute value", "cosine|", "sin|", "tan|", "Atan|inverse tangent"}));
    // "or" has an entry without a digest, which gives an empty description and not a missing row.
    EXPECT_EQ(rows("logic"), Names({"and|both true", "or|"}));
    EXPECT_TRUE(rows("broken").empty());
    refbar model(x);
    // The category stays in the bar's list but hides its header, since it has no visible row.
    EXPECT_FALSE(model.isSectionHeaderVisible(cat("broken")));
    for (_objectinfo *item : *cat("math")->items) {
        EXPECT_EQ(object_classname(item), sym("obc_objectinfo"));
        EXPECT_EQ(item->dragrole, sym("object"));
        // The role is read once from the field and once through the attribute, because other code
        // can reach it only by name.
        EXPECT_EQ(object_attr_getsym(item, sym("dragrole")), sym("object"));
        EXPECT_EQ(item->classnamespace, sym("box"));
    }

    // A second dictionary replaces every category, open again.
    model.sectionSetOpen(cat("logic"), false);
    give(operators());
    EXPECT_EQ(x->categorycount, 3);
    // "logic" was closed just before, so an open one here must be newly made and not the old
    // category kept.
    EXPECT_TRUE(cat("logic")->open);
}

TEST_F(RefbarBox, FiltersDecideVisibilityAloneAndTheLastRunCounts) {
    give(operators());
    // The cases run in this order on one bar. That matters for the second "value": the prefix
    // filter finds nothing, though the filter before it left "abs" visible.
    const struct {
        const char *filter, *text;
        Names math, logic;
    } cases[] = {
        {"perform_filter_contains", "", {"abs", "cosine", "sin", "tan", "Atan"}, {"and", "or"}},
        {"perform_filter_startswith", "", {"abs", "cosine", "sin", "tan", "Atan"}, {"and", "or"}},
        {"perform_filter_contains", "value", {"abs"}, {}},       // in a digest only
        {"perform_filter_startswith", "value", {}, {}},          // digests not searched
        {"perform_filter_contains", "tan", {"tan", "Atan"}, {}}, // name or digest
        {"perform_filter_startswith", "tan", {"tan"}, {}},
        {"perform_filter_contains", "TAN", {}, {}},              // case-sensitive
        {"perform_filter_contains", "a", {"abs", "tan", "Atan"}, {"and"}},
        {"perform_filter_contains", "both", {}, {"and"}},
    };
    refbar model(x);
    for (const auto &c : cases) {
        // The filter's name is the message sent, so both filters go through the same path as a
        // caller's.
        object_method(x, sym(c.filter), sym(c.text));
        EXPECT_EQ(names("math"), c.math) << c.filter << " " << c.text;
        EXPECT_EQ(names("logic"), c.logic) << c.filter << " " << c.text;
        // A header shows exactly when its category has a visible row: with "both" the header of
        // "logic" shows, with "tan" it does not.
        EXPECT_EQ(model.isSectionHeaderVisible(cat("logic")), !c.logic.empty()) << c.text;
    }
    // Row R is the (R+1)-th visible item; past the last, none.
    object_method(x, sym("perform_filter_contains"), sym("a"));
    // With "a" the visible rows are abs, tan and Atan, so row 2 is Atan, although it is the fifth
    // item when nothing is filtered out.
    ASSERT_NE(refbar_item_at(cat("math"), 2), nullptr);
    EXPECT_EQ(refbar_item_at(cat("math"), 2)->name, sym("Atan"));
    EXPECT_EQ(refbar_item_at(cat("math"), 3), nullptr);
    EXPECT_EQ(refbar_item_at(cat("math"), -1), nullptr);
}

TEST_F(RefbarBox, AFilterTextTooLongIsCutAtAWholeCharacter) {
    // 62 single bytes, then two characters of two bytes each. The first of them takes bytes 63 and
    // 64; keeping only byte 63 would leave half a character, so the cut falls back to 62.
    std::string text(62, 'x');
    text += "\xC3\xA9\xC3\xA9"; // é é: the first straddles the 63-byte limit
    object_method(x, sym("perform_filter_contains"), sym(text.c_str()));
    EXPECT_EQ(std::string(x->contains), std::string(62, 'x'));
    object_method(x, sym("perform_filter_startswith"), sym("short"));
    EXPECT_STREQ(x->startswith, "short");
    // Each filter keeps its text in a field of its own: running the prefix filter leaves the
    // other's text as it was.
    EXPECT_EQ(std::string(x->contains), std::string(62, 'x'));
}

TEST_F(RefbarBox, ASelectionSetsBothAttributesAndAnAttachedClientHearsIt) {
    give(operators());
    // Filters first, so that the row number given below is a position among the visible rows and
    // not among all items.
    object_method(x, sym("perform_filter_contains"), sym("a"));
    std::vector<std::string> heard;
    object *client = listener(&heard);
    // Attached before the selection is made: the client hears only what changes from here on.
    object_attach_byptr_register(client, x, sym("box"));
    refbar model(x);
    model.selectedRowsChangedInSection(cat("math"), 2);
    EXPECT_EQ(x->selectedname, sym("Atan"));
    EXPECT_EQ(atom_getsym(x->selecteditem), sym("math"));
    // The attribute holds two atoms, the category and then the item, while `selectedname` holds
    // the item alone.
    EXPECT_EQ(atom_getsym(x->selecteditem + 1), sym("Atan"));
    // Looks for the name anywhere in the record, since the same selection may announce other
    // attributes too.
    EXPECT_NE(std::find(heard.begin(), heard.end(), "selecteditem"), heard.end());
    // Only rows 0 to 2 are visible; a row beyond them leaves the earlier selection standing.
    model.selectedRowsChangedInSection(cat("math"), 7); // no such row
    EXPECT_EQ(x->selectedname, sym("Atan"));
    // Detached before it is freed, so the bar cannot notify an object that is gone.
    object_detach_byptr(client, x);
    object_free(client);
}

// The drag's text read back: the name its only item answers to "getname",
// or "" for an empty description.
std::string dragged(const juce::var &description) {
    // Held in a variable because toRawUTF8 points into the string, which must live through the
    // parse below.
    const juce::String text = description.toString();
    if (text.isEmpty())
        return "";
    _jdrag *drag = jdrag_fromstring(text.toRawUTF8());
    // The bracketed answers match no item name, so a failed case tells which step went wrong.
    if (!drag || jdrag_itemcount(drag) != 1)
        return "(not one item)";
    symbol *name = nullptr;
    object_method(jdrag_getobject(drag, 0), sym("getname"), &name);
    return name ? name->name : "(no name)";
}

TEST_F(RefbarBox, ADragDescribesTheFirstSelectedVisibleRowOrTheFirstRow) {
    give(operators());
    object_method(x, sym("perform_filter_contains"), sym("a")); // abs, tan, Atan; and
    refbar model(x);
    const struct {
        const char *category;
        std::vector<int> rows;
        const char *name;
    } cases[] = {
        {"math", {}, "abs"},         // nothing selected: row 0
        {"math", {2}, "Atan"},       // the filter decides what row 2 is
        {"math", {1, 2}, "tan"},     // the first of the set
        {"logic", {}, "and"},
        {"math", {3}, ""},           // past the visible rows
        {"math", {-1}, ""},          // a negative row
        {"broken", {}, ""},          // a category without items
    };
    for (const auto &c : cases) {
        // The ranges are half-open: {r, r + 1} is the single row r. The set keeps its rows sorted,
        // so its first is the lowest row.
        juce::SparseSet<int> rows;
        for (int r : c.rows)
            rows.addRange({r, r + 1});
        // The -9 in the message marks a case with no selected row; -1 is itself one of the cases.
        EXPECT_EQ(dragged(model.getSectionDragSourceDescription(cat(c.category), rows)), c.name)
            << c.category << " " << (c.rows.empty() ? -9 : c.rows[0]);
    }
    // The item the drag carries is the bar's own, with its role.
    juce::SparseSet<int> first;
    // The temporary string lives until the end of this full expression, long enough for the parser
    // to read its text.
    _jdrag *drag = jdrag_fromstring(model.getSectionDragSourceDescription(cat("math"), first).toString().toRawUTF8());
    ASSERT_NE(drag, nullptr);
    // Compared by address: the drag leads back to the very item in the bar's list, not to a copy
    // with the same name.
    EXPECT_EQ(jdrag_getobject(drag, 0), &(*cat("math")->items)[0]->ob);
    EXPECT_TRUE(jdrag_matchdragrole(drag, sym("object"), 0));
}

TEST_F(RefbarBox, EveryViewHasAComponentOfItsOwnUntilItGoes) {
    give(operators());
    object *first = view();
    object *second = view();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Making a view is enough to register its component with the box; the test calls nothing for
    // it.
    ASSERT_EQ(x->views->size(), 2u);
    EXPECT_NE((*x->views)[0].component, (*x->views)[1].component);
    // A new view shows every item.
    EXPECT_EQ(names("math").size(), 5u);
    // Taken from the second view, the one that stays when the first is freed.
    HierarchicalListBox *list = (*x->views)[1].component->getListBox();
    object_method(x, sym("perform_filter_contains"), sym("tan"));
    // The count is only compared with a later one, so the test does not depend on how headers are
    // counted.
    const int narrowed = list->getNumRows();

    object_free(first);
    // This view was freed by hand, so it is taken out of the list TearDown goes through.
    views.erase(views.begin());
    ASSERT_EQ(x->views->size(), 1u);
    EXPECT_EQ((*x->views)[0].view, second);
    // Filters and scrolls reach only the view that is left.
    object_method(x, sym("perform_filter_contains"), sym(""));
    // The empty filter brings back the rows "tan" had hidden, which shows that the remaining
    // view's list was refreshed.
    EXPECT_GT(list->getNumRows(), narrowed);
    object_method(x, sym("scrolltocategory"), sym("logic"));
    // A name that is no category has to be accepted without effect.
    object_method(x, sym("scrolltocategory"), sym("nothing"));
}

// The colours differ clearly from one another, so a sampled pixel tells which of them was used.
const ThemeColour kTheme[] = {
    {"refbar_stripe2", 200, 210, 220},        {"inspector_background", 90, 100, 110},
    {"inspector_selectedrow", 30, 140, 60},   {"inspector_header_background", 160, 40, 40},
    {"inspector_headerline", 10, 20, 200},    {"qorwindow_posttext", 250, 250, 250},
    {"refbar_headerline", 70, 70, 70},
};

TEST_F(RefbarBox, RowsAreStripedAndHeadersHaveTheirLineAndBackground) {
    install_theme(kTheme);
    give(operators());
    // Makes all five rows of "math" visible, so that rows 0 to 2 exist to be painted.
    object_method(x, sym("perform_filter_contains"), sym(""));
    refbar model(x);
    const int w = 250, h = model.getRowHeight();
    // Paints one row into a transparent image and samples it near the right edge at half height,
    // away from the text at the left. A row that painted no background would leave the pixel
    // transparent.
    auto row_pixel = [&](int row, bool selected) {
        juce::Image image(juce::Image::ARGB, w, h, true);
        juce::Graphics g(image);
        EXPECT_TRUE(model.paintSectionRowItem(cat("math"), row, g, w, h, selected));
        return image.getPixelAt(w - 2, h / 2);
    };
    EXPECT_TRUE(near(row_pixel(0, false), theme_colour_in(kTheme, "refbar_stripe2")));
    // Stripes alternate with the row number: even rows take the stripe colour, odd ones the
    // background.
    EXPECT_TRUE(near(row_pixel(1, false), theme_colour_in(kTheme, "inspector_background")));
    EXPECT_TRUE(near(row_pixel(2, false), theme_colour_in(kTheme, "refbar_stripe2")));
    // The same row as above, now selected: the selection colour replaces the stripe instead of
    // mixing with it.
    EXPECT_TRUE(near(row_pixel(1, true), theme_colour_in(kTheme, "inspector_selectedrow")));

    // The width is a parameter because the label depends on it; the height stays that of a row.
    auto header = [&](int width) {
        juce::Image image(juce::Image::ARGB, width, h, true);
        juce::Graphics g(image);
        EXPECT_TRUE(model.paintSectionHeader(cat("math"), g, width, h, false));
        return image;
    };
    juce::Image wide = header(w);
    EXPECT_TRUE(near(wide.getPixelAt(w - 2, 0), theme_colour_in(kTheme, "inspector_headerline")));
    // Sampled two pixels above the bottom edge, clear of the line at the top.
    EXPECT_TRUE(near(wide.getPixelAt(w - 2, h - 2), theme_colour_in(kTheme, "inspector_header_background")));
    // The label is drawn right of the triangle, and not at all below 27
    // pixels of width.
    auto text_pixels = [&](const juce::Image &image, int from) {
        // Counts pixels close to the text colour from column `from` on, leaving out the first and
        // last pixel rows. The wide tolerance of 40 lets smoothed glyph edges count too.
        int n = 0;
        for (int py = 1; py < h - 1; ++py)
            for (int px = from; px < image.getWidth(); ++px)
                n += near(image.getPixelAt(px, py), theme_colour_in(kTheme, "qorwindow_posttext"), 40) ? 1 : 0;
        return n;
    };
    EXPECT_GT(text_pixels(wide, 26), 0);
    // 26 is the widest header below the limit of 27. Columns 24 and 25 are all that is looked at,
    // and they must hold no text.
    EXPECT_EQ(text_pixels(header(26), 24), 0);
}

} // namespace
} // namespace qor::test
