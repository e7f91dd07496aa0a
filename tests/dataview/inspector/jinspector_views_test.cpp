// The inspector's views over boxes of test classes with chosen
// attributes, categories and basic marks: which rows each view shows,
// the search text, the sections per category, the basic rows a class
// gets, the recently edited attributes and their file, the tab choices,
// and the four preferences.
#include "tests/dataview/inspector/inspector_fixture.h"

#include "dataview/inspector/fifo.h"
#include "dataview/inspector/jinspector_views.h"
#include "dataview/table/jdataview_internal.h"
#include "runtime/startup/startup_internal.h"
#include "support/menu_driver.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"
#include "support/window_settle.h"

#include "qor/attrprops.h"
#include "qor/hashtab.h"
#include "qor/jpopupmenu.h"
#include "qor/qelem.h"
#include "qor/scheduler.h"
#include "qor/systime.h"
#include "qor/obex.h"
#include "qor/path.h"
#include "qor/preferences.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace qor::test {
namespace {

using Names = std::vector<std::string>;
using NameSet = std::set<std::string>;

// Size of the value array in ViewBox. The count given to view_class must not go above it, because
// attribute i is stored at v[i]; "vw_plain" with its 12 attributes uses the whole array.
constexpr int kMostOwn = 12;

// The jbox stays the first member, so that a pointer to the allocated object is also a pointer to
// its box and object header. The array behind it is the storage of the attributes n00, n01 and so
// on.
struct ViewBox {
    jbox b;
    qlong v[kMostOwn];
};

// Classes by name, shared by all tests in the process. The constructor finds its class here and
// view_class sees here that a class already exists. Looking up by pointer works because gensym
// gives the same symbol for the same name.
std::map<symbol *, qorclass *> &view_classes() {
    static std::map<symbol *, qorclass *> classes;
    return classes;
}

// One constructor serves all the view classes, so it has to learn from the box's dictionary which
// one is wanted. Without a single dictionary argument, a "qorclass" entry or a class known to
// view_classes it makes nothing and returns null.
void *viewbox_new(symbol *, qlong argc, atom *argv) {
    auto *d = argc == 1 ? static_cast<dictionary *>(atom_getobj(argv)) : nullptr;
    symbol *cls = nullptr;
    if (!d || dictionary_getsym(d, gensym("qorclass"), &cls) != QERR_NONE ||
        !view_classes().count(cls))
        return nullptr;
    // The count test above has to come first: the map's [] would otherwise add a null class for an
    // unknown name.
    auto *x = static_cast<ViewBox *>(object_alloc(view_classes()[cls]));
    jbox_new(&x->b, 0, argc, argv);
    jbox_ready(&x->b);
    return x;
}
void viewbox_free(ViewBox *x) { jbox_free(&x->b); }

// Two digits keep byte order and numeric order the same: 3 gives "n03" and 11 gives "n11", which
// sorts after it.
std::string own(int i) { return (i < 10 ? "n0" : "n") + std::to_string(i); }

// Label of n04, 611 characters long: 4 for "n04 ", 600 of filler and 7 for " Needle". The word
// begins at offset 605, so a search that looked at the first 512 bytes would miss it.
const std::string &long_label() {
    static const std::string label = "n04 " + std::string(600, 'x') + " Needle";
    return label;
}

// A box class with `count` own attributes n00, n01, … and the given ones
// marked "basic". "vw_plain" also has categories and labels.
void view_class(const char *name, int count, std::set<int> basic) {
    // SetUp asks for the classes before each test, but a class lives as long as the process. A
    // repeated call ends here and does not register the name twice.
    if (view_classes().count(gensym(name)))
        return;
    qorclass *k = class_new(name, M(viewbox_new), M(viewbox_free), sizeof(ViewBox), nullptr,
                            ATOM_GIMME, 0);
    jbox_initclass(k, JBOX_COLOR);
    // viewbox_new reads its one argument as a dictionary, so the class has to be flagged for that
    // form of construction.
    k->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    auto prop = [k](int i, const char *p, const char *type, const char *text) {
        class_attr_addattr_parse(k, gensym(own(i).c_str()), gensym(p), gensym(type), 0, text);
    };
    for (int i = 0; i < count; i++) {
        // Ties attribute i to v[i] by its byte offset in ViewBox: n03 lies 3 * sizeof(qlong) past
        // the start of v.
        class_addattr(k, attr_offset_new(gensym(own(i).c_str()), gensym("long"), 0, nullptr,
                                         nullptr, qlong(offsetof(ViewBox, v) + i * sizeof(qlong))));
        if (basic.count(i))
            prop(i, "basic", "long", "1");
    }
    if (std::string(name) == "vw_plain") {
        prop(0, "category", "symbol", "Style");
        prop(1, "category", "symbol", "(Odd");
        prop(2, "category", "symbol", "shape.svg");
        prop(3, "label", "symbol", "\"n03 Gain\"");
        // The escaped quotes keep a label with spaces together as one symbol when the text is
        // parsed.
        prop(4, "label", "symbol", ("\"" + long_label() + "\"").c_str());
    }
    class_register(gensym("box"), k);
    // From here on viewbox_new can make boxes of this class, and a further view_class call with
    // the same name returns early.
    view_classes()[gensym(name)] = k;
}

// Common ground for the view tests. The recent lists are global, so they are cleared before and
// after each test; what one test edits must not show up in the Recent view of the next.
class Views : public InspectorTest {
protected:
    void SetUp() override {
        InspectorTest::SetUp();
        // The classes differ in what decides the basic rows: twelve attributes without marks,
        // three marked of six, two marked of four, and two attributes without marks.
        view_class("vw_plain", 12, {});
        view_class("vw_marked", 6, {0, 1, 2});
        view_class("vw_pair", 4, {1, 3});
        view_class("vw_two", 2, {});
        jinspector_clearrecent();
    }
    void TearDown() override {
        jinspector_clearrecent();
        InspectorTest::TearDown();
    }
    // Puts a box in a new patcher and opens an inspector on it. EXPECT_NE does not end the test,
    // so callers assert on the result before they use it.
    jinspector *one(const char *cls) {
        jinspector *x = inspector({box(patcher(), cls)});
        EXPECT_NE(x, nullptr);
        return x;
    }
    // The shown rows, section by section.
    static std::map<std::string, Names> sections(jinspector *x) {
        // A map sorts by name and so loses the order of the sections; a test of that order has to
        // read the sections by index.
        std::map<std::string, Names> out;
        for (qlong s = 0; s < jdataview_numsections(x->dv); s++) {
            t_jdataview_section *sec = jdataview_getnthsection(x->dv, s);
            qlong n = 0;
            t_rowref *rows = jdataview_section_getallrows(x->dv, sec, &n);
            // Taking the reference creates the entry, so a section without rows is still present
            // with an empty list. That lets a test tell an empty section from an absent one.
            Names &names = out[jdataview_section_getname(x->dv, sec)->name];
            for (qlong i = 0; rows && i < n; i++)
                names.push_back(static_cast<attreditor *>(rows[i])->name->name);
            // The row array was made for this call and is freed here; the editors it points to are
            // still in use by the view.
            sysmem_freeptr(rows);
        }
        return out;
    }
    // Selects the view as a side effect, so x->viewname changes and the choice may be remembered
    // for the class and the object. The rows of all sections are merged into one set, without
    // order or section.
    static NameSet shown(jinspector *x, qlong view) {
        jinspector_selectview(x, view);
        NameSet out;
        for (auto &[section, names] : sections(x))
            out.insert(names.begin(), names.end());
        return out;
    }
    // Reads the basic flag straight from the inspector's table of editors, independent of the
    // selected view and the search text. A test can thus compare the flags with what the Basic
    // view really shows.
    static NameSet basic_rows(jinspector *x) {
        NameSet out;
        qlong n = 0;
        symbol **keys = nullptr;
        hashtab_getkeys(x->editors, &n, &keys);
        for (qlong i = 0; i < n; i++)
            if (jinspector_editor(x, keys[i])->basic)
                out.insert(keys[i]->name);
        sysmem_freeptr(keys);
        return out;
    }
    // Names in a recent list, newest first. The items are symbols, so just the array that holds
    // them is freed. A class list can be null, and callers check that before they call.
    static Names recent(fifo *f) {
        Names out;
        qlong n = 0;
        void **items = nullptr;
        fifo_getall_newestfirst(f, &n, &items);
        for (qlong i = 0; i < n; i++)
            out.push_back(static_cast<symbol *>(items[i])->name);
        sysmem_freeptr(items);
        return out;
    }
};

TEST_F(Views, BasicRowsAreCompletedByTheClassesOwnMarks) {
    const struct {
        const char *cls;
        NameSet basic;
    } cases[] = {
        // No marks: the first five own attributes in row order.
        {"vw_plain", {"n00", "n01", "n02", "n03", "n04", "varname"}},
        // More than two marked: nothing more.
        {"vw_marked", {"n00", "n01", "n02", "varname"}},
        // Two marked: the first others up to five own rows.
        {"vw_pair", {"n00", "n01", "n02", "n03", "varname"}},
        // At most two own attributes: four box attributes join them.
        {"vw_two", {"n00", "n01", "hidden", "varname", "annotation", "color"}},
    };
    // The flags are checked before any view is chosen, which shows that they are set when the
    // inspector is built. In the "vw_pair" case n01 and n03 are marked, and n00 and n02 fill up;
    // the class has no fifth attribute to add.
    for (const auto &c : cases) {
        jinspector *x = one(c.cls);
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(basic_rows(x), c.basic) << c.cls;
        EXPECT_EQ(shown(x, JINSPECTOR_VIEW_BASIC), c.basic) << c.cls;
        EXPECT_EQ(x->viewname, gensym("Basic"));
    }
}

TEST_F(Views, SectionsPerCategoryInByteOrderRebuiltOnEveryView) {
    jinspector *x = one("vw_plain");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->viewname, gensym("")) << "no view until one is chosen";
    EXPECT_EQ(jdataview_getnumrows(x->dv), 0);
    jinspector_selectview(x, JINSPECTOR_VIEW_ALL);
    std::map<std::string, Names> all = sections(x);
    Names order;
    for (qlong s = 0; s < jdataview_numsections(x->dv); s++)
        order.push_back(jdataview_section_getname(x->dv, jdataview_getnthsection(x->dv, s))->name);
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order.front(), "default");
    // The "default" section comes first whatever its name, so it is taken out before the sort
    // check. The rest tells byte order from alphabetical order: "(Odd" comes before "Style", and
    // "Style" before "shape", since capitals precede small letters.
    order.erase(order.begin());
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end())) << "byte order";
    EXPECT_TRUE(all["default"].empty());
    EXPECT_EQ(all["Style"], Names{"n00"});
    EXPECT_EQ(all["(Odd"], Names{"n01"});
    EXPECT_EQ(all["shape"], Names{"n02"}) << "\".svg\" left out of the section's name";
    // Uses count, because [] would add the very entry that must not exist.
    EXPECT_EQ(all.count("shape.svg"), 0u);
    // The others are listed under the class, in row order.
    Names cls = all["vw_plain"];
    // n00, n01 and n02 went to sections of their own, so the class's section begins with n03.
    EXPECT_EQ(Names(cls.begin(), cls.begin() + 3), (Names{"n03", "n04", "n05"}));
    // Starts at 1 to leave out the "default" section.
    for (qlong s = 1; s < jdataview_numsections(x->dv); s++) {
        t_jdataview_section *sec = jdataview_getnthsection(x->dv, s);
        EXPECT_TRUE(jdataview_section_isopen(x->dv, sec));
        EXPECT_TRUE(jdataview_section_headervisible(x->dv, sec));
    }

    // Basic: only sections that keep a row.
    jinspector_selectview(x, JINSPECTOR_VIEW_BASIC);
    std::map<std::string, Names> basic = sections(x);
    EXPECT_EQ(basic["Style"], Names{"n00"});
    // Of the basic rows n00 to n04, the first three sit in the sections of their own categories,
    // which leaves n03 and n04 here. The row for varname is listed elsewhere.
    EXPECT_EQ(basic["vw_plain"], (Names{"n03", "n04"}));
    EXPECT_TRUE(basic.count("Style") && !basic.count("Uncategorized"));

    // A category view: its own rows only.
    jinspector_selectcategory(x, gensym("Style"));
    EXPECT_EQ(x->viewname, gensym("Style"));
    NameSet style;
    for (auto &[s, names] : sections(x))
        style.insert(names.begin(), names.end());
    EXPECT_EQ(style, NameSet{"n00"});
    // The class's name as a category shows every row of the class.
    jinspector_selectcategory(x, gensym("vw_plain"));
    // The class has 12 attributes of its own, so more than 12 rows means that rows beyond n00 to
    // n11 are shown as well.
    EXPECT_GT(jdataview_getnumrows(x->dv), 12);
    jinspector_selectcategory(x, gensym("Basic"));
    EXPECT_EQ(x->viewname, gensym("Basic"));
}

// The filter is set directly on the inspector and takes effect when the next view is selected,
// since selecting a view builds its rows anew.
TEST_F(Views, TheSearchTextFindsNameOrLabelWhateverTheCase) {
    jinspector *x = one("vw_plain");
    ASSERT_NE(x, nullptr);
    const struct {
        const char *text;
        NameSet found; // in the all view; absent rows are hidden in every view
    } cases[] = {
        {"GAIN", {"n03"}},             // in capitals: the label "n03 Gain"
        {"gAiN", {"n03"}},             // mixed case
        {"N05", {"n05"}},              // the name in capitals
        {"needle", {"n04"}},           // past 512 bytes of the label
        {"NEEDLE", {"n04"}},           // the same, case-free
        {"nothing like it", {}},       // neither name nor label
    };
    for (const auto &c : cases) {
        x->filter = gensym(c.text);
        EXPECT_EQ(shown(x, JINSPECTOR_VIEW_ALL), c.found) << c.text;
        // These views may hide a row that matches, so the test asks for a subset and not for
        // equality. "N05" finds n05 in the All view, for example, but n05 is not a basic row and
        // the Basic view stays empty.
        for (qlong view : {JINSPECTOR_VIEW_BASIC, JINSPECTOR_VIEW_COMMON, JINSPECTOR_VIEW_RECENT}) {
            NameSet in_view = shown(x, view);
            for (const std::string &name : in_view)
                EXPECT_TRUE(c.found.count(name)) << c.text << " view " << view << ": " << name;
        }
    }
    // A search text longer than 512 bytes is compared whole.
    x->filter = gensym((std::string(600, 'x') + " NEEDLE").c_str());
    EXPECT_EQ(shown(x, JINSPECTOR_VIEW_ALL), NameSet{"n04"});
    // Differs from the text before it only after 601 characters. A comparison cut off at 512 bytes
    // would take both for the same and wrongly find n04 here.
    x->filter = gensym((std::string(600, 'x') + " HAYSTACK").c_str());
    EXPECT_EQ(shown(x, JINSPECTOR_VIEW_ALL), NameSet{});
    x->filter = gensym("");
    EXPECT_GT(shown(x, JINSPECTOR_VIEW_ALL).size(), 12u);
}

// The controller of a single inspector: its own common tab and filter,
// and the names of its category tabs.
struct FakeController {
    object ob;
};
symbol *fake_tabs[] = {gensym("Tints"), gensym("Style")};
void fake_commonname(FakeController *, symbol **name) { *name = gensym("Tints"); }
// Row filter of the common tab: a nonzero result keeps the row, so n07 alone remains.
qlong fake_filter(jinspector *, attreditor *row) { return row->name == gensym("n07"); }
// Hands the filter over as an untyped pointer. The inspector calls it with itself and a row, so
// fake_filter has to keep exactly that signature.
void *fake_filtermethod(FakeController *) { return reinterpret_cast<void *>(fake_filter); }
// Names a tab for index 4, the category view. Other indexes get the empty symbol, which the test
// relies on for a view that shows nothing.
void fake_viewname(FakeController *, qlong index, symbol **name) {
    *name = index == 4 ? fake_tabs[1] : gensym("");
}
// The class is made on the first call and kept, while each call returns a new object that the
// caller must free. The methods take plain C pointers and not atoms, hence ATOM_CANT.
object *fake_controller() {
    static qorclass *k = [] {
        qorclass *c = class_new("vw_controller", nullptr, nullptr, sizeof(FakeController),
                                nullptr, 0);
        class_addmethod(c, M(fake_commonname), "getcommontabname", ATOM_CANT, 0);
        class_addmethod(c, M(fake_filtermethod), "getcommontabfiltermethod", ATOM_CANT, 0);
        class_addmethod(c, M(fake_viewname), "viewnameforindex", ATOM_CANT, 0);
        return c;
    }();
    return static_cast<object *>(object_alloc(k));
}

TEST_F(Views, TheCommonTabComesFromTheControllerElseLayout) {
    jinspector *x = one("vw_plain");
    ASSERT_NE(x, nullptr);
    // No controller: the inspector window's "Layout".
    EXPECT_EQ(jinspector_viewname(x, 1), gensym("Layout"));
    NameSet layout = shown(x, JINSPECTOR_VIEW_COMMON);
    EXPECT_TRUE(layout.count("patching_rect") && layout.count("hidden"));
    for (const char *never : {"varname", "hint", "annotation", "ignoreclick", "n00"})
        EXPECT_FALSE(layout.count(never)) << never;
    EXPECT_EQ(jinspector_viewname(x, 0), gensym("Basic"));
    EXPECT_EQ(jinspector_viewname(x, 2), gensym("Recent"));
    // The three bytes are the UTF-8 form of a small triangle pointing down.
    EXPECT_EQ(jinspector_viewname(x, 3), gensym("All \xE2\x96\xBE"));
    EXPECT_EQ(jinspector_viewname(x, 4), gensym(""));

    object *ctl = fake_controller();
    x->controller = ctl;
    EXPECT_EQ(jinspector_viewname(x, 1), gensym("Tints"));
    // With a controller its filter replaces the Layout choice: n07 appears although Layout would
    // not pick it, and patching_rect is gone.
    EXPECT_EQ(shown(x, JINSPECTOR_VIEW_COMMON), NameSet{"n07"});
    EXPECT_EQ(x->viewname, gensym("Tints"));
    // View 4 takes its name from the controller.
    EXPECT_EQ(shown(x, JINSPECTOR_VIEW_CATEGORY), NameSet{"n00"});
    EXPECT_EQ(x->viewname, gensym("Style"));
    // An index nothing defines shows nothing.
    EXPECT_TRUE(shown(x, 9).empty());
    // The inspector must let go of the controller before it is freed, or it would keep a pointer
    // to a dead object.
    x->controller = nullptr;
    object_free(ctl);
}

// A class list holds ten names and the list of box attributes four. Eleven edits therefore push
// out n00, the oldest, and five box attribute edits push out "hidden".
TEST_F(Views, RecentListsKeepTheNewestUpToTheirCapacity) {
    object *p = patcher();
    object *a = box(p, "vw_plain");
    const struct {
        qlong boxattr;
        Names edited;  // in order of editing
        Names kept;    // newest first
    } cases[] = {
        {0,
         {"n00", "n01", "n02", "n03", "n04", "n05", "n06", "n07", "n08", "n09", "n10"},
         {"n10", "n09", "n08", "n07", "n06", "n05", "n04", "n03", "n02", "n01"}},
        {0, {"n00", "n01", "n00"}, {"n00", "n01"}},  // again: to the front, once
        {1,
         {"hidden", "varname", "annotation", "color", "patching_rect"},
         {"patching_rect", "color", "annotation", "varname"}},
        {0, {"no_such_attribute", "qorclass"}, {}}, // not inspectable: not recorded
    };
    for (const auto &c : cases) {
        jinspector_clearrecent();
        for (const std::string &name : c.edited)
            jinspector_addrecent(a, gensym(name.c_str()), c.boxattr);
        // A class has no list until something is recorded for it, so a null pointer counts as
        // empty.
        fifo *f = c.boxattr ? jinspector_recentboxattrs() : jinspector_recentclass(gensym("vw_plain"));
        EXPECT_EQ(f ? recent(f) : Names{}, c.kept) << c.edited.front();
        for (const std::string &name : c.kept)
            EXPECT_TRUE(jinspector_isrecent(a, gensym(name.c_str()), c.boxattr)) << name;
        EXPECT_EQ(jinspector_isrecent(a, gensym("n11"), c.boxattr), 0);
    }
}

TEST_F(Views, TheRecentViewNeverShowsPatchingRect) {
    object *a = box(patcher(), "vw_plain");
    jinspector *x = inspector({a});
    ASSERT_NE(x, nullptr);
    EXPECT_TRUE(shown(x, JINSPECTOR_VIEW_RECENT).empty());
    object *ctl = fake_controller();
    x->controller = ctl; // edits are recorded while the box has a controller
    object_attr_setlong(a, gensym("n05"), 3);
    qrect r = {5, 5, 50, 20};
    jbox_set_rect_for_sym(a, gensym("patching_rect"), &r);
    object_attr_setsym(a, gensym("varname"), gensym("fred"));
    // patching_rect does get recorded; it is the view that leaves it out. Without this line the
    // next check would also pass if the edit had not been noticed at all.
    EXPECT_TRUE(jinspector_isrecent(a, gensym("patching_rect"), 1));
    EXPECT_EQ(shown(x, JINSPECTOR_VIEW_RECENT), (NameSet{"n05", "varname"}));
    x->controller = nullptr;
    object_free(ctl);
}

TEST_F(Views, TabChoicesAreKeptPerClassAndPerObject) {
    object *p = patcher();
    object *a = box(p, "vw_plain"), *b = box(p, "vw_plain"), *c = box(p, "vw_two");
    jinspector *x = inspector({a});
    ASSERT_NE(x, nullptr);
    jinspector_selectview(x, JINSPECTOR_VIEW_RECENT);
    EXPECT_EQ(jinspector_classtab(gensym("vw_plain")), gensym("Recent"));
    void *held = nullptr;
    ASSERT_EQ(object_obex_lookup(a, gensym("inspector_tab"), &held), 0);
    EXPECT_EQ(object_classname(held), gensym("symobj"));
    EXPECT_EQ(static_cast<symobj *>(held)->sym, gensym("Recent"));
    jinspector_selectcategory(x, gensym("Style"));
    // Looked up again because the new choice may have replaced the stored object, and the pointer
    // from the first lookup may no longer be valid.
    ASSERT_EQ(object_obex_lookup(a, gensym("inspector_tab"), &held), 0);
    EXPECT_EQ(static_cast<symobj *>(held)->sym, gensym("Style")) << "replaces the earlier one";

    // Several objects of one class: the class only.
    jinspector *both = inspector({a, b});
    jinspector_selectview(both, JINSPECTOR_VIEW_BASIC);
    EXPECT_EQ(jinspector_classtab(gensym("vw_plain")), gensym("Basic"));
    // A nonzero result means nothing is stored: b has only been inspected together with a, so the
    // choice went to the class alone.
    EXPECT_NE(object_obex_lookup(b, gensym("inspector_tab"), &held), 0);
    // Mixed classes: neither.
    jinspector *mixed = inspector({b, c});
    jinspector_selectview(mixed, JINSPECTOR_VIEW_ALL);
    // Still the choice made for a and b together; selecting All in the mixed inspector did not
    // overwrite it.
    EXPECT_EQ(jinspector_classtab(gensym("vw_plain")), gensym("Basic"));
    EXPECT_EQ(jinspector_classtab(gensym("vw_two")), nullptr);
}

// Adds a temporary folder and its path number, so that the recent file is written and read away
// from the real preferences.
class RecentFile : public Views {
protected:
    void SetUp() override {
        Views::SetUp();
        ASSERT_EQ(path_frompathname(folder.dir.c_str(), &path, nullptr), 0);
    }
    // Fills all three kinds of list, each in an order that is not alphabetical. As the last edit
    // comes first, "vw_plain" ends up as n07, n00, n03 and the box attributes as hidden, color.
    void fill() {
        object *p = patcher();
        object *a = box(p, "vw_plain"), *b = box(p, "vw_two");
        for (const char *n : {"n03", "n00", "n07"})
            jinspector_addrecent(a, gensym(n), 0);
        jinspector_addrecent(b, gensym("n01"), 0);
        for (const char *n : {"color", "hidden"})
            jinspector_addrecent(a, gensym(n), 1);
    }
    struct Lists {
        Names box, plain, two;
        bool operator==(const Lists &o) const {
            return box == o.box && plain == o.plain && two == o.two;
        }
    };
    // Takes a copy of the lists by value, so it stays valid for comparison after the lists
    // themselves are cleared or loaded again.
    Lists lists() {
        fifo *plain = jinspector_recentclass(gensym("vw_plain"));
        fifo *two = jinspector_recentclass(gensym("vw_two"));
        return {recent(jinspector_recentboxattrs()), plain ? recent(plain) : Names{},
                two ? recent(two) : Names{}};
    }
    TempFolder folder{"qor_inspector_recent"};
    int16_t path = 0;
};

TEST_F(RecentFile, SavingAndReadingKeepsEveryListsOrder) {
    fill();
    const Lists before = lists();
    // Makes sure the lists are filled and in the expected order; two empty snapshots would also
    // compare equal further down.
    ASSERT_EQ(before.plain, (Names{"n07", "n00", "n03"}));
    // The preference store's save and load reach the file.
    jinspector_prefsclient(2, path);
    const std::string text = folder.text("inspector_recent.qorpref");
    EXPECT_NE(text.find("\"jboxattr\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"vw_plain\""), std::string::npos) << text;
    // Emptied between saving and reading, so that the names compared next can only have come from
    // the file.
    jinspector_clearrecent();
    EXPECT_TRUE(lists().plain.empty());
    jinspector_prefsclient(1, path);
    EXPECT_TRUE(lists() == before);
    // Read on top of what is there: names already present move forward.
    jinspector_loadrecent(path);
    EXPECT_TRUE(lists() == before);
    // No box attribute edited: no "jboxattr" written.
    jinspector_clearrecent();
    object *a = box(patcher(), "vw_plain");
    jinspector_addrecent(a, gensym("n01"), 0);
    ASSERT_EQ(jinspector_saverecent(path), 0);
    EXPECT_EQ(folder.text("inspector_recent.qorpref").find("jboxattr"), std::string::npos);
}

// The file lists names newest first, as the last case shows: of n00 to n11 the first ten are kept
// and n10 and n11 are dropped. An empty file counts as a bad one, unlike a missing file.
TEST_F(RecentFile, ABadFileIsReportedOnceAndTheRecentsStartEmpty) {
    const struct {
        const char *bytes;
        size_t reports;
        Lists after;
    } cases[] = {
        {"{\"jboxattr\": [\"hidden\", \"col", 1, {}},
        {"[\"not\", \"an\", \"object\"]", 1, {}},
        {"", 1, {}},
        // Wrong types are skipped entry by entry; a single name is a list of one.
        {"{\"jboxattr\": 5, \"vw_plain\": [1, \"n02\", {\"x\": 1}, [\"n03\"], \"n02\"], "
         "\"vw_two\": \"n01\"}",
         0,
         {{}, {"n02"}, {"n01"}}},
        // More names than a list holds: the newest ten.
        {"{\"vw_plain\": [\"n00\", \"n01\", \"n02\", \"n03\", \"n04\", \"n05\", \"n06\", "
         "\"n07\", \"n08\", \"n09\", \"n10\", \"n11\"]}",
         0,
         {{}, {"n00", "n01", "n02", "n03", "n04", "n05", "n06", "n07", "n08", "n09"}, {}}},
    };
    for (const auto &c : cases) {
        jinspector_clearrecent();
        // Cases that expect a report start with filled lists, so that empty lists afterwards prove
        // the old entries were dropped. The others start empty, to compare just what the file
        // brought in.
        if (c.reports)
            fill(); // what a bad file leaves is nothing
        folder.put("inspector_recent.qorpref", c.bytes);
        // Created anew for each case, so the count covers this one read.
        PostCapture posts;
        jinspector_prefsclient(1, path);
        EXPECT_EQ(posts.count("inspector_recent.qorpref"), c.reports) << c.bytes;
        EXPECT_TRUE(lists() == c.after) << c.bytes;
    }
    // A missing file is no fault.
    std::filesystem::remove(folder.full("inspector_recent.qorpref"));
    PostCapture posts;
    jinspector_loadrecent(path);
    EXPECT_EQ(posts.count("inspector_recent.qorpref"), 0u);
}

TEST_F(Views, TheFourPreferencesReadAndWriteTheSharedState) {
    object *app = qor::application_object_init();
    ASSERT_NE(app, nullptr);
    jinspector_initclass(); // now that the application's class exists
    // A reference to the live state, so the field pointers in the table below see what the
    // preferences write. The copy taken next is what the test puts back at its end.
    jinspector_shared &s = jinspector_state();
    const jinspector_shared saved = s;
    const struct {
        const char *name;
        qlong value;
        qlong *field;
    } longs[] = {
        {"inspector_tab", 3, &s.lasttab},
        {"inspector_showattrs", 1, &s.showattrs},
        {"inspector_showcolumnheader", 1, &s.showcolumnheader},
    };
    for (const auto &c : longs) {
        object *attr = static_cast<object *>(class_attr_get(preferences_class(), gensym(c.name)));
        ASSERT_NE(attr, nullptr) << c.name;
        EXPECT_EQ(object_attr_getsym(attr, gensym("category")), gensym("Inspector")) << c.name;
        ASSERT_EQ(preferences_setlong(c.name, c.value), 0) << c.name;
        EXPECT_EQ(*c.field, c.value) << c.name;
        *c.field = c.value + 1;
        // The field was changed behind the preference's back, so the new value shows that reading
        // goes to the field and not to a remembered value.
        EXPECT_EQ(preferences_getlong(c.name), c.value + 1) << c.name;
    }
    // A new inspector's column header follows the flag.
    for (qlong on : {1, 0}) {
        // Has to be set before the inspector is made, because the test checks the header height of
        // a new inspector: 24 with the flag on and 0 with it off.
        s.showcolumnheader = on;
        jinspector *x = one("vw_two");
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(jdataview_getcolumnheaderheight(x->dv), on ? 24.0 : 0.0);
    }
    atom r[4];
    // Gives the four values 10, 20, 30 and 40; the checks below look for 40 at index 3 and 30 at
    // index 2.
    for (int i = 0; i < 4; i++)
        atom_setfloat(r + i, 10.0 * (i + 1));
    ASSERT_EQ(preferences_setatoms("inspectorwindow_rect", 4, r), 0);
    EXPECT_EQ(s.windowrect[3], 40.0);
    qlong n = 0;
    atom *back = nullptr;
    ASSERT_EQ(preferences_getatoms("inspectorwindow_rect", &n, &back), 0);
    ASSERT_EQ(n, 4);
    EXPECT_EQ(atom_getfloat(back + 2), 30.0);
    // The array was allocated by the getter, since back and n went in as null and zero, and
    // belongs to the caller.
    sysmem_freeptr(back);
    s = saved;
}

// The all tab's category menu on the test display, answered with keys
// through the menu window's peer.
class CategoryMenu : public Views {
protected:
    // Gives the key straight to the window's peer, so the test does not depend on which window the
    // desktop has in focus.
    static void press(juce::Component &w, int key) {
        w.getPeer()->handleKeyPress(juce::KeyPress(key));
    }
    // Runs the queues and the message loop until the condition holds.
    template <typename Fn> static bool wait_for(Fn done) {
        // Work put off to the scheduler or to the qelem queue is not run by the message loop
        // alone, so both queues are emptied before each look at the condition.
        return pump_until([&] {
            sched_dequeue();
            sysqelem_dequeue();
            return done();
        });
    }
    // Static because the callback is registered without a context pointer and has to find the list
    // by itself. It outlives a test, so the test clears it first.
    static Names &hovered() {
        static Names texts;
        return texts;
    }
    static void record(void *, const char *text, int, int, int, int separator, void *) {
        if (!separator)
            hovered().push_back(text);
    }
    juce::ScopedJuceInitialiser_GUI ui;
};

// Whether a menu came up within a while, closing it if so; kept static so
// that its posted steps never outlive it.
struct MenuWatch {
    bool opened = false;
    std::chrono::steady_clock::time_point bound;
    // Call this before the press under test. The first step is then already queued, and if the
    // press should open a menu and wait in it, the step still runs and closes it.
    void start() {
        opened = false;
        bound = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
        juce::MessageManager::callAsync([this] { step(); });
    }
    // Posts itself again until a menu is found or the time is up, so the message loop stays free
    // in between.
    void step() {
        if (open_menu_window()) {
            opened = true;
            juce::PopupMenu::dismissAllActiveMenus();
        } else if (std::chrono::steady_clock::now() < bound) {
            juce::MessageManager::callAsync([this] { step(); });
        }
    }
    bool over() const { return std::chrono::steady_clock::now() > bound; }
};

TEST_F(CategoryMenu, ChoosingACategoryOpensItsSectionAndClosesTheOthers) {
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display";
    jinspector *x = one("vw_plain");
    ASSERT_NE(x, nullptr);
    jinspector_selectview(x, JINSPECTOR_VIEW_ALL);
    // The test picks the section at index 2 and needs others around it that have to close.
    ASSERT_GT(jdataview_numsections(x->dv), 3);
    symbol *all = jinspector_viewname(x, JINSPECTOR_VIEW_ALL);
    hovered().clear();
    jpopupmenu_setitemcallback(record, nullptr);
    with_menu(
        [&] {
            jinspector_tabdrag(x, &x->b.b_ob, all, 12);
            return 0;
        },
        [](juce::Component &w) {
            // The first press of the down key highlights the first item, the second moves to the
            // next, and return chooses it.
            press(w, juce::KeyPress::downKey);
            press(w, juce::KeyPress::downKey);
            press(w, juce::KeyPress::returnKey);
        });
    // Removed at once, so that the menus opened later in the test are not recorded.
    jpopupmenu_setitemcallback(nullptr, nullptr);
    // Items in byte order, the names as plain text: the first is "(Odd".
    ASSERT_GE(hovered().size(), 2u);
    EXPECT_EQ(hovered()[0], "(Odd");
    // "default" at index 0 is not in the menu, so menu item i stands for section i + 1.
    t_jdataview_section *second = jdataview_getnthsection(x->dv, 2);
    EXPECT_EQ(hovered()[1], jdataview_section_getname(x->dv, second)->name);
    auto only_second_open = [&] {
        for (qlong s = 0; s < jdataview_numsections(x->dv); s++) {
            t_jdataview_section *sec = jdataview_getnthsection(x->dv, s);
            if (bool(jdataview_section_isopen(x->dv, sec)) != (sec == second))
                return false;
        }
        return true;
    };
    // Sections are opened and closed after the menu has returned, so the state is waited for and
    // not read at once.
    EXPECT_TRUE(wait_for(only_second_open)) << "the chosen section alone stays open";

    // Within a second of the menu closing a press opens none.
    ASSERT_NE(x->lastmenu, 0u);
    x->lastmenu = systime_ms(); // as if it closed just now, however loaded the machine
    static MenuWatch watch;
    watch.start();
    jinspector_tabdrag(x, &x->b.b_ob, all, 0);
    // Waits out the whole watch, as proving that no menu came up needs the full 1.5 seconds.
    wait_for([] { return watch.over(); });
    EXPECT_FALSE(watch.opened);
    // Another tab does nothing; no tab forgets the last menu, and the
    // next press on the all tab opens it again.
    jinspector_tabdrag(x, &x->b.b_ob, gensym("Basic"), 0);
    EXPECT_NE(x->lastmenu, 0u);
    jinspector_tabdrag(x, &x->b.b_ob, nullptr, 0);
    // Zero stands for no earlier menu, which ends the pause before a new one may open.
    EXPECT_EQ(x->lastmenu, 0u);
    bool driven = false;
    with_menu(
        [&] {
            jinspector_tabdrag(x, &x->b.b_ob, all, 0);
            return 0;
        },
        [](juce::Component &w) { press(w, juce::KeyPress::escapeKey); }, &driven);
    // Set by with_menu once its second function had a menu to act on, so it proves that the menu
    // opened again; escape closes it without a choice.
    EXPECT_TRUE(driven);
}

} // namespace
} // namespace qor::test
