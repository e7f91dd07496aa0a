// The menu and colour cells against a client that records what it hears:
// the menus' items as tables (choices, separators, disabled and ticked
// items, font menus by flags), what each choice writes, the colour cell's
// reading of colours and fills, its drop of a colour and its pop-up's
// reopen guard. Menus shown on the test display are answered with keys
// through the menu window's peer.
#include "tests/dataview/table/cells/cell_client.h"

#include "support/atom_builders.h"

#include "dataview/table/cells/color_custom_component.h"
#include "dataview/table/cells/colorcomponentproxy.h"
#include "dataview/table/cells/menu_custom_component.h"
#include "qor/message.h"
#include "styles/colorpopup/colorpopup.h"
#include "objects/widgets/colorwell.h"
#include "patcher/patchers/patcher_object.h"
#include "styles/fontpanel/fontpanel.h"
#include "styles/styles_hooks.h"
#include "qor/attr.h"
#include "support/menu_driver.h"
#include "support/mouse_events.h"
#include "support/window_settle.h"

#include "qor/dictionary.h"
#include "qor/jdrag.h"

#include <gtest/gtest.h>

namespace {

using namespace qor::test;
using Heard = std::vector<std::string>;

// "id text" for an item, with "x" before a ticked one and brackets round
// a disabled one; "-" a separator, "[text]" a section header.
std::vector<std::string> items_of(const juce::PopupMenu &menu) {
    std::vector<std::string> out;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) {
        const juce::PopupMenu::Item &i = it.getItem();
        if (i.isSeparator) {
            out.push_back("-");
        } else if (i.isSectionHeader) {
            out.push_back("[" + i.text.toStdString() + "]");
        } else {
            std::string one = (i.isTicked ? "x" : "") + std::to_string(i.itemID) + " " + i.text.toStdString();
            out.push_back(i.isEnabled ? one : "(" + one + ")");
        }
    }
    return out;
}


// Presses the keys in the menu window once it is up; what show answered.
void press_in_menu(const std::function<void()> &show, std::vector<int> keys) {
    with_menu([&] { show(); return 0; },
              [keys](juce::Component &w) {
                  press_menu_keys(w, keys);
              });
}

const int kDown = juce::KeyPress::downKey;
const int kReturn = juce::KeyPress::returnKey;

class MenuCells : public CellComponents {
protected:
    MenuCustomComponent *menu_cell(qlong options) {
        const int id = cells("m", 5, options);
        rows(2);
        if (!show())
            return nullptr;
        return cell<MenuCustomComponent>(id, 0);
    }
    // The desktop shows the table, so menus open at its cells.
    void on_screen() {
        table->addToDesktop(0);
        table->setTopLeftPosition(100, 100);
        table->setVisible(true);
    }
    static void empty(dictionary *d) {
        if (d)
            dictionary_clear(d);
    }
};

TEST_F(MenuCells, PlainChoicesAreListedWithSeparatorsDisabledItemsAndTheTick) {
    struct Case {
        std::vector<atom> choices;
        std::vector<char> enabled;
        qlong current;
        std::vector<std::string> items; // empty: the menu does not open
    };
    const Case cases[] = {
        {std::vector<atom>{S("red"), S("-"), S("blue")}, {}, 2, {"1 red", "-", "x3 blue"}},
        {std::vector<atom>{S("a"), S("b"), S("c")}, {1, 0, 1}, -1, {"1 a", "(2 b)", "3 c"}},
        {std::vector<atom>{S("only")}, {}, 0, {}},
        {{}, {}, -1, {}},
    };
    MenuCustomComponent *m = menu_cell(0);
    ASSERT_NE(m, nullptr);
    for (const Case &c : cases) {
        state.choices = c.choices;
        state.enabled = c.enabled;
        state.current = c.current;
        juce::PopupMenu menu;
        int selected = 0, extra = 0;
        const bool opens = m->fillMenu(menu, selected, extra);
        EXPECT_EQ(opens, !c.items.empty());
        EXPECT_EQ(items_of(menu), c.items);
        if (opens)
            EXPECT_EQ(selected, c.current);
    }
}

TEST_F(MenuCells, AFontMenusItemsFollowItsFlagsAndTheFavourites) {
    fontpanel_getinstance();
    dictionary *recent = fontpanel_getrecent(0);
    dictionary *favourites = fontpanel_getfavorites();
    ASSERT_NE(recent, nullptr);
    ASSERT_NE(favourites, nullptr);
    empty(recent);
    empty(favourites);
    dictionary_appendsym(recent, gensym("Zed Sans"), gensym(""));
    dictionary_appendsym(recent, gensym("Able Serif"), gensym(""));
    dictionary_appendsym(favourites, gensym("Fav Mono"), gensym(""));
    struct Case {
        qlong flags;
        const char *font;
        std::vector<std::string> items;
        int selected;
    };
    const Case cases[] = {
        {0x2, "Zed Sans",
         {"1 Show Fonts", "-", "[Recently Used:]", "2 Able Serif", "x3 Zed Sans", "-", "[Favorites:]",
          "1000 Fav Mono", "-", "2000 Add Zed Sans to Favorites"},
         4},
        {0x2 | 0x10 | 0x20, "Fav Mono",
         {"(1 Show Fonts)", "2 Clear", "-", "[Recently Used:]", "3 Able Serif", "4 Zed Sans", "-", "[Favorites:]",
          "1000 Fav Mono"},
         -1},
        {0x2 | 0x20, "Able Serif",
         {"1 Show Fonts", "2 Clear", "-", "[Recently Used:]", "x3 Able Serif", "4 Zed Sans", "-", "[Favorites:]",
          "1000 Fav Mono", "-", "2000 Add Able Serif to Favorites"},
         4},
        {0x2, "", // the empty font is never offered as a favourite
         {"1 Show Fonts", "-", "[Recently Used:]", "2 Able Serif", "3 Zed Sans", "-", "[Favorites:]",
          "1000 Fav Mono", "-"},
         -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.font);
        state.kinds.clear();
        MenuCustomComponent cellOf(*ShownTables::show(dv), c.flags, gensym("font"));
        juce::PopupMenu menu;
        int extra = 0;
        EXPECT_EQ(cellOf.populateFontMenu(menu, gensym(c.font), extra), c.selected);
        EXPECT_EQ(items_of(menu), c.items);
        EXPECT_EQ(extra, c.selected >= 0 ? 1 : 0);
    }
    empty(recent);
    empty(favourites);
}

TEST_F(MenuCells, AnIndexMenuShowsTheChoiceAtTheClientsIndexAndNothingOutsideThem) {
    state.choices = std::vector<atom>{S("zero"), S("one"), S("two"), S("three")};
    const int id = cells("m", 5, 0x1);
    rows(1);
    state.values[{"m", 1}] = {L(3)};
    ASSERT_NE(show(), nullptr);
    auto *m = cell<MenuCustomComponent>(id, 0);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->currentIndex(), 3);
    EXPECT_EQ(m->shownText(), "three");
    state.values[{"m", 1}] = {L(7)};
    m->setState();
    EXPECT_EQ(m->shownText(), "") << "an index outside the choices shows only the arrow";
}

TEST_F(MenuCells, AChoiceFromTheShownMenuIsWrittenBetweenBeginAndEnd) {
    state.choices = std::vector<atom>{S("red"), S("blue")};
    const int plain = cells("p", 5, 0);
    const int index = cells("i", 5, 0x1);
    rows(1);
    ASSERT_NE(show(), nullptr);
    on_screen();
    struct Case {
        int column;
        std::vector<int> keys;
        Heard heard;
    };
    const Case cases[] = {
        {plain, {kDown, kDown, kReturn}, {"begin p:1", "value p:1 blue", "end p:1"}},
        {index, {kDown, kReturn}, {"begin i:1", "value i:1 0", "end i:1"}},
        {plain, {juce::KeyPress::escapeKey}, {}},
    };
    for (const Case &c : cases) {
        state.heard.clear();
        auto *m = cell<MenuCustomComponent>(c.column, 0);
        ASSERT_NE(m, nullptr);
        press_in_menu([&] { m->popupMenu(); }, c.keys);
        EXPECT_EQ(state.heard, c.heard);
        EXPECT_FALSE(table->cellMenuOpen);
    }
    table->removeFromDesktop();
}

// What the font panel was asked to show: its targets' font, and whether
// it was brought forward.
struct PanelSeen {
    std::string font;
    int shown = 0;
} g_panel_seen;

struct FontTarget {
    object ob;
    symbol *fontname;
};

object *font_target(const char *font) {
    static qorclass *c = [] {
        qorclass *k = class_new("menu_cells_font_target", nullptr, nullptr, sizeof(FontTarget), nullptr, 0);
        class_addattr(k, attr_offset_new(gensym("fontname"), gensym("symbol"), 0, nullptr, nullptr,
                                         offsetof(FontTarget, fontname)));
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto *x = static_cast<FontTarget *>(object_alloc(c));
    x->fontname = gensym(font);
    return &x->ob;
}

TEST_F(MenuCells, ClearWritesTheEmptySymbolAndShowFontsBracketsNothingAndShowsThePanel) {
    object *panel = fontpanel_getinstance();
    empty(fontpanel_getrecent(0));
    empty(fontpanel_getfavorites());
    const qor::StylesHooks saved = qor::styles_hooks();
    bool visible = false;
    static bool *s_visible = &visible;
    qor::styles_hooks().fontpanel_show = [](qlong on) {
        *s_visible = on != 0;
        g_panel_seen.shown += on != 0;
    };
    qor::styles_hooks().fontpanel_isvisible = [] { return qlong(*s_visible); };
    qor::styles_hooks().fontpanel_setselection = [](const char *name, const jrgba *, qlong, qlong, double) {
        g_panel_seen.font = name;
    };
    g_panel_seen = {};
    object *target = font_target("Zed Mono");
    state.font_targets = {target};

    MenuCustomComponent *m = menu_cell(0x2 | 0x20);
    ASSERT_NE(m, nullptr);
    on_screen();
    press_in_menu([&] { m->popupMenu(); }, {kDown, kDown, kReturn});
    EXPECT_EQ(state.heard, (Heard{"begin m:1", "value m:1", "end m:1"})) << "Clear: the empty symbol";
    EXPECT_EQ(g_panel_seen.shown, 0);
    state.heard.clear();
    press_in_menu([&] { m->popupMenu(); }, {kDown, kReturn});
    EXPECT_EQ(state.heard, (Heard{"begin m:1", "end m:1"})) << "Show Fonts writes no value";
    EXPECT_EQ(g_panel_seen.shown, 1) << "Show Fonts brings the panel forward";
    EXPECT_EQ(g_panel_seen.font, "Zed Mono") << "showing the client's targets";
    table->removeFromDesktop();

    fontpanel_set(panel, 0, nullptr, nullptr);
    object_free(target);
    empty(fontpanel_getrecent(0));
    qor::styles_hooks() = saved;
}

// ---- colour cells ----

class ColourCells : public CellComponents {
protected:
    ColorCustomComponent *colour_cell(int width = 120) {
        id = cells("c", 4, 0, width);
        rows(2);
        if (!show())
            return nullptr;
        return cell<ColorCustomComponent>(id, 0);
    }
    void values(intptr_t row, std::vector<atom> v) { state.values[{"c", row}] = std::move(v); }
    int id = 0;
};

TEST_F(ColourCells, ThreeOrFourNumbersAreAColourOneDictionaryAFillAndTwoAreIgnored) {
    ColorCustomComponent *c = colour_cell();
    ASSERT_NE(c, nullptr);
    struct Case {
        std::vector<atom> value;
        juce::uint32 argb;
        bool fill;
    };
    dictionary *d = dictionary_new();
    atom one[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(one + i, i == 1 ? 1.0 : 0.0);
    dictionary_appendatoms(d, gensym("color"), 4, one);
    atom dict;
    atom_setobj(&dict, d);
    const Case cases[] = {
        {std::vector<atom>{F(1), F(0), F(0)}, 0xffff0000, false},
        {std::vector<atom>{F(0), F(0), F(1), F(0.5)}, 0x800000ff, false},
        {std::vector<atom>{F(0.2), F(0.3)}, 0x800000ff, false}, // unchanged
        {{}, 0x800000ff, false},                // unchanged
        {{dict}, 0x800000ff, true},
    };
    for (const Case &k : cases) {
        values(1, k.value);
        c->setState();
        EXPECT_EQ(c->colour.getARGB(), k.argb);
        EXPECT_EQ(c->isFill, k.fill);
    }
    EXPECT_EQ(c->fill.color.green, 1.0);
    object_free(d);
}

TEST_F(ColourCells, ADroppedColourIsWrittenAsFourNumbersAndAFillCellStartsNoDrag) {
    ColorCustomComponent *c = colour_cell();
    ASSERT_NE(c, nullptr);
    const char *description = jdrag_color_tostring(gensym("color"), 0.25, 0.5, 0.75, 1);
    ASSERT_NE(description, nullptr);
    juce::DragAndDropTarget::SourceDetails details(juce::String(description), nullptr, {});
    EXPECT_TRUE(c->isInterestedInDragSource(details));
    c->itemDragEnter(details);
    EXPECT_TRUE(c->dragOver);
    c->itemDropped(details);
    EXPECT_FALSE(c->dragOver);
    EXPECT_EQ(state.heard, (Heard{"begin c:1", "value c:1 0.25 0.5 0.75 1", "end c:1"}));
    juce::DragAndDropTarget::SourceDetails text(juce::String("not a drag"), nullptr, {});
    EXPECT_FALSE(c->isInterestedInDragSource(text));

    // A drag over a fill cell: the press moves but nothing starts.
    c->isFill = true;
    struct Container : juce::Component, juce::DragAndDropContainer {} container;
    container.addChildComponent(table);
    const juce::MouseEvent drag = pointer_at(*c, 30, 5, {}, 1, juce::Point<float>(4, 5));
    c->mouseDrag(drag);
    EXPECT_FALSE(c->dragStarted);
    EXPECT_FALSE(container.isDragAndDropActive());
    c->isFill = false;
    c->mouseDrag(drag);
    EXPECT_TRUE(c->dragStarted) << "a colour cell drags its colour";
    container.removeChildComponent(table);
}

// The pop-up's hiding stamped the cell's reopen guard, at a time between
// `since` and now. The stamp is then moved to now: freeing the pop-up may
// itself take longer than the guard on a loaded machine, and what the
// press after it checks is the guard, not how fast the freeing was.
void expect_guard_armed_since(ColorCustomComponent &c, int64_t since) {
    ASSERT_NE(c.link, nullptr);
    const int64_t now = juce::Time::currentTimeMillis();
    EXPECT_GE(c.link->lasthidetime, since) << "the hiding arms the guard";
    EXPECT_LE(c.link->lasthidetime, now);
    c.link->lasthidetime = now;
}

TEST_F(ColourCells, ThePopupOpensBesideTheCellAndNotAgainWithin500msOfHiding) {
    jpatcher_initclass();
    colorwell_initclass();
    colorpopup_initclass();
    ColorCustomComponent *c = colour_cell();
    ASSERT_NE(c, nullptr);
    values(1, std::vector<atom>{F(0), F(1), F(0), F(1)});
    c->setState();
    EXPECT_EQ(c->returnKeyPressed(), 1);
    ASSERT_NE(c->colorPopup, nullptr);
    EXPECT_TRUE(c->popupOpen);
    EXPECT_EQ(table->colourPopupCell, c);
    EXPECT_NE(table->getClickScreen(), nullptr);
    EXPECT_EQ(colorpopup_current(), reinterpret_cast<t_colorpopup *>(c->colorPopup));

    // The pop-up's going (a click outside it) ends the edit; a press right
    // after does not open it again, one 500 ms later does.
    const int64_t before_click = juce::Time::currentTimeMillis();
    object_method(c->colorPopup, gensym("clickinscreen"));
    EXPECT_FALSE(c->popupOpen);
    EXPECT_EQ(table->getClickScreen(), nullptr);
    EXPECT_EQ(c->colorPopup, nullptr) << "the cell forgets the freed pop-up";
    expect_guard_armed_since(*c, before_click);
    c->popUpColourSelector();
    EXPECT_EQ(c->colorPopup, nullptr) << "not reopened at once";
    EXPECT_FALSE(c->popupOpen);
    c->link->lasthidetime -= 600;
    c->popUpColourSelector();
    EXPECT_TRUE(c->popupOpen);

    // Obscuring the table closes it: the pop-up hides as it goes, which
    // ends the cell's open state and arms the guard again.
    c->notifyBegin();
    state.heard.clear();
    const int64_t before_obscuring = juce::Time::currentTimeMillis();
    table->obscuring(nullptr, false);
    EXPECT_EQ(c->colorPopup, nullptr);
    EXPECT_EQ(table->colourPopupCell, nullptr);
    EXPECT_FALSE(c->popupOpen);
    EXPECT_EQ(state.heard, (Heard{"end c:1"})) << "the open change ended";
    expect_guard_armed_since(*c, before_obscuring);
    c->popUpColourSelector();
    EXPECT_EQ(c->colorPopup, nullptr) << "not reopened within 500 ms";
}

// A colour cell dragged onto the colour cell of another row, with pointer
// events through the window's peer: the second row's value becomes the
// first one's colour as four numbers, between begin and end change.
TEST_F(ColourCells, AColourDraggedOntoAnotherRowsCellIsWrittenThere) {
    ColorCustomComponent *from = colour_cell();
    ASSERT_NE(from, nullptr);
    ColorCustomComponent *to = cell<ColorCustomComponent>(id, 1);
    ASSERT_NE(to, nullptr);
    values(1, std::vector<atom>{F(0.2), F(0.4), F(0.6), F(1)}); // whole steps of 1/255, as the cell keeps its colour
    from->setState();
    struct Window : juce::Component, juce::DragAndDropContainer {} window;
    window.setSize(table->getWidth(), table->getHeight());
    window.addAndMakeVisible(table);
    window.addToDesktop(0);
    window.setTopLeftPosition(200, 200);
    window.setVisible(true);
    ASSERT_TRUE(pump_until([&] { return window.isShowing(); }));
    juce::int64 clock = juce::Time::currentTimeMillis();
    auto pointer = [&](ColorCustomComponent &c, juce::Point<int> p, bool down) {
        clock += 30;
        window.getPeer()->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse,
                                           window.getLocalPoint(&c, p).toFloat(),
                                           down ? juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier)
                                                : juce::ModifierKeys(),
                                           juce::MouseInputSource::defaultPressure, 0.0f, clock);
    };
    const juce::Point<int> middle = from->getLocalBounds().getCentre();
    state.heard.clear();
    pointer(*from, middle, false);
    pointer(*from, middle, true);
    pointer(*from, middle + juce::Point<int>(6, 4), true);
    EXPECT_TRUE(from->dragStarted) << "a colour cell drags its colour";
    pointer(*to, middle, true);
    pointer(*to, middle + juce::Point<int>(1, 0), true);
    pointer(*to, middle + juce::Point<int>(1, 0), false);
    EXPECT_TRUE(pump_until([&] { return state.heard.size() >= 3; }));
    EXPECT_EQ(state.heard, (Heard{"begin c:2", "value c:2 0.2 0.4 0.6 1", "end c:2"}));
    // The drag image fades out on its own window: it goes before the display.
    EXPECT_TRUE(pump_until([] { return !juce::Desktop::getInstance().getAnimator().isAnimating(); }));
    window.removeChildComponent(table);
    window.removeFromDesktop();
}

} // namespace

