/*
** tests/objects/chooser/playlist_window_test.cpp
** The playlist tree list of a drag list in a locked document on the
** test's own X server, its owner a box of the test's own answering the
** item messages: the background and a line a row, clicks and the pointer
** with y relative to the row, a pop-up menu answered in the user's place
** and one the owner does not give, a file dropped below the last row, and
** rows 30.4 and 30.5 high.
*/
#include "objects/chooser/playlist_component.h"
#include "tests/objects/chooser/document_in_window.h"

#include "core/classes/class_record.h"
#include "patcherview/overlays/draglist.h"
#include "windows/menubar/popup_menus.h"
#include "support/window_settle.h"
#include "windows/wind/jwind.h"
#include "windows/wind/qor_top_level_window.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/menu.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace qor::test;
using qor::test::chooser::near;

// Registers a box class whose instances own a drag list, opens a document holding one such box,
// and drives the resulting tree with size messages, clicks and a file drop. The drag list is made
// when the box hears newpatcherview, and it sends its item messages back to the owner's handlers,
// which append text to one shared log. The test reads that log after each step and clears it
// before the next. The class must be registered before the document is opened, because the
// document names it.
symbol *sym(const char *text) { return gensym(text); }

// The owner: three items, a menu for item 2 only, and a log of what it heard.
struct Owner {
    // Must stay the first member: the test casts the object held by the box straight to Owner.
    jbox b;
    // Null until the first view arrives; owned by this box and freed in owner_free.
    object *list;
    qlong count;
    // Reached by offset through the attributes, so type and length must agree with the four
    // float64 values declared in make_owner_class.
    double bgcolor[4], elementcolor[4];
    symbol *dragrole;
};

// One list for the whole process, so handlers can write to it without an instance; what a test
// leaves behind stays until the next clear.
std::vector<std::string> &log() {
    static std::vector<std::string> heard;
    return heard;
}

// Coordinates are rounded to whole numbers, so a point (50, 12) on item 1 is logged as
// "itemclicked 1 50 12". Text beyond the buffer is cut, not overrun.
void note(const char *what, qlong i, const qpt *p = nullptr) {
    char line[128];
    if (p)
        std::snprintf(line, sizeof line, "%s %ld %.0f %.0f", what, long(i), p->x, p->y);
    else
        std::snprintf(line, sizeof line, "%s %ld", what, long(i));
    log().push_back(line);
}

// The count travels in the pointer-sized return value; it is a number and must not be
// dereferenced.
void *owner_getnumitems(Owner *x) { return reinterpret_cast<void *>(x->count); }
qlong owner_clicked(Owner *, qlong i, qpt *p, double, qlong) { return note("itemclicked", i, p), 0; }
qlong owner_down(Owner *, qlong i, qpt *p, double, qlong) { return note("itemmousedown", i, p), 0; }
// For items other than 2 the out-parameters are left untouched, so the caller's own starting
// values decide that there is no menu. The array is static because the caller reads it after this
// returns.
void owner_menu(Owner *, qlong i, qlong *count, symbol ***texts) {
    note("getcontextualmenu", i);
    static symbol *items[] = {gensym("First"), gensym("Second")};
    if (i == 2) {
        *count = 2;
        *texts = items;
    }
}
// The choice counts from 0, so "Second" is logged as 1.
void owner_menuresult(Owner *, qlong i, qlong chosen) {
    log().push_back("contextualmenuresult " + std::to_string(i) + " " + std::to_string(chosen));
}
void *owner_candrop(Owner *, qlong, qlong, symbol **) { return reinterpret_cast<void *>(1); }
// The first path is read only when count is not zero, so an empty array is not touched.
qlong owner_dropfiles(Owner *, qlong position, qlong onitem, qlong count, symbol **paths) {
    log().push_back("dropfiles " + std::to_string(position) + " " + std::to_string(onitem) + " " +
                    std::to_string(count) + " " + (count ? paths[0]->name : ""));
    return 0;
}

// The list is made once, on the first view, and later views are passed to the same one. If it
// can't be made, the view is not passed on and the next view tries again.
void owner_newpatcherview(Owner *x, object *view) {
    if (!x->list)
        x->list = static_cast<object *>(object_new(sym("nobox"), sym("draglist"), x, qlong(0)));
    if (x->list)
        object_method(x->list, sym("newpatcherview"), view);
}

void owner_free(Owner *x) {
    // The list goes first, while the box it was given as its owner is still whole.
    if (x->list)
        object_free(x->list);
    jbox_free(&x->b);
}

qorclass *g_owner = nullptr;

void *owner_new(symbol *, qlong argc, atom *argv) {
    auto *x = static_cast<Owner *>(object_alloc(g_owner));
    if (!x || jbox_new(&x->b, JBOX_DRAWFIRSTIN | JBOX_NODRAWBOX | JBOX_GROWBOTH, argc, argv) != QERR_NONE)
        return nullptr;
    // The box is its own object, which is why first_object can hand back an Owner.
    x->b.b_object = &x->b.b_ob;
    x->count = 3;
    // On the 0 to 255 scale, 0.9 is 229.5 and 0.6 is 153, while 0.1 is 25.5 and 0.5 is 127.5; the
    // test's expected colours are these values rounded.
    const double bg[4] = {0.9, 0.9, 0.6, 1}, el[4] = {0.1, 0.1, 0.5, 1};
    for (int i = 0; i < 4; ++i) {
        x->bgcolor[i] = bg[i];
        x->elementcolor[i] = el[i];
    }
    x->dragrole = sym("");
    jbox_ready(&x->b);
    return x;
}

void make_owner_class() {
    qorclass *c = class_new("playlist_test_owner", qor::as_method(owner_new), qor::as_method(owner_free),
                            sizeof(Owner), nullptr, ATOM_GIMME, 0);
    c->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, 0);
    const struct {
        const char *name;
        method m;
    } methods[] = {
        {"getnumitems", qor::as_method(owner_getnumitems)},
        {"itemclicked", qor::as_method(owner_clicked)},
        {"itemmousedown", qor::as_method(owner_down)},
        {"getcontextualmenu", qor::as_method(owner_menu)},
        {"contextualmenuresult", qor::as_method(owner_menuresult)},
        {"candropfiles", qor::as_method(owner_candrop)},
        {"dropfiles", qor::as_method(owner_dropfiles)},
        {"newpatcherview", qor::as_method(owner_newpatcherview)},
    };
    // Registered as untyped, so nothing checks the arguments: each handler's signature must match
    // what the drag list sends.
    for (const auto &m : methods)
        class_addmethod(c, m.m, m.name, ATOM_CANT, 0);
    // The first letter picks the offset, so a further name added here would land on elementcolor
    // unless the choice is extended.
    for (const char *name : {"bgcolor", "elementcolor"})
        class_addattr(c, attr_offset_array_new(sym(name), sym("float64"), 4, 0, nullptr, nullptr, 0,
                                               qlong(name[0] == 'b' ? offsetof(Owner, bgcolor)
                                                                    : offsetof(Owner, elementcolor))));
    class_addattr(c, attr_offset_new(sym("dragrole"), sym("symbol"), 0, nullptr, nullptr,
                                     qlong(offsetof(Owner, dragrole))));
    class_register(sym("box"), c);
    g_owner = c;
}

// The box starts at (20, 20), hence the 20 added to each window coordinate in the test. Its height
// of 160 leaves room below three rows of 30.
const char *kDocument = R"({ "patcher" : { "fileversion" : 1, "classnamespace" : "box",
    "rect" : [ 60.0, 60.0, 400.0, 300.0 ], "locked" : 1,
    "boxes" : [
      { "box" : { "id" : "obj-1", "qorclass" : "playlist_test_owner", "numinlets" : 1,
        "numoutlets" : 0, "patching_rect" : [ 20.0, 20.0, 200.0, 160.0 ] } }
    ], "lines" : [ ] } })";

// Searches depth first, the root included, and gives the first match or null.
PlaylistComponent *playlist_in(juce::Component &root) {
    if (auto *c = dynamic_cast<PlaylistComponent *>(&root))
        return c;
    for (juce::Component *child : root.getChildren())
        if (PlaylistComponent *c = playlist_in(*child))
            return c;
    return nullptr;
}

// The user's choice of "Second", by the id the menu gave it.
int second_item(void *, const juce::PopupMenu &menu) {
    // Sub-menus are not searched. The 0 returned when the text is missing is JUCE's result for a
    // menu dismissed without a choice.
    for (juce::PopupMenu::MenuItemIterator it(menu, false); it.next();)
        if (it.getItem().text == "Second")
            return it.getItem().itemID;
    return 0;
}

class PlaylistWindow : public chooser::DocumentInWindow {
protected:
    // A skip in the base SetUp returns only from that call, so the lines after it still run; the
    // test body does not.
    void SetUp() override {
        DocumentInWindow::SetUp();
        static std::once_flag once;
        // A class registration outlasts the fixture, so it is done once per process.
        std::call_once(once, make_owner_class);
        draglist_initclass();
        jmenu_init(); // as the program's start-up makes the menus
        log().clear();
    }
    bool open() { return DocumentInWindow::open("playlist.qorpat", kDocument); }
    // The value is the height of a row, not a number of rows.
    void size(Owner *x, double rows) {
        atom a;
        atom_setfloat(&a, rows);
        object_method_typed(x->list, sym("size"), 1, &a, nullptr);
    }
};

TEST_F(PlaylistWindow, RowsLinesClicksMenusAndDrops) {
    ASSERT_TRUE(open()) << harness.failure();
    auto *x = reinterpret_cast<Owner *>(first_object());
    ASSERT_NE(x, nullptr);
    ASSERT_NE(x->list, nullptr);
    PlaylistComponent *tree = playlist_in(*harness.window());
    ASSERT_NE(tree, nullptr) << "the view hooks made the playlist";
    ASSERT_EQ(tree->getRootItem()->getNumSubItems(), 3);
    EXPECT_FALSE(tree->keyPressed(juce::KeyPress('a')));

    // Heights are rounded to the nearest whole pixel: 30.4 gives 30 and 30.5 gives 31. The last
    // call sets 30, on which the positions below depend.
    size(x, 30.4);
    EXPECT_EQ(tree->getRootItem()->getSubItem(0)->getItemHeight(), 30);
    size(x, 30.5);
    EXPECT_EQ(tree->getRootItem()->getSubItem(0)->getItemHeight(), 31);
    size(x, 30);
    juce::Image image = painted();
    const juce::Colour bg(230, 230, 153), line(26, 26, 128);
    // A line on a row boundary may be drawn in the pixel above or below it, so either will do. The
    // boundary at 150 lies past the three items, showing that the lines go on below them.
    for (int y : {0, 30, 60, 90, 150})
        EXPECT_TRUE(near(pixel(image, 20 + 100, 20 + y + 0.5), line) ||
                    near(pixel(image, 20 + 100, 20 + y - 0.5), line))
            << "a line at " << y << ": " << pixel(image, 120, 20 + y - 0.5).toDisplayString(false);
    for (int y : {15, 45, 135})
        EXPECT_TRUE(near(pixel(image, 20 + 100, 20 + y), bg)) << "background at " << y;

    // This is 42 below the top of the box: row 1 starts at 30, so the owner should hear y as 12.
    harness.click(harness.window_point(20 + 50, 20 + 30 + 12));
    harness.wait(600);
    std::vector<std::string> clicks = log();
    // Sorting checks which messages came and how many, leaving their order open.
    std::sort(clicks.begin(), clicks.end());
    EXPECT_EQ(clicks, (std::vector<std::string>{"itemclicked 1 50 12", "itemmousedown 1 50 12"}));

    log().clear();
    // The responder is global, so the previous one is put back once both right clicks are done.
    const auto previous = qor::popupmenu_setresponder(second_item, nullptr);
    harness.click(harness.window_point(20 + 50, 20 + 60 + 12), juce::ModifierKeys::rightButtonModifier);
    harness.wait(600);
    harness.click(harness.window_point(20 + 50, 20 + 12), juce::ModifierKeys::rightButtonModifier);
    harness.wait(600);
    qor::popupmenu_setresponder(previous.responder, previous.context);
    std::vector<std::string> menus;
    // Mouse-down messages are dropped here, as only the menu traffic is compared.
    for (const std::string &l : log())
        if (l.rfind("itemmousedown", 0) != 0)
            menus.push_back(l);
    EXPECT_EQ(menus, (std::vector<std::string>{"getcontextualmenu 2", "contextualmenuresult 2 1",
                                               "getcontextualmenu 0"}));

    log().clear();
    juce::TreeView *view = tree->getTreeView();
    ASSERT_NE(view, nullptr);
    // Called on the view directly, so y is in its own coordinates. Three rows end at 90, and 140
    // lies below them: the position is 3, after the last item, and on no item.
    view->filesDropped(juce::StringArray("/tmp/dropped.aif"), 50, 140);
    EXPECT_EQ(log(), std::vector<std::string>{"dropfiles 3 0 1 /tmp/dropped.aif"});
}

} // namespace
