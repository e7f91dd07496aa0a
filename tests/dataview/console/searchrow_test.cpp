// The console's search rows without a window: a new row's boxes and
// texts, the value menus of each criterion, the layout of a row's parts
// and of the rows above the viewer, the viewer's filters built from the
// rows, the "(this patcher)" row following the active patcher, and
// filtering by one object.
#include "searchrow_support.h"

#include "dataview/console/qor_window_event_viewer_model.h"
#include "dataview/console/qorviewerbox.h"
#include "dataview/console/qorwindowcontroller.h"
#include "graphics/popupmenu/jpopupmenu_record.h"
#include "patcher/patchers/patcher_object.h"
#include "support/headless_view.h"

#include "qor/attrprops.h"
#include "qor/patcher.h"
#include "qor/post.h"

#include <algorithm>
#include <vector>

// SearchRows::SetUp calls this right after jpatcher_initclass. With C linkage the linker matches
// the bare name, so a change of signature at the definition would not be caught here.
extern "C" void jpatcher_api_init(void);

namespace qor::test {
namespace {

symbol *sym(const char *text) { return gensym(text); }

// Answers "currenttabpatcherview" with itself and carries a "patcher".
struct ActiveView {
    object ob;
    // Read through the "patcher" attribute registered below, not by a method.
    object *patcher;
};
// Returning the view itself makes it its own current tab, so one object can stand as the root view
// and as the view of the active patcher.
void *active_view_current(ActiveView *x) { return x; }
ActiveView *active_view(object *patcher) {
    static qorclass *c = [] {
        qorclass *k = class_new("searchrow_test_view", nullptr, nullptr, sizeof(ActiveView), nullptr, 0);
        class_addmethod(k, M(active_view_current), "currenttabpatcherview", ATOM_CANT, 0);
        // The attribute reads the field at its offset in the struct, so assigning v->patcher is
        // all that is needed to change what it answers.
        class_addattr(k, attr_offset_new(gensym("patcher"), gensym("object"), 0, nullptr, nullptr,
                                         qlong(offsetof(ActiveView, patcher))));
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto *v = static_cast<ActiveView *>(object_alloc(c));
    v->patcher = patcher;
    return v;
}

class SearchRows : public ConsoleTest {
protected:
    MessageThreadForTest toolkit;
    // The classes have to be registered before the controller is made, since building it and its
    // rows creates boxes of them. A failed assertion here skips the test body but still runs
    // TearDown, which is why that checks the controller for null.
    void SetUp() override {
        ConsoleTest::SetUp();
        jpatcher_initclass();
        jpatcher_api_init();
        searchrow_box_classes();
        qorwindowcontroller_initclass();
        controller = qorwindowcontroller_new(1);
        ASSERT_NE(controller, nullptr);
        ASSERT_NE(controller->viewerbox, nullptr);
        // Borrowed from the controller's viewer box, so it must not be used once the controller is
        // freed.
        model = controller->viewerbox->model;
    }
    void TearDown() override {
        // The controller goes first, while the posters and patchers that its rows and filters may
        // name still exist.
        if (controller)
            object_free(controller);
        for (object *o : owned)
            object_free(o);
        ConsoleTest::TearDown();
    }
    // A null patcher leaves the poster without one. The fixture owns the poster; a test that wants
    // it gone earlier has to use forget.
    Poster *poster(const char *cls, object *in) {
        Poster *p = make_poster(cls);
        if (in)
            object_obex_store(p, sym("#P"), in);
        owned.push_back(&p->ob);
        return p;
    }
    object *patcher(const char *name) {
        object *p = &named_patcher(name)->ob;
        owned.push_back(p);
        return p;
    }
    // Drains after each post, so the row is in the console on return and rows keep the order of
    // the calls.
    void post(Poster *p, const char *text) {
        object_poststring(&p->ob, 0, POST_FLAGS_FORMATTED, text);
        drain_console();
    }
    // Taken off the owned list before it is freed, or TearDown would free it a second time.
    void forget(object *o) {
        owned.erase(std::remove(owned.begin(), owned.end(), o), owned.end());
        object_free(o);
    }
    // Counts the boxes in the controller's patcher. Tests compare two counts instead of using
    // fixed totals, because the patcher holds more than the search rows.
    qlong boxes() { return jpatcher_get_count(controller->patcher); }
    // Returns the item texts and fills values with what they stand for. "Any" has a text but no
    // value, so the text at index i + 1 goes with values[i]. The texts are copied before the menu
    // is destroyed, and without a menu the result is empty.
    std::vector<std::string> menu_texts(searchrow *row, object *active, std::vector<atom> &values) {
        t_jpopupmenu *menu = searchrow_createvaluemenu(row, active, values);
        std::vector<std::string> texts;
        if (!menu)
            return texts;
        for (juce::PopupMenu::MenuItemIterator it(*jpopupmenu_getjucemenu(menu)); it.next();)
            texts.push_back(it.getItem().text.toStdString());
        jpopupmenu_destroy(menu);
        return texts;
    }
    // Does what picking a menu item does: searchrow_setvalue stores criterion and value, then
    // searchrow_update brings the labels and the viewer's filters in line. The final 0 makes it a
    // fixed value, not one that follows the active patcher.
    void choose(searchrow *row, long criterion, object *value) {
        atom a;
        atom_setobj(&a, value);
        searchrow_setvalue(row, criterion, &a, 0);
        searchrow_update(row);
    }
    // The same for a class, whose value is a symbol and whose criterion is therefore settled.
    void choose(searchrow *row, symbol *value) {
        atom a;
        atom_setsym(&a, value);
        searchrow_setvalue(row, SEARCHROW_CLASS, &a, 0);
        searchrow_update(row);
    }
    std::vector<std::string> shown() {
        std::vector<std::string> out;
        for (int i = 0; i < model->getNumRows(); i++)
            out.emplace_back(model->getRow(i)->text);
        return out;
    }
    qorwindowcontroller *controller = nullptr;
    QorWindowEventViewerModel *model = nullptr;
    std::vector<object *> owned;
};

TEST_F(SearchRows, ANewRowReadsClassIsAnyAndFiltersNothing) {
    const qlong before = boxes();
    // Sent by name, as a command would be, so the new row is not returned and has to be read from
    // the head of the list.
    object_method(controller, sym("addsearchrow"));
    searchrow *row = controller->searchrows;
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->next, nullptr);
    // A row is made of eleven boxes. Later tests use the same number to see that rows leave
    // nothing behind when they go.
    EXPECT_EQ(boxes(), before + 11);
    EXPECT_EQ(shown_text(row->criterionlabel), "Class" + arrow());
    EXPECT_EQ(shown_text(row->islabel), "is");
    EXPECT_EQ(shown_text(row->valuelabel), "Any" + arrow());
    EXPECT_TRUE(model->classList.empty() && model->patcherList.empty() && model->objectList.empty());
    EXPECT_EQ(object_classname(row->criterionlabel), sym("comment"));
    EXPECT_EQ(object_classname(row->minusicon), sym("svgcolor"));
    EXPECT_EQ(object_classname(row->background), sym("panel"));
    EXPECT_EQ(object_classname(row->separator), sym("live.line"));
    // The clickable box over the value reports to the row itself, which is how a click there
    // reaches the right row.
    EXPECT_EQ(object_attr_getobj(row->valuescreen, sym("listener")), row);
    EXPECT_EQ(object_attr_getsym(row->plusicon, sym("filename")), sym("plus.svg"));
    EXPECT_EQ(object_commandenabled(controller, sym("addsearchrow")), 1);
}

// Nine widths over the row width less 10: fixed parts keep their size,
// the labels and the stretching gap share the rest within their limits.
TEST_F(SearchRows, TheNineWidthsShareTheRowWithinTheirLimits) {
    // Where both limits agree the part is fixed; that leaves the two labels, parts 0 and 4, and
    // the gap, part 5, to stretch. The least sizes add up to 162, which a row reaches at a width
    // of 172.
    static constexpr double lo[9] = {50, 5, 12, 5, 50, 4, 14, 8, 14};
    static constexpr double hi[9] = {150, 5, 12, 5, 150, 32768, 14, 8, 14};
    // A row of 293 leaves 283, exactly 100+5+12+5+100+25+14+8+14. At 1000 there are 990 to share:
    // the fixed parts take 58 and the labels at most 300, so the gap must take at least 632. In
    // such cases -1 leaves the split open and the sum is checked instead.
    const struct {
        double row;
        double expect[9]; // -1: any size within the limits
    } cases[] = {
        {293, {100, 5, 12, 5, 100, 25, 14, 8, 14}}, // the preferred sizes exactly
        {172, {50, 5, 12, 5, 50, 4, 14, 8, 14}},    // every part at its least
        {100, {50, 5, 12, 5, 50, 4, 14, 8, 14}},    // narrower still: no part below its least
        {250, {-1, 5, 12, 5, -1, -1, 14, 8, 14}},
        {400, {-1, 5, 12, 5, -1, -1, 14, 8, 14}},
        {575, {-1, 5, 12, 5, -1, -1, 14, 8, 14}},
        {1000, {-1, 5, 12, 5, -1, -1, 14, 8, 14}},
        {4000, {-1, 5, 12, 5, -1, -1, 14, 8, 14}},
        {200, {-1, 5, 12, 5, -1, -1, 14, 8, 14}},
    };
    for (const auto &k : cases) {
        double w[9];
        qor::searchrow_widths(k.row, w);
        double sum = 0;
        for (int i = 0; i < 9; i++) {
            sum += w[i];
            EXPECT_GE(w[i], lo[i]) << k.row << " part " << i;
            EXPECT_LE(w[i], hi[i]) << k.row << " part " << i;
            if (k.expect[i] >= 0) {
                EXPECT_DOUBLE_EQ(w[i], k.expect[i]) << k.row << " part " << i;
            }
        }
        // Below 162 the parts cannot shrink further and run past the row: at a width of 100 they
        // still need 162 where 90 are left. The sum is therefore compared just where it can come
        // out even.
        if (k.row - 10 >= 162) {
            EXPECT_NEAR(sum, k.row - 10, 0.001) << k.row;
        }
    }
}

TEST_F(SearchRows, RowsStackAboveTheViewerAndCloseUpWhenOneGoes) {
    searchrow *first = qorwindowcontroller_insertsearchrow(controller, nullptr);
    searchrow *third = qorwindowcontroller_insertsearchrow(controller, first);
    // Inserted after first as well, so it pushes third one place back. The list then reads first,
    // second, third, although third was made before second.
    searchrow *second = qorwindowcontroller_insertsearchrow(controller, first);
    ASSERT_TRUE(first && second && third);
    ASSERT_EQ(first->next, second);
    ASSERT_EQ(second->next, third);
    // Gives the whole rectangle, so x and width are read through it as well as y.
    auto top = [](object *box) {
        qrect r{};
        jbox_get_patching_rect(box, &r);
        return r;
    };
    double w[9];
    const double width = top(third->background).width;
    // The expected places are worked out from the real row's width, so the checks hold whatever
    // size the controller starts with.
    qor::searchrow_widths(width, w);
    const qrect value = top(third->valuelabel);
    // Rows are 30 high, so the third starts at 60. Its separator is at 60 + 29, its last line, its
    // labels at 60 + 4 and its icons at 60 + 8.
    EXPECT_EQ(top(third->background).y, 60);
    EXPECT_EQ(top(third->separator).y, 89);
    EXPECT_EQ(top(third->criterionlabel).x, 5);
    EXPECT_EQ(top(third->criterionlabel).y, 64);
    // The value label starts after the left margin of 5 and the four parts before it. The minus
    // follows the label and the gap, and the plus follows the minus and the spacer between them.
    EXPECT_EQ(value.x, 5 + w[0] + w[1] + w[2] + w[3]);
    EXPECT_EQ(top(third->minusicon).x, value.x + w[4] + w[5]);
    EXPECT_EQ(top(third->minusicon).y, 68);
    EXPECT_EQ(top(third->plusscreen).x, value.x + w[4] + w[5] + w[6] + w[7]);
    EXPECT_EQ(top(third->plusscreen).width, 14);

    const qlong before = boxes();
    EXPECT_EQ(qorwindowcontroller_deletesearchrow(controller, second), 0);
    EXPECT_EQ(boxes(), before - 11);
    EXPECT_EQ(first->next, third);
    // The third row moves up into the second place, and its parts keep their distances from its
    // top: 30, 34 and 38.
    EXPECT_EQ(top(third->background).y, 30);
    EXPECT_EQ(top(third->valuescreen).y, 34);
    EXPECT_EQ(top(third->plusicon).y, 38);
    // A row not in the list: -1 and nothing changes.
    EXPECT_EQ(qorwindowcontroller_deletesearchrow(controller, nullptr), -1);
    // Made directly, so its boxes are in the controller's patcher but the row is in no list. The
    // count is taken after this, to show that the refused delete leaves those boxes alone.
    searchrow *stranger = searchrow_new(&controller->ob);
    ASSERT_NE(stranger, nullptr);
    const qlong with_stranger = boxes();
    EXPECT_EQ(qorwindowcontroller_deletesearchrow(controller, stranger), -1);
    EXPECT_EQ(boxes(), with_stranger);
    // The boxes are taken out first, while the row still knows them, and then the row itself is
    // freed. The count then falls back to what it was after second was deleted.
    searchrow_freeobjects(stranger);
    object_free(stranger);
    EXPECT_EQ(boxes(), before - 11);
}

TEST_F(SearchRows, ValueMenusListWhatPostedAndOnlyWhatStillLives) {
    // The console's class table outlives clearing, so classes that earlier
    // tests of the process posted from are listed too.
    std::vector<std::string> classes{"counter", "doomed", "meter", "orphan"};
    for (const auto &entry : console->state->classes)
        if (std::find(classes.begin(), classes.end(), entry.first->name) == classes.end())
            classes.emplace_back(entry.first->name);
    std::sort(classes.begin(), classes.end());
    object *home = patcher("home");
    object *away = patcher("away (2) <b>");
    object *gone = patcher("gone");
    Poster *counter = poster("counter", home);
    Poster *meter = poster("meter", away);
    Poster *orphan = poster("orphan", nullptr);
    Poster *doomed = poster("doomed", gone);
    post(counter, "c");
    post(meter, "m");
    post(orphan, "o");
    post(doomed, "d");
    // The poster is freed before the patcher it is stored in. Its class stays in the class menu,
    // because the class has posted, but neither it nor its patcher may turn up in the other two
    // menus.
    forget(&doomed->ob);
    forget(gone);

    searchrow *row = qorwindowcontroller_insertsearchrow(controller, nullptr);
    ASSERT_NE(row, nullptr);
    std::vector<atom> values;
    // Class: every class that posted, by name, with "Any" first.
    std::vector<std::string> listed{"Any"};
    listed.insert(listed.end(), classes.begin(), classes.end());
    EXPECT_EQ(menu_texts(row, nullptr, values), listed);
    // One value for each class and none for "Any", so an index into classes is also an index into
    // values.
    ASSERT_EQ(values.size(), classes.size());
    const size_t counter_at =
        size_t(std::find(classes.begin(), classes.end(), "counter") - classes.begin());
    EXPECT_EQ(atom_getsym(&values[counter_at]), sym("counter"));

    // Patcher: the stand-alone console has no "(this patcher)"; freed
    // patchers are gone; names are texts, never menu markup.
    atom a;
    // The number -1 in place of a symbol or object is the "Any" value.
    atom_setlong(&a, -1);
    // No searchrow_update is needed here: the menu is built from the row's criterion, and neither
    // labels nor filters are looked at.
    searchrow_setvalue(row, SEARCHROW_PATCHER, &a, 0);
    EXPECT_EQ(menu_texts(row, nullptr, values), (std::vector<std::string>{"Any", "home", "away (2) <b>"}));
    EXPECT_EQ(atom_getobj(&values[1]), away);
    // In a sidebar the active patcher comes first, once.
    EXPECT_EQ(menu_texts(row, away, values),
              (std::vector<std::string>{"Any", "away (2) <b> (this patcher)", "home"}));
    // The active patcher moves to the front of the values along with its text, so values[0] goes
    // with the item marked "(this patcher)".
    EXPECT_EQ(atom_getobj(&values[0]), away);

    // Object: live posters as "<class> <name> (in <patcher>)".
    searchrow_setvalue(row, SEARCHROW_OBJECT, &a, 0);
    EXPECT_EQ(menu_texts(row, nullptr, values),
              (std::vector<std::string>{"Any", "counter (in home)", "meter (in away (2) <b>)", "orphan (in )"}));
    EXPECT_EQ(atom_getobj(&values[0]), &counter->ob);
}

TEST_F(SearchRows, RowsOfOneCriterionAreAlternativesAndCriteriaAllHold) {
    object *home = patcher("home");
    object *away = patcher("away");
    Poster *a = poster("alpha", home);
    Poster *b = poster("beta", home);
    Poster *c = poster("alpha", away);
    post(a, "alpha at home");
    post(b, "beta at home");
    post(c, "alpha away");
    // Far longer than any label can show, for the check on cutting at the end.
    const std::string long_class(600, 'k');

    searchrow *r1 = qorwindowcontroller_insertsearchrow(controller, nullptr);
    choose(r1, sym("alpha"));
    EXPECT_EQ(shown(), (std::vector<std::string>{"alpha at home", "alpha away"}));
    searchrow *r2 = qorwindowcontroller_insertsearchrow(controller, r1);
    // Two class rows widen the choice, so all three posts pass: alpha or beta.
    choose(r2, sym("beta"));
    EXPECT_EQ(shown(), (std::vector<std::string>{"alpha at home", "beta at home", "alpha away"}));
    searchrow *r3 = qorwindowcontroller_insertsearchrow(controller, r2);
    // A row of another criterion narrows it: the class must be alpha or beta and the patcher must
    // be away. Beta is at home, so one row is left.
    choose(r3, SEARCHROW_PATCHER, away);
    EXPECT_EQ(shown(), (std::vector<std::string>{"alpha away"}));
    EXPECT_EQ(shown_text(r3->valuelabel).substr(0, 4), "away");
    // An "Any" row asks nothing.
    searchrow *r4 = qorwindowcontroller_insertsearchrow(controller, r3);
    // The new row's own value, still "Any", is passed back in, so nothing changes but the
    // criterion. If "Any" were taken as a real object, no post would match it.
    searchrow_setvalue(r4, SEARCHROW_OBJECT, &r4->value, 0);
    searchrow_update(r4);
    EXPECT_EQ(shown(), (std::vector<std::string>{"alpha away"}));
    // The minus goes later, once its click is over; then the filters.
    EXPECT_EQ(qorwindowcontroller_deletesearchrow(controller, r3), 0);
    EXPECT_EQ(shown(), (std::vector<std::string>{"alpha at home", "beta at home", "alpha away"}));
    // The click arrives through a box of the very row it deletes, so the row has to outlive the
    // call. It is still linked behind r1 until the console is drained, and r2 must not be used
    // after that.
    searchrow_clickscreen_mouseup(r2, r2->minusscreen, nullptr, 0, 0, 0);
    EXPECT_NE(controller->searchrows->next, r4) << "deleted at once, not later";
    drain_console();
    EXPECT_EQ(controller->searchrows->next, r4);
    EXPECT_EQ(shown(), (std::vector<std::string>{"alpha at home", "alpha away"}));
    // The plus adds a row after its own, at once.
    searchrow_clickscreen_mouseup(r1, r1->plusscreen, nullptr, 0, 0, 0);
    // A new row now stands between r1 and r4. It still reads "Any", so it changes no filter.
    ASSERT_NE(r1->next, r4);
    EXPECT_EQ(r1->next->next, r4);
    // A long class name reaches the label whole, to be cut only by width.
    searchrow *wide = r1->next;
    choose(wide, gensym(long_class.c_str()));
    const std::string label = shown_text(wide->valuelabel);
    EXPECT_EQ(label.compare(0, 5, long_class, 0, 5), 0);
    // The 600 characters were shortened to fit, even counting whatever the label adds to the name.
    EXPECT_LT(label.size(), long_class.size());
}

TEST_F(SearchRows, ThisPatcherRowsFollowTheActivePatcher) {
    object *home = patcher("home");
    object *away = patcher("away");
    Poster *a = poster("alpha", home);
    Poster *b = poster("alpha", away);
    post(a, "at home");
    post(b, "away");
    ActiveView *view = active_view(home);
    // Borrowed by the controller, which does not free it: the test clears the field and then frees
    // the view itself.
    controller->rootpatcherview = &view->ob;
    searchrow *row = qorwindowcontroller_insertsearchrow(controller, nullptr);
    atom any;
    atom_setlong(&any, -1);
    searchrow_setvalue(row, SEARCHROW_PATCHER, &any, 0);
    std::vector<atom> values;
    // Built just for the values it fills in. They are atoms in the test's own vector and stay
    // usable after the menu is destroyed.
    t_jpopupmenu *menu = searchrow_createvaluemenu(row, home, values);
    jpopupmenu_destroy(menu);
    ASSERT_FALSE(values.empty());
    // With home active, values[0] is the "(this patcher)" item. The final 1 marks the row as
    // following the active patcher instead of holding on to home.
    searchrow_setvalue(row, SEARCHROW_PATCHER, &values[0], 1);
    searchrow_update(row);
    EXPECT_EQ(shown(), (std::vector<std::string>{"at home"}));
    // This one call has to change the row's value, its label and the viewer's filter; the test
    // makes no searchrow_update of its own.
    qorwindowcontroller_updateactivepatcher(controller, away);
    EXPECT_EQ(atom_getobj(&row->value), away);
    EXPECT_EQ(shown(), (std::vector<std::string>{"away"}));
    EXPECT_EQ(shown_text(row->valuelabel), "away" + arrow());
    // A patcher nothing in which has posted: named all the same, no rows.
    object *fresh = patcher("fresh");
    qorwindowcontroller_updateactivepatcher(controller, fresh);
    EXPECT_EQ(shown_text(row->valuelabel), "fresh" + arrow());
    EXPECT_TRUE(shown().empty());
    // Cleared before the view is freed, or the controller would hold a dangling pointer when
    // TearDown frees it.
    controller->rootpatcherview = nullptr;
    object_free(view);
}

TEST_F(SearchRows, FilteringByAnObjectReplacesEveryRow) {
    object *home = patcher("home");
    Poster *a = poster("alpha", home);
    Poster *b = poster("beta", home);
    post(a, "from alpha");
    post(b, "from beta");
    searchrow *r1 = qorwindowcontroller_insertsearchrow(controller, nullptr);
    // A second row, left at "Any", so that there is more than one row to replace.
    qorwindowcontroller_insertsearchrow(controller, r1);
    choose(r1, sym("beta"));
    const qlong two_rows = boxes();
    // The old rows are gone after this, so r1 must not be used again. The new row is read from the
    // head of the list.
    qorwindowcontroller_filterbyobject(&controller->ob, &a->ob);
    ASSERT_NE(controller->searchrows, nullptr);
    EXPECT_EQ(controller->searchrows->next, nullptr);
    // Two rows went and one came, which is eleven boxes fewer.
    EXPECT_EQ(boxes(), two_rows - 11);
    searchrow *row = controller->searchrows;
    EXPECT_EQ(row->criterion, SEARCHROW_OBJECT);
    EXPECT_EQ(shown_text(row->criterionlabel), "Object" + arrow());
    // The label has the short name "alpha", without the "(in home)" that the value menu adds.
    EXPECT_EQ(shown_text(row->valuelabel), "alpha" + arrow());
    // The row for beta must have stopped filtering too: together with an object of class alpha it
    // would let nothing through.
    EXPECT_EQ(shown(), (std::vector<std::string>{"from alpha"}));
}

} // namespace
} // namespace qor::test
