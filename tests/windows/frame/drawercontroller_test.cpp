// The drawer controller against owner views, patchers, associated objects
// and tab views of the test's own that record what they are sent: the
// first tab, clicks an associated object takes over, the views of each
// tab made once (the reference view replaced only for a new page), the
// drawer width with and without a view width of its own, the tab list,
// what freeing closes, and the preferences it defines.
#include "windows/frame/drawercontroller.h"

#include "core/classes/class_registry.h"

#include "windows/frame/frame_hooks.h"

#include "patcherview/view/view_hooks.h"
#include "runtime/startup/startup_internal.h"
#include "support/boot.h"
#include "support/class_helpers.h"
#include "support/hook_scope.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/hashtab.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/preferences.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace qor::test {
namespace {

// One class plays every part: owner view, patcher, box, associated
// object, tab view and mappings object. Each records what it is sent.
struct Probe {
    // Must stay first: the tests and the handlers cast between Probe and object pointers.
    object ob;
    // Set for each probe as it is made; the records identify objects by it.
    symbol *name;
    object *patcher;      // "patcher"
    qlong drawerwidth;    // "drawerwidth"
    qlong dialog;         // the "dialog" command's enabler
    object *current;      // answer to "currenttabpatcherview"
    object *selected;     // the one box of "selectedboxes", or none
    object *held;         // "object", as a box holds one
    object *assoc;        // answer to "getassoc"
    symbol *filename;     // "filename", as a patcher keeps it
    qlong handles;        // what "drawertabclicked" answers
    object *made;         // answer to "makepatcherview"
    qlong tabs;           // "drawertabs" is readable
    const char *page;     // the page "refpagename" names, or none
    // Its offset is given to the class, so that other objects can be stored with a probe, as the
    // mappings test looks up.
    void *obex;
};

// One list for all probes, so a test checks the order of calls across objects too. It outlives
// each test and is cleared in SetUp.
std::vector<std::string> &heard() {
    static std::vector<std::string> h;
    return h;
}

// Accepts null, but anything else must be a Probe: a RefBar has no name at that place.
std::string name_of(void *x) {
    return x ? reinterpret_cast<Probe *>(x)->name->name : "(null)";
}

// Answers both through the pointer and as the return value, so a caller may use either. With no
// current tab set the answer is null, and the controller then takes the owner itself as the tab
// view.
void *on_current(Probe *x, object **out) {
    if (out)
        *out = x->current;
    return x->current;
}
void on_open(Probe *x, object *view) { heard().push_back(name_of(x) + " open " + name_of(view)); }
void on_deactivate(Probe *x, object *view) {
    heard().push_back(name_of(x) + " deactivate " + name_of(view));
}
void on_close(Probe *x) { heard().push_back(name_of(x) + " close"); }
void *on_getassoc(Probe *x, object **out) {
    if (out)
        *out = x->assoc;
    return x->assoc;
}
// The answer goes back through the pointer: nonzero means the click is dealt with, 0 leaves the
// opening of the tab to the controller.
void on_tabclicked(Probe *x, object *view, symbol *title, qlong *handled) {
    heard().push_back(name_of(x) + " tabclicked " + name_of(view) + " " + title->name);
    *handled = x->handles;
}
void *on_makeview(Probe *x, qlong) { return x->made; }
// Without a page the buffer is left untouched, so the caller must have put an empty string in it
// beforehand. A page is copied with its terminator and no check of the room.
void on_refpagename(Probe *x, char *buf) {
    if (x->page)
        std::strcpy(buf, x->page);
}
// The enabler's answer is what decides the first tab: nonzero gives the inspector, 0 the Qor
// window.
qlong dialog_enabled(Probe *x, symbol *) { return x->dialog; }
void dialog_command(Probe *) {}

// Room for one atom is taken even when nothing is selected; the count, set after the allocation,
// is then 0 and tells the reader that there is no box.
qerr get_selected(Probe *x, object *, qlong *argc, atom **argv) {
    if (atom_alloc_array(1, argc, argv, nullptr) != QERR_NONE)
        return QERR_OUTOFMEM;
    atom_setobj(*argv, x->selected);
    *argc = x->selected ? 1 : 0;
    return QERR_NONE;
}

// Fails when the probe offers no list, which is how an associated object without readable tabs
// looks to the controller; it then shows its own titles.
qerr get_drawertabs(Probe *x, object *, qlong *argc, atom **argv) {
    if (!x->tabs)
        return QERR_GENERIC;
    if (atom_alloc_array(2, argc, argv, nullptr) != QERR_NONE)
        return QERR_OUTOFMEM;
    atom_setsym(*argv, gensym("Lesson One"));
    atom_setsym(*argv + 1, gensym("Lesson Two"));
    *argc = 2;
    return QERR_NONE;
}

// With a getter the offset is passed as 0, because the value is worked out by the getter and not
// read from a field.
void add(qorclass *c, const char *name, const char *type, size_t offset, method get = nullptr) {
    class_addattr(c, attr_offset_new(gensym(name), gensym(type), 0, get, nullptr, qlong(offset)));
}

// Built on the first call and kept for the whole run, since the class is registered by name and
// must not be registered again for each test.
qorclass *probe_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("drawer_test_probe", nullptr, nullptr, sizeof(Probe), nullptr, 0);
        class_addmethod(k, M(on_current), "currenttabpatcherview", ATOM_CANT, 0);
        class_addmethod(k, M(on_open), "opendrawerwithpatcherview", ATOM_CANT, 0);
        class_addmethod(k, M(on_deactivate), "deactivatedrawerview", ATOM_CANT, 0);
        class_addmethod(k, M(on_close), "close", 0);
        class_addmethod(k, M(on_getassoc), "getassoc", ATOM_CANT, 0);
        class_addmethod(k, M(on_tabclicked), "drawertabclicked", ATOM_CANT, 0);
        class_addmethod(k, M(on_makeview), "makepatcherview", ATOM_CANT, 0);
        class_addmethod(k, M(on_refpagename), "refpagename", ATOM_CANT, 0);
        // The command itself does nothing; it is there so that its enabler can be asked.
        class_addcommand(k, M(dialog_command), M(dialog_enabled), nullptr, gensym("dialog"));
        add(k, "patcher", "object", offsetof(Probe, patcher));
        add(k, "drawerwidth", "long", offsetof(Probe, drawerwidth));
        add(k, "selectedboxes", "object", 0, M(get_selected));
        add(k, "object", "object", offsetof(Probe, held));
        add(k, "filename", "symbol", offsetof(Probe, filename));
        add(k, "drawertabs", "symbol", 0, M(get_drawertabs));
        class_obexoffset_set(k, offsetof(Probe, obex));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// What TearDown has to free. A test that frees a probe itself must take it out of this list first,
// or it would be freed twice.
std::vector<object *> &made() {
    static std::vector<object *> m;
    return m;
}

// For a probe that something else will free. Apart from the name the fields are left as
// object_alloc gives them, and the tests count on them being zero.
Probe *untracked_probe(const char *name) {
    auto *p = static_cast<Probe *>(object_alloc(probe_class()));
    p->name = gensym(name);
    return p;
}

Probe *probe(const char *name) {
    Probe *p = untracked_probe(name);
    made().push_back(&p->ob);
    return p;
}

// The reference bar's stand-in, made by name as the controller makes it.
struct RefBar {
    // First for the same reason as in Probe: the bar is handed about as a plain object.
    object ob;
    Probe *view;
};

// Counts through the whole run and is not reset between tests, so a test has to read a view's name
// from the view and cannot expect "ref1".
int &refbar_count() {
    static int n = 0;
    return n;
}

// Declared ahead because the constructor allocates from the class, and the class is built with the
// constructor.
qorclass *refbar_class();

// Records its arguments as one line, for example "refbar  page '' 0 owner" for an empty name, an
// empty page, a null third argument and the owner. The two spaces come from the empty name.
void *refbar_new(symbol *name, symbol *page, void *zero, object *owner) {
    auto *x = static_cast<RefBar *>(object_alloc(refbar_class()));
    heard().push_back(std::string("refbar ") + name->name + " page '" + page->name + "' " +
                      std::to_string(reinterpret_cast<intptr_t>(zero)) + " " + name_of(owner));
    // The view and the bar are both put on the list to free; the controller only gets the view and
    // closing it merely leaves a record.
    x->view = probe(("ref" + std::to_string(++refbar_count())).c_str());
    made().push_back(&x->ob);
    return x;
}

void *refbar_makeview(RefBar *x, qlong flag) {
    heard().push_back("makepatcherview " + std::to_string(flag));
    return x->view;
}

// Not registered here, so that making the class leaves the program's own "refbarwindow" alone;
// RefbarName puts it under that name when it is wanted.
qorclass *refbar_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("refbarwindow", M(refbar_new), nullptr, sizeof(RefBar), nullptr,
                                ATOM_CANT, 0);
        class_addmethod(k, M(refbar_makeview), "makepatcherview", ATOM_CANT, 0);
        return k;
    }();
    return c;
}

// The controller makes its reference pane by the name "refbarwindow",
// which the program's own class holds once start-up has run. For one
// scope the name is the stand-in's, or nobody's, and then the program's
// again.
class RefbarName {
public:
    explicit RefbarName(bool stand_in) {
        // saved_ stays null when the name is not taken, which tells the destructor to remove the
        // name instead of storing a class back.
        hashtab_lookup(table(), gensym("refbarwindow"), &saved_);
        if (stand_in)
            hashtab_storeflags(table(), gensym("refbarwindow"), refbar_class(), HASHTAB_REFERENCE);
        else
            hashtab_chuckkey(table(), gensym("refbarwindow"));
    }
    ~RefbarName() {
        if (saved_)
            hashtab_storeflags(table(), gensym("refbarwindow"), saved_, HASHTAB_REFERENCE);
        else
            hashtab_chuckkey(table(), gensym("refbarwindow"));
    }
    // A copy would put the saved class back a second time, possibly in the middle of another
    // scope.
    RefbarName(const RefbarName &) = delete;
    RefbarName &operator=(const RefbarName &) = delete;

private:
    // Looked up afresh each time. The "nobox" table has to exist already, so no RefbarName may be
    // made before boot().
    static hashtab *table() {
        void *t = nullptr;
        hashtab_lookup(qor::g_class_namespaces, gensym("nobox"), &t);
        return static_cast<hashtab *>(t);
    }
    void *saved_ = nullptr;
};

// The views the frame's hooks hand out, made once per test.
Probe *g_console = nullptr, *g_search = nullptr, *g_info = nullptr, *g_mappings = nullptr;
// Kept apart from heard(): opening the inspector goes through its hook alone and sends the owner
// nothing, so its calls are checked on their own.
std::vector<std::string> g_info_calls;

class DrawerController : public ::testing::Test {
protected:
    // The order matters: start-up creates the class table that the name swap needs, and the owner,
    // its patcher and the hooks are in place before the controller is made.
    void SetUp() override {
        boot();
        refbar_name.emplace(true);
        drawercontroller_initclass();
        heard().clear();
        g_info_calls.clear();
        owner = probe("owner");
        patcher = probe("patcher");
        owner->patcher = &patcher->ob;
        g_console = probe("console");
        g_search = probe("search");
        g_info = probe("info");
        g_mappings = probe("mappingsview");
        FrameHooks &h = frame_hooks();
        // The hooks are plain function pointers, so these lambdas cannot capture the fixture and
        // reach the views through globals instead.
        h.qorwindowcontroller_drawer = [] { return &g_console->ob; };
        h.sidebarsearch_create_and_make_view = [] { return &g_search->ob; };
        h.inspectorcontroller_open = [](object *view, long editname, long sidebar) {
            g_info_calls.push_back(name_of(view) + " " + std::to_string(editname) + " " +
                                        std::to_string(sidebar));
            return &g_info->ob;
        };
        // Hands back not the view but an object that makes it: the controller has to send
        // "makepatcherview" to get g_mappings.
        h.parameter_map_showmappings = [](object *p) -> object * {
            heard().push_back("showmappings " + name_of(p));
            Probe *m = untracked_probe("mappings"); // the view's extension keeps it
            m->made = &g_mappings->ob;
            return &m->ob;
        };
        controller = drawercontroller_new(&owner->ob);
        ASSERT_NE(controller, nullptr);
        x = reinterpret_cast<t_drawercontroller *>(controller);
    }
    void TearDown() override {
        // The controller goes first, because it still sends "close" to views that must be alive
        // then. It is null when the test has freed it already.
        if (controller)
            object_free(controller);
        // Newest first, so a reference bar goes before the view it was given.
        for (auto it = made().rbegin(); it != made().rend(); ++it)
            object_free(*it);
        made().clear();
    }
    symbol *title(int tab) { return s_drawercontroller_titles[tab]; }
    std::string active_name() { return object_attr_getsym(controller, gensym("activeviewname"))->name; }

    // Emptied when the fixture is constructed, which is before SetUp fills in the hooks these
    // tests use.
    HooksEmptied<FrameHooks> frame_scope{frame_hooks()};
    // Every reference pane of these tests is the stand-in.
    std::optional<RefbarName> refbar_name;
    Probe *owner = nullptr, *patcher = nullptr;
    object *controller = nullptr;
    t_drawercontroller *x = nullptr;
};

TEST_F(DrawerController, TheTitlesAndTheClassAreInPlace) {
    const char *titles[] = {"Inspector", "Reference", "Qor", "Lessons",
                            "Snapshots", "Mappings",  "Search"};
    // The titles must follow the order of the tab constants, since they are looked up by them.
    // Equal strings give the same symbol, so comparing pointers is enough.
    for (int i = 0; i < DRAWER_TAB_COUNT; i++)
        EXPECT_EQ(title(i), gensym(titles[i]));
    EXPECT_EQ(s_drawercontroller_class, class_findbyname(gensym("nobox"), gensym("drawercontroller")));
    EXPECT_EQ(x->d_owner, &owner->ob);
    ASSERT_NE(view_hooks().drawercontroller_new, nullptr);
}

TEST_F(DrawerController, TheFirstTabFollowsTheDialogCommand) {
    owner->dialog = 1;
    EXPECT_EQ(drawercontroller_defaulttab(x), title(DRAWER_TAB_INSPECTOR));
    owner->dialog = 0;
    EXPECT_EQ(drawercontroller_defaulttab(x), title(DRAWER_TAB_QORWINDOW));
    // No owner means nobody to ask about the "dialog" command, which counts as a refusal.
    object *lone = drawercontroller_new(nullptr);
    EXPECT_EQ(drawercontroller_defaulttab(reinterpret_cast<t_drawercontroller *>(lone)),
              title(DRAWER_TAB_QORWINDOW));
    // Without an owner, tabs open nothing and nothing fails; the view it
    // made is closed with it.
    drawercontroller_clicked(reinterpret_cast<t_drawercontroller *>(lone), title(DRAWER_TAB_QORWINDOW));
    {
        RefbarName nobody(false);
        drawercontroller_reference(reinterpret_cast<t_drawercontroller *>(lone));
    }
    object_free(lone);
    // The closing is the only record: without an owner there was nobody to be told of an opening
    // or a deactivation.
    EXPECT_EQ(heard(), (std::vector<std::string>{"console close"}));
}

TEST_F(DrawerController, TitlesOpenTheirTabsAndViewsAreMadeOnce) {
    drawercontroller_clicked(x, title(DRAWER_TAB_QORWINDOW));
    EXPECT_EQ(active_name(), "Qor");
    drawercontroller_clicked(x, title(DRAWER_TAB_INSPECTOR));
    EXPECT_EQ(active_name(), "Inspector");
    // The inspector's hook opens the pane itself; the controller only keeps the view it returns,
    // which is why heard() below has no line for it.
    EXPECT_EQ(x->d_inspector, &g_info->ob);
    drawercontroller_search(x);
    drawercontroller_search(x);
    EXPECT_EQ(active_name(), "Search");
    drawercontroller_qorwindow(x);
    drawercontroller_clicked(x, title(DRAWER_TAB_LESSONS)); // opens nothing here
    EXPECT_EQ(heard(), (std::vector<std::string>{"owner open console", "owner open search",
                                                 "owner open search", "owner open console"}));
    // No tab of its own: the owner is the current tab view.
    EXPECT_EQ(g_info_calls, (std::vector<std::string>{"owner 0 1"}));
    Probe *tab = probe("tab");
    // From here the owner answers with a tab of its own, and the inspector must be opened for that
    // tab and not for the owner.
    owner->current = &tab->ob;
    // Any nonzero argument is meant as a flag: the 7 reaches the hook as 1.
    EXPECT_EQ(drawercontroller_inspector(x, 7), &g_info->ob);
    EXPECT_EQ(g_info_calls.back(), "tab 1 1");
}

TEST_F(DrawerController, MappingsAreMadeForTheCurrentTabsPatcherOnce) {
    // The tab gets a patcher different from the owner's, so the record shows which of the two the
    // mappings were made for.
    Probe *tab = probe("tab");
    Probe *tabpatcher = probe("tabpatcher");
    tab->patcher = &tabpatcher->ob;
    owner->current = &tab->ob;
    drawercontroller_mappings(x);
    drawercontroller_mappings(x);
    EXPECT_EQ(active_name(), "Mappings");
    // Two openings but only one "showmappings": the second time the view already made is opened
    // again.
    EXPECT_EQ(heard(), (std::vector<std::string>{"showmappings tabpatcher", "owner open mappingsview",
                                                 "owner open mappingsview"}));
    void *stored = nullptr;
    // The object behind the view is stored with the view, which then owns it. That is why the hook
    // made it as an untracked probe: TearDown must not free it as well.
    EXPECT_EQ(object_obex_lookup(&g_mappings->ob, gensym("##mappingswindow##"), &stored), QERR_NONE);
    EXPECT_EQ(name_of(stored), "mappings");
}

TEST_F(DrawerController, TabsWithoutAServiceOpenNothing) {
    // Empties the hooks again that SetUp has just filled, for the length of this test; each
    // opening has to cope with a null hook.
    HooksEmptied<FrameHooks> none(frame_hooks());
    drawercontroller_qorwindow(x);
    drawercontroller_search(x);
    drawercontroller_mappings(x);
    EXPECT_EQ(drawercontroller_inspector(x, 0), nullptr);
    EXPECT_TRUE(heard().empty());
}

TEST_F(DrawerController, AnAssociatedObjectThatHandlesTabClicksTakesThemOver) {
    Probe *assoc = probe("lesson");
    // The controller finds the associated object by asking the patcher of the current tab view,
    // here the owner's own patcher.
    patcher->assoc = &assoc->ob;
    assoc->handles = 1;
    drawercontroller_clicked(x, title(DRAWER_TAB_QORWINDOW));
    EXPECT_EQ(active_name(), "Qor"); // the title is still recorded
    // With the click handled there is no "owner open console" after this line.
    EXPECT_EQ(heard(), (std::vector<std::string>{"lesson tabclicked owner Qor"}));

    heard().clear();
    assoc->handles = 0; // declines: the controller opens the tab itself
    drawercontroller_clicked(x, title(DRAWER_TAB_QORWINDOW));
    EXPECT_EQ(heard(), (std::vector<std::string>{"lesson tabclicked owner Qor", "owner open console"}));
}

TEST_F(DrawerController, TheTabListIsTheAssociatedObjectsWhenItHasOne) {
    auto tabs = [&] {
        // The getter allocates the atoms because none are passed in, so they are freed here after
        // their names have been copied.
        qlong n = 0;
        atom *a = nullptr;
        std::vector<std::string> out;
        EXPECT_EQ(object_attr_getvalueof(controller, gensym("tabs"), &n, &a), QERR_NONE);
        for (qlong i = 0; i < n; i++)
            out.push_back(atom_getsym(a + i)->name);
        sysmem_freeptr(a);
        return out;
    };
    const std::vector<std::string> titles = {"Inspector", "Reference", "Qor", "Lessons",
                                             "Snapshots", "Mappings",  "Search"};
    EXPECT_EQ(tabs(), titles);
    Probe *assoc = probe("lesson");
    patcher->assoc = &assoc->ob;
    EXPECT_EQ(tabs(), titles); // its list is not readable
    // The list is asked for at each reading, so the same controller changes from its own titles to
    // the object's without being told.
    assoc->tabs = 1;
    EXPECT_EQ(tabs(), (std::vector<std::string>{"Lesson One", "Lesson Two"}));
    // The attribute can only be read; setting it must report an error.
    atom a;
    atom_setsym(&a, gensym("x"));
    EXPECT_NE(object_attr_setvalueof(controller, gensym("tabs"), 1, &a), QERR_NONE);
}

TEST_F(DrawerController, AViewWithAWidthOfItsOwnLeavesTheGlobalWidth) {
    // The width is shared by every controller and outlives the test, so it is put back at the end.
    const qlong saved = s_drawercontroller_width;
    s_drawercontroller_width = 400;
    atom a;
    // Each row starts from the global width the row before it left. With no width of its own the
    // view takes 300 and the global follows; with 250 of its own the 500 is dropped, 250 is read
    // back and the global is still 300; the last row moves it to 420.
    const struct {
        qlong own, set, read, global;
    } cases[] = {
        {0, 300, 300, 300},
        {250, 500, 250, 300},
        {0, 420, 420, 420},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.own);
        owner->drawerwidth = c.own;
        atom_setlong(&a, c.set);
        EXPECT_EQ(object_attr_setvalueof(controller, gensym("drawerwidth"), 1, &a), QERR_NONE);
        EXPECT_EQ(object_attr_getlong(controller, gensym("drawerwidth")), c.read);
        EXPECT_EQ(s_drawercontroller_width, c.global);
    }
    // Setting it with no value at all is an error and must leave the width at 420.
    EXPECT_NE(object_attr_setvalueof(controller, gensym("drawerwidth"), 0, nullptr), QERR_NONE);
    EXPECT_EQ(s_drawercontroller_width, 420);
    s_drawercontroller_width = saved;
}

// Without a class of that name no pane is made; with one, a page once
// named keeps its view.
TEST_F(DrawerController, ReferenceViewsAreReopenedUntilANewPageIsNamed) {
    {
        RefbarName nobody(false);
        drawercontroller_reference(x);
    }
    // The title is recorded although no pane could be made.
    EXPECT_EQ(active_name(), "Reference");
    // The owner appears twice because it receives the message and is also the current tab view.
    EXPECT_EQ(heard(), (std::vector<std::string>{"owner deactivate owner"}));

    heard().clear();
    // An unsaved patcher without a selection names no page: the second
    // opening shows the same view again.
    drawercontroller_reference(x);
    object *first = x->d_reference;
    ASSERT_NE(first, nullptr);
    drawercontroller_reference(x);
    EXPECT_EQ(x->d_reference, first);
    const std::string ref = name_of(first);
    // One bar and one view for two openings; only the "open" is sent again.
    EXPECT_EQ(heard(), (std::vector<std::string>{"refbar  page '' 0 owner", "makepatcherview 1",
                                                 "owner open " + ref, "owner open " + ref}));

    // A selection names its object's help page, which this system does
    // not have: the view is kept even in a saved patcher.
    heard().clear();
    patcher->filename = gensym("synth.qorpat");
    Probe *tab = probe("tab"), *box = probe("box"), *osc = probe("osc");
    // The page is sought through a chain: the tab's selected box, then the object that box holds.
    box->held = &osc->ob;
    tab->selected = &box->ob;
    owner->current = &tab->ob;
    drawercontroller_reference(x);
    EXPECT_EQ(x->d_reference, first);
    EXPECT_EQ(heard(), (std::vector<std::string>{"owner open " + ref}));

    // Without a selection, the saved patcher's file names a page: the old
    // view closes and a new bar is made for that name.
    heard().clear();
    tab->selected = nullptr;
    drawercontroller_reference(x);
    ASSERT_NE(x->d_reference, nullptr);
    EXPECT_NE(x->d_reference, first);
    // The four are the closing of the old view, the new bar, its "makepatcherview" and the
    // opening. Closing comes before the new bar is made.
    ASSERT_EQ(heard().size(), 4u);
    EXPECT_EQ(heard()[0], ref + " close");
    // Only the start of the line is compared: rfind with position 0 matches nowhere else.
    EXPECT_EQ(heard()[1].rfind("refbar synth", 0), 0u) << heard()[1];
    EXPECT_EQ(heard()[3], "owner open " + name_of(x->d_reference));
    EXPECT_EQ(active_name(), "Reference");
}

// The selected object names a page of its own: the new bar is made for
// it, and an object naming none gives the empty page.
TEST_F(DrawerController, ANewReferenceViewTakesThePageTheSelectedObjectNames) {
    Probe *tab = probe("tab"), *box = probe("box"), *osc = probe("osc");
    box->held = &osc->ob;
    tab->selected = &box->ob;
    owner->current = &tab->ob;
    // Named by the object inside the box, not by the box. It comes through as the page, while the
    // bar's name stays empty.
    osc->page = "osc_ownpage";
    heard().clear();
    drawercontroller_reference(x);
    ASSERT_FALSE(heard().empty());
    EXPECT_EQ(heard()[0], "refbar  page 'osc_ownpage' 0 owner");

    object_method(x->d_reference, gensym("close"));
    // The view was closed by hand, so the pointer is cleared too. Otherwise the next opening,
    // which names no page, would show the same view again and make no bar.
    x->d_reference = nullptr;
    osc->page = nullptr;
    heard().clear();
    drawercontroller_reference(x);
    ASSERT_FALSE(heard().empty());
    EXPECT_EQ(heard()[0], "refbar  page '' 0 owner");
}

TEST_F(DrawerController, FreeingClosesTheViewsItMadeAndForgetsTheActiveOne) {
    Probe *shown = probe("shown");
    atom a;
    atom_setobj(&a, &shown->ob);
    object_attr_setvalueof(controller, gensym("activeview"), 1, &a);
    EXPECT_EQ(x->d_activeview, &shown->ob);
    drawercontroller_qorwindow(x);
    drawercontroller_search(x);
    // Opened to show that it is left out below: the controller does not close the inspector's view
    // when it is freed.
    drawercontroller_inspector(x, 0);
    heard().clear();
    object_free(controller);
    // Freed already, so TearDown must not do it again.
    controller = nullptr;
    // The view set as active is not closed either, since the controller did not make it.
    EXPECT_EQ(heard(), (std::vector<std::string>{"console close", "search close"}));
}

TEST_F(DrawerController, AFreedActiveViewOrOwnerIsForgotten) {
    Probe *shown = probe("shown");
    atom a;
    atom_setobj(&a, &shown->ob);
    object_attr_setvalueof(controller, gensym("activeview"), 1, &a);
    // Off the list before it is freed, or TearDown would free it a second time.
    made().erase(std::find(made().begin(), made().end(), &shown->ob));
    object_free(&shown->ob);
    EXPECT_EQ(x->d_activeview, nullptr);
    Probe *other = probe("other");
    // Sent by hand as if another object had been freed; the controller has to compare the sender
    // before it forgets anything.
    drawercontroller_notify(x, gensym("x"), gensym("free"), &other->ob, nullptr);
    EXPECT_EQ(x->d_owner, &owner->ob); // a stranger's free is ignored
    made().erase(std::find(made().begin(), made().end(), &owner->ob));
    // A real free this time: the controller hears of it by notification and must drop the pointer,
    // because the calls that open tabs would send to it.
    object_free(&owner->ob);
    EXPECT_EQ(x->d_owner, nullptr);
    drawercontroller_qorwindow(x); // no receiver: nothing happens
    EXPECT_TRUE(heard().empty());
}

TEST_F(DrawerController, ThePreferencesAreDefinedWithTheirCategories) {
    // Preferences are attributes of the application object, so they are looked up on it.
    object *app = application_object_init();
    ASSERT_NE(app, nullptr);
    drawercontroller_initpreferences();
    drawercontroller_initpreferences(); // again: nothing more
    auto prop = [&](const char *name, const char *p) {
        // A property that is missing gives an empty string, so the comparison fails with a
        // readable message instead of reading through null.
        symbol *s = object_attr_attr_getsym(app, gensym(name), gensym(p));
        return std::string(s ? s->name : "");
    };
    const struct {
        const char *name, *label, *category;
        qlong invisible;
    } prefs[] = {
        {"newpatchershowsdrawer", "New Patcher Shows Sidebar", "Interface", 0},
        {"helppatchershowsdrawer", "Help Patcher Shows Sidebar", "Interface", 0},
        {"drawerwidth", "Patcher Drawer Width", "Drawer", 1},
    };
    for (const auto &p : prefs) {
        SCOPED_TRACE(p.name);
        ASSERT_NE(object_attr_get(app, gensym(p.name)), nullptr);
        // The label only has to contain the text, whereas the category must match exactly.
        EXPECT_NE(prop(p.name, "label").find(p.label), std::string::npos) << prop(p.name, "label");
        EXPECT_EQ(prop(p.name, "category"), p.category);
        EXPECT_EQ(object_attr_attr_getlong(app, gensym(p.name), gensym("invisible")), p.invisible);
    }
    const qlong saved = s_drawercontroller_width;
    // A preference writes straight through to the controller's static and reads back from it; no
    // controller has to exist.
    EXPECT_EQ(preferences_setlong("drawerwidth", 512), QERR_NONE);
    EXPECT_EQ(s_drawercontroller_width, 512);
    EXPECT_EQ(preferences_getlong("drawerwidth"), 512);
    s_drawercontroller_width = saved;
    EXPECT_EQ(preferences_setchar("helppatchershowsdrawer", 0), QERR_NONE);
    EXPECT_EQ(s_drawercontroller_helppatchershowsdrawer, 0);
    // Switched both ways, so that one of the two must be a real change whatever the flag was
    // before. It is left on.
    EXPECT_EQ(preferences_setchar("helppatchershowsdrawer", 1), QERR_NONE);
    EXPECT_EQ(s_drawercontroller_helppatchershowsdrawer, 1);
}

} // namespace
} // namespace qor::test
