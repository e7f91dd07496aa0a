// The interface definition's sections besides commands and menus: the
// colours and style defaults read first, the menu bar, controls with
// their defaults, command groups, toolbars (the runtime list winning, an
// empty one making none) and toolbar groups; and the toolbar flags the
// patcher reads through its hook.
#include "patcher/attributes/attributes_hooks.h"
#include "styles/colors/jcolor.h"
#include "styles/inheritance/default_style.h"
#include "support/boot.h"
#include "windows/menus/jmenu.h"
#include "windows/toolbars/jtoolbar.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/linklist.h"
#include "qor/colors.h"
#include "qor/dictionary.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qor::test {
namespace {

// Well-formed entries stand beside ones that must be passed over without failing the load: a
// colour without an id, a bare number, a menu name nobody defines, a control without a class and a
// toolbar with no commands. The tests below check what was made and what was left out.
constexpr const char *kInterface = R"({
  "colors": [
    {"id": "sect_plain", "oncolor": [255, 0, 0]},
    {"id": "sect_pair", "oncolor": [0.5, 0.5, 0.5, 1.0], "offcolor": [0.1, 0.1, 0.1, 1.0]},
    {"oncolor": [1, 1, 1]},
    7
  ],
  "styledefaults": {"bgcolor": [0.3, 0.3, 0.3, 1.0]},
  "menus": [{"id": "sect_menu", "label": "Sect"}],
  "menubar": {"id": "sect_bar", "menus_runtime": ["sect_menu", "sect_nomenu"]},
  "controls": [
    {"id": "sect_search", "classname": "searchfield", "zod": 10, "extra": "Find"},
    {"id": "sect_noclass"},
    {"id": "sect_defaults", "classname": "slider"}
  ],
  "commandgroups": [{"id": "sect_group", "commands": ["copy", "paste"]}],
  "toolbars": [
    {"id": "sect_bottom", "commands": ["copy"], "commands_runtime": ["paste", "sect_search"],
     "flags": 2},
    {"id": "sect_empty", "commands": []},
    {"id": "sect_top", "commands": ["copy"]}
  ],
  "toolbargroups": [{"id": "sect_sides", "toolbar": "sect_bottom", "toptoolbar": "sect_top"}]
})";

class InterfaceSections : public ::testing::Test {
protected:
    // The colour, toolbar and style tables are shared by the whole process, so they are emptied
    // before the definition is read; the exact count of colours below depends on that.
    void SetUp() override {
        boot();
        jcolor_clear();
        jtoolbar_clearall();
        style_resetdefault();
        dictionary *d = dictionary_fromjson(kInterface);
        ASSERT_NE(d, nullptr);
        ASSERT_EQ(jmenu_interface_fromdictionary(d), QERR_NONE);
        // The dictionary goes as soon as it has been read, so the tests see only what the tables
        // keep for themselves.
        object_free(d);
    }
    void TearDown() override {
        jcolor_clear();
        jtoolbar_clearall();
        style_resetdefault();
    }
    static std::vector<std::string> names(const std::vector<symbol *> &list) {
        std::vector<std::string> out;
        for (symbol *s : list)
            out.push_back(s->name);
        return out;
    }
};

TEST_F(InterfaceSections, ColoursAndStyleDefaultsAreReadFirst) {
    // The 9s are marks that no colour in the definition would give: if they are still there after
    // the call, the off colour was not written.
    jrgba on = {}, off = {9, 9, 9, 9};
    ASSERT_EQ(jcolor_getcolor(gensym("sect_plain"), &on, &off), QERR_NONE);
    // The integer 255 reads as 1.0, and a list of three parts gets an alpha of 1.0. The fractions
    // of sect_pair are taken as they stand, so 0.1 stays 0.1.
    EXPECT_DOUBLE_EQ(on.red, 1.0);
    EXPECT_DOUBLE_EQ(on.alpha, 1.0);
    EXPECT_DOUBLE_EQ(off.red, 9) << "no off colour";
    // Either colour may be left out by passing null when the caller wants just the other.
    ASSERT_EQ(jcolor_getcolor(gensym("sect_pair"), nullptr, &off), QERR_NONE);
    EXPECT_DOUBLE_EQ(off.red, 0.1);
    qlong count = 0;
    symbol **ids = nullptr;
    // The array of ids is allocated for the caller, who has to free it; the same goes for the
    // atoms of the style default below.
    jcolor_getnames(&count, &ids);
    EXPECT_EQ(count, 2) << "an entry without an id and a number are skipped";
    sysmem_freeptr(ids);
    qlong argc = 0;
    atom *argv = nullptr;
    ASSERT_EQ(style_getdefaultvalue(gensym("bgcolor"), &argc, &argv), QERR_NONE);
    EXPECT_DOUBLE_EQ(atom_getfloat(argv), 0.3);
    sysmem_freeptr(argv);
}

TEST_F(InterfaceSections, MenubarControlsAndCommandGroups) {
    // The bar holds the menus the model knows, in list order.
    ASSERT_NE(jmenubar_current(), nullptr);
    EXPECT_EQ(jmenubar_current()->b_name, gensym("sect_bar"));
    // The list names two menus, but sect_nomenu is not defined and is dropped, so one is left.
    EXPECT_EQ(linklist_getsize(jmenubar_current()->b_menus), 1);
    // The bar holds the very record that the lookup returns, not a copy of it.
    EXPECT_EQ(linklist_getindex(jmenubar_current()->b_menus, 0), jmenu_lookup(gensym("sect_menu")));

    const t_jcontrol *search = jcontrol_lookup(gensym("sect_search"));
    ASSERT_NE(search, nullptr);
    // The value of "zod" ends up in c_max; without that key the maximum is 1, as the slider below
    // shows.
    EXPECT_DOUBLE_EQ(search->c_max, 10);
    EXPECT_EQ(search->c_extra, gensym("Find"));
    // A control needs a class name; with an id alone no record is made.
    EXPECT_EQ(jcontrol_lookup(gensym("sect_noclass")), nullptr);
    const t_jcontrol *plain = jcontrol_lookup(gensym("sect_defaults"));
    ASSERT_NE(plain, nullptr);
    EXPECT_DOUBLE_EQ(plain->c_max, 1);
    EXPECT_EQ(plain->c_length, 100);
    EXPECT_EQ(plain->c_minlength, 100);
    EXPECT_EQ(plain->c_updatemessage, gensym("update"));
    EXPECT_EQ(plain->c_target, gensym("owner"));

    EXPECT_EQ(jcommandgroup_contains(gensym("sect_group"), gensym("paste")), 1);
    EXPECT_EQ(jcommandgroup_contains(gensym("sect_group"), gensym("cut")), 0);
    // An unknown group answers 0 just as a missing command does, so the result does not tell the
    // two apart.
    EXPECT_EQ(jcommandgroup_contains(gensym("sect_nogroup"), gensym("paste")), 0);
}

TEST_F(InterfaceSections, ToolbarsTakeTheRuntimeListAndNeedItems) {
    const t_jtoolbar *bottom = jtoolbar_lookup(gensym("sect_bottom"));
    ASSERT_NE(bottom, nullptr);
    std::vector<std::string> items;
    for (qlong i = 0; i < linklist_getsize(bottom->t_items); ++i)
        items.push_back(
            static_cast<t_jtoolbaritem *>(linklist_getindex(bottom->t_items, i))->ti_name->name);
    // The runtime list replaces the other one and is not merged with it, so "copy" is absent. A
    // command and a control can stand in the same list.
    EXPECT_EQ(items, (std::vector<std::string>{"paste", "sect_search"}));
    EXPECT_EQ(jtoolbar_lookup(gensym("sect_empty")), nullptr);

    const t_jtoolbargroup *group = jtoolbargroup_lookup(gensym("sect_sides"));
    ASSERT_NE(group, nullptr);
    // The key "toolbar" fills side 0 and "toptoolbar" side 1; sides the definition does not name
    // stay null.
    EXPECT_EQ(group->g_sides[0], gensym("sect_bottom"));
    EXPECT_EQ(group->g_sides[1], gensym("sect_top"));
    EXPECT_EQ(group->g_sides[2], nullptr);
    EXPECT_EQ(group->g_sides[3], nullptr);

    auto flags_of = attributes_hooks().toolbar_flags;
    ASSERT_NE(flags_of, nullptr);
    // Starts at a value no toolbar here has, so that the 2 must come from the hook.
    qlong flags = -1;
    EXPECT_TRUE(flags_of(gensym("sect_bottom"), &flags));
    EXPECT_EQ(flags, 2);
    EXPECT_TRUE(flags_of(gensym("sect_top"), &flags));
    // A toolbar without flags writes 0 over the 2 left from the call before; a return of true
    // therefore means that the value was set.
    EXPECT_EQ(flags, 0);
    EXPECT_FALSE(flags_of(gensym("sect_none"), &flags));
}

// A receiver sets a command attribute to move the check mark: by item
// text, by the number the text reads as, or by position in the menu.
TEST_F(InterfaceSections, CommandAttributesMoveTheCheckMark) {
    // Loaded on top of the definition from SetUp, where sect_menu had no commands. The type of an
    // attribute picks the way of matching: "number" reads the item text as a number, "name"
    // compares the text, and "index" takes the position. The unknown type and the stray 4 must not
    // fail the load.
    dictionary *d = dictionary_fromjson(R"({
      "commands": [
        {"message": "sect_zoom", "label": "100", "attributes": [{"name": "zoomlevel", "type": "number"}]},
        {"message": "sect_font", "label": "Sans", "attributes": [
            {"name": "fontname", "type": "name"}, {"name": "broken", "type": "colour"}, 4]},
        {"message": "sect_pick", "label": "Pick", "attributes": [{"name": "picked", "type": "index"}]}
      ],
      "menus": [{"id": "sect_menu", "commands": ["sect_zoom", "sect_font", "-", "sect_pick"]}]
    })");
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(jmenu_interface_fromdictionary(d), QERR_NONE);
    object_free(d);
    auto *menu = reinterpret_cast<t_jmenu *>(jmenu_lookup(gensym("sect_menu")));
    ASSERT_NE(menu, nullptr);
    // Positions count from 0 here: zoom is 0, font 1, the separator 2 and pick 3.
    auto item = [&](qlong i) { return static_cast<t_jmenuitem *>(linklist_getindex(menu->m_items, i)); };
    auto *zoom = reinterpret_cast<t_jcommand *>(jcommand_lookup(gensym("sect_zoom")));
    auto *font = reinterpret_cast<t_jcommand *>(jcommand_lookup(gensym("sect_font")));
    auto *pick = reinterpret_cast<t_jcommand *>(jcommand_lookup(gensym("sect_pick")));

    object_attr_setlong(zoom, gensym("zoomlevel"), 100);
    EXPECT_EQ(item(0)->i_checked, 1);
    // No item reads as 150, so the mark is taken from "100" and given to none.
    object_attr_setlong(zoom, gensym("zoomlevel"), 150);
    EXPECT_EQ(item(0)->i_checked, 0) << "the old value's item loses the mark";

    object_attr_setsym(font, gensym("fontname"), gensym("Sans"));
    EXPECT_EQ(item(1)->i_checked, 1);
    object_attr_setsym(font, gensym("fontname"), gensym(""));
    EXPECT_EQ(item(1)->i_checked, 0);
    EXPECT_NE(object_attr_setsym(font, gensym("broken"), gensym("x")), QERR_NONE)
        << "an attribute of an unknown type is not made";

    // Index values also count from 0. If the separator were left out, pick would be at 2 and the
    // value 3 would match nothing.
    object_attr_setlong(pick, gensym("picked"), 3);
    EXPECT_EQ(item(3)->i_checked, 1) << "the separator counts as a position";
    object_attr_setlong(pick, gensym("picked"), 0);
    EXPECT_EQ(item(3)->i_checked, 0);
}

} // namespace
} // namespace qor::test
