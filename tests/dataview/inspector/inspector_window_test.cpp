// The inspector's window without a screen: the generated patcher, the
// inspector box, the tab bar and line and their layout, and the view state
// kept with one inspected object, saved, restored on a later inspection
// of that object, and read back safely whatever a document holds.
#include "../../patcher/controller/edit_fixture.h"
#include "../table/recording_component.h"

#include "dataview/inspector/inspector_window.h"
#include "dataview/inspector/jinspector.h"
#include "dataview/table/jdataview_internal.h"
#include "objects/objects_entries.h"
#include "styles/colors/jcolor.h"
#include "support/post_capture.h"

#include "qor/colors.h"
#include "qor/obex.h"
#include "qor/patcher.h"
#include "qor/registry.h"
#include "qor/symobject.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace qor::test {
namespace {

symbol *S(const char *text) { return gensym(text); }

// An owner that answers the common tab's name and records what it hears.
struct Owner {
    // Stays the first member: the object system expects its header at the start of the allocation.
    object ob;
    // A pointer, because object_alloc runs no C++ constructor; the vector is made with new and
    // deleted by the class's free method.
    std::vector<std::string> *heard;
    // Null means the owner gives no name, and the caller's output is then left as it was.
    symbol *common;
};

// The static is filled once, so the class is registered once however often this is called. The
// make function calls back into owner_class, but only when an object is made later, after the
// static has its value.
qorclass *owner_class() {
    static qorclass *c = [] {
        auto make = [](void) -> void * {
            auto *x = static_cast<Owner *>(object_alloc(owner_class()));
            x->heard = new std::vector<std::string>;
            return x;
        };
        auto free_ = [](Owner *x) { delete x->heard; };
        // Keeps the message name alone, with an empty string for a null message, so the tests can
        // search for "free" and the like.
        auto notify = [](Owner *x, symbol *, symbol *msg, void *, void *) -> void * {
            x->heard->push_back(msg ? msg->name : "");
            return nullptr;
        };
        auto common = [](Owner *x, symbol **out) -> void * {
            if (out && x->common)
                *out = x->common;
            return nullptr;
        };
        // The unary plus turns each captureless lambda into a plain function pointer, which M
        // needs for its cast.
        qorclass *k = class_new("inspwin_owner", M(+make), M(+free_), sizeof(Owner), nullptr, 0);
        class_addmethod(k, M(+notify), "notify", ATOM_CANT, 0);
        class_addmethod(k, M(+common), "getcommontabname", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// A table that reports scroll values and a sort column, as the real one
// does, without a screen.
struct ScrollingComponent : RecordingComponent {
    using RecordingComponent::RecordingComponent;
    // The base records the notice first, so take() still lists it. For "sortcolumn" the data is
    // the column itself, and its id is kept for sortColumnId to answer with.
    void handleNotification(t_jdataview *dv, symbol *name, void *data) override {
        RecordingComponent::handleNotification(dv, name, data);
        if (name == gensym("sortcolumn"))
            sorted = jcolumn_getid(static_cast<t_jcolumn *>(data));
    }
    // Plays a table with a vertical range from 0 to 2000, 300 of it visible, starting at top.
    // Horizontally it answers false and leaves the array alone.
    bool scrollValues(bool vertical, double values[4]) const override {
        if (!vertical)
            return false;
        values[0] = 0;
        values[1] = 2000;
        values[2] = top;
        values[3] = 300;
        return true;
    }
    // Stores what was asked for without clamping, so a test sees the position exactly as the
    // caller passed it. size_asked begins at -1, which tells "not asked" from any real size.
    void setScrollValues(bool vertical, double start, double size) override {
        if (vertical) {
            top = start;
            size_asked = size;
        }
    }
    qlong sortColumnId() const override { return sorted; }
    double top = 0, size_asked = -1;
    qlong sorted = 0;
};

// Owns the components, while the factory hands out bare pointers to them. They therefore have to
// outlive the data views that use them, and TearDown clears this list after the windows are gone.
std::vector<std::unique_ptr<ScrollingComponent>> &made() {
    static std::vector<std::unique_ptr<ScrollingComponent>> all;
    return all;
}

// The newest component is at the back, which is where show() picks it up.
DataViewTarget *make_component(t_jdataview *dv, object *view, object *) {
    made().push_back(std::make_unique<ScrollingComponent>(dv, view));
    return made().back().get();
}

// The result stays -1 unless the lookup writes to it, so a missing key is not mistaken for a
// stored 0.
qlong long_of(dictionary *d, const char *key) {
    qlong v = -1;
    dictionary_getlong(d, gensym(key), &v);
    return v;
}

// In the inspector box kFirst ends up in frgba and kSecond in brgba; the two differ so that a swap
// would be noticed.
const jrgba kFirst = {1, 1, 1, 1}, kSecond = {0.9, 0.9, 0.9, 1};

// Replaces the data view's component factory for the length of a test, so inspectors get a
// ScrollingComponent in place of a table on a screen. The windows made through window() are freed
// afterwards and the earlier factory is put back.
class InspectorWindow : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        jinspector_initclass();
        tab_initclass();
        live_line_initclass();
        old_factory = jdataview_setcomponentfactory(make_component);
        owner = static_cast<Owner *>(object_alloc(owner_class()));
        // object_alloc is called directly here, so the class's own make function does not run and
        // the vector has to be made by hand.
        owner->heard = new std::vector<std::string>;
    }
    void TearDown() override {
        // Order matters: windows go newest first and before the owner, because a patcher being
        // freed still notifies it. The components follow once no window can use them, and the base
        // fixture comes last.
        for (auto it = windows.rbegin(); it != windows.rend(); ++it)
            object_free(*it);
        if (owner)
            object_free(owner);
        jdataview_setcomponentfactory(old_factory);
        made().clear();
        EditTest::TearDown();
    }
    // The returned patcher is freed in TearDown. A test that frees it itself has to take it out of
    // windows first.
    object *window(double w = 400, double h = 300, const char *toolbar = "standalone") {
        const qrect r = {100, 80, w, h};
        object *p = inspector_makepatcher(&owner->ob, &r, S(toolbar));
        if (p)
            windows.push_back(p);
        return p;
    }
    // The objects are only referred to and stay with their own patcher. An empty list passes a
    // count of 0, for which the answer is null. The 30 is the strip kept free at the top for the
    // tabs.
    jinspector *inspect(object *p, std::vector<object *> objects) {
        std::vector<atom> a;
        for (object *o : objects)
            a.push_back(obj(o));
        return inspector_makeinspector(&owner->ob, p, qlong(a.size()), a.data(), &kFirst, &kSecond, 30, 1,
                                       0, 0, 1);
    }
    // A shown inspector with two named sections, as a view makes them.
    ScrollingComponent *show(jinspector *x, const char *view = "All") {
        // The view name is set first because the open sections are saved under it, as in {"All":
        // {"Color": 0}}.
        x->viewname = S(view);
        jdataview_newsection(x->dv, "Color", nullptr, nullptr, 1, 1);
        jdataview_newsection(x->dv, "Behavior", nullptr, nullptr, 1, 1);
        // Making the view visible, even a null one, is what asks the factory for a component, so
        // made() is read only after this call.
        jdataview_patchervis(x->dv, nullptr, nullptr);
        return made().empty() ? nullptr : made().back().get();
    }
    // Compares names as symbols, by pointer, and gives null for an unknown name. open() passes the
    // result straight on, so it is meant for the sections show() has added.
    static t_jdataview_section *section(jinspector *x, const char *name) {
        for (qlong i = 0; i < jdataview_numsections(x->dv); i++)
            if (jdataview_section_getname(x->dv, jdataview_getnthsection(x->dv, i)) == S(name))
                return jdataview_getnthsection(x->dv, i);
        return nullptr;
    }
    static bool open(jinspector *x, const char *name) {
        return jdataview_section_isopen(x->dv, section(x, name)) != 0;
    }
    static std::vector<object *> boxes_of(object *p) {
        std::vector<object *> out;
        for (object *b = jpatcher_get_firstobject(p); b; b = jbox_get_nextobject(b))
            out.push_back(b);
        return out;
    }
    static std::vector<double> rect_of(object *box) {
        qrect r{};
        jbox_get_patching_rect(box, &r);
        return {r.x, r.y, r.width, r.height};
    }

    Owner *owner = nullptr;
    std::vector<object *> windows;
    DataViewComponentFactory old_factory = nullptr;
};

TEST_F(InspectorWindow, ThePatcherIsLockedStillFollowsTheThemeAndKeepsAToolbarIdWithBlanksWhole) {
    // The colour has to exist before the patcher is made, as the patcher's background is expected
    // to start from it.
    jcolor_new(S("inspector_background"), &kSecond, &kSecond, 1, nullptr, nullptr);
    // The blanks and quotes would split or end the value if the id were pasted unescaped into
    // attribute text. It has to come back whole, with " inspector" added at its end.
    object *p = window(400, 300, "my \"odd\" bar");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(object_attr_getlong(p, S("locked")), 1);
    EXPECT_EQ(object_attr_getlong(p, S("enablehscroll")), 0);
    EXPECT_EQ(object_attr_getlong(p, S("enablevscroll")), 0);
    EXPECT_EQ(object_attr_getsym(p, S("toolbarid")), S("my \"odd\" bar inspector"));
    EXPECT_EQ(object_attr_getsym(p, S("title")), S("inspector"));
    // This is the name the inspector box gets as its varname, so the focus finds the box without
    // the patcher knowing it beforehand.
    EXPECT_EQ(object_attr_getsym(p, S("defaultfocusbox")), S("insp"));
    qrect r{};
    jpatcher_get_defrect(p, &r);
    EXPECT_EQ(r.x, 100);
    EXPECT_EQ(r.width, 400);
    EXPECT_EQ(r.height, 300);
    EXPECT_EQ(attr_floats(p, "locked_bgcolor"), (std::vector<double>{0.9, 0.9, 0.9, 1}));
    const jrgba changed = {0.2, 0.3, 0.4, 1};
    // Changes the colour after the patcher was made; the new value has to show in the attribute
    // without anything being rebuilt.
    jcolor_setcolor(S("inspector_background"), &changed, &changed);
    EXPECT_EQ(attr_floats(p, "locked_bgcolor"), (std::vector<double>{0.2, 0.3, 0.4, 1}));

    // The owner hears the patcher go.
    windows.clear();
    // windows was emptied just before, otherwise TearDown would free this patcher a second time.
    object_free(p);
    EXPECT_NE(std::find(owner->heard->begin(), owner->heard->end(), "free"), owner->heard->end());
}

TEST_F(InspectorWindow, TheBoxIsNamedInspBelowTheTabsOrNotMadeWithoutInspectees) {
    object *home = patcher();
    object *a = make(home, 10, 10);
    object *p = window();
    ASSERT_NE(p, nullptr);
    jinspector *x = inspect(p, {a});
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(jbox_get_varname(&x->b.b_ob), S("insp"));
    EXPECT_EQ(x->controller, &owner->ob);
    // The 400 by 300 window loses the 30 of the tab strip at its top, which leaves 270 for the
    // box.
    EXPECT_EQ(rect_of(&x->b.b_ob), (std::vector<double>{0, 30, 400, 270}));
    EXPECT_DOUBLE_EQ(jbox_get_fontsize(&x->b.b_ob), 14);
    EXPECT_DOUBLE_EQ(x->rowheight, 24);
    EXPECT_EQ(x->boxtarget, 1);
    EXPECT_EQ(std::vector<double>(x->brgba, x->brgba + 4), (std::vector<double>{0.9, 0.9, 0.9, 1}));
    EXPECT_EQ(std::vector<double>(x->frgba, x->frgba + 4), (std::vector<double>{1, 1, 1, 1}));
    ASSERT_EQ(x->inspectees->count, 1);
    EXPECT_EQ(x->inspectees->objects[0], a);

    PostCapture posts;
    // Taken before the failing call, so that a box made and then given up, but left in the
    // patcher, would raise the count.
    const size_t before = boxes_of(p).size();
    EXPECT_EQ(inspect(p, {}), nullptr);
    EXPECT_TRUE(posts.contains("could not make inspector"));
    EXPECT_EQ(boxes_of(p).size(), before) << "nothing is left in the window";
    // Without a patcher the answer is null as well, and the caller has nothing to free.
    EXPECT_EQ(inspector_makeinspector(&owner->ob, nullptr, 0, nullptr, &kFirst, &kSecond, 30, 1, 0, 0, 1),
              nullptr);
}

TEST_F(InspectorWindow, TheTabBarLineAndBoxFillTheWindow) {
    // Three different colours, so the checks on tabcolor, htabcolor and linecolor below would
    // catch any two being exchanged.
    const jrgba off = {0.7, 0.7, 0.7, 1}, tab = {0.1, 0.3, 0.9, 1}, line = {0.5, 0.1, 0.1, 1};
    jcolor_new(S("toolbar_enabled_off"), &off, &off, 1, nullptr, nullptr);
    jcolor_new(S("inspector_tab"), &tab, &tab, 1, nullptr, nullptr);
    jcolor_new(S("toolbar_disabled_active"), &line, &line, 1, nullptr, nullptr);
    object *home = patcher();
    object *a = make(home, 10, 10);
    object *p = window(400, 300);
    ASSERT_NE(p, nullptr);
    jinspector *x = inspect(p, {a});
    ASSERT_NE(x, nullptr);
    // Set before the bar is made, since the owner is asked for the name while the tabs are being
    // built.
    owner->common = S("My Own");
    object *bar = nullptr;
    object *tabs = inspector_maketab(&owner->ob, p, x, &bar, nullptr, 30);
    ASSERT_NE(tabs, nullptr);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(jbox_get_qorclass(tabs), S("tab"));
    EXPECT_EQ(jbox_get_qorclass(bar), S("live.line"));
    std::vector<std::string> names;
    qlong n = 0;
    atom *av = nullptr;
    // Starting from 0 and null lets the call allocate the atoms; the array is then the caller's
    // and is freed after the names have been copied.
    object_attr_getvalueof(tabs, S("tabs"), &n, &av);
    for (qlong i = 0; i < n; i++)
        names.push_back(atom_getsym(av + i)->name);
    sysmem_freeptr(av);
    EXPECT_EQ(names, (std::vector<std::string>{"Basic", "My Own", "Recent", "All \xE2\x96\xBE"}));
    EXPECT_EQ(object_attr_getsym(tabs, S("annotation_name")), S("View Selector"));
    EXPECT_EQ(object_attr_getlong(tabs, S("fontface")), 1);
    EXPECT_EQ(attr_floats(tabs, "tabcolor"), (std::vector<double>{0.7, 0.7, 0.7, 1}));
    EXPECT_EQ(attr_floats(tabs, "htabcolor"), (std::vector<double>{0.1, 0.3, 0.9, 1}));
    EXPECT_EQ(attr_floats(bar, "linecolor"), (std::vector<double>{0.5, 0.1, 0.1, 1}));
    // Without an answer from the owner the common tab is the layout's.
    owner->common = nullptr;
    // The line's output pointer may be null. The extra text is read after the built-in attributes,
    // so its mode wins over the one they set.
    object *plain = inspector_maketab(&owner->ob, p, x, nullptr, "@mode 0", 30);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(object_attr_getlong(plain, S("mode")), 0) << "the owner's extra text comes last";
    n = 0;
    av = nullptr;
    object_attr_getvalueof(plain, S("tabs"), &n, &av);
    ASSERT_EQ(n, 4);
    EXPECT_EQ(atom_getsym(av + 1), S("Layout"));
    sysmem_freeptr(av);

    struct Case {
        const char *what;
        double w, h;
        bool header;
        std::vector<double> tab, line, box, head;
    };
    // With a header in the 250 by 180 window, the header takes y 0 to 30, the tabs 30 to 60 and
    // the box the remaining 120. Without one, the box has 150. The line stays at y 29 in both.
    const Case cases[] = {
        {"the window's size", 400, 300, false, {0, 0, 400, 30}, {0, 29, 400, 2}, {0, 30, 400, 270}, {}},
        {"resized", 250, 180, false, {0, 0, 250, 30}, {0, 29, 250, 2}, {0, 30, 250, 150}, {}},
        {"with a header", 250, 180, true, {0, 30, 250, 30}, {0, 29, 250, 2}, {0, 60, 250, 120}, {0, 0, 250, 30}},
    };
    // An ordinary box serves as the header, as only its rectangle matters to the layout.
    object *header = make(p, 0, 0);
    for (const Case &c : cases) {
        const qrect r = {100, 80, c.w, c.h};
        // The size has to be set before inspector_resized, which takes no size of its own and lays
        // the boxes out from the patcher's.
        jpatcher_set_rect(p, &r);
        inspector_resized(p, x, c.header ? header : nullptr, tabs, bar, 30);
        EXPECT_EQ(rect_of(tabs), c.tab) << c.what;
        EXPECT_EQ(rect_of(bar), c.line) << c.what;
        EXPECT_EQ(rect_of(&x->b.b_ob), c.box) << c.what;
        if (c.header)
            EXPECT_EQ(rect_of(header), c.head) << c.what;
    }
}

TEST_F(InspectorWindow, AViewStateComesBackWhenTheSameObjectIsInspectedAgain) {
    object *home = patcher();
    object *a = make(home, 10, 10), *b = make(home, 80, 10);
    object *p = window();
    jinspector *x = inspect(p, {a});
    ASSERT_NE(x, nullptr);
    ScrollingComponent *table = show(x);
    ASSERT_NE(table, nullptr);
    // From here each saved part is moved away from what a new inspector starts with, so that a
    // restore which did nothing could not pass.
    x->filter = S("font size");
    jdataview_section_setopen(x->dv, section(x, "Color"), 0);
    table->top = 240;
    jdataview_setcolumnheaderheight(x->dv, 24);
    jcolumn_setwidth(jdataview_getnamedcolumn(x->dv, S("name")), 210);
    jcolumn_setvisible(jdataview_getnamedcolumn(x->dv, S("attrname")), 1);
    jdataview_sortcolumn(x->dv, S("value"), 0);
    // The returned dictionary belongs to the caller: this one is handed over to the inspected
    // object below, the second one is freed by the test.
    dictionary *state = jinspector_getcachestate(x);
    ASSERT_NE(state, nullptr);
    // The keys in their order, as a document keeps them.
    std::vector<std::string> keys;
    for (qlong i = 0; i < dictionary_getentrycount(state); i++)
        keys.push_back(dictionary_getorderedkey(state, i)->name);
    EXPECT_EQ(keys, (std::vector<std::string>{"filtertext", "disclosurestate", "scrollposition", "headervisible",
                                              "columnwidths", "sortcolumn", "sortdirection"}));
    // Stored with the inspected object, not with the window, so the state is still there when that
    // inspector is no longer the one in use.
    object_obex_store(a, S("inspectorstate"), &state->d_ob);

    // Another object, inspected the other way.
    jinspector *y = inspect(p, {b});
    // The second inspector gets its own component and opposite settings, so the values restored
    // later cannot be leftovers of the last view.
    ScrollingComponent *other = show(y);
    jdataview_section_setopen(y->dv, section(y, "Behavior"), 0);
    other->top = 10;
    jdataview_setcolumnheaderheight(y->dv, 0);
    dictionary *second = jinspector_getcachestate(y);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(long_of(second, "scrollposition"), 10);
    EXPECT_EQ(long_of(second, "headervisible"), 0);
    object_free(second);

    // Back to the first: a fresh inspector restores what it saved.
    jinspector *again = inspect(p, {a});
    ScrollingComponent *back = show(again);
    // Checks that the new inspector really starts from the defaults, with Color open and attrname
    // hidden; otherwise the checks after the restore would prove nothing.
    ASSERT_TRUE(open(again, "Color"));
    ASSERT_FALSE(jcolumn_getvisible(jdataview_getnamedcolumn(again->dv, S("attrname"))));
    dictionary *saved = nullptr;
    // The lookup only lends the dictionary. It stays with the object, so it is not freed here.
    ASSERT_EQ(object_obex_lookup(a, S("inspectorstate"), reinterpret_cast<void **>(&saved)), QERR_NONE);
    jinspector_restorecachestate(again, saved);
    EXPECT_FALSE(open(again, "Color"));
    EXPECT_TRUE(open(again, "Behavior"));
    // 240 is the saved start. The size of 300 is not among the saved keys; it is what scrollValues
    // reports for the visible part.
    EXPECT_EQ(back->top, 240);
    EXPECT_EQ(back->size_asked, 300) << "the visible range is kept";
    EXPECT_EQ(jdataview_getcolumnheaderheight(again->dv), 24);
    EXPECT_EQ(jcolumn_getwidth(jdataview_getnamedcolumn(again->dv, S("name"))), 210);
    EXPECT_TRUE(jcolumn_getvisible(jdataview_getnamedcolumn(again->dv, S("attrname"))));
    // The component knows the sort column by id, so the id it was notified of is turned back into
    // a name for the comparison.
    EXPECT_EQ(jdataview_id2colname(again->dv, back->sorted), S("value"));
    EXPECT_EQ(jcolumn_getsortdirection(jdataview_getnamedcolumn(again->dv, S("value"))), 0);
    symbol *filter = nullptr;
    dictionary_getsym(saved, S("filtertext"), &filter);
    EXPECT_EQ(filter, S("font size")) << "the owner puts the search text back";

    // Several objects keep no state.
    jinspector *both = inspect(p, {a, b});
    ASSERT_NE(both, nullptr);
    // Null is the normal answer here, so whoever stores the state has to expect it.
    EXPECT_EQ(jinspector_getcachestate(both), nullptr);
}

TEST_F(InspectorWindow, AStateWithoutSortDirectionLeavesTheSortAlone) {
    object *home = patcher();
    object *a = make(home, 10, 10);
    jinspector *x = inspect(window(), {a});
    ScrollingComponent *table = show(x);
    jdataview_sortcolumn(x->dv, S("name"), 1);
    // Empties the record, so that the notice from the sort by name is not counted as one caused by
    // the restore.
    table->take();
    // A sort column counts only together with its direction. The other key in the same dictionary
    // is still applied, which the header height of 24 shows.
    dictionary *d = dictionary_fromjson(R"({"sortcolumn": "value", "headervisible": 1})");
    ASSERT_NE(d, nullptr);
    jinspector_restorecachestate(x, d);
    object_free(d);
    EXPECT_EQ(jdataview_id2colname(x->dv, table->sorted), S("name"));
    const std::vector<std::string> heard = table->take();
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "sortcolumn"), 0);
    EXPECT_EQ(jdataview_getcolumnheaderheight(x->dv), 24);
}

TEST_F(InspectorWindow, BadStatesAreReadKeyByKeyAndNeverPastAValue) {
    object *home = patcher();
    object *a = make(home, 10, 10);
    jinspector *x = inspect(window(), {a});
    ScrollingComponent *table = show(x);
    struct Case {
        const char *json;
        const char *what;
    };
    // Each text is valid JSON, so it parses; what is wrong is the type, the name or the size of a
    // value inside.
    const Case cases[] = {
        {R"({"columnwidths": 5})", "columns that are no dictionary"},
        {R"({"columnwidths": {"nosuch": {"width": 50, "visible": 0}}})", "a column the box does not have"},
        {R"({"columnwidths": {"name": {"width": "wide"}}})", "a width that is no number"},
        {R"({"columnwidths": {"name": ["width", 40]}})", "a column that is no dictionary"},
        {R"({"headervisible": "yes", "scrollposition": "far"})", "words for numbers"},
        {R"({"scrollposition": []})", "an empty value"},
        {R"({"sortcolumn": 3, "sortdirection": 0})", "a sort column that is no name"},
        {R"({"sortcolumn": "nosuch", "sortdirection": 0})", "a sort column the box does not have"},
        {R"({"disclosurestate": [1, 2]})", "open sections that are no dictionary"},
        {R"({"disclosurestate": {"All": {"Color": "shut", "Behavior": {}}}})", "section states that are no numbers"},
        {R"({"disclosurestate": {"All": 7}})", "a view that is no dictionary"},
        {R"({"scrollposition": 1e300})", "a position no table has"},
    };
    for (const Case &c : cases) {
        // One inspector serves all the cases, so each starts by putting back the values that the
        // checks compare with; a change made by one case cannot hide in the next.
        jdataview_setcolumnheaderheight(x->dv, 24);
        jcolumn_setwidth(jdataview_getnamedcolumn(x->dv, S("name")), 180);
        jdataview_section_setopen(x->dv, section(x, "Color"), 1);
        jdataview_section_setopen(x->dv, section(x, "Behavior"), 1);
        table->top = 20;
        table->take();
        dictionary *d = dictionary_fromjson(c.json);
        ASSERT_NE(d, nullptr) << c.what;
        jinspector_restorecachestate(x, d);
        object_free(d);
        EXPECT_EQ(jdataview_getcolumnheaderheight(x->dv), 24) << c.what;
        EXPECT_EQ(jcolumn_getwidth(jdataview_getnamedcolumn(x->dv, S("name"))), 180) << c.what;
        EXPECT_TRUE(open(x, "Color")) << c.what;
        EXPECT_TRUE(open(x, "Behavior")) << c.what;
        // Holds only what was heard since the record was emptied just before the restore.
        const std::vector<std::string> heard = table->take();
        EXPECT_EQ(std::count(heard.begin(), heard.end(), "sortcolumn"), 0) << c.what;
        // Two outcomes are accepted: a bad position is ignored and top stays 20, or a number such
        // as 1e300 is limited to the 2000 that scrollValues gives as the end.
        EXPECT_TRUE(table->top == 20 || table->top == 2000) << c.what << ": " << table->top;
    }
    // A well-formed part beside a bad one is still taken.
    jcolumn_setvisible(jdataview_getnamedcolumn(x->dv, S("attrname")), 1);
    jcolumn_setwidth(jdataview_getnamedcolumn(x->dv, S("attrname")), 130);
    // Each value is judged by itself. The width "x" is refused and 130 stays, while visible 0
    // beside it hides the column; likewise Color closes and Behavior, given a word, stays open.
    dictionary *d = dictionary_fromjson(R"({"columnwidths": {"attrname": {"width": "x", "visible": 0}},
                                            "disclosurestate": {"All": {"Color": 0, "Behavior": "x"}}})");
    jinspector_restorecachestate(x, d);
    object_free(d);
    EXPECT_FALSE(jcolumn_getvisible(jdataview_getnamedcolumn(x->dv, S("attrname"))));
    EXPECT_EQ(jcolumn_getwidth(jdataview_getnamedcolumn(x->dv, S("attrname"))), 130);
    EXPECT_FALSE(open(x, "Color"));
    EXPECT_TRUE(open(x, "Behavior"));
}

TEST_F(InspectorWindow, ASymbolKeptInTheExtensionIsFoundOnlyInASymbolObject) {
    object *home = patcher();
    object *a = make(home, 10, 10);
    // Starts as a real symbol, so the null expected afterwards must have been written by the
    // failing lookup.
    symbol *found = S("unset");
    EXPECT_NE(object_obex_lookup_symbol(a, S("inspector_tab"), &found), QERR_NONE);
    EXPECT_EQ(found, nullptr);
    // The extension stores objects, so a symbol has to be wrapped in one. Once stored, the wrapper
    // belongs to the box and is not freed here.
    object_obex_store(a, S("inspector_tab"), &symobject_new(S("Recent"))->s_ob);
    ASSERT_EQ(object_obex_lookup_symbol(a, S("inspector_tab"), &found), QERR_NONE);
    EXPECT_EQ(found, S("Recent"));
    // An object of another class under the key has to count as not found, rather than be read as
    // if it held a symbol. found still has "Recent" from the lookup before and must be reset to
    // null.
    object_obex_store(a, S("inspector_other"), &dictionary_new()->d_ob);
    EXPECT_NE(object_obex_lookup_symbol(a, S("inspector_other"), &found), QERR_NONE);
    EXPECT_EQ(found, nullptr);
}

} // namespace
} // namespace qor::test
