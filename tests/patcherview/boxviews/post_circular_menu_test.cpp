// A box's action menu and inlet menu, built from a fixture interface file
// whose commands are plain, listed by the view, in submenus or aimed at
// the application: what the menu holds, the menu shown and chosen with
// keys through its window's peer, the messages the view and the
// application object get, ids that the menu bar made too large to pack,
// and the round button's strip and pixels.
#include "tests/patcherview/canvas/canvas_fixture.h"
#include "support/test_paths.h"

#include "graphics/popupmenu/jpopupmenu_record.h"
#include "patcherview/boxviews/post_circular_menu.h"
#include "patcherview/components/box_component.h"
#include "styles/colors/jcolor_juce.h"
#include "core/classes/class_record.h"
#include "support/attr_objects.h"
#include "support/menu_driver.h"
#include "support/mouse_events.h"
#include "support/post_capture.h"
#include "windows/menus/jmenu.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/jbox.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include "support/fake_input.h"
// Xlib names its event types as macros.
#undef KeyPress
#undef KeyRelease

#include <cstdlib>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace qor::test {
namespace {

// ---- what the view, the application and the enabler hear ----

struct Heard {
    object *receiver;
    std::string selector;
    long position;
    std::string text;
    object *box;
    void **data;
    // The data entry at the position, read while the array lives: it goes
    // with the menu.
    void *entry;
};

struct Tracked {
    std::string command;
    bool has_text;
    std::string text;
    long position;
};

std::vector<Heard> g_heard;
std::vector<Tracked> g_tracked;
object *g_view = nullptr; // the view the enabler renames items for
bool g_list_nothing = false;

void *heard(object *x, symbol *s, qlong argc, atom *argv) {
    if (argc != 4)
        return nullptr;
    auto **data = static_cast<void **>(atom_getobj(argv + 3));
    const long position = long(atom_getlong(argv));
    g_heard.push_back({x, s->name, position, atom_getsym(argv + 1)->name,
                       static_cast<object *>(atom_getobj(argv + 2)), data,
                       data ? data[position] : nullptr});
    return nullptr;
}

void enumitemtrack(object *, symbol *command, object *, const char *text, long position, long,
                   long, void *) {
    g_tracked.push_back({command->name, text != nullptr, text ? text : "", position});
}

// The listing form: names, and data that titles submenus.
void answer(std::initializer_list<const char *> names, std::initializer_list<const char *> data,
            long *count, symbol ***out_names, void ***out_data) {
    *count = g_list_nothing ? 0 : long(names.size());
    *out_names = static_cast<symbol **>(sysmem_newptrclear(qlong(sizeof(symbol *) * 8)));
    *out_data = static_cast<void **>(sysmem_newptrclear(qlong(sizeof(void *) * 8)));
    long i = 0;
    for (const char *n : names)
        (*out_names)[i++] = gensym(n);
    i = 0;
    for (const char *d : data)
        (*out_data)[i++] = d ? gensym(d) : nullptr;
}

void listitems(object *, symbol *, object *, long *count, symbol ***names, void *, void *,
               void ***data, char *) {
    answer({"-", "a", "!b"}, {nullptr, "da", "db"}, count, names, data);
}

void subitems(object *, symbol *, object *, long *count, symbol ***names, void *, void *,
              void ***data, char *) {
    answer({"##pushsubmenu##", "x", "##popsubmenu##", "##pushsubmenu##", "##popsubmenu##", "y"},
           {"Inner", nullptr, nullptr, "Empty", nullptr, nullptr}, count, names, data);
}

void appitems(object *, symbol *, object *, long *count, symbol ***names, void *, void *,
              void ***data, char *) {
    answer({"app1"}, {"appdata"}, count, names, data);
}

void inletitems(object *, symbol *, object *, long *count, symbol ***names, void *, void *,
                void ***data, char *) {
    answer({"in1", "-", "!in2"}, {nullptr, nullptr, "in2data"}, count, names, data);
}

// The enabler of the plain commands: one is off, one renamed for the view.
void *updatecommand(object *, t_jcommand *command) {
    symbol *name = jcommand_getname(command);
    if (name == gensym("am_off"))
        return nullptr;
    if (name == gensym("am_renamed") && g_view)
        object_obex_storesym(g_view, gensym("getname"), gensym("New Name"));
    return reinterpret_cast<void *>(1);
}

struct Receiver {
    object ob;
};

object *make_receiver() {
    static qorclass *c = [] {
        qorclass *k = class_new("am_receiver_class", nullptr, nullptr, sizeof(Receiver), nullptr, 0);
        class_addmethod(k, qor::as_method(updatecommand), "updatecommand", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return static_cast<object *>(object_alloc(c));
}

// The view and the application object answer as the real ones will.
void teach(qorclass *c, bool view) {
    if (view) {
        class_addmethod(c, qor::as_method(listitems), "am_listitems", ATOM_CANT, 0);
        class_addmethod(c, qor::as_method(subitems), "am_subitems", ATOM_CANT, 0);
        class_addmethod(c, qor::as_method(appitems), "am_appitems", ATOM_CANT, 0);
        class_addmethod(c, qor::as_method(inletitems), "am_inletitems", ATOM_CANT, 0);
        class_addmethod(c, qor::as_method(enumitemtrack), "enumitemtrack", ATOM_CANT, 0);
    }
    for (const char *name : {"am_plain", "am_list", "am_sub", "am_app", "am_inlets"})
        class_addmethod(c, qor::as_method(heard), name, ATOM_GIMME, 0);
}

bool read_interface(const std::string &json) {
    dictionary *outer = dictionary_fromjson(json.c_str());
    if (!outer)
        return false;
    object *inner = nullptr;
    const bool ok = dictionary_getdictionary(outer, gensym("interface"), &inner) == QERR_NONE &&
                    jmenu_interface_fromdictionary(reinterpret_cast<dictionary *>(inner)) ==
                        QERR_NONE;
    object_free(outer);
    return ok;
}

std::string fixture() {
    std::ifstream in(std::string(QOR_TESTS_PATCHERVIEW_DIR) +
                     "/fixtures/action_menu_interface.json");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// ---- what a menu holds, as text ----

struct Row {
    std::string text;
    int id;
    bool header, separator, enabled, ticked;
    std::vector<Row> sub;
};

std::vector<Row> rows(const juce::PopupMenu &menu) {
    std::vector<Row> out;
    juce::PopupMenu::MenuItemIterator it(menu);
    while (it.next()) {
        const juce::PopupMenu::Item &i = it.getItem();
        out.push_back({i.text.toStdString(), i.itemID, i.isSectionHeader, i.isSeparator,
                       i.isEnabled, i.isTicked, i.subMenu ? rows(*i.subMenu) : std::vector<Row>{}});
    }
    return out;
}

void each_id(const std::vector<Row> &list, std::vector<int> &ids) {
    for (const Row &r : list) {
        if (r.id)
            ids.push_back(r.id);
        each_id(r.sub, ids);
    }
}

void press(juce::Component &window, int key, int times = 1) {
    while (times-- > 0)
        window.getPeer()->handleKeyPress(juce::KeyPress(key));
}

class ActionMenu : public CanvasTest {
protected:
    void SetUp() override {
        CanvasTest::SetUp();
        jmenu_init();
        jmenu_clear();
        g_heard.clear();
        g_tracked.clear();
        g_list_nothing = false;
        g_view = view_;
        static bool taught = false;
        if (!taught) {
            teach(object_class(view_), true);
            if (object *app = gensym("qor")->thing)
                teach(object_class(app), false);
            taught = true;
        }
        receiver_ = make_receiver();
        gensym("am_receiver")->thing = receiver_;
        box_ = &ready(107, 107, 46, 26)->b.b_ob;
        bc_ = canvas()->boxComponentFromBox(box_);
    }
    void TearDown() override {
        jmenu_clear();
        gensym("am_receiver")->thing = nullptr;
        object_free(receiver_);
        g_view = nullptr;
        CanvasTest::TearDown();
    }
    bool load() { return read_interface(fixture()); }
    std::vector<object *> selected() { return attr_objects(view_, "selectedboxes"); }
    // Shows a menu and chooses with keys: down so many times, then return.
    // The server's pointer is moved out of the way first: a menu follows
    // where it rests, over the keys.
    static void choose(const std::function<void()> &show, int downs) {
        FakeInput hand(std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
        if (hand.ready())
            hand.move(1270, 1010);
        with_menu([&] {
            show();
            return 0;
        }, [downs](juce::Component &w) {
            press(w, juce::KeyPress::downKey, downs);
            press(w, juce::KeyPress::returnKey);
        });
    }

    object *receiver_ = nullptr;
    object *box_ = nullptr;
    BoxComponent *bc_ = nullptr;
};

TEST_F(ActionMenu, HoldsThePlainListedAndSubmenuItemsInInterfaceOrder) {
    ASSERT_TRUE(load());
    ASSERT_NE(bc_, nullptr);
    PostCircularMenu menu(bc_, canvas());
    menu.makePopup();
    ASSERT_NE(menu.getPopupMenu(), nullptr);
    const std::vector<Row> r = rows(*jpopupmenu_getjucemenu(menu.getPopupMenu()));
    ASSERT_EQ(r.size(), 12u);
    EXPECT_TRUE(r[0].header);
    object *o = jbox_get_object(box_);
    EXPECT_EQ(r[0].text, object_classname(o ? o : box_)->name);
    EXPECT_TRUE(r[1].header);
    EXPECT_EQ(r[1].text, "Box Things");
    // Plain items: the enabler's 0 disables; no enabler (-1) leaves enabled;
    // the view's "getname" renames.
    EXPECT_EQ(r[2].text, "Plain");
    EXPECT_TRUE(r[2].enabled);
    EXPECT_EQ(r[3].text, "Switched Off");
    EXPECT_FALSE(r[3].enabled);
    EXPECT_EQ(r[4].text, "No Enabler");
    EXPECT_TRUE(r[4].enabled);
    EXPECT_EQ(r[5].text, "New Name");
    // The listing "-", "a", "!b": a separator, a, b ticked.
    EXPECT_TRUE(r[6].separator);
    EXPECT_EQ(r[7].text, "a");
    EXPECT_FALSE(r[7].ticked);
    EXPECT_EQ(r[8].text, "b");
    EXPECT_TRUE(r[8].ticked);
    // Flag 8: a submenu of its own under the label, holding the pushed
    // submenu titled by its data entry; the empty push and pop adds none.
    EXPECT_EQ(r[9].text, "Nested");
    ASSERT_EQ(r[9].sub.size(), 2u);
    EXPECT_EQ(r[9].sub[0].text, "Inner");
    ASSERT_EQ(r[9].sub[0].sub.size(), 2u);
    EXPECT_TRUE(r[9].sub[0].sub[0].header);
    EXPECT_EQ(r[9].sub[0].sub[0].text, "Inner");
    EXPECT_EQ(r[9].sub[0].sub[1].text, "x");
    EXPECT_EQ(r[9].sub[1].text, "y");
    // The interface's own separator, then the application's command.
    EXPECT_TRUE(r[10].separator);
    EXPECT_EQ(r[11].text, "app1");

    // Positions count every name the view gave, markers included.
    struct Case {
        int id;
        const char *command;
        long position;
    };
    const Case cases[] = {{r[7].id, "am_list", 1},
                          {r[8].id, "am_list", 2},
                          {r[9].sub[0].sub[1].id, "am_sub", 1},
                          {r[9].sub[1].id, "am_sub", 5},
                          {r[11].id, "am_app", 0},
                          {r[2].id, "am_plain", 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        auto found = menu.getTables().ids.find(c.id);
        ASSERT_NE(found, menu.getTables().ids.end());
        EXPECT_STREQ(jcommand_getname(found->second.command)->name, c.command);
        EXPECT_EQ(found->second.position, c.position);
    }
    // The box sits in the view's "menu" entry while the menu is up.
    void *held = nullptr;
    object_obex_lookup(view_, gensym("menu"), &held);
    EXPECT_EQ(held, box_);
}

TEST_F(ActionMenu, IdsTheMenuBarMadeTooLargeToPackNeverCollide) {
    ASSERT_TRUE(load());
    // Ids past 0x3fff would run into the enumeration bit or out of the
    // 32 bits if they were packed.
    ASSERT_EQ(jmenu_command_setid(gensym("am_plain"), 0x4000), 0);
    ASSERT_EQ(jmenu_command_setid(gensym("am_list"), 0x12345), 0);
    PostCircularMenu menu(bc_, canvas());
    menu.makePopup();
    ASSERT_NE(menu.getPopupMenu(), nullptr);
    std::vector<int> ids;
    each_id(rows(*jpopupmenu_getjucemenu(menu.getPopupMenu())), ids);
    ASSERT_FALSE(ids.empty());
    EXPECT_EQ(std::set<int>(ids.begin(), ids.end()).size(), ids.size()) << "ids are unique";
    for (int id : ids)
        EXPECT_NE(menu.getTables().ids.count(id), 0u) << std::hex << id;

    // A choice of an id the menu never handed out runs nothing: the old
    // packing read (0x4000 << 16) | 0x40000000 as the plain command 0x4000.
    PostCapture log;
    PostCircularMenu::popupAction(nullptr, box_, menu.getPopupMenu(), 0x40000000 | (0x4000 << 16),
                                  &menu.getTables(), view_, true);
    EXPECT_TRUE(g_heard.empty());
    EXPECT_TRUE(log.contains("no menu item found", PostCapture::kSystemLog));

    // Each handed-out id answers its own command.
    const std::vector<Row> r = rows(*jpopupmenu_getjucemenu(menu.getPopupMenu()));
    PostCircularMenu::popupAction(nullptr, box_, menu.getPopupMenu(), r[2].id, &menu.getTables(),
                                  view_, true);
    PostCircularMenu::popupAction(nullptr, box_, menu.getPopupMenu(), r[8].id, &menu.getTables(),
                                  view_, true);
    ASSERT_EQ(g_heard.size(), 2u);
    EXPECT_EQ(g_heard[0].selector, "am_plain");
    EXPECT_EQ(g_heard[1].selector, "am_list");
    EXPECT_EQ(g_heard[1].position, 2);
    EXPECT_EQ(g_heard[1].text, "b");
}

// Shown on the test display: one at a time.
class ActionMenuShown : public ActionMenu {};

TEST_F(ActionMenuShown, ChosenWithKeysSendsTheCommandWithPositionTextBoxAndData) {
    ASSERT_TRUE(load());
    // Down five times: Plain, No Enabler, New Name, a, b (the disabled
    // item is passed over).
    choose([&] { PostCircularMenu::show(bc_, canvas()); }, 5);
    EXPECT_EQ(selected(), std::vector<object *>{box_}) << "the box alone is selected";
    ASSERT_EQ(g_heard.size(), 1u);
    EXPECT_EQ(g_heard[0].receiver, view_);
    EXPECT_EQ(g_heard[0].selector, "am_list");
    EXPECT_EQ(g_heard[0].position, 2);
    EXPECT_EQ(g_heard[0].text, "b");
    EXPECT_EQ(g_heard[0].box, box_);
    ASSERT_NE(g_heard[0].data, nullptr);
    EXPECT_EQ(g_heard[0].entry, gensym("db"));

    // The highlighted enumerated items were tracked, then let go.
    ASSERT_EQ(g_tracked.size(), 3u);
    EXPECT_EQ(g_tracked[0].text, "a");
    EXPECT_EQ(g_tracked[0].position, 1);
    EXPECT_EQ(g_tracked[1].text, "b");
    EXPECT_EQ(g_tracked[1].position, 2);
    EXPECT_EQ(g_tracked[2].command, "am_list");
    EXPECT_FALSE(g_tracked[2].has_text);
}

TEST_F(ActionMenuShown, CommandsAimedAtTheApplicationReachIt) {
    ASSERT_TRUE(load());
    object *app = gensym("qor")->thing;
    if (!app)
        GTEST_SKIP() << "no application object in this boot";
    choose([&] { PostCircularMenu::show(bc_, canvas()); }, 7);
    ASSERT_EQ(g_heard.size(), 1u);
    EXPECT_EQ(g_heard[0].receiver, app);
    EXPECT_EQ(g_heard[0].selector, "am_app");
    EXPECT_EQ(g_heard[0].text, "app1");
    EXPECT_EQ(g_heard[0].position, 0);
}

TEST_F(ActionMenu, WithoutModifyMenuOrAnyCountableItemOnlyTheBoxIsSelected) {
    // No interface at all.
    {
        PostCircularMenu menu(bc_, canvas());
        menu.selectBox();
        menu.makePopup();
        EXPECT_EQ(menu.getPopupMenu(), nullptr);
        EXPECT_EQ(menu.popup(), 0);
    }
    EXPECT_EQ(selected(), std::vector<object *>{box_});
    // Only a header and a listing that lists nothing.
    ASSERT_TRUE(read_interface(R"({"interface": {
        "commands": [{"message": "am_section", "label": "H", "flags": 512},
                     {"message": "am_list", "label": "L", "enummsg": "am_listitems"}],
        "menus": [{"id": "modifymenu", "label": "M", "commands": ["am_section", "am_list"]}]}})"));
    g_list_nothing = true;
    PostCircularMenu menu(bc_, canvas());
    menu.makePopup();
    EXPECT_EQ(menu.getPopupMenu(), nullptr);
}

TEST_F(ActionMenuShown, TheInletMenuListsEachCommandUnderItsHeader) {
    ASSERT_TRUE(load());
    choose([&] { bc_->showInletMenu(0, 0); }, 2);
    ASSERT_EQ(g_heard.size(), 1u);
    EXPECT_EQ(g_heard[0].receiver, view_);
    EXPECT_EQ(g_heard[0].selector, "am_inlets");
    EXPECT_EQ(g_heard[0].position, 2);
    EXPECT_EQ(g_heard[0].text, "in2");
    ASSERT_NE(g_heard[0].data, nullptr);
    EXPECT_EQ(g_heard[0].entry, gensym("in2data"));
}

// ---- the button ----

TEST_F(ActionMenu, TheButtonStripLiesInsideTheLeftEdge) {
    // The component at canvas (100, 100), 60 x 40: x 107 to 113, y 111 to
    // 129, both ends exclusive.
    double x = 0, y = 0, w = 0, h = 0;
    bc_->getBoundsCanvasRelative(x, y, w, h);
    ASSERT_EQ(juce::Rectangle<double>(x, y, w, h), juce::Rectangle<double>(100, 100, 60, 40));
    struct Case {
        double x, y;
        bool over;
    };
    const Case cases[] = {{107, 111, true},  {112, 128, true},  {106, 120, false},
                          {113, 120, false}, {110, 110, false}, {110, 129, false},
                          {110, 120, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        int px = 0, py = 0;
        canvas()->canvasToComponentPosition(canvas(), c.x, c.y, px, py);
        EXPECT_EQ(PostCircularMenu::isPointOverButton(bc_, pointer_at(*canvas(), float(px), float(py))),
                  c.over);
    }
}

TEST_F(ActionMenu, TheButtonIsACircleWithATriangleDarkerWhenPressed) {
    juce::Colour fill(0xffd8d8d8), ink(0xff4a4a4a);
    jcolor_getjucecolor(gensym("patcher_circle_fill"), fill);
    jcolor_getjucecolor(gensym("patcher_circle_outline"), ink);
    auto draw = [](bool highlighted, bool pressed) {
        juce::Image image(juce::Image::ARGB, 18, 18, true);
        juce::Graphics g(image);
        PostCircularMenu::paintLogoCircle(g, 2, 14, highlighted, pressed);
        return image;
    };
    auto near = [](juce::Colour a, juce::Colour b) {
        return std::abs(a.getRed() - b.getRed()) <= 3 &&
               std::abs(a.getGreen() - b.getGreen()) <= 3 &&
               std::abs(a.getBlue() - b.getBlue()) <= 3;
    };
    const juce::Image plain = draw(false, false);
    // Inside the circle, left of the triangle: the fill; the triangle's
    // middle: the outline colour; a corner: nothing.
    EXPECT_TRUE(near(plain.getPixelAt(4, 9), fill)) << plain.getPixelAt(4, 9).toString();
    EXPECT_TRUE(near(plain.getPixelAt(9, 9), ink)) << plain.getPixelAt(9, 9).toString();
    EXPECT_EQ(plain.getPixelAt(0, 0).getAlpha(), 0);
    for (auto [h, p] : {std::pair{true, false}, std::pair{false, true}}) {
        const juce::Image dark = draw(h, p);
        EXPECT_TRUE(near(dark.getPixelAt(9, 9), ink.darker(0.7f)));
        EXPECT_TRUE(near(dark.getPixelAt(4, 9), fill));
    }
}

} // namespace
} // namespace qor::test
