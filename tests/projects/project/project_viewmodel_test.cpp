/*
** tests/projects/project/project_viewmodel_test.cpp
** The project as its view's model, through the messages the view sends:
** categories and items with unknown ones changing nothing, dependencies
** under their patchers, dropped files and folders, drags with roles and
** sort modes, the item and header menus for each item state and what
** their entries do, the details text, the selection kept over a rebuild,
** and the window's layout. A stand-in view box records what it is told.
*/
#include "project_fixture.h"

#include "files/loading/loading_hooks.h"
#include "files/paths/path_internal.h"
#include "files/search/path_cache.h"
#include "qor/pathlist.h"

#include "projects/project/project_view_model.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/jdrag.h"
#include "qor/path.h"
#include "qor/sysmem.h"

#include <cstring>
#include <filesystem>
#include <map>

namespace {

using namespace qor::test::projects;
using qor::project::DataSpec;
using qor::project::ImplicitItem;
using qor::project::ProjectRecord;
namespace fs = std::filesystem;

// What a view box, a separator or a details box is told.
struct StandIn {
    // This has to stay the first member: the tests pass &view->ob as an object, and the methods
    // below receive that same pointer as a StandIn.
    object ob;
    symbol *dragrole;
    symbol *filtertext;
    double rect[4];
    qlong hidden;
    // Counts how often the view was told to drop its selection.
    qlong deselected;
    // The two restored fields record what the project sends with restoreselection. The two
    // selected fields run the other way: a test fills them in and getselection hands them to the
    // project.
    symbol *restoredcategory;
    symbol *restoredname;
    symbol *selectedcategory;
    symbol *selectedname;
    symbol *name;
};
qorclass *s_standin = nullptr;

void standin_deselect(StandIn *x) { x->deselected++; }
void standin_restore(StandIn *x, symbol *c, symbol *n) {
    x->restoredcategory = c;
    x->restoredname = n;
}
void standin_getselection(StandIn *x, void **c, symbol **n) {
    *c = x->selectedcategory;
    *n = x->selectedname;
}
void standin_nothing(StandIn *) {}
void standin_setname(StandIn *x, symbol *n) { x->name = n; }
void standin_getname(StandIn *x, symbol **n) { *n = x->name; }

// Makes the class on first use, then creates each instance by its registered name. The constructor
// reads s_standin when it runs, not when the class is defined, so s_standin must be assigned
// before the object_new at the end.
StandIn *standin() {
    if (!s_standin) {
        qorclass *c = class_new("projectviewstandin", reinterpret_cast<method>(+[]() -> void * {
                                    return object_alloc(s_standin);
                                }),
                                nullptr, sizeof(StandIn), nullptr, 0);
        class_addmethod(c, reinterpret_cast<method>(standin_deselect), "deselect", 0);
        // Methods that take arguments are marked ATOM_CANT, because they receive raw pointers and
        // out-pointers as they are; the ones without arguments are registered with 0.
        class_addmethod(c, reinterpret_cast<method>(standin_restore), "restoreselection",
                        ATOM_CANT, 0);
        class_addmethod(c, reinterpret_cast<method>(standin_getselection), "getselection",
                        ATOM_CANT, 0);
        class_addmethod(c, reinterpret_cast<method>(standin_nothing), "refresh", 0);
        class_addmethod(c, reinterpret_cast<method>(standin_setname), "setname", ATOM_CANT, 0);
        class_addmethod(c, reinterpret_cast<method>(standin_getname), "getname", ATOM_CANT, 0);
        // The attributes are bound to offsets in StandIn, so whatever the project sets on its view
        // box, separator or details box lands directly in a field the test can compare. The other
        // way round, a test sets dragrole as a plain field and the project reads it as an
        // attribute.
        class_addattr(c, attr_offset_new(gensym("dragrole"), gensym("symbol"), 0, nullptr, nullptr,
                                         offsetof(StandIn, dragrole)));
        class_addattr(c, attr_offset_new(gensym("filtertext"), gensym("symbol"), 0, nullptr,
                                         nullptr, offsetof(StandIn, filtertext)));
        class_addattr(c, attr_offset_array_new(gensym("patching_rect"), gensym("float64"), 4, 0,
                                               nullptr, nullptr, 0, offsetof(StandIn, rect)));
        class_addattr(c, attr_offset_new(gensym("hidden"), gensym("long"), 0, nullptr, nullptr,
                                         offsetof(StandIn, hidden)));
        class_register(gensym("nobox"), c);
        s_standin = c;
    }
    return static_cast<StandIn *>(object_new(gensym("nobox"), gensym("projectviewstandin")));
}

// Opens a project with three items and drives it through the messages a view would send. The
// helpers turn the untyped arguments and results into plain values and free the arrays the project
// hands out, so most tests can compare whole lists of names.
class ProjectViewModel : public ProjectFixture {
protected:
    void SetUp() override {
        ProjectFixture::SetUp();
        jdrag_initclass();
        if (!path_getcache())
            path_buildcache();
        fileformat_add(gensym(".wav"), gensym("WAVE"), 0, gensym("WAVE audio"),
                       gensym("audiofile"));
        // The files are written before the project opens, and autoorganize is 0 so that they stay
        // where they are put. The order in which they are added matters: tests expect main.qorpat
        // before Other.qorpat, and main.qorpat is the one opened with the project.
        put("Beat/patchers/main.qorpat", kEmptyPatcher);
        put("Beat/patchers/Other.qorpat", kEmptyPatcher);
        put("Beat/media/kick.wav", "RIFF");
        p = open("Beat", "Beat.qorproj", R"({ "autoorganize" : 0 })");
        ASSERT_NE(p, nullptr);
        x = rec(p);
        ASSERT_EQ(qor::project::project_add_file(x, "main.qorpat", folder("Beat/patchers"),
                                                 nullptr, nullptr), 1);
        ASSERT_EQ(qor::project::project_add_file(x, "Other.qorpat", folder("Beat/patchers"),
                                                 nullptr, nullptr), 1);
        ASSERT_EQ(qor::project::project_add_file(x, "kick.wav", folder("Beat/media"), nullptr,
                                                 nullptr), 1);
    }
    void TearDown() override {
        if (x)
            x->viewbox = x->detailtext = x->detailseparator = x->windowpatcher = nullptr;
        for (StandIn *s : standins)
            object_free(s);
        for (int16_t f : global)
            path_removepath(f);
        qor::path_cleardefault();
        ProjectFixture::TearDown();
    }
    StandIn *made_standin() {
        standins.push_back(standin());
        return standins.back();
    }
    // Always passes five arguments, with null for those the caller leaves out. Whole numbers go in
    // through arg and come back through num, since a message carries nothing but pointer-sized
    // values.
    void *msg(const char *name, void *a = nullptr, void *b = nullptr, void *c = nullptr,
              void *d = nullptr, void *e = nullptr) {
        return object_method(p, gensym(name), a, b, c, d, e);
    }
    static qlong num(void *v) { return qlong(reinterpret_cast<intptr_t>(v)); }
    static void *arg(qlong v) { return reinterpret_cast<void *>(intptr_t(v)); }
    // Folds the names and the status into one list, so that a single comparison checks both: a
    // status other than 0 is appended as text, and an empty category gives just "<-1>".
    std::vector<std::string> items(const char *message, const char *category) {
        // The negative start keeps the loop from running when the message fails without writing a
        // count.
        qlong count = -9;
        atom *atoms = nullptr;
        const qlong r = num(msg(message, gensym(category), &count, &atoms));
        std::vector<std::string> names;
        for (qlong i = 0; i < count; i++)
            names.push_back(atom_getsym(atoms + i)->name);
        if (atoms)
            sysmem_freeptr(atoms);
        if (r != 0)
            names.push_back("<" + std::to_string(r) + ">");
        return names;
    }
    // An item the project does not know leaves no entries, so the result is an empty list. Only
    // the array is freed here; the entries are symbols and stay.
    std::vector<std::string> menu(const char *category, const char *name) {
        qlong count = 0;
        symbol **entries = nullptr;
        msg("getcontextualmenu", gensym(category), gensym(name), &count, &entries);
        std::vector<std::string> texts;
        for (qlong i = 0; i < count; i++)
            texts.push_back(entries[i]->name);
        if (entries)
            sysmem_freeptr(entries);
        return texts;
    }
    // Needs the right category and the exact spelling, and answers null otherwise. Tests that use
    // the result straight away rely on the item being there.
    DataSpec *item(const char *category, const char *name) {
        return qor::project::view_item(x, gensym(category), gensym(name));
    }
    // Makes one item a dependency of another by writing its parents table directly, without
    // loading a patcher. The table is created on first need, as an item without parents has none.
    // Both names are looked up in any letter case, but the key is the parent's name as given here,
    // so it should be spelled as the item is. An ASSERT that fails in here leaves only this
    // helper, not the test.
    void parent(const char *child, const char *of) {
        DataSpec *d = qor::project::item_find_anycase(x, child);
        ASSERT_NE(d, nullptr);
        if (!d->parents)
            d->parents = new qor::project::ParentTable;
        (*d->parents)[gensym(of)] = qor::project::item_find_anycase(x, of);
    }
    // Brings a path under the temporary folder into the slash style and rooted form that the
    // project answers with, so that the two strings can be compared directly.
    std::string full(const std::string &name) {
        char out[PATH_CHARS_MAX] = "";
        path_nameconform(temp.full(name).c_str(), out, PATH_STYLE_SLASH, PATH_TYPE_ROOT);
        return out;
    }

    // A folder the global search finds files in.
    void on_search_path(const std::string &name) {
        const int16_t f = folder(name);
        path_build(path_searchlist(), f, 0);
        global.push_back(f);
    }

    object *p = nullptr;
    ProjectRecord *x = nullptr;
    std::vector<int16_t> global;
    std::vector<StandIn *> standins;
};

TEST_F(ProjectViewModel, CategoriesAndTheirItemsWithUnknownOnesAnsweringNothing) {
    EXPECT_EQ(num(msg("getnumcategories")), 6);
    const char *names[] = {"Patchers", "Media", "Code", "Data", "Externals", "Other"};
    for (qlong i = 0; i < 6; i++) {
        void *ref = msg("getcategoryreference", arg(i));
        ASSERT_NE(ref, nullptr) << i;
        const char *header = nullptr;
        msg("getcategoryheadername", ref, &header);
        EXPECT_STREQ(header, names[i]);
        EXPECT_EQ(msg("getcategoryheadericon", ref, &header), nullptr);
    }
    // The valid indexes run from 0 to 5. The values just outside, -1 and 6, give a null reference.
    EXPECT_EQ(msg("getcategoryreference", arg(-1)), nullptr);
    EXPECT_EQ(msg("getcategoryreference", arg(6)), nullptr);
    EXPECT_EQ(items("getitemsforcategory", "patchers"),
              (std::vector<std::string>{"main.qorpat", "Other.qorpat"}));
    // "code" exists but holds nothing, while "nosuch" does not exist; the list message answers -1
    // to both. The count message used next has no error value and says 0.
    EXPECT_EQ(items("getitemsforcategory", "code"), (std::vector<std::string>{"<-1>"}));
    EXPECT_EQ(items("getitemsforcategory", "nosuch"), (std::vector<std::string>{"<-1>"}));
    EXPECT_EQ(num(msg("getnumitemsforcategory", gensym("media"))), 1);
    EXPECT_EQ(num(msg("getnumitemsforcategory", gensym("nosuch"))), 0);
    // A category reference is only ever compared, never read: a forged
    // pointer is simply unknown.
    int forged = 0;
    EXPECT_EQ(num(msg("getnumitemsforcategory", &forged)), 0);
    // The item stays in the project and in the full list; only the list of explicit items loses
    // it. An explicit list with nothing in it again answers -1.
    item("patchers", "Other.qorpat")->explicit_ = 0;
    EXPECT_EQ(items("getexplicititemsforcategory", "patchers"),
              (std::vector<std::string>{"main.qorpat"}));
    EXPECT_EQ(items("getexplicititemsforcategory", "code"), (std::vector<std::string>{"<-1>"}));

    const char *text = nullptr, *kind = nullptr;
    // Starts at a value that no combination of the expected bits gives, so a message that forgot
    // to write the flags would show up.
    qlong flags = -1;
    EXPECT_EQ(msg("getitemincategory", gensym("patchers"), gensym("main.qorpat"), &text, &kind,
                  &flags),
              item("patchers", "main.qorpat"));
    EXPECT_STREQ(text, "main.qorpat");
    EXPECT_STREQ(kind, "patcher");
    EXPECT_EQ(flags, 1 | 2 | 4);
    EXPECT_EQ(msg("getitemincategory", gensym("media"), gensym("main.qorpat"), &text, &kind,
                  &flags),
              nullptr)
        << "an item is found in its own category only";
    EXPECT_EQ(msg("getitemincategory", gensym("patchers"), gensym("MAIN.qorpat"), &text, &kind,
                  &flags),
              nullptr)
        << "the view's look-ups are exact";
    // Messages on unknown items change nothing.
    const qlong before = qor::project::item_count(x);
    // Entry 3 would remove an existing item, so the unchanged count shows that the name was really
    // checked. The two messages after it name main.qorpat, which exists, but under a category it
    // does not belong to; the last one would otherwise open its patcher.
    msg("contextualmenuresult", gensym("patchers"), gensym("nosuch.qorpat"), arg(3));
    msg("deleteitem", gensym("nosuch"), gensym("main.qorpat"));
    msg("categoryitemdoubleclicked", gensym("media"), gensym("main.qorpat"));
    EXPECT_EQ(qor::project::item_count(x), before);
    EXPECT_EQ(item("patchers", "main.qorpat")->patcher, nullptr);
}

TEST_F(ProjectViewModel, DependenciesAreListedUnderTheirPatchersOnly) {
    put("Beat/media/snare.wav", "RIFF");
    // Unlike the items from SetUp, this one is created as not explicit, which is what gets it
    // listed under its parent. kick.wav is given the same parent below but is explicit, so the
    // count stays at 1.
    DataSpec *snare = qor::project::project_create_dataspec_forfile(x, "snare.wav",
                                                                    folder("Beat/media"), 0, 1, 0);
    ASSERT_TRUE(snare && qor::project::project_add_dataspec(x, snare));
    parent("snare.wav", "main.qorpat");
    parent("kick.wav", "main.qorpat"); // explicit: not listed under it
    qlong count = 0;
    atom *atoms = nullptr;
    ASSERT_EQ(num(msg("getimplicititemsforcategoryitem", gensym("patchers"), gensym("main.qorpat"),
                      &count, &atoms)),
              0);
    ASSERT_EQ(count, 1);
    // Each atom holds a pointer to a pair that was allocated on its own. The caller frees every
    // pair as well as the array, the pairs first because the array is the way to reach them.
    auto *pair = static_cast<ImplicitItem *>(atom_getobj(atoms));
    EXPECT_EQ(pair->category, gensym("media"));
    EXPECT_EQ(pair->name, gensym("snare.wav"));
    sysmem_freeptr(pair);
    sysmem_freeptr(atoms);
    EXPECT_EQ(num(msg("getimplicititemsforcategoryitem", gensym("patchers"),
                      gensym("Other.qorpat"), &count, &atoms)),
              -1);
    EXPECT_EQ(num(msg("getimplicititemsforcategoryitem", gensym("media"), gensym("main.qorpat"),
                      &count, &atoms)),
              -1);
    // Both variables were filled by the first, successful call, and its array has been freed
    // since. That they now read 0 and null shows that a failing call resets them and leaves no
    // stale pointer for the caller to use.
    EXPECT_EQ(count, 0);
    EXPECT_EQ(atoms, nullptr);
}

TEST_F(ProjectViewModel, TooltipsNameTheFileOrSayWhyNot) {
    const char *text = nullptr;
    msg("getitempathname", gensym("patchers"), gensym("main.qorpat"), &text);
    EXPECT_EQ(std::string(text ? text : ""), full("Beat/patchers/main.qorpat"));
    // Made without a folder, the item is missing from the start, so the tooltip is its bare name.
    // That differs from the case below, where a file that was once found has gone.
    DataSpec *gone = qor::project::project_create_dataspec(x, gensym("gone.qorpat"), nullptr, 1, 1,
                                                           0, 0);
    ASSERT_TRUE(gone && gone->missing && qor::project::project_add_dataspec(x, gone));
    msg("getitempathname", gensym("patchers"), gensym("gone.qorpat"), &text);
    EXPECT_STREQ(text, "gone.qorpat");
    // Deleted after it was found: it can no longer be located.
    fs::remove(temp.full("Beat/media/kick.wav"));
    // Removing the file is not enough: the project's cache still lists it and the item remembers
    // its folder. Rebuilding the one and zeroing the other forces a fresh look-up, which then
    // fails.
    qor::project::pathcache_rebuild(x);
    item("media", "kick.wav")->folder = 0;
    msg("getitempathname", gensym("media"), gensym("kick.wav"), &text);
    EXPECT_STREQ(text, "unable to locate kick.wav");
    // A marker value: an unknown item must set the text to null, and not merely leave the caller's
    // variable as it was.
    text = "kept";
    msg("getitempathname", gensym("media"), gensym("nosuch.wav"), &text);
    EXPECT_EQ(text, nullptr);
}

TEST_F(ProjectViewModel, DroppedFilesAndFoldersJoinTheirCategories) {
    put("Drop/one.wav", "RIFF");
    put("Drop/sub/two.qorpat", kEmptyPatcher);
    put("Drop/sub/deeper/three.wav", "RIFF");
    atom names[2];
    atom_setsym(names, gensym(temp.full("Drop/one.wav").c_str()));
    atom_setsym(names + 1, gensym(temp.full("Drop/sub/two.qorpat").c_str()));
    // Without a category: whether the item name is a non-empty symbol.
    EXPECT_EQ(num(msg("candropfiles", nullptr, gensym("x"), arg(2), names)), 1);
    EXPECT_EQ(num(msg("candropfiles", nullptr, gensym(""), arg(2), names)), 0);
    // With one: every file's kind must be taken.
    EXPECT_EQ(num(msg("candropfiles", gensym("media"), gensym("kick.wav"), arg(1), names)), 1);
    // The second name is a patcher. One file of the wrong kind refuses the whole drop, although
    // the sound file alone was accepted just before.
    EXPECT_EQ(num(msg("candropfiles", gensym("media"), gensym("kick.wav"), arg(2), names)), 0);
    EXPECT_EQ(num(msg("candropfiles", gensym("nosuch"), gensym("kick.wav"), arg(1), names)), 0);

    // A file before the named item.
    put("Drop/zero.wav", "RIFF");
    atom zero;
    atom_setsym(&zero, gensym(temp.full("Drop/zero.wav").c_str()));
    // The item named in the message is the place to insert at: kick.wav was alone in the category,
    // and zero.wav now stands ahead of it.
    EXPECT_EQ(num(msg("dropfiles", gensym("media"), gensym("kick.wav"), arg(1), &zero)), 1);
    EXPECT_EQ(items("getitemsforcategory", "media"),
              (std::vector<std::string>{"zero.wav", "kick.wav"}));
    // A folder with its subfolders, each file into its own category.
    atom folder_atom;
    atom_setsym(&folder_atom, gensym((temp.full("Drop/sub") + "/").c_str()));
    // The answer says whether anything was added, not how many: two files join and it is still 1.
    // The category dropped on does not bind the files of a folder, as two.qorpat goes to
    // "patchers" though the drop was on "media".
    EXPECT_EQ(num(msg("dropfiles", gensym("media"), nullptr, arg(1), &folder_atom)), 1);
    EXPECT_NE(item("patchers", "two.qorpat"), nullptr);
    EXPECT_NE(item("media", "three.wav"), nullptr);
    // Nothing new: 0; a name that is no file is refused with an error.
    EXPECT_EQ(num(msg("dropfiles", gensym("media"), nullptr, arg(1), &zero)), 0);
    atom bogus;
    atom_setsym(&bogus, gensym("/no/such/place/at/all.wav"));
    EXPECT_EQ(num(msg("dropfiles", nullptr, nullptr, arg(1), &bogus)), 0);
}

TEST_F(ProjectViewModel, DragsAreAcceptedByRoleAndRefusedWhileSortedFromTheOwnView) {
    StandIn *view = made_standin();
    x->viewbox = &view->ob;
    StandIn *other = made_standin();
    struct Case {
        StandIn *source;
        const char *role;
        const char *category;
        qlong sortmode;
        qlong accepted;
    } cases[] = {
        {view, "patcher", "patchers", 0, 1},
        {view, "patcher", "patchers", 1, 0}, // reordering while sorted
        {other, "patcher", "patchers", 1, 1},
        {other, "patcher", "media", 0, 0},
        {other, "audiofile", "media", 0, 1},
        {other, "audiofile", "other", 0, 0}, // "other" excludes what others claim
        {other, "strange", "other", 0, 1},
        {other, "strange", nullptr, 0, 1},   // the first category that takes it
        {other, "strange", "nosuch", 0, 0},
    };
    // The second and third cases differ only in their source: with sort mode 1, the own view's
    // patcher is refused and the other view's is accepted. The role is written to the source's
    // dragrole before each drag is made, as that is where the project reads it.
    for (const Case &c : cases) {
        c.source->dragrole = gensym(c.role);
        x->sortmode = c.sortmode;
        _jdrag *drag = jdrag_new();
        jdrag_addsource(drag, &c.source->ob, nullptr);
        EXPECT_EQ(num(msg("item_acceptsdrag", c.category ? gensym(c.category) : nullptr,
                          gensym("main.qorpat"), drag)),
                  c.accepted)
            << c.role << " onto " << (c.category ? c.category : "the root") << " sort "
            << c.sortmode;
    }
    x->sortmode = 0;
}

TEST_F(ProjectViewModel, DroppingAnItemOfTheOwnViewMovesItBeforeTheTarget) {
    put("Beat/patchers/third.qorpat", kEmptyPatcher);
    ASSERT_EQ(qor::project::project_add_file(x, "third.qorpat", folder("Beat/patchers"), nullptr,
                                             nullptr), 1);
    StandIn *view = made_standin();
    view->dragrole = gensym("patcher");
    x->viewbox = &view->ob;
    DataSpec *main = item("patchers", "main.qorpat");
    auto drop = [&](const char *name, const char *target) {
        object_method(&view->ob, gensym("setname"), gensym(name));
        _jdrag *drag = jdrag_new();
        jdrag_addsource(drag, &view->ob, nullptr);
        return num(msg("item_dragdrop", gensym("patchers"), target ? gensym(target) : nullptr,
                       drag));
    };
    // Forward: the item stood before the target, so one place less.
    EXPECT_EQ(drop("main.qorpat", "third.qorpat"), 1);
    EXPECT_EQ(items("getitemsforcategory", "patchers"),
              (std::vector<std::string>{"Other.qorpat", "main.qorpat", "third.qorpat"}));
    // Backward, and any letter case names the dragged item.
    EXPECT_EQ(drop("THIRD.qorpat", "Other.qorpat"), 1);
    EXPECT_EQ(items("getitemsforcategory", "patchers"),
              (std::vector<std::string>{"third.qorpat", "Other.qorpat", "main.qorpat"}));
    EXPECT_EQ(item("patchers", "main.qorpat"), main) << "the own view's item is moved, not made";
    // No target: appended at the end.
    EXPECT_EQ(drop("third.qorpat", nullptr), 1);
    EXPECT_EQ(items("getitemsforcategory", "patchers"),
              (std::vector<std::string>{"Other.qorpat", "main.qorpat", "third.qorpat"}));
    EXPECT_EQ(num(msg("item_dragdrop", gensym("nosuch"), nullptr, jdrag_new())), 0);
}

TEST_F(ProjectViewModel, TheItemMenuFollowsWhereTheFileLies) {
    // A global file the project also holds in its tree.
    put("Global/shared.qorpat", kEmptyPatcher);
    put("Beat/patchers/shared.qorpat", kEmptyPatcher);
    put("Global/lonely.qorpat", kEmptyPatcher);
    on_search_path("Global");
    // The eight entries keep their places whatever the item is, and one that does not apply is
    // still there with a leading parenthesis. The places matter because contextualmenuresult is
    // sent the index: 3 removes, 4 switches opening on load, 7 updates the dependencies.
    EXPECT_EQ(menu("patchers", "main.qorpat"),
              (std::vector<std::string>{"Open", "Reveal in Finder", "-", "Remove From Project",
                                        "Don't Open on Project Load", "(Use Global Version",
                                        "(Copy to Project Folder, Overwriting Existing",
                                        "Update Dependencies"}));
    // The text of entry 4 names what choosing it would do. main.qorpat opens with the project and
    // so offers the opposite; Other.qorpat does not open with it yet.
    EXPECT_EQ(menu("patchers", "Other.qorpat")[4], "Open on Project Load");
    EXPECT_EQ(menu("media", "kick.wav"),
              (std::vector<std::string>{"Open", "Reveal in Finder", "-", "Remove From Project",
                                        "(Open on Project Load", "(Use Global Version",
                                        "(Copy to Project Folder, Overwriting Existing",
                                        "(Update Dependencies"}));
    item("media", "kick.wav")->explicit_ = 0;
    EXPECT_EQ(menu("media", "kick.wav")[3], "Include in Project");

    DataSpec *shared = qor::project::project_create_dataspec(x, gensym("shared.qorpat"), nullptr,
                                                             1, 0, 0, 0);
    ASSERT_TRUE(shared && qor::project::project_add_dataspec(x, shared));
    // With local at 0 the item stands for the global file, although a copy lies in the project.
    // The cache is rebuilt so that the copy, written after the project was opened, is known;
    // entries 5 and 6 then both apply.
    shared->local = 0;
    qor::project::pathcache_rebuild(x);
    const auto m = menu("patchers", "shared.qorpat");
    ASSERT_EQ(m.size(), 8u);
    EXPECT_EQ(m[5], "Use Version in Project Folder");
    EXPECT_EQ(m[6], "Copy to Project Folder, Overwriting Existing");

    DataSpec *lonely = qor::project::project_create_dataspec_forfile(
        x, "lonely.qorpat", folder("Global"), 1, 0, 0);
    ASSERT_TRUE(lonely && qor::project::project_add_dataspec(x, lonely));
    // Here the project has no copy of its own. Entry 5 therefore offers to make one instead of
    // switching versions, and entry 6 loses its use because there is nothing to overwrite.
    lonely->local = 0;
    const auto g = menu("patchers", "lonely.qorpat");
    ASSERT_EQ(g.size(), 8u);
    EXPECT_EQ(g[5], "Copy To Project Folder");
    EXPECT_EQ(g[6], "(Copy To Project Folder, Overwriting Existing");

    DataSpec *gone = qor::project::project_create_dataspec(x, gensym("gone.qorpat"), nullptr, 1, 1,
                                                           0, 0);
    ASSERT_TRUE(gone && qor::project::project_add_dataspec(x, gone));
    // A missing file cuts the menu to four entries. Only removing still makes sense, and it keeps
    // index 3, so the same result number works for found and missing items.
    const std::vector<std::string> four{"(Open", "(Reveal in Finder", "-", "Remove From Project"};
    EXPECT_EQ(menu("patchers", "gone.qorpat"), four);
    EXPECT_TRUE(menu("patchers", "nosuch.qorpat").empty());

    qlong count = 0;
    symbol **entries = nullptr;
    msg("getheadercontextualmenu", gensym("media"), &count, &entries);
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(entries[0]->name, "Add Existing File...");
    EXPECT_STREQ(entries[1]->name, "Add New File...");
    sysmem_freeptr(entries);
    // Set to a wrong number on purpose: an unknown category has to write 0 and not leave the old
    // count standing.
    count = 9;
    msg("getheadercontextualmenu", gensym("nosuch"), &count, &entries);
    EXPECT_EQ(count, 0);
}

TEST_F(ProjectViewModel, MenuResultsRemoveToggleAndCopy) {
    StandIn *view = made_standin();
    x->viewbox = &view->ob;
    // 4: the top-level flag toggles.
    msg("contextualmenuresult", gensym("patchers"), gensym("Other.qorpat"), arg(4));
    EXPECT_TRUE(item("patchers", "Other.qorpat")->toplevel);
    // 3 on an explicit dependency with parents only un-includes it.
    parent("kick.wav", "main.qorpat");
    msg("contextualmenuresult", gensym("media"), gensym("kick.wav"), arg(3));
    EXPECT_EQ(view->deselected, 1);
    ASSERT_NE(item("media", "kick.wav"), nullptr);
    EXPECT_FALSE(item("media", "kick.wav")->explicit_);
    // ... and 3 on an item that is not explicit includes it again.
    msg("contextualmenuresult", gensym("media"), gensym("kick.wav"), arg(3));
    EXPECT_TRUE(item("media", "kick.wav")->explicit_);
    // 3 on a plain explicit item removes it.
    msg("contextualmenuresult", gensym("patchers"), gensym("Other.qorpat"), arg(3));
    EXPECT_EQ(item("patchers", "Other.qorpat"), nullptr);
    // 2 and unknown indexes do nothing.
    for (qlong i : {2, 8, -1})
        msg("contextualmenuresult", gensym("patchers"), gensym("main.qorpat"), arg(i));
    EXPECT_NE(item("patchers", "main.qorpat"), nullptr);

    // 6 on a global item copies it into its category folder.
    put("Global/lonely.qorpat", kEmptyPatcher);
    on_search_path("Global");
    DataSpec *lonely = qor::project::project_create_dataspec_forfile(
        x, "lonely.qorpat", folder("Global"), 1, 0, 0);
    ASSERT_TRUE(lonely && qor::project::project_add_dataspec(x, lonely));
    lonely->local = 0;
    msg("contextualmenuresult", gensym("patchers"), gensym("lonely.qorpat"), arg(6));
    EXPECT_TRUE(fs::exists(temp.full("Beat/patchers/lonely.qorpat")));
    // The item itself switches to the copy: local is set and the remembered folder goes back to 0,
    // so the next look-up cannot reuse the global folder it was created with.
    EXPECT_TRUE(lonely->local);
    EXPECT_EQ(lonely->folder, 0);
}

TEST_F(ProjectViewModel, UpdateDependenciesBacksUpAndResavesUnderTheDocumentSuffix) {
    put("Beat/patchers/old.json", kEmptyPatcher);
    DataSpec *old = qor::project::project_create_dataspec_forfile(
        x, "old.json", folder("Beat/patchers"), 1, 1, 0);
    ASSERT_NE(old, nullptr);
    // The kind is set by hand before the item is added, because the item's category follows from
    // it: the message below looks for old.json under "patchers".
    old->kind = gensym("patcher");
    ASSERT_TRUE(qor::project::project_add_dataspec(x, old));
    parent("kick.wav", "old.json");
    msg("contextualmenuresult", gensym("patchers"), gensym("old.json"), arg(7));
    // The backup keeps the old suffix and gets ".bak" in front of it, whereas the new save changes
    // the suffix. The folder thus ends up with old.bak.json and old.qorpat, and the item under the
    // old name gives way to one under the new.
    EXPECT_TRUE(fs::exists(temp.full("Beat/patchers/old.bak.json")));
    EXPECT_TRUE(fs::exists(temp.full("Beat/patchers/old.qorpat")));
    EXPECT_EQ(item("patchers", "old.json"), nullptr);
    ASSERT_NE(item("patchers", "old.qorpat"), nullptr);
    // old.json was the only parent of kick.wav. When the last entry goes, the table goes too, so
    // an item without parents has a null pointer and not an empty table.
    EXPECT_EQ(item("media", "kick.wav")->parents, nullptr) << "the old name left every parents table";
    // A file that cannot be loaded keeps the item as it was, and its backup.
    put("Beat/patchers/broken.qorpat", "{ not a patcher");
    ASSERT_EQ(qor::project::project_add_file(x, "broken.qorpat", folder("Beat/patchers"), nullptr,
                                             nullptr), 1);
    msg("contextualmenuresult", gensym("patchers"), gensym("broken.qorpat"), arg(7));
    // The backup does not depend on the load succeeding: it is there although the patcher could
    // not be read, and the item keeps its name because nothing was saved in its place.
    EXPECT_NE(item("patchers", "broken.qorpat"), nullptr);
    EXPECT_TRUE(fs::exists(temp.full("Beat/patchers/broken.bak.qorpat")));
}

TEST_F(ProjectViewModel, TheDetailsTextDescribesTheItemExactly) {
    char portable[PATH_CHARS_MAX] = "";
    // The details show the folder in a different path form from the tooltips, so the expected text
    // is made with PATH_TYPE_INDEX here and not with the full helper.
    path_nameconform(temp.full("Beat/patchers").c_str(), portable, PATH_STYLE_SLASH,
                     PATH_TYPE_INDEX);
    EXPECT_EQ(qor::project::details_text(x, item("patchers", "main.qorpat")),
              "<b>main.qorpat</b><br />Kind: <i>patcher</i><br />Path: <i>" +
                  std::string(portable) +
                  "</i> (project folder)<br />Is opened on project load<br />");
    parent("kick.wav", "main.qorpat");
    item("media", "kick.wav")->explicit_ = 0;
    // Only parts of this text are checked, the line about the implicit dependency and the absence
    // of another. For this sound file the details leave out the line about opening on load
    // altogether, where a patcher gets one either way.
    const std::string kick = qor::project::details_text(x, item("media", "kick.wav"));
    EXPECT_NE(kick.find("<i>Implicit</i> dependency [<showparents>show parent(s)</showparents>]"
                        "<br />"),
              std::string::npos)
        << kick;
    EXPECT_EQ(kick.find("opened on project load"), std::string::npos);
    // The name holds an ampersand, which would start an entity in the markup, so it has to come
    // out as "&amp;". A missing file shows the word in place of a path and has no remark about the
    // project folder.
    DataSpec *gone = qor::project::project_create_dataspec(x, gensym("a&b.qorpat"), nullptr, 1, 1,
                                                           0, 0);
    ASSERT_TRUE(gone && qor::project::project_add_dataspec(x, gone));
    EXPECT_EQ(qor::project::details_text(x, gone),
              "<b>a&amp;b.qorpat</b><br />Kind: <i>patcher</i><br />Path: "
              "<i><b>missing</b></i><br />Is <i>not</i> opened on project load<br />");
}

TEST_F(ProjectViewModel, TheDetailsAreCutNeverInsideACharacterOrAnEntity) {
    struct Case {
        std::string text;
        // The expected length in bytes, with 4095 as the limit. In the third case 4094 letters and
        // the two bytes of the accented one make 4096, so the cut falls before that letter and
        // leaves 4094. In the last case 4089 and the five bytes of the entity make 4094, which
        // fits, but the tag after it would not and is dropped whole.
        size_t length;
    } cases[] = {
        {std::string(4095, 'a'), 4095},
        {std::string(5000, 'a'), 4095},
        {std::string(4094, 'a') + "\xc3\xa9" + "zz", 4094},          // é across the limit
        {std::string(4092, 'a') + "&amp;" + "zz", 4092},               // entity across it
        {std::string(4090, 'a') + "<br />" + "zz", 4090},              // tag across it
        {std::string(4089, 'a') + "&amp;" + "<i>zz", 4094},            // a whole entity stays
    };
    // The failure message prints the text from byte 4085 on, the part around the cut. substr needs
    // every case to be at least that long; the shortest one has 4095 bytes.
    for (const Case &c : cases)
        EXPECT_EQ(qor::project::details_cut(c.text).size(), c.length) << c.text.substr(4085);
}

TEST_F(ProjectViewModel, TheSelectionAndParentMarksSurviveARebuild) {
    StandIn *view = made_standin();
    x->viewbox = &view->ob;
    parent("kick.wav", "main.qorpat");
    parent("kick.wav", "Other.qorpat");
    view->selectedcategory = gensym("media");
    view->selectedname = gensym("kick.wav");
    // The message does not say which item is meant. The project asks the view through
    // getselection, gets kick.wav from the two fields set above, and marks each of its parents.
    msg("linkaction", gensym("showparents"));
    EXPECT_TRUE(item("patchers", "main.qorpat")->mark);
    EXPECT_TRUE(item("patchers", "Other.qorpat")->mark);
    // Rebuilding the view loses its selection, so these two messages belong around it in this
    // order: the first remembers category and name in the project, the second sends them back to
    // the view as restoreselection.
    msg("regenerate_cacheselection", gensym("media"), gensym("kick.wav"));
    msg("regenerate_restoreselection");
    EXPECT_EQ(view->restoredcategory, gensym("media"));
    EXPECT_EQ(view->restoredname, gensym("kick.wav"));
    // Restoring is no new selection: the marks stay. A selection by the
    // user clears them.
    msg("categoryitemselected", gensym("media"), gensym("kick.wav"));
    EXPECT_FALSE(item("patchers", "main.qorpat")->mark);
    // Nothing cached: nothing restored.
    view->restoredname = nullptr;
    msg("regenerate_restoreselection");
    EXPECT_EQ(view->restoredname, nullptr);
    // The search text holds a space and must arrive as one symbol in the view's filter, not be
    // split into words. The const_cast is there only because message arguments are untyped
    // pointers.
    msg("performsearch", const_cast<char *>("ki ck"));
    EXPECT_EQ(view->filtertext, gensym("ki ck"));
}

TEST_F(ProjectViewModel, TheLayoutPlacesTheViewSeparatorAndDetails) {
    StandIn *view = made_standin();
    StandIn *separator = made_standin();
    StandIn *details = made_standin();
    x->viewbox = &view->ob;
    x->detailseparator = &separator->ob;
    x->detailtext = &details->ob;
    x->windowpatcher = &view->ob; // any object: only its presence counts here
    x->rect[2] = 300;
    x->rect[3] = 500;
    // Called directly, as no real window is there to be resized. It reads the width and height
    // from elements 2 and 3 of the rect and places all three boxes.
    qor::project::project_resized(x);
    EXPECT_EQ(std::vector<double>(view->rect, view->rect + 4),
              (std::vector<double>{0, 1, 300, 500}));
    EXPECT_EQ(separator->hidden, 1);
    EXPECT_EQ(details->hidden, 1);
    // Opening the details takes 120 from the view's height, 500 down to 380. The view starts at 1
    // and so ends at 381; the separator is one high at 382, and the details follow at 383 with a
    // height of 119. The message lays the boxes out again itself, without another resize.
    msg("showitemdetails");
    EXPECT_EQ(std::vector<double>(view->rect, view->rect + 4),
              (std::vector<double>{0, 1, 300, 380}));
    EXPECT_EQ(std::vector<double>(separator->rect, separator->rect + 4),
              (std::vector<double>{0, 382, 301, 1}));
    EXPECT_EQ(std::vector<double>(details->rect, details->rect + 4),
              (std::vector<double>{0, 383, 301, 119}));
    EXPECT_EQ(separator->hidden, 0);
    EXPECT_EQ(details->hidden, 0);
    msg("showitemdetails");
    EXPECT_EQ(view->rect[3], 500) << "twice restores the full height";
    EXPECT_EQ(details->hidden, 1);
}

TEST_F(ProjectViewModel, CommandsAreEnabledAsTheProjectAllows) {
    struct Case {
        const char *command;
        qlong enabled;
    } cases[] = {
        {"showprojectfolder", 1}, {"showprojectinspector", 1}, {"projectsearchpaths", 1},
        {"showopenactions", 1},   {"consolidate", 1},          {"savecoll", 1},
        {"dupeproject", 1},       {"exportqdev", 1},           {"projectviewmode", 1},
        {"showitemdetails", 1},   {"reloadproject", 1},        {"sidebarsearchbarenabler", 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(object_commandenabled(p, gensym(c.command)), c.enabled) << c.command;
    // Only one top-level item may be exported.
    item("patchers", "Other.qorpat")->toplevel = 1;
    EXPECT_EQ(object_commandenabled(p, gensym("exportqdev")), 0);
    // A command that was dealt with answers 1. The view mode is checked as well, since the answer
    // alone would not show that anything changed.
    EXPECT_EQ(object_handlecommand(p, gensym("projectviewmode"), nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(x->viewmode, 1);
    // The text editor is told to open the file it made; the editor's
    // window itself is not this test's.
    static std::string opened;
    // The hook is shared by the whole process, so the old one is kept and put back straight after
    // the command. The checks in between are EXPECTs, which carry on after a failure, so the
    // restoring line is always reached. The string written by the replacement is static because
    // the lambda captures nothing.
    auto saved = qor::loading_hooks().texteditor_openfile;
    qor::loading_hooks().texteditor_openfile = [](const char *name, int16_t) -> qlong {
        opened = name;
        return 0;
    };
    EXPECT_EQ(object_handlecommand(p, gensym("showopenactions"), nullptr, nullptr, nullptr), 1);
    qor::loading_hooks().texteditor_openfile = saved;
    EXPECT_TRUE(fs::exists(temp.full("Beat/openactions.txt")));
    EXPECT_EQ(opened, "openactions.txt");
}

} // namespace
