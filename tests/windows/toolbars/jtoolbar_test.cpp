// Toolbar items resolve their name to a command, else a menu, else a
// control; a click carries out the command or pops the menu up; the
// state an item shows comes from its command or its control's enabler;
// items outlive the menu model they point into.
#include "tests/windows/menus/menu_receiver.h"

#include "support/boot.h"
#include "support/post_capture.h"
#include "windows/menus/jmenu.h"
#include "windows/menus/jmenu_popup.h"
#include "windows/toolbars/jtoolbar.h"

#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/dictionary.h"
#include "qor/linklist.h"
#include "qor/message.h"
#include "qor/object.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qor::test {
namespace {

// Checks how a toolbar item finds its target by name and what it then does with it. The commands
// come from the receiver r, which notes what reaches it in heard and answers enable queries from
// its enable map; menu_of and control build the other two kinds of target. A test makes single
// items or a whole toolbar, then reads the item's fields, clicks it or asks its status. Items made
// singly are freed by the test, while TearDown clears the toolbars and what they hold.
class Toolbars : public ::testing::Test {
protected:
    void SetUp() override {
        boot();
        jmenu_init();
    }
    void TearDown() override { jtoolbar_clearall(); }

    // The menu gets the commands' names as symbol atoms, not pointers to their records, so it has
    // to look them up. An empty list passes a count of 0, which gives a menu without a default
    // command.
    static t_jmenu *menu_of(std::vector<t_jcommand *> commands, qlong flags = 0) {
        std::vector<atom> names(commands.size());
        for (size_t i = 0; i < commands.size(); ++i)
            atom_setsym(&names[i], commands[i]->c_name);
        return jmenu_new(fresh_symbol("tbmenu"), gensym("Tools"), nullptr, nullptr, flags,
                         static_cast<qlong>(names.size()), names.data());
    }
    // Goes the way of an interface entry: the control is read from a dictionary, then fetched
    // under its fresh name. The dictionary is freed before the look-up, so the record must not
    // depend on it.
    t_jcontrol *control(const char *enabler) {
        dictionary *d = dictionary_new();
        symbol *name = fresh_symbol("control");
        dictionary_appendsym(d, gensym("id"), name);
        dictionary_appendsym(d, gensym("classname"), gensym("slider"));
        dictionary_appendsym(d, gensym("label"), gensym("Volume"));
        dictionary_appendsym(d, gensym("enabler"), gensym(enabler));
        jcontrol_fromdictionary(d);
        object_free(&d->d_ob);
        return jcontrol_lookup(name);
    }
    BoundReceiver r;
};

TEST_F(Toolbars, ItemsResolveCommandThenMenuThenControl) {
    t_jcommand *run = r.command("Run");
    t_jmenu *menu = menu_of({run});
    t_jcontrol *slider = control("");
    // A name that is both a command and a menu is a command item.
    t_jcommand *both = r.command("Both");
    jmenu_new(both->c_name, gensym("Both menu"), nullptr, nullptr, 0, 0, nullptr);
    atom names[5];
    atom_setsym(names, run->c_name);
    atom_setsym(names + 1, menu->m_name);
    atom_setsym(names + 2, slider->c_name);
    atom_setsym(names + 3, both->c_name);
    atom_setsym(names + 4, gensym("tb_nothing"));
    t_jtoolbar *bar = jtoolbar_new(fresh_symbol("toolbar"), 5, names);
    ASSERT_EQ(jtoolbar_lookup(bar->t_name), bar);

    std::vector<std::string> seen;
    // The unary plus turns the lambda into a plain function pointer, which the cast to method
    // needs. Such a lambda can capture nothing, so the result vector travels as the extra
    // argument.
    jtoolbar_funall(bar, reinterpret_cast<method>(+[](t_jtoolbaritem *item, std::vector<std::string> *out) {
                        auto *name = static_cast<symbol *>(object_method(item, gensym("getname")));
                        auto *label = static_cast<symbol *>(object_method(item, gensym("getlabel")));
                        // One line per item, as name, label, kinds and drag role. The kinds show
                        // which pointers are set: a menu item with a default command gives "cm", a
                        // name that resolves to nothing leaves the part blank.
                        out->push_back(std::string(name->name) + "|" + label->name + "|" +
                                       (item->ti_command ? "c" : "") + (item->ti_menu ? "m" : "") +
                                       (item->ti_control ? "k" : "") + "|" +
                                       item->ti_dragrole->name);
                    }),
                    &seen);
    const std::string run_name = run->c_name->name;
    EXPECT_EQ(seen, (std::vector<std::string>{
                        run_name + "|Run|c|object",
                        run_name + "|Tools|cm|object", // a menu answers its default command
                        std::string(slider->c_name->name) + "|Volume|k|object",
                        std::string(both->c_name->name) + "|Both|c|object",
                        "tb_nothing|||object"}));
}

TEST_F(Toolbars, AClickRunsTheCommandOrSaysThereIsNone) {
    t_jcommand *run = r.command("Run");
    t_jmenu *with = menu_of({run});
    t_jmenu *empty = menu_of({});
    t_jtoolbaritem *command = jtoolbaritem_new(run->c_name);
    t_jtoolbaritem *menu = jtoolbaritem_new(with->m_name);
    t_jtoolbaritem *none = jtoolbaritem_new(empty->m_name);
    jtoolbaritem_processclick(command, nullptr, nullptr, 0, 0, 0);
    jtoolbaritem_processclick(menu, nullptr, nullptr, 0, 0, 0);
    // The receiver notes the command's name and its id. Both clicks must give the same line, since
    // the menu's default command is the very command of the first item.
    const std::string sent = std::string(run->c_name->name) + " " + std::to_string(run->c_id);
    EXPECT_EQ(r.heard, (std::vector<std::string>{sent, sent}));
    // Capturing starts after the two good clicks, so the message found can come only from the
    // click on the empty menu.
    PostCapture posts;
    jtoolbaritem_processclick(none, nullptr, nullptr, 0, 0, 0);
    EXPECT_TRUE(posts.contains("click, but no command object!"));
    // These items were made without a toolbar, so no list owns them.
    for (t_jtoolbaritem *item : {command, menu, none})
        object_free(&item->ti_ob);
}

TEST_F(Toolbars, TheStateComesFromTheCommandOrTheControlsEnabler) {
    t_jcommand *grid = r.command("Grid");
    // Enabled is 0 and checked is 1 on purpose: with differing values a mix-up of the two outputs
    // would show.
    r.enable[grid->c_name->name] = 0;
    jmenu_command_setstate(grid->c_name, 1);
    t_jcontrol *known = control(grid->c_name->name);
    t_jcontrol *unknown = control("tb_no_such_command");
    t_jtoolbaritem *items[] = {jtoolbaritem_new(grid->c_name), jtoolbaritem_new(known->c_name),
                               jtoolbaritem_new(unknown->c_name)};
    // The command and the control whose enabler names it give the same pair. The control with an
    // unknown enabler leaves both outputs as they were, at -7.
    const struct {
        qlong checked, enabled;
    } expected[] = {{1, 0}, {1, 0}, {-7, -7}};
    for (size_t i = 0; i < std::size(items); ++i) {
        // Preset to a number that neither the command nor the receiver gives, so an output left
        // untouched can be told from a written 0. The call returns 0 in both cases.
        qlong checked = -7, enabled = -7;
        EXPECT_EQ(jtoolbaritem_getstatus(items[i], nullptr, &checked, &enabled), 0);
        EXPECT_EQ(checked, expected[i].checked) << i;
        EXPECT_EQ(enabled, expected[i].enabled) << i;
    }
    EXPECT_EQ(known->c_enablercommand, grid) << "kept after the first look-up";
    // A receiver that does not know leaves the caller's default.
    r.enable.erase(grid->c_name->name);
    // The receiver answered 0 before, so a 5 that survives proves that no old answer is reused.
    // The checked output may be null when it is not wanted.
    qlong enabled = 5;
    jtoolbaritem_getstatus(items[0], nullptr, nullptr, &enabled);
    EXPECT_EQ(enabled, 5);
    for (t_jtoolbaritem *item : items)
        object_free(&item->ti_ob);
}

TEST_F(Toolbars, ClearingTheMenuModelLeavesNoItemOnAFreedRecordAndAModelReadAgainIsFound) {
    t_jcommand *run = r.command("Run");
    symbol *run_name = run->c_name;
    t_jmenu *menu = menu_of({run});
    // The control's enabler is the command's own name, so the third item depends on the command
    // although its ti_command stays null.
    t_jcontrol *slider = control(run_name->name);
    atom names[3];
    atom_setsym(names, run_name);
    atom_setsym(names + 1, menu->m_name);
    atom_setsym(names + 2, slider->c_name);
    t_jtoolbar *bar = jtoolbar_new(fresh_symbol("toolbar"), 3, names);
    auto item = [&](qlong i) { return static_cast<t_jtoolbaritem *>(linklist_getindex(bar->t_items, i)); };
    // Asked with null outputs for its side effect alone: the first status query stores the command
    // in c_enablercommand, which gives the clearing below a kept pointer to deal with.
    jtoolbaritem_getstatus(item(2), nullptr, nullptr, nullptr);
    ASSERT_EQ(slider->c_enablercommand, run);

    // Under the sanitizer a look at a freed command stops the run here.
    jmenu_clear();
    // The items themselves stay in the toolbar. With the records gone, a status query still
    // returns 0 and writes nothing, as for a name that never resolved.
    for (qlong i = 0; i < 3; ++i) {
        EXPECT_EQ(item(i)->ti_command, nullptr) << i;
        EXPECT_EQ(item(i)->ti_menu, nullptr) << i;
        qlong checked = -7, enabled = -7;
        EXPECT_EQ(jtoolbaritem_getstatus(item(i), nullptr, &checked, &enabled), 0);
        EXPECT_EQ(checked, -7) << i;
        EXPECT_EQ(enabled, -7) << i;
    }
    EXPECT_EQ(item(2)->ti_control, slider) << "controls belong to the toolbars";

    // An interface read again makes new records under the old names.
    dictionary *entry = dictionary_new();
    dictionary_appendsym(entry, gensym("message"), run_name);
    dictionary_appendsym(entry, gensym("label"), gensym("Run again"));
    dictionary_appendsym(entry, gensym("target"), r.name);
    atom a;
    atom_setobj(&a, entry);
    dictionary *interface = dictionary_new();
    dictionary_appendatomarray(interface, gensym("commands"),
                               reinterpret_cast<object *>(atomarray_new(1, &a)));
    // The result is kept and asserted after both dictionaries are freed, so a failed read does not
    // leak them.
    const qerr read = jmenu_interface_fromdictionary(interface);
    object_free(&interface->d_ob);
    object_free(&entry->d_ob); // a list does not own the objects it holds
    ASSERT_EQ(read, QERR_NONE);
    ASSERT_NE(item(0)->ti_command, nullptr);
    EXPECT_EQ(item(0)->ti_command, reinterpret_cast<t_jcommand *>(jcommand_lookup(run_name)));
    EXPECT_STREQ(item(0)->ti_command->c_label->name, "Run again");
    EXPECT_EQ(item(1)->ti_command, nullptr) << "its menu is not in the new model";
    // The command item found its new record without being asked, but the control looks its enabler
    // up on a status query, so one is needed before c_enablercommand can be compared.
    jtoolbaritem_getstatus(item(2), nullptr, nullptr, nullptr);
    EXPECT_EQ(slider->c_enablercommand, item(0)->ti_command);
}

} // namespace
} // namespace qor::test
