// The console viewer box and the console patcher its controller makes:
// the patcher's settings, colours by row kind and parity, the filters, the
// context menu of a row, the commands' enable rules and saving the rows
// shown.
#include "console_support.h"

#include "support/headless_view.h"

#include "dataview/console/event_viewer_component.h"
#include "dataview/console/qor_window_event_viewer_model.h"
#include "dataview/console/qorviewerbox.h"
#include "dataview/console/qorwindowcontroller.h"
#include "patcher/patchers/patcher_object.h"
#include "runtime/startup/startup_internal.h"
#include "windows/menus/jmenu_popup.h"
#include "qor/attr.h"
#include "qor/jbox.h"
#include "qor/attrprops.h"
#include "qor/jgraphics.h"
#include "qor/patcher.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/preferences.h"
#include "qor/sysmem.h"

#include <cstddef>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

namespace qor::test {
namespace {

// Runs one viewer box, made by a new window controller for each test, against the console object
// the whole process shares. Text enters through object_poststring and waits in the console's queue
// until drain_console turns it into rows; the box's model then filters those rows, and the tests
// read the result back from the model, by message or from a saved file. Tests that need a
// selection first call show, which gives the box a list component. Menus and root views are
// replaced by small recorders, so no display is touched.
symbol *sym(const char *text) { return gensym(text); }

class ConsoleViewer : public ConsoleTest {
protected:
    // Declared first among the fixture's members, so it is built before SetUp runs and destroyed
    // after the component and the rest of the fixture.
    MessageThreadForTest toolkit;
    void SetUp() override {
        // The base SetUp boots the system and empties the console, so the classes below are set up
        // on a running system and a test's first post becomes row 0.
        ConsoleTest::SetUp();
        jpatcher_initclass();
        qorwindowcontroller_initclass();
        controller = qorwindowcontroller_new(0);
        ASSERT_NE(controller, nullptr);
        ASSERT_NE(controller->viewerbox, nullptr);
        box = controller->viewerbox;
    }
    void TearDown() override {
        // The component is built on the box's model, so it has to go before the controller is
        // freed.
        hide();
        // GoogleTest calls TearDown even when an ASSERT in SetUp has failed, so the controller,
        // like the box in hide, may still be null here.
        if (controller)
            object_free(controller);
        // Frees what poster() made. A test that frees a poster itself must also take it out of
        // this list, or it would be freed twice.
        for (Poster *p : posters)
            object_free(p);
        ConsoleTest::TearDown();
    }
    // The component a patcher view would make, without a view.
    void show() {
        // The fixture owns the component and the box only borrows a plain pointer to it, which
        // hide takes back.
        component = std::make_unique<EventViewerComponent>(*box->model);
        component->setSize(400, 300);
        box->component = component.get();
        qorviewerbox_refresh(box);
    }
    void hide() {
        // The box lets go of its pointer before the component is destroyed, so it never points at
        // a dead one. Without an earlier show both steps change nothing.
        if (box)
            box->component = nullptr;
        component.reset();
    }
    // Makes a poster that TearDown will free. Posters given the same name share one class, so
    // tests that filter or compare by class pass different names.
    Poster *poster(const char *name = "viewer_poster") {
        posters.push_back(make_poster(name));
        return posters.back();
    }
    void post(object *ob, long kind, const char *text) {
        object_poststring(ob, kind, POST_FLAGS_FORMATTED, text);
        // Draining after each post means the row exists when this returns, and rows stand in the
        // order of the calls.
        drain_console();
    }
    jrgba answer(const char *message, long row) {
        // No colour attribute set here holds -1, so a message that leaves the colour unwritten
        // fails the comparison instead of passing by chance.
        jrgba c = {-1, -1, -1, -1};
        object_method(box, sym(message), reinterpret_cast<void *>(row), &c);
        return c;
    }
    jrgba attr(const char *name) {
        jrgba c = {};
        object_attr_getjrgba(box, sym(name), &c);
        return c;
    }
    qorwindowcontroller *controller = nullptr;
    qorviewerbox *box = nullptr;
    std::unique_ptr<EventViewerComponent> component;
    std::vector<Poster *> posters;
};

bool same(const jrgba &a, const jrgba &b) {
    // Exact comparison of doubles is enough because the answers should be the stored attribute
    // values themselves, with nothing computed from them.
    return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

TEST_F(ConsoleViewer, ThePatcherIsLockedWithItsTitleWholeAndTheViewerNamed) {
    object *p = controller->patcher;
    ASSERT_NE(p, nullptr);
    // "Qor Console" holds a space: it stays one title, not two atoms.
    EXPECT_EQ(object_attr_getsym(p, sym("title")), sym("Qor Console"));
    EXPECT_EQ(object_attr_getchar(p, sym("locked")), 1);
    EXPECT_EQ(object_attr_getsym(p, sym("toolbarid")), sym("standaloneqorwindow"));
    EXPECT_EQ(object_attr_getsym(p, sym("defaultfocusbox")), sym("theqorviewer"));
    EXPECT_EQ(box->controller, &controller->ob);
    EXPECT_EQ(object_classname(box), sym("qorviewerbox"));
    EXPECT_EQ(jbox_get_varname(&box->b.b_ob), sym("theqorviewer"));

    // The argument 1 asks for the side bar form, which differs in title and toolbar. The fixture
    // knows only its own controller, so this one is freed here.
    qorwindowcontroller *side = qorwindowcontroller_new(1);
    ASSERT_NE(side, nullptr);
    EXPECT_EQ(object_attr_getsym(side->patcher, sym("title")), sym("qor console"));
    EXPECT_EQ(object_attr_getsym(side->patcher, sym("toolbarid")), sym("sidebarqorwindow"));
    object_free(side);
}

// Backgrounds by kind and parity, text and name colours by kind; rows
// past the list count as posts.
TEST_F(ConsoleViewer, RowColoursFollowKindAndParity) {
    Poster *p = poster();
    // The order puts each kind on one even and one odd row: posts on 0 and 7, kind 1 on 4 and 1,
    // kind 2 on 2 and 5, kind 3 on 6 and 3. Kind 3 shares the warning backgrounds but has its own
    // text colour.
    for (long kind : {0L, 1L, 2L, 3L, 1L, 2L, 3L, 0L})
        post(&p->ob, kind, "coloured");
    ASSERT_EQ(box->model->getNumRows(), 8);
    const struct {
        long row;
        const char *bg, *text, *name;
    } cases[] = {
        {0, "bgcolor", "posttext", "postobject"},  {1, "errorbg2", "errortext", "errortext"},
        {2, "warnbg1", "warntext", "warntext"},    {3, "warnbg2", "bugtext", "bugtext"},
        {4, "errorbg1", "errortext", "errortext"}, {5, "warnbg2", "warntext", "warntext"},
        {6, "warnbg1", "bugtext", "bugtext"},      {7, "stripe2", "posttext", "postobject"},
        {100, "bgcolor", "posttext", "postobject"}, {101, "stripe2", "posttext", "postobject"},
    };
    // Distinct colours, so a wrong attribute shows.
    const char *names[] = {"bgcolor", "stripe2", "errorbg1", "errorbg2", "warntext", "bugtext",
                           "warnbg1", "warnbg2", "posttext", "postobject", "errortext",
                           "hilitetext"};
    // Twelve names in steps of 0.07 take red from 0.05 to 0.82 while blue falls from 0.95 to 0.18,
    // so no two colours match and all stay between 0 and 1.
    double v = 0.05;
    for (const char *n : names) {
        const jrgba c = {v, 0.5, 1 - v, 1};
        object_attr_setjrgba(box, sym(n), &c);
        v += 0.07;
    }
    for (const auto &c : cases) {
        EXPECT_TRUE(same(answer("background", c.row), attr(c.bg))) << c.row;
        EXPECT_TRUE(same(answer("textcolor", c.row), attr(c.text))) << c.row;
        jrgba normal = {}, hilite = {};
        // This message answers two colours at once: the name's normal colour, which follows the
        // kind, and the hilite colour, which is the same for all the rows tried.
        object_method(box, sym("name_textcolor"), reinterpret_cast<void *>(c.row), &normal,
                      &hilite);
        EXPECT_TRUE(same(normal, attr(c.name))) << c.row;
        EXPECT_TRUE(same(hilite, attr("hilitetext"))) << c.row;
    }
}

TEST_F(ConsoleViewer, ShowOnlyErrorsHidesWarningsBugsAndPosts) {
    Poster *p = poster();
    for (long kind : {0L, 1L, 2L, 3L, 1L})
        post(&p->ob, kind, "kinds");
    object_method(box, sym("showonlyerrors"), reinterpret_cast<void *>(1));
    // Of the kinds 0, 1, 2, 3, 1 only the two of kind 1 remain. Switching the filter off brings
    // back all five, as filtering hides rows without deleting them.
    EXPECT_EQ(box->model->getNumRows(), 2);
    object_method(box, sym("showonlyerrors"), reinterpret_cast<void *>(0));
    EXPECT_EQ(box->model->getNumRows(), 5);
    // New rows pass the filter as they come.
    object_method(box, sym("showonlyerrors"), reinterpret_cast<void *>(1));
    post(&p->ob, 2, "a warning");
    post(&p->ob, 1, "an error");
    // The two errors from before and the new one; the warning is in the console but not shown.
    EXPECT_EQ(box->model->getNumRows(), 3);
    // Clearing empties the viewer.
    qorwindow_clear(console);
    EXPECT_EQ(box->model->getNumRows(), 0);
}

TEST_F(ConsoleViewer, ClassAndPatcherFiltersAndPerformFilter) {
    Poster *a = poster("viewer_poster_a");
    Poster *b = poster("viewer_poster_b");
    post(&a->ob, 0, "from a");
    post(&b->ob, 0, "from b");
    object_method(box, sym("classfilter"), sym("viewer_poster_b"), reinterpret_cast<void *>(1));
    // After classfilter the model is told to filter again by hand, whereas the counts after
    // showonlyerrors and textfilter are right without this call.
    box->model->filterChanged();
    ASSERT_EQ(box->model->getNumRows(), 1);
    EXPECT_STREQ(box->model->getRow(0)->text, "from b");
    Postrow *first = console->state->rows[0];
    // "performfilter" judges a single row: null means the row is hidden, anything else that it is
    // shown. The console itself still holds both rows.
    EXPECT_EQ(object_method(box, sym("performfilter"), first), nullptr);
    EXPECT_NE(object_method(box, sym("performfilter"), console->state->rows[1]), nullptr);
    // Clearing first with the empty class leaves no class filter.
    object_method(box, sym("classfilter"), gensym(""), reinterpret_cast<void *>(1));
    box->model->filterChanged();
    EXPECT_EQ(box->model->getNumRows(), 2);
    object_method(box, sym("textfilter"), const_cast<char *>("from a"));
    EXPECT_EQ(box->model->getNumRows(), 1);
}

// Shared between a test and respond: labels holds the last menu offered, and choose is the item to
// answer with, counted from 1, where 0 picks nothing.
struct MenuSeen {
    std::vector<std::string> labels;
    qlong choose = 0;
};
// Stands in for the user at a popup menu. The labels are replaced on each call, so they describe
// only the latest menu.
qlong respond(void *context, const PopupRequest &request) {
    auto *seen = static_cast<MenuSeen *>(context);
    seen->labels.clear();
    for (const PopupItem &i : request.items)
        seen->labels.push_back(i.text);
    return seen->choose;
}

TEST_F(ConsoleViewer, TheContextMenuOffersWhatTheRowAllows) {
    Poster *p = poster();
    Poster *other = poster("viewer_other");
    post(&p->ob, 0, "one");
    post(&other->ob, 0, "other");
    post(&p->ob, 1, "two");
    show();
    MenuSeen seen;
    // The responder is set for the whole process and points at the local seen, so the old one is
    // put back at the end of the test.
    PopupResponderSlot old = popup_setresponder(respond, &seen);

    // A live poster and no selection: five items, no copying of a selection.
    qorviewerbox_contextmenu(box, console->state->rows[0], 10, 10);
    EXPECT_EQ(seen.labels,
              (std::vector<std::string>{"Show This Object", "Select This Object",
                                        "Filter By This Object", "Copy All Output By This Object",
                                        "Delete All Output By This Object"}));
    // "Delete All Output By This Object" takes both of its rows only.
    seen.choose = 5;
    qorviewerbox_contextmenu(box, console->state->rows[0], 10, 10);
    // The rows were "one", "other" and "two"; the first and last belong to the clicked row's
    // poster and go, the error included.
    EXPECT_EQ(console_texts(), std::vector<std::string>{"other"});

    // A freed poster: only the selection can be copied, and only with one.
    seen.choose = 0;
    // A marker that respond would wipe: if it is still there afterwards, no menu was asked for.
    seen.labels = {"none"};
    Postrow *row = console->state->rows[0];
    object_free(other);
    // This works because other was the last poster made; popping the list keeps TearDown from
    // freeing it again.
    posters.pop_back();
    qorviewerbox_contextmenu(box, row, 10, 10);
    EXPECT_EQ(seen.labels, std::vector<std::string>{"none"}); // no menu at all
    component->getListBox().selectRow(0);
    qorviewerbox_contextmenu(box, row, 10, 10);
    EXPECT_EQ(seen.labels, std::vector<std::string>{"Copy Selected Text"});
    popup_setresponder(old.responder, old.context);
}

// "reveal" wants exactly one selected row with a live poster; copying and
// deleting want a selection.
TEST_F(ConsoleViewer, CommandsAreEnabledByTheSelection) {
    Poster *p = poster();
    Poster *gone = poster("viewer_gone");
    post(&p->ob, 0, "live");
    post(&gone->ob, 0, "gone");
    post(&p->ob, 0, "live again");
    show();
    auto enabled = [&](const char *name) { return object_commandenabled(controller, sym(name)); };
    EXPECT_EQ(enabled("copy"), 0);
    EXPECT_EQ(enabled("reveal"), 0);
    EXPECT_EQ(enabled("selectall"), 1);
    component->getListBox().selectRow(0);
    EXPECT_EQ(enabled("copy"), 1);
    EXPECT_EQ(enabled("reveal"), 1);
    component->getListBox().selectRangeOfRows(0, 1, true);
    EXPECT_EQ(enabled("reveal"), 0); // two rows
    // Back to a single row, the one whose poster is about to be freed, so that "reveal" is refused
    // for the dead poster and not for the number of rows.
    component->getListBox().selectRow(1);
    object_free(gone);
    posters.pop_back();
    EXPECT_EQ(enabled("reveal"), 0); // its poster is gone

    object_method(controller, sym("selectall"));
    // The row of the freed poster can still be selected and counts with the others.
    EXPECT_EQ(qorviewerbox_numselectedrows(box), 3);
    object_method(controller, sym("clr"));
    EXPECT_TRUE(console_texts().empty());
}

TEST_F(ConsoleViewer, TogglingCommandsFlipTheirStates) {
    Poster *p = poster();
    post(&p->ob, 0, "a post");
    post(&p->ob, 1, "an error");
    EXPECT_EQ(object_attr_getchar(controller, sym("now")), 1);
    // Sent to the controller without an argument, these commands flip the current state, unlike
    // "showonlyerrors" sent to the box, which is given the value.
    object_method(controller, sym("now"));
    EXPECT_EQ(object_attr_getchar(controller, sym("now")), 0);
    object_method(controller, sym("showonlyerrors"));
    EXPECT_EQ(box->model->getNumRows(), 1);
    object_method(controller, sym("showonlyerrors"));
    EXPECT_EQ(box->model->getNumRows(), 2);
    object_method(controller, sym("showtimestamps"));
    EXPECT_TRUE(box->model->getShowTimes());
    object_method(controller, sym("qorclearall"));
    EXPECT_TRUE(console_texts().empty());
}

// Only the rows shown are written; an empty console writes nothing.
TEST_F(ConsoleViewer, SavingWritesTheRowsShown) {
    // JUCE only picks an unused name here; the directory is created on the next line.
    const juce::File dir = juce::File::createTempFile("console_save");
    ASSERT_TRUE(dir.createDirectory());
    int16_t path = 0;
    char name[PATH_CHARS_MAX] = {};
    // The file "x" exists only so that its path can be turned into the folder number that saveto
    // takes. It is deleted again because the count of files at the end expects an otherwise empty
    // directory.
    ASSERT_TRUE(dir.getChildFile("x").replaceWithText("x"));
    ASSERT_EQ(path_frompathname(dir.getChildFile("x").getFullPathName().toRawUTF8(), &path, name),
              QERR_NONE);
    dir.getChildFile("x").deleteFile();
    const juce::File target = dir.getChildFile("console.txt");

    // Having nothing to write is not an error: the call reports success and creates no file.
    EXPECT_EQ(qorwindowcontroller_saveto(controller, "console.txt", path), QERR_NONE);
    EXPECT_FALSE(target.exists());

    Poster *p = poster();
    post(&p->ob, 0, "kept");
    post(&p->ob, 1, "hidden");
    object_method(box, sym("textfilter"), const_cast<char *>("kept"));
    target.replaceWithText("old contents");
    EXPECT_EQ(qorwindowcontroller_saveto(controller, "console.txt", path), QERR_NONE);
    // The old contents are replaced, not added to, and the line carries the poster's class name
    // before the text. "hidden" is missing because the text filter excludes it.
    EXPECT_EQ(target.loadFileAsString().toStdString(), "viewer_poster: kept\n");
    // No temporary file is left beside it.
    EXPECT_EQ(dir.getNumberOfChildFiles(juce::File::findFiles), 1);
    dir.deleteRecursively();
}

// A view that records what the viewer box asks of it: it is its own
// current tab and shows `patcher`.
struct RootView {
    // The object header comes first, so the address of a RootView is also that of its object,
    // which the cast in make_root relies on.
    object ob;
    object *patcher;
    // Borrowed from the test, which must keep the list alive as long as the view is in use.
    std::vector<std::string> *told;
};
void *root_current(RootView *x) { return x; }
void *root_tinge(RootView *x, qlong, atom *, void *, void *, void *, void *) {
    x->told->push_back("tinge");
    // A made-up handle that is never dereferenced; root_fadetinge checks that the box hands back
    // this same value and records "fade?" if it does not.
    return reinterpret_cast<void *>(0x1234);
}
void root_fadetinge(RootView *x, void *handle, void *) {
    x->told->push_back(handle == reinterpret_cast<void *>(0x1234) ? "fade" : "fade?");
}
RootView *make_root(std::vector<std::string> *told, object *patcher) {
    // The static makes the class once for the process, on the first call; later views reuse it.
    static qorclass *c = [] {
        qorclass *k = class_new("console_root_view", nullptr, nullptr, sizeof(RootView), nullptr, 0);
        class_addmethod(k, M(root_current), "currenttabpatcherview", ATOM_CANT, 0);
        class_addmethod(k, M(root_tinge), "tinge", ATOM_CANT, 0);
        class_addmethod(k, M(root_fadetinge), "fadetinge", ATOM_CANT, 0);
        // Publishes the patcher field as an attribute, so that the view's patcher can be looked up
        // by name.
        class_addattr(k, attr_offset_new(gensym("patcher"), gensym("object"), 0, nullptr, nullptr,
                                         offsetof(RootView, patcher)));
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto *x = static_cast<RootView *>(object_alloc(c));
    x->patcher = patcher;
    x->told = told;
    return x;
}

// Hovering tinges only objects of the active view's patcher and fades the
// tinge before.
TEST_F(ConsoleViewer, HoveringTingesOnlyObjectsOfTheActivePatcher) {
    // Two posters play the patchers here, since the test only needs two different objects to store
    // under "#P".
    object *here = reinterpret_cast<object *>(poster("viewer_patcher_here"));
    object *there = reinterpret_cast<object *>(poster("viewer_patcher_there"));
    Poster *mine = poster("viewer_mine");
    Poster *theirs = poster("viewer_theirs");
    object_obex_store(mine, gensym("#P"), here);
    object_obex_store(theirs, gensym("#P"), there);
    std::vector<std::string> told;
    // The stand-alone console has no root view: nothing is tinged.
    qorviewerbox_tinge(box, &mine->ob);
    EXPECT_TRUE(told.empty());
    RootView *root = make_root(&told, here);
    controller->rootpatcherview = &root->ob;
    qorviewerbox_tinge(box, &mine->ob);
    EXPECT_EQ(told, std::vector<std::string>{"tinge"});
    EXPECT_EQ(box->tinged, &mine->ob);
    qorviewerbox_tinge(box, &mine->ob); // the same object again: nothing
    EXPECT_EQ(told.size(), 1u);
    qorviewerbox_tinge(box, &theirs->ob);
    // An object of the other patcher ends the tinge of the earlier one but starts none of its own,
    // so the box is left with neither an object nor a handle.
    EXPECT_EQ(told, (std::vector<std::string>{"tinge", "fade"}));
    EXPECT_EQ(box->tinged, nullptr);
    EXPECT_EQ(box->tingehandle, nullptr);
    // The controller must drop its pointer before the view is freed.
    controller->rootpatcherview = nullptr;
    object_free(root);
}

// Showing the stand-alone console sets "qoratstartup"; closing it (its
// patcher freed) clears it, except while the application quits.
TEST_F(ConsoleViewer, ShowingAndClosingTheConsoleSetAndClearTheStartUpSetting) {
    object *app = application_object_init();
    ASSERT_NE(app, nullptr);
    for (const bool quitting : {false, true}) {
        // Starting from 0 proves that showing the console is what sets it to 1.
        object_attr_setchar(app, sym("qoratstartup"), 0);
        qorwindowcontroller_showstandalone();
        qorwindowcontroller *shown = qorwindowcontroller_getstandalone();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(object_attr_getchar(app, sym("qoratstartup")), 1);
        EXPECT_EQ(qorwindowcontroller_getstandalonepatcher(), shown->patcher);
        // Set before the patcher is freed, because closing is the moment at which the quitting
        // state decides whether the setting is cleared.
        object_attr_setchar(app, sym("quitting"), quitting ? 1 : 0);
        object_free(shown->patcher);
        EXPECT_EQ(qorwindowcontroller_getstandalone(), nullptr);
        EXPECT_EQ(object_attr_getchar(app, sym("qoratstartup")), quitting ? 1 : 0) << quitting;
        // The application object outlasts this pass, so the flag is reset before the next one and
        // for later tests.
        object_attr_setchar(app, sym("quitting"), 0);
        drain_console(); // the controller frees itself on the main queue
    }
}

TEST_F(ConsoleViewer, TheRectangleKeepsAtLeast100) {
    double saved[4];
    qorwindowcontroller_getrect(saved);
    // These are the default values, so this holds only while no earlier test in the process has
    // left the console elsewhere.
    EXPECT_EQ(saved[0], 730);
    EXPECT_EQ(saved[2], 575);
    // The order is x, y, width, height: the width 50 and the height 30 are both raised to 100,
    // while x stays 10.
    const double narrow[4] = {10, 20, 50, 30};
    qorwindowcontroller_setrect(narrow);
    double r[4];
    qorwindowcontroller_getrect(r);
    EXPECT_EQ(r[0], 10);
    EXPECT_EQ(r[2], 100);
    EXPECT_EQ(r[3], 100);
    qorwindowcontroller_setrect(saved);
}

} // namespace
} // namespace qor::test
