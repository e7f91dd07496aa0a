// The file preferences window over the application's own search-path
// slots and over an owner's: its generated patcher and title, the table's
// columns and rows, read-only rows, cell edits, "Embedded" turning the
// row's "Subfolders" cell off, and the commands with their enable tests.
#include "tests/files/preferences/settings_home.h"

#include "dataview/dataview_entries.h"
#include "dataview/preferences/file_preferences.h"
#include "dataview/table/jdataview_internal.h"
#include "files/preferences/path_slots.h"
#include "files/search/search_internal.h"
#include "patcher/patchers/patcher_object.h"
#include "windows/menus/jmenu.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/symbol.h"
#include "support/class_helpers.h"
#include "tests/dataview/table/recording_component.h"

#include <list>
#include <map>
#include <string>
#include <vector>

namespace {

using qor::filepreferences_row;
using qor::test::M;

// Equal text gives the same symbol, so the tests can compare symbols as pointers.
symbol *sym(const char *text) { return gensym(text); }

// An owner keeping its slots as a project would: removing one renumbers
// the slots after it.
struct Slot {
    symbol *name, *path;
    qlong flags;
};
// Holds a pointer because object_alloc hands out plain memory and runs no constructor for a
// vector. The vector itself belongs to the fixture's kept list.
struct SlotOwner {
    object ob;
    std::vector<Slot> *slots;
};
// Slots count from 1, so slot 1 is element 0. The index is not checked: the slot must lie between
// 1 and the number of slots.
Slot &at(SlotOwner *x, qlong slot) { return (*x->slots)[size_t(slot - 1)]; }
void owner_getname(SlotOwner *x, qlong slot, symbol **name) { *name = at(x, slot).name; }
void owner_getpath(SlotOwner *x, qlong slot, symbol **path) { *path = at(x, slot).path; }
void owner_getflags(SlotOwner *x, qlong slot, qlong *flags) { *flags = at(x, slot).flags; }
void owner_setflags(SlotOwner *x, qlong slot, qlong flags) { at(x, slot).flags = flags; }
// Null reads as zero, so every slot of this owner may be edited, unlike the first slots of the
// application.
void *owner_isreadonly(SlotOwner *, qlong) { return nullptr; }
// The count travels in the pointer-sized result of the method and is not an address.
void *owner_size(SlotOwner *x) { return reinterpret_cast<void *>(x->slots->size()); }
// Appends whatever slot number is asked for. The flags are stored as they come, so a test that
// reads them back sees what the window passed.
void owner_addslot(SlotOwner *x, qlong, symbol *path, qlong flags, symbol *name, qlong) {
    x->slots->push_back({name ? name : sym("added"), path ? path : sym("<none>"), flags});
}
// Later slots move down by one: with a, b, c, d, removing slot 2 makes c slot 2 and d slot 3.
// Whoever removes several by number has to allow for that.
void owner_removeslot(SlotOwner *x, qlong slot) {
    x->slots->erase(x->slots->begin() + (slot - 1));
}

// Windows come from window() and owners from owner_with(). Both are entered in made, and TearDown
// frees them, so tests free neither.
class FilePreferencesWindow : public qor::test::SettingsHome {
protected:
    void SetUp() override {
        SettingsHome::SetUp();
        // The application's slots are shared by the whole process. They are reset here and again
        // in TearDown, both times while the settings home of the base class is in place, so no
        // test sees the slots of another.
        qor::path_resetprefs();
        jpatcher_initclass(); // as start-up has by the time a window opens
        filepreferences_initclass();
        jmenu_init();
    }
    // The table as its list box would show it: selection and enabled
    // states live there.
    // Made after the rows: they are listed again for it to hear their
    // enabled states.
    qor::test::RecordingComponent *shown(FilePreferences *w) {
        // Needs a window that filepreferences_doshow has already been called on, since there is no
        // table before that. The component must be attached before the rows are listed again, or
        // it would miss their enabled states.
        qor::test::RecordingComponent *c = qor::test::RecordingComponents::show(table(w));
        jdataview_clear(table(w));
        filepreferences_updatepaths(w);
        return c;
    }
    static bool row_enabled(qor::test::RecordingComponent *c, qlong slot) {
        return c->rowEnabled(filepreferences_row(slot));
    }
    static bool cell_enabled(FilePreferences *w, qor::test::RecordingComponent *c, const char *col,
                             qlong slot) {
        return c->cellEnabled(table(w), col, filepreferences_row(slot));
    }
    // Reads the colour as four doubles in a row starting at red, so i runs from 0 to 3: red,
    // green, blue, alpha.
    static double select_colour(FilePreferences *w, int i) {
        jrgba c = {};
        jdataview_getselectcolor(table(w), &c);
        return (&c.red)[i];
    }
    qor::test::RecordingComponents components;
    void TearDown() override {
        // The order of made matters here: windows stand before owners, so a window is freed while
        // its owner still exists.
        for (object *o : made)
            object_free(o);
        qor::path_resetprefs();
        SettingsHome::TearDown();
    }
    // A null owner means the application's own slots. The window goes to the front of made, ahead
    // of any owner, which sets the order TearDown frees in.
    FilePreferences *window(object *owner) {
        FilePreferences *w = filepreferences_new(owner);
        EXPECT_NE(w, nullptr);
        made.insert(made.begin(), &w->ob);
        return w;
    }
    object *owner_with(std::vector<Slot> slots) {
        // The class is made once for the run. Its pathslot_ methods let an owner answer for its
        // own slots in place of the application's.
        static qorclass *c = [] {
            qorclass *k = class_new(qor::test::unique_name("fpw", "owner").c_str(), nullptr,
                                    nullptr, sizeof(SlotOwner), nullptr, 0);
            class_addmethod(k, M(owner_getname), "pathslot_getname", ATOM_CANT, 0);
            class_addmethod(k, M(owner_getpath), "pathslot_getpath", ATOM_CANT, 0);
            class_addmethod(k, M(owner_getflags), "pathslot_getflags", ATOM_CANT, 0);
            class_addmethod(k, M(owner_setflags), "pathslot_setflags", ATOM_CANT, 0);
            class_addmethod(k, M(owner_isreadonly), "pathslot_isreadonly", ATOM_CANT, 0);
            class_addmethod(k, M(owner_size), "pathslot_getprefsize", ATOM_CANT, 0);
            class_addmethod(k, M(owner_addslot), "pathslot_addslot", ATOM_CANT, 0);
            class_addmethod(k, M(owner_removeslot), "pathslot_removeslot", ATOM_CANT, 0);
            class_register(gensym("nobox"), k);
            return k;
        }();
        auto *o = static_cast<SlotOwner *>(object_alloc(c));
        // The slots are moved into kept first, and the owner then points at that element, which
        // stays where it is however many owners follow.
        kept.push_back(std::move(slots));
        o->slots = &kept.back();
        made.push_back(&o->ob);
        return &o->ob;
    }
    // The viewer is null before the window is shown and after its patcher has closed, and then
    // there is no table either.
    static t_jdataview *table(FilePreferences *w) {
        auto *v = reinterpret_cast<FpViewer *>(w->viewer);
        return v ? v->dv : nullptr;
    }
    static std::string cell(FilePreferences *w, const char *column, qlong slot) {
        char text[256];
        jdataview_getcelltext(table(w), sym(column), filepreferences_row(slot), text, sizeof text);
        return text;
    }
    // Takes the way a user's edit takes: through the view, which checks that the cell is enabled,
    // and then to the column's value message. It does not write to the slot directly, so a refused
    // edit leaves the slot as it was.
    static void edit(FilePreferences *w, const char *column, qlong slot, atom value) {
        jdataview_setcellvalue(table(w), sym(column), filepreferences_row(slot), 1, &value);
    }
    static atom word(const char *text) {
        atom a;
        atom_setsym(&a, sym(text));
        return a;
    }
    static atom number(qlong n) {
        atom a;
        atom_setlong(&a, n);
        return a;
    }
    // What the command model hears from the window for each command.
    static std::map<std::string, qlong> enabled(FilePreferences *w) {
        std::map<std::string, qlong> out;
        // A command not yet known is made with little more than its name. What counts is the
        // window's answer to "updatecommand", 1 for enabled and 0 for disabled, which comes back
        // in the pointer-sized result.
        for (const char *name : {"addpath", "removepath", "listpaths", "revealinfinder"}) {
            object *command = jcommand_lookup(sym(name));
            if (!command)
                command = reinterpret_cast<object *>(jcommand_new(
                    sym(name), sym(name), sym("owner"), sym(""), sym(""), sym(""), sym(""),
                    sym(""), 0, sym(""), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
            out[name] = reinterpret_cast<qlong>(object_method(w, sym("updatecommand"), command));
        }
        return out;
    }
    void own_slots(qlong count) {
        for (qlong slot = 1; slot <= count; ++slot)
            qor::pathslot_addslot(nullptr, slot, nullptr, 0, sym("kept"), 0);
    }

    // Windows are put in at the front and owners at the back. Keep that order when adding another
    // kind of object.
    std::vector<object *> made;
    // A list and not a vector, because owners hold pointers to its elements: a growing vector
    // would move them and leave those pointers dangling.
    std::list<std::vector<Slot>> kept;
};

TEST_F(FilePreferencesWindow, ShowsTheApplicationsSlotsWithReadOnlyRows) {
    // Six slots cover both sorts: the rows of slots 1 to 4 turn out read-only, those of 5 and 6
    // can be edited.
    own_slots(6);
    FilePreferences *w = window(nullptr);
    EXPECT_EQ(w->title, sym("File Preferences"));
    qor::test::RecordingComponent *list = nullptr;
    // Showing the window is what makes the patcher, the viewer and its table, so nothing below can
    // be asked earlier.
    filepreferences_doshow(w);
    ASSERT_NE(w->patcher, nullptr);
    ASSERT_NE(table(w), nullptr);
    EXPECT_EQ(jbox_get_qorclass(w->viewer), sym("fpviewer"));
    EXPECT_EQ(object_attr_getsym(w->patcher, sym("title")), sym("File Preferences"));
    EXPECT_EQ(object_attr_getfloat(w->viewer, sym("rowheight")), 22.0);
    EXPECT_EQ(jdataview_getheight(table(w)), 22);
    // The table follows the viewer's row height and selection colour.
    object_attr_setfloat(w->viewer, sym("rowheight"), 30.0);
    // The height asked for is that of one row, so it follows the viewer's attribute and does not
    // depend on the number of rows.
    EXPECT_EQ(jdataview_getheight(table(w)), 30);
    const double blue[4] = {0, 0, 1, 1};
    atom rgba[4];
    for (int i = 0; i < 4; ++i)
        atom_setfloat(rgba + i, blue[i]);
    object_attr_setvalueof(w->viewer, sym("frgba2"), 4, rgba);
    EXPECT_EQ(select_colour(w, 2), 1.0);
    EXPECT_EQ(select_colour(w, 0), 0.0);

    // The columns as the window lists them; "Embedded" only when asked for.
    const struct {
        const char *name, *label;
        qlong width, min, max, numeric;
    } columns[] = {
        {"slot", "#", 35, 20, 100, 1},
        {"name", "Name", 120, 35, 250, 0},
        {"path", "Path", 350, 35, 1000, 0},
        {"recursive", "Subfolders", 60, 20, 100, 1},
    };
    EXPECT_EQ(jdataview_getnumcolumns(table(w)), 4);
    for (const auto &c : columns) {
        t_jcolumn *col = jdataview_getnamedcolumn(table(w), sym(c.name));
        // Has to stop the test at once, since the getters below would be handed a null column.
        ASSERT_NE(col, nullptr) << c.name;
        EXPECT_EQ(jcolumn_getlabel(col), sym(c.label));
        EXPECT_EQ(jcolumn_getwidth(col), c.width) << c.name;
        EXPECT_EQ(jcolumn_getminwidth(col), c.min) << c.name;
        EXPECT_EQ(jcolumn_getmaxwidth(col), c.max) << c.name;
        EXPECT_EQ(jcolumn_getnumeric(col), c.numeric) << c.name;
    }
    EXPECT_EQ(jdataview_getnamedcolumn(table(w), sym("includeincollective")), nullptr);

    ASSERT_EQ(jdataview_getnumrows(table(w)), 6);
    list = shown(w);
    ASSERT_NE(list, nullptr);
    // shown() cleared the table and listed the slots again, so the count must still be 6 and not
    // 12.
    ASSERT_EQ(jdataview_getnumrows(table(w)), 6);
    for (qlong slot = 1; slot <= 6; ++slot)
        EXPECT_EQ(row_enabled(list, slot), slot > 4) << slot;
    EXPECT_EQ(cell(w, "slot", 5), "5");
    EXPECT_EQ(cell(w, "path", 5), "<none>");

    // Each column asks its own message: names and paths are typed into
    // where the slot may change, shown as text where it may not.
    const struct {
        const char *column;
        qlong slot, kind, options;
    } components[] = {
        {"name", 2, 0, 0},  {"name", 5, 2, 1},      {"path", 2, 0, 0},
        {"path", 5, 2, 25}, {"recursive", 2, 1, 0}, {"recursive", 5, 1, 0},
    };
    for (const auto &k : components) {
        // Starts at -1, a value none of the cases expects, so a method that forgets to fill in the
        // options is noticed.
        qlong options = -1;
        symbol *label = nullptr;
        EXPECT_EQ(jdataview_getcellcomponent(table(w), sym(k.column), filepreferences_row(k.slot), &options, &label),
                  k.kind)
            << k.column << " " << k.slot;
        EXPECT_EQ(options, k.options) << k.column << " " << k.slot;
    }

    // Edits of read-only slots are ignored, others kept.
    for (qlong slot : {2, 5})
        edit(w, "name", slot, word("renamed"));
    EXPECT_EQ(cell(w, "name", 2), "kept");
    EXPECT_EQ(cell(w, "name", 5), "renamed");
    // The "Subfolders" cell has the same kind in both rows, so its look does not stop the edit.
    // Slot 2 is protected because its row is disabled, and its flags stay 0.
    for (qlong slot : {2, 5})
        edit(w, "recursive", slot, number(1));
    // Read from the slots themselves and not from the table, to show that the edit of slot 5 was
    // stored.
    EXPECT_EQ(qor::pathslot_getflags(nullptr, 2), 0);
    EXPECT_EQ(qor::pathslot_getflags(nullptr, 5), qor::kSlotSubfolders);
}

TEST_F(FilePreferencesWindow, AddingAndRemovingTheApplicationsSlots) {
    own_slots(6);
    FilePreferences *w = window(nullptr);
    filepreferences_doshow(w);
    shown(w);
    // The new slot goes after the six others. Its name is built from its number, giving
    // "userpath_7", and "Subfolders" is on from the start.
    object_method(w, sym("addpath"));
    EXPECT_EQ(qor::pathslot_getprefsize(nullptr), 7);
    EXPECT_EQ(cell(w, "name", 7), "userpath_7");
    EXPECT_EQ(cell(w, "path", 7), "<none>");
    EXPECT_EQ(qor::pathslot_getflags(nullptr, 7), qor::kSlotSubfolders);
    EXPECT_EQ(jdataview_getnumrows(table(w)), 7);

    // A slot in the middle keeps its name and flags; the last is reset
    // and its row goes.
    qor::pathslot_setflags(nullptr, 6, qor::kSlotSubfolders);
    // Must come before the rows are picked: in a single selection row 7 would replace row 6, and
    // the middle slot would not be tried at all.
    jdataview_setcanselectmultiple(table(w), 1);
    jdataview_selectrow(table(w), filepreferences_row(6), 0);
    jdataview_selectrow(table(w), filepreferences_row(7), 0);
    // Both rows go in one call. Slot 6 counts as a middle slot because 7 still follows it when the
    // message is sent, so the size drops from 7 to 6 and not to 5.
    object_method(w, sym("removepath"));
    EXPECT_EQ(cell(w, "name", 6), "kept");
    EXPECT_EQ(qor::pathslot_getflags(nullptr, 6), qor::kSlotSubfolders);
    EXPECT_STREQ(qor::pathslot_getname(nullptr, 7)->name, "<none>");
    EXPECT_EQ(qor::pathslot_getflags(nullptr, 7), 0);
    EXPECT_EQ(jdataview_getnumrows(table(w)), 6);
    EXPECT_EQ(qor::pathslot_getprefsize(nullptr), 6);
}

TEST_F(FilePreferencesWindow, CommandsAreEnabledByTheSelection) {
    own_slots(6);
    FilePreferences *w = window(nullptr);
    filepreferences_doshow(w);
    shown(w);
    using E = std::map<std::string, qlong>;
    // With nothing selected, a path can be added and the paths listed, while removing and
    // revealing need a row to work on.
    EXPECT_EQ(enabled(w), (E{{"addpath", 1}, {"removepath", 0}, {"listpaths", 1}, {"revealinfinder", 0}}));
    // A disabled row can still be selected. Its path may be revealed but not removed.
    jdataview_selectrow(table(w), filepreferences_row(2), 1); // read-only
    EXPECT_EQ(enabled(w), (E{{"addpath", 1}, {"removepath", 0}, {"listpaths", 1}, {"revealinfinder", 1}}));
    jdataview_selectrow(table(w), filepreferences_row(5), 1);
    EXPECT_EQ(enabled(w), (E{{"addpath", 1}, {"removepath", 1}, {"listpaths", 1}, {"revealinfinder", 1}}));
    // Removing a read-only slot through the command changes nothing.
    jdataview_selectrow(table(w), filepreferences_row(3), 1);
    // Sent directly, the message passes by the enable test above, so the window has to check for
    // read-only slots in the removal as well.
    object_method(w, sym("removepath"));
    EXPECT_EQ(cell(w, "name", 3), "kept");

    // An owner with no slots has nothing to list.
    FilePreferences *empty = window(owner_with({}));
    filepreferences_doshow(empty);
    EXPECT_EQ(enabled(empty)["listpaths"], 0);
    object_method(empty, sym("listpaths")); // harmless all the same
}

TEST_F(FilePreferencesWindow, AnOwnersSlotsWithTheEmbeddedColumn) {
    // One slot for each flag and two with none, so the first two start with different "Subfolders"
    // cells and two neighbours can be removed later.
    object *owner = owner_with({{sym("a"), sym("/a"), qor::kSlotSubfolders},
                                {sym("b"), sym("/b"), qor::kSlotEmbedded},
                                {sym("c"), sym("/c"), 0},
                                {sym("d"), sym("/d"), 0}});
    FilePreferences *w = window(owner);
    // Has to be set before the window is shown, because that is when the columns are made.
    w->showincludeincollective = 1;
    filepreferences_doshow(w);
    qor::test::RecordingComponent *c = shown(w);
    ASSERT_NE(jdataview_getnamedcolumn(table(w), sym("includeincollective")), nullptr);
    ASSERT_EQ(jdataview_getnumrows(table(w)), 4);
    EXPECT_EQ(cell(w, "path", 2), "/b");
    // An embedded slot's "Subfolders" cell is off from the start.
    EXPECT_FALSE(cell_enabled(w, c, "recursive", 2));
    EXPECT_TRUE(cell_enabled(w, c, "recursive", 1));

    // Checking "Embedded" turns it off; unchecking turns it on again.
    edit(w, "includeincollective", 1, number(1));
    EXPECT_FALSE(cell_enabled(w, c, "recursive", 1));
    EXPECT_EQ(qor::pathslot_getflags(owner, 1), qor::kSlotSubfolders | qor::kSlotEmbedded);
    edit(w, "includeincollective", 1, number(0));
    EXPECT_TRUE(cell_enabled(w, c, "recursive", 1));
    EXPECT_EQ(qor::pathslot_getflags(owner, 1), qor::kSlotSubfolders);

    // Two removed through an owner that renumbers: as many rows as slots,
    // and the slots left are the ones not selected.
    jdataview_setcanselectmultiple(table(w), 1);
    // These are b and c. Once b is gone c has become slot 2 and d slot 3, so going by the old
    // numbers would remove d and leave "ac" in place of "ad".
    jdataview_selectrow(table(w), filepreferences_row(2), 0);
    jdataview_selectrow(table(w), filepreferences_row(3), 0);
    object_method(w, sym("removepath"));
    EXPECT_EQ(jdataview_getnumrows(table(w)), 2);
    EXPECT_EQ(cell(w, "name", 1) + cell(w, "name", 2), "ad");

    object_method(w, sym("addpath"));
    EXPECT_EQ(jdataview_getnumrows(table(w)), 3);
    // The owner stores the flags it is given, so "Subfolders" here was passed by the window and is
    // not a default of the owner.
    EXPECT_EQ(qor::pathslot_getflags(owner, 3), qor::kSlotSubfolders);
}

// The title reaches the patcher as a value: quotes, semicolons, "@" and
// blanks in a (translated) title cannot turn into other settings.
TEST_F(FilePreferencesWindow, TheTitleReachesThePatcherWhole) {
    // Each title would go wrong in its own way if it were pasted into text and parsed: quotes that
    // end it early, a semicolon, a setting in the middle, a leading "@", a backslash before a
    // quote, and nothing at all.
    for (const char *title : {"Project Search Paths", "Chemins \"du projet\"", "a; b @noedit 0",
                              "@title", "x \\\" y", ""}) {
        FilePreferences *w = window(nullptr);
        // Set before the window is shown, since the patcher takes its title when it is made.
        object_attr_setsym(w, sym("title"), sym(title));
        filepreferences_doshow(w);
        ASSERT_NE(w->patcher, nullptr) << title;
        EXPECT_EQ(object_attr_getsym(w->patcher, sym("title")), sym(title));
        // The third title contains "@noedit 0". Had it been read as a setting, this would be 0.
        EXPECT_EQ(object_attr_getlong(w->patcher, sym("noedit")), 1) << title;
        EXPECT_NE(w->viewer, nullptr) << title;
    }
}

// The viewer fills its window from its own top-left corner.
TEST_F(FilePreferencesWindow, TheViewerFollowsItsContainer) {
    FilePreferences *w = window(nullptr);
    filepreferences_doshow(w);
    // Left, top, width and height. The 100 by 100 size is just a start; the corner at 20, 10 is
    // what the sums below use.
    const qrect at = {20, 10, 100, 100};
    jbox_set_patching_rect(w->viewer, &at);
    double width = 0, height = 0;
    // The box reaches from its corner to the container's right and bottom edges: 500 - 20 = 480
    // and 300 - 10 = 290. The size is both handed back and given to the box.
    EXPECT_EQ(jdataview_containersize(table(w), w->viewer, &width, &height, 500, 300), 1);
    EXPECT_EQ(width, 480);
    EXPECT_EQ(height, 290);
    qrect now = {};
    jbox_get_patching_rect(w->viewer, &now);
    EXPECT_EQ(now.width, 480);
    EXPECT_EQ(now.height, 290);
    // Right only: the height stays.
    jdataview_setautosizebottom(table(w), 0);
    // The width follows again, 300 - 20 = 280, but the height keeps its 290 and does not become
    // 900 - 10 = 890.
    EXPECT_EQ(jdataview_containersize(table(w), w->viewer, &width, &height, 300, 900), 1);
    jbox_get_patching_rect(w->viewer, &now);
    EXPECT_EQ(now.width, 280);
    EXPECT_EQ(now.height, 290);
}

TEST_F(FilePreferencesWindow, ClosingThePatcherIsNoticed) {
    FilePreferences *w = window(nullptr);
    filepreferences_doshow(w);
    ASSERT_NE(w->patcher, nullptr);
    // Frees the patcher behind the window's back, as closing it would. The window must then drop
    // both pointers, or the next show would use freed objects.
    object_free(w->patcher);
    EXPECT_EQ(w->patcher, nullptr);
    EXPECT_EQ(w->viewer, nullptr);
    filepreferences_doshow(w); // made again on the next show
    EXPECT_NE(w->patcher, nullptr);
    EXPECT_NE(table(w), nullptr);
}

} // namespace
