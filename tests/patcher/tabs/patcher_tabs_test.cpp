// Subpatchers shown as tabs of a host patcher: the order of the tabs,
// their names, how the list grows, re-sorts and dissolves, the host's own
// root tab, the look-ups by name and index, and the patcher kind tests.
#include "tests/patcher/patcher_fixture.h"

#include "patcher/patchers/patcher_extra.h"
#include "patcher/tabs/patcher_tabs.h"
#include "patcherview/view/patcherview_object.h"
#include "support/headless_view.h"

#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/geometry.h"
#include "qor/linklist.h"
#include "qor/message.h"
#include "qor/patcher.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace qor::test;

// Places subpatchers in boxes of a host patcher, switches their "showontab" attribute and checks
// the tab list that the host builds from them. SetUp titles the host "main" and gives it a view
// whose notifications are logged in log_. The helpers form a chain: sub makes and places a
// patcher, show turns its tab on or off, tabs reads the resulting names and changes counts the
// announcements in the log. That count keeps growing through a test, so tests compare it with a
// value taken just before the step in question.
class PatcherTabs : public PatcherTest {
protected:
    void SetUp() override {
        PatcherTest::SetUp();
        host_ = patcher();
        jpatcher_set_title(host_, gensym("main"));
        view(host_, &log_);
    }
    // A subpatcher of parent in a box at x, y; titled when a title is given.
    object *sub(object *parent, double x, double y, const char *title = "") {
        object *p = subpatcher(parent);
        // The box has to exist before the position can be set, because the position is an
        // attribute of the box and not of the patcher.
        TestBox *b = box(parent, p);
        qrect r{x, y, 60, 20};
        object_attr_set_rect(&b->b.b_ob, gensym("patching_rect"), &r);
        jpatcher_set_title(p, gensym(title));
        return p;
    }
    // Mode 0 takes the tab away, 1 shows it in the parent patcher and 2 in the top-level patcher.
    static void show(object *p, qlong mode) {
        object_attr_setlong(p, gensym("showontab"), mode);
    }
    // The tab names of the host, in order.
    std::vector<std::string> tabs(object *host) {
        std::vector<std::string> out;
        // A host without tabs has no list at all, which comes out here as an empty vector.
        linklist *list = jpatcher_gettabs(host);
        for (linklist_element *e = list ? list->l_head : nullptr; e; e = e->next)
            out.push_back(object_attr_getsym(e->item, gensym("tabname"))->name);
        return out;
    }
    // How often the host told its views that its tabs changed.
    size_t changes() {
        // Counts log entries equal to this whole text, so other notifications do not disturb the
        // number.
        return size_t(std::count(log_.begin(), log_.end(),
                                 std::string("patchernotify tabschanged jpatcher")));
    }
    object *host_ = nullptr;
    std::vector<std::string> log_;
};

TEST_F(PatcherTabs, TabsAreSortedByTheirBoxesWithTheRootTabFirst) {
    object *right = sub(host_, 100, 40, "right");
    object *low = sub(host_, 50, 40, "low");
    object *high = sub(host_, 50, 10);
    // Shown in the reverse of the expected order, so the sort has work to do. The x position
    // decides first and y breaks ties: high (50, 10), low (50, 40), right (100, 40). The untitled
    // high appears as "unnamed".
    for (object *p : {right, low, high})
        show(p, 1);
    EXPECT_EQ(tabs(host_), (std::vector<std::string>{"main (root)", "unnamed", "low", "right"}));
    EXPECT_EQ(jpatcher_getshowontab(right), 1);
    EXPECT_EQ(jpatcher_getshowontab(host_), 0);
    // The host now shows tabs and is shown on none itself.
    EXPECT_EQ(object_attr_getdisabled(host_, gensym("showontab")), 1);

    auto byindex = [this](qlong i) {
        return object_method(host_, gensym("gettabpatcherbyindex"), reinterpret_cast<void *>(i));
    };
    auto byname = [this](const char *name) {
        return object_method(host_, gensym("gettabpatcherbyname"), gensym(name));
    };
    // The root tab takes index 0 and stands for the host itself, so three subpatchers fill 1 to 3.
    // Index 4 is past the end and gives null, as does -1.
    EXPECT_EQ(byindex(0), host_);
    EXPECT_EQ(byindex(1), high);
    EXPECT_EQ(byindex(3), right);
    EXPECT_EQ(byindex(4), nullptr);
    EXPECT_EQ(byindex(-1), nullptr);
    EXPECT_EQ(byname("low"), low);
    // The host is found by its title "main", although its tab reads "main (root)".
    EXPECT_EQ(byname("main"), host_);
    EXPECT_EQ(byname("unnamed"), nullptr); // names match titles, not tab names
    EXPECT_EQ(byname("nothing"), nullptr);
    object *lonely = patcher();
    // A patcher without a tab list answers null to both look-ups, even for index 0.
    EXPECT_EQ(object_method(lonely, gensym("gettabpatcherbyindex"), nullptr), nullptr);
    EXPECT_EQ(object_method(lonely, gensym("gettabpatcherbyname"), gensym("main")), nullptr);
}

TEST_F(PatcherTabs, MovingABoxResortsAndRetitlingAnnounces) {
    object *a = sub(host_, 100, 0, "a");
    object *b = sub(host_, 200, 0, "b");
    show(a, 1);
    show(b, 1);
    ASSERT_EQ(tabs(host_), (std::vector<std::string>{"main (root)", "a", "b"}));
    size_t before = changes();
    // Moves b from x 200 to x 10, which puts it before a at x 100 and is announced once.
    qrect r{10, 0, 60, 20};
    object_attr_set_rect(jpatcher_get_box(b), gensym("patching_rect"), &r);
    EXPECT_EQ(tabs(host_), (std::vector<std::string>{"main (root)", "b", "a"}));
    EXPECT_EQ(changes(), before + 1);
    // A move that keeps the order announces nothing.
    r.y = 5;
    // Only y changes, from 0 to 5; b stays at x 10, still left of a, so the count must not move.
    object_attr_set_rect(jpatcher_get_box(b), gensym("patching_rect"), &r);
    EXPECT_EQ(changes(), before + 1);
    jpatcher_set_title(a, gensym("renamed"));
    // A new title changes the text of a tab without changing the order, and that alone is
    // announced.
    EXPECT_EQ(changes(), before + 2);
    EXPECT_EQ(tabs(host_), (std::vector<std::string>{"main (root)", "b", "renamed"}));
}

TEST_F(PatcherTabs, TheLastTabTakesTheRootTabAndTheListAlong) {
    object *a = sub(host_, 0, 0, "a");
    object *b = sub(host_, 50, 0, "b");
    show(a, 1);
    show(b, 1);
    // Clearing the root tab leaves the others.
    object_attr_setlong(host_, gensym("showrootpatcherontab"), 0);
    EXPECT_EQ(tabs(host_), (std::vector<std::string>{"a", "b"}));
    object_attr_setlong(host_, gensym("showrootpatcherontab"), 1);
    EXPECT_EQ(tabs(host_), (std::vector<std::string>{"main (root)", "a", "b"}));
    size_t before = changes();
    show(a, 0);
    EXPECT_EQ(tabs(host_), (std::vector<std::string>{"main (root)", "b"}));
    // With b gone only the root tab would be left, so the host drops the whole list and the getter
    // returns null instead of a list of one.
    show(b, 0);
    EXPECT_EQ(jpatcher_gettabs(host_), nullptr);
    // A lower bound: the two removals must give at least two announcements, but the dissolving of
    // the list may add more.
    EXPECT_GE(changes(), before + 2);
    // Each kept its record and shows again when asked.
    show(b, 1);
    EXPECT_EQ(tabs(host_), (std::vector<std::string>{"main (root)", "b"}));
}

TEST_F(PatcherTabs, SettingTheSameValueChangesNothingButTheAttributeReaddsTheTab) {
    object *a = sub(host_, 0, 0, "a");
    show(a, 1);
    object *tab = record(a)->p_tab;
    ASSERT_NE(tab, nullptr);
    size_t before = changes();
    // Called directly with the value it already has, the setter stays silent; the same value set
    // through the attribute further down does announce, yet leaves a single tab for a.
    patchertabimpl_setshowontab(tab, 1);
    EXPECT_EQ(changes(), before);
    EXPECT_EQ(patchertabimpl_gethost(tab), host_);
    show(a, 1);
    EXPECT_GT(changes(), before);
    EXPECT_EQ(tabs(host_), (std::vector<std::string>{"main (root)", "a"}));
    EXPECT_EQ(record(a)->p_tab, tab); // one record for the patcher's life
}

TEST_F(PatcherTabs, TheTargetIsTheParentOrTheTopLevelPatcher) {
    object *middle = sub(host_, 0, 0, "middle");
    object *inner = sub(middle, 0, 0, "inner");
    // Mode 2 skips middle and puts the tab in host_, the outermost patcher.
    show(inner, 2);
    EXPECT_EQ(tabs(host_), (std::vector<std::string>{"main (root)", "inner"}));
    EXPECT_EQ(jpatcher_gettabs(middle), nullptr);
    // Changing the mode moves the tab: host_ loses its last one and its list, while middle gains a
    // list with its own root tab in front.
    show(inner, 1);
    EXPECT_EQ(jpatcher_gettabs(host_), nullptr);
    EXPECT_EQ(tabs(middle), (std::vector<std::string>{"middle (root)", "inner"}));

    // Neither in a box nor owned: a record that no list holds.
    object *alone = patcher();
    show(alone, 2);
    ASSERT_NE(record(alone)->p_tab, nullptr);
    EXPECT_EQ(patchertabimpl_gethost(record(alone)->p_tab), nullptr);
    EXPECT_EQ(jpatcher_getshowontab(alone), 2);
}

TEST_F(PatcherTabs, AFreedTabPatcherLeavesItsHostAndAnImbeddedOneJoins) {
    object *a = sub(host_, 0, 0, "a");
    object *b = sub(host_, 50, 0, "b");
    show(a, 1);
    show(b, 1);
    object_free(jpatcher_get_box(a)); // the box frees the patcher it holds
    EXPECT_EQ(tabs(host_), (std::vector<std::string>{"main (root)", "b"}));

    // A patcher put into a box takes its tab into the enclosing patcher.
    object *loose = patcher();
    jpatcher_set_title(loose, gensym("loose"));
    // No patcher encloses loose yet, so its wish to be a tab takes effect only at the imbed below.
    show(loose, 1);
    TestBox *holder = box(host_);
    object_method(loose, gensym("imbed"), &holder->b.b_ob);
    EXPECT_EQ(tabs(host_), (std::vector<std::string>{"main (root)", "loose", "b"}));
    // Here the patcher itself is freed, not its box as with a above; its tab must leave the host
    // either way.
    free_now(loose);
    EXPECT_EQ(tabs(host_), (std::vector<std::string>{"main (root)", "b"}));
}

TEST_F(PatcherTabs, TheOrderFunctionPutsBoxlessRecordsFirst) {
    object *a = sub(host_, 10, 10), *b = sub(host_, 10, 20), *c = sub(host_, 5, 90);
    object *alone = patcher();
    // Showing a patcher creates the tab record that rec reads, so the comparisons below need these
    // calls first.
    show(alone, 1);
    for (object *p : {a, b, c})
        show(p, 1);
    auto rec = [](object *p) { return static_cast<void *>(record(p)->p_tab); };
    // before is 1 when the first record sorts ahead of the second. With a at (10, 10), b at (10,
    // 20) and c at (5, 90), c precedes a by x despite its larger y, and a precedes b by y. A
    // boxless first record gives 1 even against itself, while a boxed one against itself gives 0.
    struct Case {
        object *first;
        object *second;
        qlong before;
    } cases[] = {
        {alone, a, 1}, {a, alone, 0}, {alone, alone, 1}, {a, b, 1},
        {b, a, 0},     {c, a, 1},     {a, c, 0},         {a, a, 0},
    };
    for (const Case &k : cases)
        EXPECT_EQ(jpatcher_addtab_cmpfun(rec(k.first), rec(k.second)), k.before);
}

// Owners of the two patcher kinds, and one of neither.
qorclass *owner_class(const std::string &name) {
    static std::map<std::string, qorclass *> made;
    // A reference into the map: a new name starts as null, and the assignment below stores the
    // class there, so a later call with that name does not register it again.
    qorclass *&c = made[name];
    if (!c) {
        c = class_new(name.c_str(), nullptr, nullptr, sizeof(object), nullptr, 0);
        class_register(gensym("nobox"), c); // kept by the registry, as every class
    }
    return c;
}

TEST_F(PatcherTest, KindTestsLookAtTheOwnersClass) {
    struct Case {
        const char *owner;
        qlong yez;
        qlong welk;
    } cases[] = {{"yez.patcher", 1, 0}, {"welkpatcher", 0, 1}, {"tabs_test_owner", 0, 0}, {nullptr, 0, 0}};
    for (const Case &c : cases) {
        object *p = patcher();
        object *owner = c.owner ? static_cast<object *>(object_alloc(owner_class(c.owner))) : nullptr;
        record(p)->p_owner = owner;
        EXPECT_EQ(jpatcher_is_yez_patcher(p), c.yez);
        EXPECT_EQ(jpatcher_is_welk_patcher(p), c.welk);
        // Cleared before the owner is freed, so the patcher is not left pointing at a dead object.
        record(p)->p_owner = nullptr;
        if (owner)
            object_free(owner);
    }
    EXPECT_EQ(jpatcher_is_yez_patcher(nullptr), 0);
}

TEST_F(PatcherTest, BoxProgressGoesToEveryView) {
    object *p = patcher();
    object *a = qor::test::headless_view(p), *b = qor::test::headless_view(p);
    TestBox *x = box(p);
    jpatcher_boxprogress progress{&x->b.b_ob, reinterpret_cast<void *>(3)};
    // This call serves the one view it is given: the box enters the progress list of a, and the
    // list of b stays empty.
    jpatcher_dostartprogress_forbox(a, &progress);
    EXPECT_EQ(*reinterpret_cast<patcherview *>(a)->v_progress, std::vector<object *>{&x->b.b_ob});
    EXPECT_TRUE(reinterpret_cast<patcherview *>(b)->v_progress->empty());
    jpatcher_dostopprogress_forbox(a, &x->b.b_ob);
    EXPECT_TRUE(reinterpret_cast<patcherview *>(a)->v_progress->empty());
    // A null view or null progress must be tolerated; these two calls have no result to check
    // beyond returning.
    jpatcher_dostartprogress_forbox(nullptr, &progress);
    jpatcher_dostartprogress_forbox(a, nullptr);
    object_free(a);
    object_free(b);
}

} // namespace
