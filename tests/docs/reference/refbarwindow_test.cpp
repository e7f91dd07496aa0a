// The reference window with stand-ins for the owner view, its current tab
// and the window holding them, and the real application object: the pane
// of a "box" patcher and of a patcher whose namespace is bound to a
// dictionary, following the active window and the selection (none, one,
// two boxes, drags), back and forward, the commands' enable states, the
// search field, links and documents, the layout with and without details,
// and the window staying attached to the application after an operator
// list.
#include "tests/patcher/patcher_fixture.h"

#include "docs/markup/markup.h"
#include "docs/reference/refbar_box.h"
#include "docs/reference/refbarwindow.h"
#include "docs/reference/refpage.h"
#include "objects/objects_entries.h"
#include "support/application_scope.h"
#include "support/class_helpers.h"
#include "support/headless_view.h"
#include "support/object_box.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/boxtext.h"
#include "qor/dictionary.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/patcherview.h"
#include "qor/scheduler.h"
#include "qor/sysmem.h"

#include <string>
#include <vector>

namespace qor::test {
namespace {

symbol *sym(const char *text) { return gensym(text); }

using Log = std::vector<std::string>;

// Owner view, tab view, holder window and document recorder in one class.
struct Probe {
    object ob;
    // Put before the logged message, so one shared log tells which probe was called. The pointer
    // is kept, not copied.
    const char *name;
    object *patcher;                // "patcher"
    object *current;                // "currenttabpatcherview"
    object *holder;                 // "getholder"
    object *assoc;                  // "getassoc"
    // Points to the fixture's vector, so a test changes the selection by assigning to it. Null
    // reads as nothing selected.
    std::vector<object *> *selected; // "selectedboxes"
    // Shared by the fixture's probes, which keeps the calls to different ones in a single order.
    Log *log;
    void *obex;
};

// This one and the holder's answer through the pointer passed in, whereas on_assoc returns its
// object. Each has to match the way its message is called.
void on_current(Probe *x, object **out) { *out = x->current; }
void on_holder(Probe *x, object **out) { *out = x->holder; }
void *on_assoc(Probe *x) { return x->assoc; }
void on_docview(Probe *x, object *) { x->log->push_back(std::string(x->name) + " setdocwindowview"); }
void on_closesidebar(Probe *x) { x->log->push_back(std::string(x->name) + " closesidebar"); }
// Records only the first atom, the document to open, and "?" when the message comes without
// arguments.
void on_showdoc(Probe *x, symbol *, qlong argc, atom *argv) {
    x->log->push_back(std::string("showdoc ") + (argc > 0 ? atom_getsym(argv)->name : "?"));
}

// The getter behind "selectedboxes". It reads the vector at the moment it is asked, so a test sets
// `selection` first and sends the notice afterwards.
qerr get_selected(Probe *x, object *, qlong *argc, atom **argv) {
    const qlong n = x->selected ? qlong(x->selected->size()) : 0;
    // Asks for at least one atom so that an empty selection still gives a valid array; the true
    // count is written at the end, and is 0 in that case.
    if (atom_alloc_array(n ? n : 1, argc, argv, nullptr) != QERR_NONE)
        return QERR_OUTOFMEM;
    for (qlong i = 0; i < n; ++i)
        atom_setobj(*argv + i, (*x->selected)[size_t(i)]);
    *argc = n;
    return QERR_NONE;
}

// One class plays every role, told apart by the fields each probe has set. It is built once and
// shared by all tests.
qorclass *probe_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("rbw_test_probe", nullptr, nullptr, sizeof(Probe), nullptr, 0);
        class_addmethod(k, M(on_current), "currenttabpatcherview", ATOM_CANT, 0);
        class_addmethod(k, M(on_holder), "getholder", ATOM_CANT, 0);
        class_addmethod(k, M(on_assoc), "getassoc", ATOM_CANT, 0);
        class_addmethod(k, M(on_docview), "setdocwindowview", ATOM_CANT, 0);
        class_addmethod(k, M(on_closesidebar), "closesidebar", 0);
        class_addmethod(k, M(on_showdoc), "showdoc", ATOM_GIMME, 0);
        // Read straight from the field, unlike "selectedboxes", which goes through its own getter
        // and so is given no field offset.
        class_addattr(k, attr_offset_new(sym("patcher"), sym("object"), 0, nullptr, nullptr,
                                         offsetof(Probe, patcher)));
        class_addattr(k, attr_offset_new(sym("selectedboxes"), sym("object"), 0, M(get_selected), nullptr, 0));
        // Tells the class where its instances keep the `obex` pointer.
        class_obexoffset_set(k, offsetof(Probe, obex));
        class_register(sym("nobox"), k);
        return k;
    }();
    return c;
}

// Three items in "math" and an empty "logic". Each digest reads like "the abs of its input", so
// "input" matches all three by digest and "tan" only one.
dictionary *operators() {
    dictionary *d = dictionary_new();
    dictionary *math = dictionary_new();
    for (const char *name : {"abs", "tan", "cos"}) {
        dictionary *e = dictionary_new();
        dictionary_appendsym(e, sym("digest"), sym((std::string("the ") + name + " of its input").c_str()));
        dictionary_appenddictionary(math, sym(name), reinterpret_cast<object *>(e));
    }
    dictionary_appenddictionary(d, sym("math"), reinterpret_cast<object *>(math));
    dictionary_appenddictionary(d, sym("logic"), reinterpret_cast<object *>(dictionary_new()));
    return d;
}

class RefbarWindow : public PatcherTest {
protected:
    MessageThreadForTest toolkit;
    // Declared after the toolkit, so it is constructed after it and destroyed before it. It
    // supplies the application object whose "activewindow" the windows follow.
    ApplicationScope scope;
    void SetUp() override {
        PatcherTest::SetUp();
        // These classes are registered before a window is made, since its pane is built from boxes
        // created by class name.
        patcherview_initclass();
        comment_initclass();
        panel_initclass();
        markup_initclass();
        refbar_initclass();
        refbarwindow_initclass();
        ops = operators();
        space = sym("rbw_yez");
        // Binds the symbol to the dictionary, which is how a namespace leads to its operator list.
        space->thing = &ops->d_ob;
        document = patcher();
        holder = probe("holder");
        tab = probe("tab");
        owner = probe("owner");
        // The current tab and its owner both answer the same document, so the window finds one
        // namespace whichever it asks.
        tab->patcher = owner->patcher = document;
        owner->current = &tab->ob;
        owner->holder = &holder->ob;
        // Only the tab has a selection; the owner and the holder report none.
        tab->selected = &selection;
        // Starts with no active window, so that activate() is a real change of the attribute.
        object_attr_setobj(scope.app(), sym("activewindow"), nullptr);
    }
    // The order matters: windows go first, while the owner, document and dictionary they refer to
    // still exist. The queue then runs what they left, the symbol is unbound before its dictionary
    // is freed, and the probes go last.
    void TearDown() override {
        for (object *w : windows)
            object_free(w);
        sched_dequeue();
        object_attr_setobj(scope.app(), sym("activewindow"), nullptr);
        space->thing = nullptr;
        object_free(ops);
        PatcherTest::TearDown();
        for (object *p : probes)
            object_free(p);
    }
    // Sets only the name and the log; a test fills in the roles it needs. The probe stays in the
    // list until TearDown frees it.
    Probe *probe(const char *name) {
        auto *p = static_cast<Probe *>(object_alloc(probe_class()));
        p->name = name;
        p->log = &log;
        probes.push_back(&p->ob);
        return p;
    }
    // Called before make(), since the window chooses its pane from the document's namespace when
    // it is created.
    void with_namespace(symbol *ns) { object_attr_setsym(document, sym("classnamespace"), ns); }
    // Makes a window for the fixture's owner and leaves it to TearDown to free. Callers must check
    // the answer, which is null when the window could not be made.
    _refbarwindow *make(symbol *name = sym(""), symbol *page = nullptr) {
        auto *w = static_cast<_refbarwindow *>(object_new(sym("nobox"), sym("refbarwindow"), name, page, 0, &owner->ob));
        if (w) {
            windows.push_back(&w->ob);
            // The view is shown by hand, as no real drawer or window does it here.
            if (w->view)
                patcherview_set_visible(w->view, 1);
        }
        return w;
    }
    // Sends a notice straight to the window, without an attachment in between. With an attribute's
    // name the data is that attribute's object, as in a real "attr_modified"; drag notices carry
    // null.
    void notify(_refbarwindow *w, object *sender, const char *message, const char *attr = nullptr) {
        object *data = attr ? object_attr_get(sender, sym(attr)) : nullptr;
        object_method(w, sym("notify"), sym("rbw"), sym(message), sender, data);
    }
    // The owner's window comes to the front.
    void activate(_refbarwindow *) { object_attr_setobj(scope.app(), sym("activewindow"), &holder->ob); }
    bool enabled(_refbarwindow *w, const char *command) { return object_commandenabled(w, sym(command)) != 0; }
    // Reduces a history list to its names, from front to back, so that it can be compared with a
    // list of words.
    static std::vector<std::string> entries(const std::deque<RefbarHistoryEntry> *list) {
        std::vector<std::string> out;
        for (const RefbarHistoryEntry &e : *list)
            out.push_back(e.name->name);
        return out;
    }
    // The text attribute may come back as several atoms, which are joined with single spaces. A
    // pane without a caption gives "", and an atom that is no symbol shows as "?".
    static std::string caption(_refbarwindow *w) {
        qlong ac = 0;
        atom *av = nullptr;
        std::string text;
        if (w->caption && object_attr_getvalueof(w->caption, sym("text"), &ac, &av) == QERR_NONE) {
            for (qlong i = 0; i < ac; ++i)
                text += std::string(i ? " " : "") + (atom_gettype(av + i) == ATOM_SYM ? atom_getsym(av + i)->name : "?");
            // The array was allocated by the getter and belongs to the caller.
            sysmem_freeptr(av);
        }
        return text;
    }

    dictionary *ops = nullptr;
    symbol *space = nullptr;
    object *document = nullptr;
    Probe *holder = nullptr, *tab = nullptr, *owner = nullptr;
    std::vector<object *> selection, windows, probes;
    Log log;
};

TEST_F(RefbarWindow, ABoxPatchersPaneIsEmptyButForItsTitle) {
    _refbarwindow *w = make();
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->patcher, nullptr);
    EXPECT_EQ(object_attr_getsym(w->patcher, sym("title")), sym("Documentation"));
    EXPECT_EQ(object_attr_getsym(w->patcher, sym("toolbarid")), sym("refbar"));
    EXPECT_EQ(w->caption, nullptr);
    EXPECT_EQ(w->bar, nullptr);
    EXPECT_EQ(w->details, nullptr);
    // The document was given no namespace here, so the window falls back on "box", which has no
    // operator list to show.
    EXPECT_EQ(w->classnamespace, sym("box"));
    EXPECT_FALSE(enabled(w, "refbar_help"));
    EXPECT_FALSE(enabled(w, "refbar_ref"));
    EXPECT_FALSE(enabled(w, "refbar_back"));
    EXPECT_TRUE(enabled(w, "closesidebar"));
    // Compares the whole log: making the window tells the owner about its view once, and tells
    // nobody else anything.
    EXPECT_EQ(log, Log({"owner setdocwindowview"}));
    // The drawer asks for a view without a window, which replaces the first.
    object *first = w->view;
    // The 1 is a flag passed in a pointer argument: it asks for a view without a window.
    auto *again = static_cast<object *>(object_method(w, sym("makepatcherview"), reinterpret_cast<void *>(1)));
    EXPECT_NE(again, nullptr);
    EXPECT_EQ(w->view, again);
    // The replacement view must name this window as its owner, just as a first view would.
    EXPECT_EQ(object_attr_getobj(again, sym("owner")), w);
    (void)first;
}

TEST_F(RefbarWindow, ABoundNamespaceShowsItsOperatorList) {
    with_namespace(space);
    _refbarwindow *w = make();
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->bar, nullptr);
    EXPECT_EQ(caption(w), "operator list");
    // "logic" is counted although it is empty: the window hands over every category and leaves
    // hiding to the bar.
    ASSERT_EQ(w->bar->categorycount, 2);
    EXPECT_EQ(w->bar->categories[0]->name, sym("math"));
    EXPECT_EQ(w->bar->categories[1]->name, sym("logic"));
    EXPECT_EQ(w->bar->classnamespace, space);
    EXPECT_NE(w->details, nullptr);
    EXPECT_NE(w->panel, nullptr);
    // The reference command is enabled by the list alone, while help stays off because no object
    // is being shown.
    EXPECT_TRUE(enabled(w, "refbar_ref"));
    EXPECT_FALSE(enabled(w, "refbar_help"));
    // The search field filters the bar by names and digests.
    object_method(w, sym("performsearch"), const_cast<char *>("tan"));
    // Only "tan" has the text in its name or digest.
    EXPECT_EQ(w->bar->categories[0]->visiblecount, 1);
    object_method(w, sym("performsearch"), const_cast<char *>("input"));
    EXPECT_EQ(w->bar->categories[0]->visiblecount, 3);
    object_method(w, sym("performsearch"), const_cast<char *>("Input"));
    // The search distinguishes capitals, so "Input" finds nothing where "input" found all three.
    EXPECT_EQ(w->bar->categories[0]->visiblecount, 0);
}

TEST_F(RefbarWindow, ANamespaceBoundToSomethingElseGivesNoList) {
    symbol *other = sym("rbw_notadictionary");
    // A probe is an object but no dictionary, so having something bound is not enough to give a
    // list.
    other->thing = &tab->ob;
    with_namespace(other);
    _refbarwindow *w = make();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->bar, nullptr);
    // Symbols outlive the test, so the binding is undone before the probe it points to is freed.
    other->thing = nullptr;
    with_namespace(sym("rbw_unbound"));
    // This symbol is bound to nothing at all, the second way to have no list.
    _refbarwindow *v = make();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->bar, nullptr);
}

TEST_F(RefbarWindow, TheSelectionOfTheFollowedTabDecidesThePage) {
    // Boxes of the "box" classes, made before the patcher's namespace moves.
    object *a = newobject_sprintf(document, "@qorclass markup @patching_rect 0 0 50 50");
    object *b = newobject_sprintf(document, "@qorclass markup @patching_rect 0 0 50 50");
    ASSERT_NE(a, nullptr);
    with_namespace(space);
    _refbarwindow *w = make();
    ASSERT_NE(w, nullptr);
    // Without this the window follows no tab, and the selection notices below would not concern
    // it.
    activate(w);
    ASSERT_EQ(w->followed, &tab->ob) << "the owner's window is active: its current tab is followed";

    // One box: the page of its description, here its class's.
    selection = {a};
    notify(w, &tab->ob, "attr_modified", "selectedboxes");
    // The expected name goes through the same mapping the window uses, so the test does not fix
    // the page name itself.
    EXPECT_EQ(w->currentname, object_refpage_objname2objname(sym("markup")));
    EXPECT_EQ(w->currentrefname, sym(""));
    // The history holds the pages left behind, both operator lists; the page now shown is not in
    // it.
    EXPECT_EQ(entries(w->back), std::vector<std::string>({"operators", "operators"}));

    // Two boxes: nothing changes.
    selection = {a, b};
    notify(w, &tab->ob, "attr_modified", "selectedboxes");
    // Neither a page nor a history entry results from two boxes, so the page of `a` stays.
    EXPECT_EQ(w->back->size(), 2u);

    // None: the operator list again, and the forward list emptied.
    w->forward->push_front({sym("stale"), nullptr});
    selection.clear();
    notify(w, &tab->ob, "attr_modified", "selectedboxes");
    // A null name stands for the operator list, which is not the page of an object.
    EXPECT_EQ(w->currentname, nullptr);
    EXPECT_EQ(w->back->size(), 3u);
    // Going to a new page drops the forward list, including the entry put there by hand above.
    EXPECT_TRUE(w->forward->empty());

    // While dragging the selection is not followed; the drag's end looks once.
    notify(w, &tab->ob, "startdrag");
    selection = {b};
    notify(w, &tab->ob, "attr_modified", "selectedboxes");
    // The selection notice arrived during the drag and was passed over, though `b` was already
    // selected.
    EXPECT_EQ(w->currentname, nullptr);
    notify(w, &tab->ob, "enddrag");
    // The drag's end reads the selection as it is then. The page comes from the object inside the
    // box, whose class may differ from that of the box.
    EXPECT_EQ(w->currentname, object_refpage_objname2objname(object_classname(jbox_get_object(b))));
}

TEST_F(RefbarWindow, BackAndForwardMoveOperatorPagesBetweenTheLists) {
    with_namespace(space);
    _refbarwindow *w = make();
    ASSERT_NE(w, nullptr);
    // The message takes a count and an array: the 1 travels as a pointer, and the atom is static
    // so that it still exists after the lambda returns.
    object_method(w, sym("linkshowoperators"), reinterpret_cast<void *>(1), [] {
        static atom a;
        atom_setsym(&a, gensym("operators"));
        return &a;
    }());
    // The first list, shown when the window was made, becomes the single entry to go back to.
    ASSERT_EQ(entries(w->back), std::vector<std::string>({"operators"}));
    EXPECT_TRUE(enabled(w, "refbar_back"));
    EXPECT_FALSE(enabled(w, "refbar_fwd"));
    object_handlecommand(w, sym("refbar_back"), nullptr, nullptr, nullptr);
    // Going back takes the entry off one list and puts the page being left on the other, so the
    // total stays one.
    EXPECT_EQ(entries(w->forward), std::vector<std::string>({"operators"}));
    EXPECT_TRUE(w->back->empty());
    EXPECT_NE(w->bar, nullptr);
    EXPECT_TRUE(enabled(w, "refbar_fwd"));
    object_handlecommand(w, sym("refbar_fwd"), nullptr, nullptr, nullptr);
    EXPECT_EQ(entries(w->back), std::vector<std::string>({"operators"}));
    // Going forward is the exact reverse: the entry is on the back list again and nothing is left
    // ahead.
    EXPECT_TRUE(w->forward->empty());
}

TEST_F(RefbarWindow, TheWindowKeepsFollowingTheActiveWindowAfterAnOperatorList) {
    with_namespace(space);
    _refbarwindow *w = make();
    ASSERT_NE(w, nullptr);
    // Shows the list a second time on a living window; the following must survive the pane being
    // filled again.
    qor::refbarwindow_showoperators(w);
    Probe *other = probe("other tab");
    other->patcher = document;
    // The owner's current tab changes before the activation, so a window that had remembered the
    // first tab would be caught.
    owner->current = &other->ob;
    // Set through the attribute, heard through the registry.
    activate(w);
    EXPECT_EQ(w->followed, &other->ob);
}

TEST_F(RefbarWindow, LinksAndDocumentsShowPagesAndOpenFilesOnTheSearchPath) {
    _refbarwindow *w = make();
    ASSERT_NE(w, nullptr);
    // Turns words into symbol atoms. The vector owns them, so each one is held in a variable while
    // its message runs.
    auto atoms = [](std::initializer_list<const char *> words) {
        std::vector<atom> out(words.size());
        size_t i = 0;
        for (const char *word : words)
            atom_setsym(&out[i++], gensym(word));
        return out;
    };
    std::vector<atom> link = atoms({"link", "type", "refpage", "name", "foo~"});
    // The count is cast to a pointer because the message takes its arguments as untyped values.
    object_method(w, sym("linkaction"), reinterpret_cast<void *>(link.size()), link.data());
    EXPECT_EQ(w->currentname, sym("foo~"));
    EXPECT_EQ(w->currentrefname, sym(""));
    // The short form of a link: the word "object" and a name, without key and value pairs.
    std::vector<atom> obj = atoms({"object", "bar~"});
    object_method(w, sym("linkaction"), reinterpret_cast<void *>(obj.size()), obj.data());
    EXPECT_EQ(w->currentname, sym("bar~"));

    TempFolder folder("qor_refbarwindow");
    // The document is found by its name plus the ending of its type, so an empty element is
    // content enough.
    folder.put("rbw_intro.qorvig.xml", "<vignette/>");
    int16_t path = 0;
    ASSERT_EQ(path_frompathname((folder.dir + "/").c_str(), &path, nullptr), QERR_NONE);
    // Kept so that the end of the test can put the search path back for the tests after it.
    const int16_t previous = path_getdefault();
    path_setdefault(path, 0);
    // The application is reached through the symbol "qor". Binding a probe there lets "showdoc" be
    // recorded instead of opening a document; the real object is bound again below.
    object *app = sym("qor")->thing;
    Probe *recorder = probe("app");
    sym("qor")->thing = &recorder->ob;
    log.clear();
    // Type and name together make the file name: "vignette" and "rbw_intro" give
    // "rbw_intro.qorvig.xml".
    std::vector<atom> vignette = atoms({"type", "vignette", "name", "rbw_intro"});
    object_method(w, sym("showdoc"), reinterpret_cast<void *>(vignette.size()), vignette.data());
    ASSERT_EQ(log.size(), 1u);
    // Searched for as a part of the text, since the name may be sent with its folder in front.
    EXPECT_NE(log[0].find("rbw_intro.qorvig.xml"), std::string::npos) << log[0];

    // A document the search does not find sends nothing and says which.
    log.clear();
    PostCapture cap;
    std::vector<atom> missing = atoms({"type", "tutorial", "name", "rbw_nowhere"});
    object_method(w, sym("showdoc"), reinterpret_cast<void *>(missing.size()), missing.data());
    EXPECT_TRUE(log.empty());
    // The message names the complete file that was looked for, with the ending that belongs to
    // "tutorial".
    EXPECT_TRUE(cap.contains("rbw_nowhere.qortut.xml"));
    std::vector<atom> untyped = atoms({"name", "rbw_intro"});
    object_method(w, sym("showdoc"), reinterpret_cast<void *>(untyped.size()), untyped.data());
    // Without a type there is no ending to add, so nothing is sent even though a document of that
    // name exists.
    EXPECT_TRUE(log.empty());
    sym("qor")->thing = app;
    // A negative value takes a call of its own to restore; other values are set in the ordinary
    // way.
    if (previous < 0)
        path_restoredefault(previous);
    else
        path_setdefault(previous, 0);
}

TEST_F(RefbarWindow, TheLayoutGivesTheBarTheRoomTheDetailsLeave) {
    with_namespace(space);
    _refbarwindow *w = make();
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->bar, nullptr);
    qrect size = {};
    ASSERT_EQ(patcherview_get_rect(w->view, &size), QERR_NONE);
    const double W = size.width, H = size.height;
    // The checks below subtract 153 from the height, so a lower view would give the bar no room
    // and make them meaningless.
    ASSERT_GT(H, 153);
    qor::refbarwindow_resized(w);
    qrect r = {};
    ASSERT_EQ(jbox_get_rect_for_view(&w->bar->b.b_ob, w->view, &r), QERR_NONE);
    EXPECT_EQ(r.y, 33);
    EXPECT_EQ(r.width, W);
    // The 153 are 33 above the bar and 120 below it. In a view 500 high the bar is 347 high and
    // ends at 380, and the details start at 381.
    EXPECT_EQ(r.height, H - 153);
    ASSERT_EQ(jbox_get_rect_for_view(w->details, w->view, &r), QERR_NONE);
    EXPECT_EQ(r.y, H - 119);
    EXPECT_EQ(object_attr_getchar(w->details, sym("hidden")), 0);

    object_attr_setchar(w, sym("showdetails"), 0);
    ASSERT_EQ(jbox_get_rect_for_view(&w->bar->b.b_ob, w->view, &r), QERR_NONE);
    EXPECT_EQ(r.height, H - 153) << "the attribute alone moves nothing";
    qor::refbarwindow_resized(w);
    ASSERT_EQ(jbox_get_rect_for_view(&w->bar->b.b_ob, w->view, &r), QERR_NONE);
    // With the details hidden the bar takes everything below its top: 467 in a view 500 high,
    // where it had 347.
    EXPECT_EQ(r.height, H - 33);
    EXPECT_EQ(object_attr_getchar(w->details, sym("hidden")), 1);
    EXPECT_EQ(object_attr_getchar(w->panel, sym("hidden")), 1);
    ASSERT_EQ(jbox_get_rect_for_view(w->details, w->view, &r), QERR_NONE);
    EXPECT_EQ(r.y, H - 119) << "hidden boxes keep their place";
}

TEST_F(RefbarWindow, CloseSidebarGoesToTheFollowedView) {
    _refbarwindow *w = make();
    ASSERT_NE(w, nullptr);
    activate(w);
    // Making the window has already logged a message to the owner, which would spoil the
    // comparison below.
    log.clear();
    object_handlecommand(w, sym("closesidebar"), nullptr, nullptr, nullptr);
    // The command reaches the owner's current tab, once, and neither the owner nor the holder
    // window.
    EXPECT_EQ(log, Log({"tab closesidebar"}));
}

} // namespace
} // namespace qor::test
