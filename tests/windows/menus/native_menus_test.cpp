// Every model menu owns a native menu kept in step with its items: what
// is appended, changed, enumerated and cleared shows in the native record
// the menu bar and the pop-ups read, and the wrappers plug-ins call keep
// their text rules.
#include "tests/windows/menus/menu_receiver.h"

#include "support/boot.h"
#include "support/post_capture.h"
#include "windows/menubar/jm.h"
#include "windows/menubar/qor_menu_model.h"
#include "windows/menus/jmenu.h"
#include "windows/menus/jmenu_tables.h"

#include "qor/dictionary.h"
#include "qor/linklist.h"
#include "qor/sysmenu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qor::test {
namespace {

// The index counts native places from 1, so a caller walking a linklist, which counts from 0, adds
// one.
std::string native_text(t_jm *menu, qlong index) {
    char text[JM_TEXT_MAX];
    sysmenu_gettext(menu, index, text);
    return text;
}

// The native menu shows exactly the model's items, each with its text,
// command id, check mark, enabled state and submenu.
void expect_mirrored(t_jmenu *menu) {
    // A fatal gtest check returns from the function it stands in, so a failure here ends this
    // helper while the calling test runs on.
    ASSERT_NE(menu->m_native, nullptr);
    const qlong n = linklist_getsize(menu->m_items);
    ASSERT_EQ(sysmenu_itemcount(menu->m_native), n) << menu->m_name->name;
    for (qlong i = 0; i < n; ++i) {
        auto *item = static_cast<t_jmenuitem *>(linklist_getindex(menu->m_items, i));
        // List index 0 pairs with native place 1, hence the shift by one here and in the checks
        // below.
        t_jm *native = qor::jm_item(menu->m_native, i + 1);
        SCOPED_TRACE(std::string(menu->m_name->name) + " item " + std::to_string(i + 1));
        // One separator object can stand at several places at once, so its i_index cannot match
        // each of them. Just the native flag is checked and the rest is skipped.
        if (item->i_kind == JMENUITEM_SEPARATOR) {
            EXPECT_TRUE(native->m_separator);
            continue;
        }
        EXPECT_EQ(item->i_index, i + 1);
        EXPECT_EQ(native_text(menu->m_native, i + 1), item->i_text->name);
        EXPECT_EQ(native->m_enabled != 0, item->i_enabled != 0);
        // Submenus are compared by native record, not by title. An item without one must have a
        // null pointer there, so a stale link to a freed menu would show up.
        EXPECT_EQ(native->m_submenu, item->i_submenu ? item->i_submenu->m_native : nullptr);
        // Command ids and check marks are compared just for command items that open nothing; an
        // item with a submenu is judged by its link instead.
        if (item->i_kind == JMENUITEM_COMMAND && !item->i_submenu) {
            EXPECT_EQ(native->m_cmdid, item->i_id);
            EXPECT_EQ(native->m_checked != 0, item->i_checked != 0);
        }
    }
}

// A separator reads back as an empty string, so it keeps its place in the expected lists: Plain,
// separator, Plain gives {"Plain", "", "Plain"}.
std::vector<std::string> native_texts(t_jm *menu) {
    std::vector<std::string> out;
    for (qlong i = 1; i <= sysmenu_itemcount(menu); ++i)
        out.push_back(native_text(menu, i));
    return out;
}

// Makes a command that fills its place with listed items. The fourth argument names who is asked
// and the fifth the message sent, so "listitems" must match the method that the Lister class
// registers.
t_jcommand *enumerating(symbol *target, qlong flags = 0, const char *label = "Listed") {
    return jcommand_new(fresh_symbol("enum"), gensym(label), gensym("qor"), target,
                        gensym("listitems"), gensym(""), gensym(""), gensym(""), flags, gensym(""),
                        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

// A target whose "listitems" appends the texts it is given, clearing
// nothing (the model clears before it asks).
struct Lister {
    object ob;
    // Pointers, because the object is allocated from a byte size and no C++ constructor runs for
    // it. The vectors themselves live in BoundLister.
    std::vector<std::string> *texts;
    std::vector<object *> *owners; // what "owner" was bound to at each listing
};

// Notes the binding of "owner" at the moment of the call, before anything is added, so a test can
// tell who was bound during each listing. Each text then becomes an item belonging to the given
// command, in vector order, which is what lets the model find and clear them before the next
// listing.
void lister_list(Lister *x, t_jmenu *menu, t_jcommand *command) {
    x->owners->push_back(gensym("owner")->thing);
    for (const std::string &t : *x->texts)
        jmenu_addenum(menu, command, t.c_str());
}

// Keeps a Lister reachable through a fresh symbol, so a command can name it as its target. The
// holder owns both the object and the vectors it points to, and must outlive any listing sent to
// that name.
class BoundLister {
public:
    BoundLister() : name(fresh_symbol("lister")) {
        // The class is registered once, on the first construction, and shared by later tests. That
        // first construction happens in a test body, after SetUp has run boot().
        static qorclass *c = [] {
            qorclass *k = class_new("menu_test_lister", nullptr, nullptr, sizeof(Lister), nullptr, 0);
            // ATOM_CANT lets the menu and the command arrive as plain pointers instead of atoms,
            // matching the signature of lister_list.
            class_addmethod(k, qor::as_method(lister_list), "listitems", ATOM_CANT, 0);
            return k;
        }();
        x = static_cast<Lister *>(object_alloc(c));
        // Both pointers are set before the name is bound, since a listing may follow as soon as
        // the target can be found and lister_list dereferences them unchecked.
        x->texts = &texts;
        x->owners = &owners;
        name->thing = &x->ob;
    }
    ~BoundLister() {
        // Unbound before it is freed, so the symbol, which outlives the holder, is not left
        // pointing at a dead object.
        name->thing = nullptr;
        object_free(&x->ob);
    }
    symbol *name;
    std::vector<std::string> texts;
    std::vector<object *> owners;

private:
    Lister *x = nullptr;
};

class NativeMenus : public ::testing::Test {
protected:
    // Runs before each test in the same process, so commands and menus of earlier tests may still
    // be in the tables. Tests therefore take their names from fresh_symbol().
    void SetUp() override {
        boot();
        jmenu_init();
    }
    // The suspension is global state. Lifting it here keeps a test that ends early from silencing
    // updates in the tests after it.
    void TearDown() override { jmenu_inhibitupdates(0); }
    BoundReceiver r;
};

// Builds one menu with every kind of item, mostly from a list of names in a single jmenu_new call,
// and compares it with its native record both as a whole and place by place.
TEST_F(NativeMenus, EachItemKindShowsInTheNativeMenu) {
    t_jmenu *sub = BoundReceiver::menu();
    t_jcommand *plain = r.command("Plain");
    t_jcommand *keyed = jcommand_new(fresh_symbol("keyed"), gensym("Keyed"), r.name, nullptr, nullptr,
                                     nullptr, nullptr, gensym("ctrl+shift+S"), JCOMMAND_CHECKED,
                                     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    t_jcommand *header =
        jcommand_new(fresh_symbol("header"), gensym("Section"), r.name, nullptr, nullptr, nullptr,
                     nullptr, nullptr, JCOMMAND_SECTION, nullptr, nullptr, nullptr, nullptr,
                     nullptr, nullptr, nullptr);
    // Each name is resolved by what it stands for: a command's name gives its item, "-" a
    // separator, and another menu's name an item that opens that menu. The order here is the order
    // of the native places, 1 to 6.
    atom names[6];
    atom_setsym(names, plain->c_name);
    atom_setsym(names + 1, gensym("-"));
    atom_setsym(names + 2, keyed->c_name);
    atom_setsym(names + 3, header->c_name);
    atom_setsym(names + 4, sub->m_name);
    atom_setsym(names + 5, gensym("-"));
    t_jmenu *menu = jmenu_new(fresh_symbol("menu"), gensym("Title"), nullptr, nullptr, 0, 6, names);
    t_jmenuitem *off = nullptr;
    // The last argument, 0, adds the item disabled. It follows the six named ones, so it is native
    // place 7 below.
    jmenu_addenum3(menu, plain, "Disabled", &off, 0);

    expect_mirrored(menu);
    // The submenu's item shows that menu's title, "Menu", and not the symbol it is looked up by.
    EXPECT_EQ(native_texts(menu->m_native),
              (std::vector<std::string>{"Plain", "", "Keyed", "Section", "Menu", "", "Disabled"}));
    char title[JM_TEXT_MAX];
    sysmenu_gettitle(menu->m_native, title);
    EXPECT_STREQ(title, "Title");
    // The native menu carries a reference back to its model menu, stored under the key 'jmen'.
    EXPECT_EQ(sysmenu_getreference(menu->m_native, 'jmen'), &menu->m_ob);
    EXPECT_TRUE(qor::jm_item(menu->m_native, 3)->m_checked) << "initially checked";
    EXPECT_TRUE(qor::jm_item(menu->m_native, 4)->m_header);
    EXPECT_FALSE(qor::jm_item(menu->m_native, 7)->m_enabled);
    // One separator object serves every menu, and the key goes with the item.
    EXPECT_EQ(linklist_getindex(menu->m_items, 1), linklist_getindex(menu->m_items, 5));
    // List index 2 is the keyed command, native place 3. The shortcut text "ctrl+shift+S" has been
    // parsed into a key and modifiers held on the model item.
    auto *keyitem = static_cast<t_jmenuitem *>(linklist_getindex(menu->m_items, 2));
    EXPECT_EQ(keyitem->i_shortcut.kind, 1);
    EXPECT_EQ(keyitem->i_shortcut.key, 'S');
    EXPECT_EQ(keyitem->i_shortcut.modifiers, 5);
    // A long title is cut to what a native menu takes.
    t_jmenu *wide = jmenu_new(fresh_symbol("menu"), gensym(std::string(700, 'w').c_str()), nullptr,
                              nullptr, 0, 0, nullptr);
    // 700 characters go in and the first 511 come back.
    sysmenu_gettitle(wide->m_native, title);
    EXPECT_EQ(std::string(title), std::string(511, 'w'));
}

// Puts one command in two menus and changes it by name. The steps are cumulative: each row states
// the whole expected result after the rows before it, so reordering or removing one alters what
// later rows must expect.
TEST_F(NativeMenus, StateTextAndEnableChangesReachTheNativeItems) {
    t_jcommand *c = r.command("Show", nullptr, "Hide");
    t_jmenu *a = BoundReceiver::menu(), *b = BoundReceiver::menu();
    jmenu_add(a, c);
    jmenu_add(b, c);
    const struct {
        const char *what;
        // A plain function pointer, so the lambdas can capture nothing and reach the command
        // through their argument alone.
        void (*change)(t_jcommand *);
        const char *text;
        bool checked, enabled;
    } steps[] = {
        {"checked", [](t_jcommand *x) { jmenu_command_setstate(x->c_name, 1); }, "Show", true, true},
        {"text", [](t_jcommand *x) { jmenu_command_settext(x->c_name, "Undo Move"); }, "Undo Move",
         true, true},
        {"inverted", [](t_jcommand *x) { jmenu_command_invert(x->c_name, 1); }, "Hide", true, true},
        {"disabled", [](t_jcommand *x) { jmenu_command_enable(x->c_name, 0); }, "Hide", true, false},
        {"update pass", [](t_jcommand *x) { jmenu_update(x->c_references ? static_cast<t_jmenu *>(linklist_getindex(x->c_references, 0)) : nullptr, nullptr); },
         "Show", true, false},
        {"unchecked", [](t_jcommand *x) { jmenu_command_setstate(x->c_name, 0); }, "Show", false,
         false},
        {"enabled for the target", [](t_jcommand *x) { jmenu_command_enableall_fortarget(x->c_target, 1); },
         "Show", false, true},
    };
    // The check mark set by the first row lasts until "unchecked", and the disabling lasts until
    // the final row. The update pass returns the text from "Hide" to "Show", not to "Undo Move",
    // and leaves the item disabled, as the receiver's table is empty and it answers -1.
    for (const auto &s : steps) {
        s.change(c);
        SCOPED_TRACE(s.what);
        t_jm *native = a->m_native;
        EXPECT_EQ(native_text(native, 1), s.text);
        EXPECT_EQ(sysmenu_getcheck(native, 1, nullptr) != 0, s.checked);
        EXPECT_EQ(qor::jm_item(native, 1)->m_enabled != 0, s.enabled);
        EXPECT_EQ(sysmenu_getcheck(b->m_native, 1, nullptr) != 0, s.checked) << "every menu";
        // The step's text and enabled state are not asserted for b directly; b is compared with
        // its own model items.
        expect_mirrored(b);
    }
    // The same state again still puts back a check mark lost on the way.
    sysmenu_checkitem(a->m_native, 1, 1);
    EXPECT_EQ(jmenu_command_setstate(c->c_name, 0), 0);
    EXPECT_EQ(sysmenu_getcheck(a->m_native, 1, nullptr), 0);
    // By place: the item and its native item together.
    jmenu_checkitem(a, 1, 1);
    jmenu_enableitem(a, 1, 0);
    qlong checked = 0;
    // Place 1 of the two calls above is list index 0 here.
    jmenuitem_getcheck(static_cast<t_jmenuitem *>(linklist_getindex(a->m_items, 0)), &checked);
    EXPECT_EQ(checked, 1);
    expect_mirrored(a);
    // Suspended (a bar item being carried out), the native item still
    // follows the state.
    jmenu_inhibitupdates(1);
    EXPECT_EQ(jmenu_command_setstate(c->c_name, 1), 0);
    EXPECT_EQ(sysmenu_getcheck(a->m_native, 1, nullptr), 1);
    jmenu_inhibitupdates(0);
}

// Follows items out of a menu by each route: one command's listed items, a command's plain items,
// the whole menu, and the freeing of a menu that another one opens.
TEST_F(NativeMenus, ClearingTakesNativeItemsAndIdsWithTheItems) {
    t_jcommand *plain = r.command("Plain"), *listed = r.command("Listed");
    t_jmenu *menu = BoundReceiver::menu(), *sub = BoundReceiver::menu();
    jmenu_add(menu, plain);
    // jmenu_addenum returns the new item's id. The ids are kept to prove that lookups by id stop
    // finding cleared items.
    const qlong first = jmenu_addenum(menu, listed, "one");
    jmenu_addseparator(menu);
    const qlong second = jmenu_addenum(menu, listed, "two");
    // Giving the command along with the submenu makes this item one of that command's, so clearing
    // the command's items takes it too.
    jmenu_addsubmenu(menu, sub, listed);
    jmenu_add(menu, plain);

    // Before this the places are Plain, one, separator, two, submenu, Plain. Places 2, 4 and 5 go,
    // and the old 1, 3 and 6 become 1, 2 and 3.
    jmenu_clearenums(menu, listed);
    EXPECT_EQ(native_texts(menu->m_native), (std::vector<std::string>{"Plain", "", "Plain"}));
    expect_mirrored(menu);
    EXPECT_EQ(jmenuitem_fromid(first), nullptr);
    EXPECT_EQ(jcommand_fromid(second), nullptr);
    EXPECT_EQ(jmenu_lookup(sub->m_name), nullptr) << "a submenu item takes its name along";

    // The 1-based place finds the item after the renumbering.
    EXPECT_EQ(jmenu_processitem(menu, 3, nullptr), 0);
    EXPECT_EQ(jmenu_processitem(menu, 2, nullptr), -1) << "a separator does nothing";
    EXPECT_EQ(r.heard.size(), 1u);

    // Both Plain items go and the separator stays. The command also drops the menu from its
    // references, so later changes to it no longer look there.
    jmenu_clearcommands(menu, plain);
    EXPECT_EQ(sysmenu_itemcount(menu->m_native), 1);
    EXPECT_EQ(linklist_objptr2index(plain->c_references, menu), -1);

    jmenu_add(menu, plain);
    jmenu_clearitems(menu);
    EXPECT_EQ(linklist_getsize(menu->m_items), 0);
    EXPECT_EQ(sysmenu_itemcount(menu->m_native), 0);

    // A freed menu leaves the table, and the item that opened it forgets it.
    t_jmenu *holder = BoundReceiver::menu(), *gone = BoundReceiver::menu();
    jmenu_addsubmenu(holder, gone, nullptr);
    // The symbol is kept apart because gone cannot be read after it is freed, while the symbol
    // itself lives on.
    const symbol *name = gone->m_name;
    jmenu_free(gone);
    EXPECT_EQ(jmenu_lookup(const_cast<symbol *>(name)), nullptr);
    EXPECT_EQ(static_cast<t_jmenuitem *>(linklist_getindex(holder->m_items, 0))->i_submenu,
              nullptr);
    EXPECT_EQ(qor::jm_item(holder->m_native, 1)->m_submenu, nullptr);
}

// Shows where a toggle finds the state it switches from. With no message given, the receiver hears
// the command's own name followed by the new value.
TEST_F(NativeMenus, AToggleInNoMenuSwitchesFromTheCommandsOwnState) {
    t_jcommand *toggle =
        jcommand_new(fresh_symbol("toggle"), gensym("Grid"), r.name, nullptr, nullptr, nullptr,
                     nullptr, nullptr, JCOMMAND_TOGGLE | JCOMMAND_NOOPTIONSDIRTY, nullptr, nullptr,
                     nullptr, nullptr, nullptr, nullptr, nullptr);
    const std::string n = toggle->c_name->name;
    EXPECT_EQ(jmenu_command_process(toggle, 0, nullptr), 0);
    // State 0 sent 1 above; with the state now set to 1, the next call sends 0.
    jmenu_command_setstate(toggle->c_name, 1);
    EXPECT_EQ(jmenu_command_process(toggle, 0, nullptr), 0);
    EXPECT_EQ(r.heard, (std::vector<std::string>{n + " 1", n + " 0"}));
    // In a menu, the item's check mark decides.
    t_jmenu *menu = BoundReceiver::menu();
    jmenu_add(menu, toggle);
    // The native mark is cleared while the command's own state is still 1. Switching from the
    // command would send 0, so hearing 1 shows that the item's mark was used.
    sysmenu_checkitem(menu->m_native, 1, 0);
    r.heard.clear();
    jmenu_processitem(menu, 1, nullptr);
    EXPECT_EQ(r.heard, (std::vector<std::string>{n + " 1"}));
}

TEST_F(NativeMenus, EnumeratedItemsComeFromTheTargetOrAStandIn) {
    BoundLister lister;
    lister.texts = {"a", "b"};
    // Nothing is bound to this symbol, so there is nobody to ask and a single "standin" item takes
    // the place.
    t_jcommand *orphan = enumerating(fresh_symbol("nobody"));
    t_jcommand *listed = enumerating(lister.name);
    t_jmenu *menu = BoundReceiver::menu();
    jmenu_add(menu, orphan);
    jmenu_add(menu, listed);
    EXPECT_EQ(native_texts(menu->m_native), (std::vector<std::string>{"standin", "a", "b"}));
    expect_mirrored(menu);

    lister.texts = {"c"};
    jmenu_command_invalidate(listed->c_name, nullptr, nullptr);
    EXPECT_EQ(native_texts(menu->m_native), (std::vector<std::string>{"standin", "c"}));
    // Suspended, nothing is listed again.
    jmenu_inhibitupdates(1);
    lister.texts = {"d"};
    jmenu_invalidate(menu, nullptr);
    EXPECT_EQ(native_texts(menu->m_native), (std::vector<std::string>{"standin", "c"}));
    jmenu_inhibitupdates(0);
    jmenu_invalidate(menu, nullptr);
    EXPECT_EQ(native_texts(menu->m_native), (std::vector<std::string>{"standin", "d"}));
    // A menu a listing made receives no listing.
    t_jmenu *made = BoundReceiver::menu(nullptr, JMENU_ENUMERATED);
    jmenu_add(made, listed);
    EXPECT_EQ(sysmenu_itemcount(made->m_native), 0);
}

// The command's target is the symbol "owner" itself, so who is asked depends on the object handed
// to the invalidation. That object is bound for the listing and the earlier binding is put back
// afterwards.
TEST_F(NativeMenus, TheOwnerIsBoundOnlyWhileTheListingRuns) {
    BoundLister lister;
    lister.texts = {"x"};
    t_jcommand *listed = enumerating(gensym("owner"));
    t_jmenu *menu = BoundReceiver::menu();
    jmenu_add(menu, listed);
    symbol *owner = gensym("owner");
    // "owner" is one symbol for the whole process, so its binding is saved here and restored at
    // the end of the test.
    object *before = owner->thing;
    owner->thing = nullptr;
    jmenu_command_invalidate(listed->c_name, menu, reinterpret_cast<object *>(lister.name->thing));
    EXPECT_EQ(owner->thing, nullptr);
    // One entry means the lister was asked once, by the invalidation; the listing on jmenu_add did
    // not reach it.
    EXPECT_EQ(lister.owners, (std::vector<object *>{lister.name->thing}));
    EXPECT_EQ(native_texts(menu->m_native), (std::vector<std::string>{"x"}));
    owner->thing = before;
}

TEST_F(NativeMenus, ASubmenuOfItsOwnIsRebuiltUnderTheSameHolder) {
    BoundLister lister;
    lister.texts = {"one", "two"};
    t_jcommand *listed = enumerating(lister.name, JCOMMAND_ENUMSUBMENU, "Recent");
    t_jmenu *menu = BoundReceiver::menu();
    jmenu_add(menu, listed);
    // The submenu's name is made from the menu's and the command's names, so it can be looked up
    // without holding a pointer.
    const std::string name = std::string(menu->m_name->name) + "_" + listed->c_name->name + "_submenu";
    auto *sub = reinterpret_cast<t_jmenu *>(jmenu_lookup(gensym(name.c_str())));
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(native_texts(menu->m_native), (std::vector<std::string>{"Recent"}));
    EXPECT_EQ(native_texts(sub->m_native), (std::vector<std::string>{"one", "two"}));
    EXPECT_TRUE(sub->m_flags & JMENU_ENUMERATED);

    lister.texts = {"three"};
    jmenu_command_invalidate(listed->c_name, menu, nullptr);
    // Looked up afresh, since the rebuild may replace the submenu; the earlier pointer is not used
    // past this point.
    auto *again = reinterpret_cast<t_jmenu *>(jmenu_lookup(gensym(name.c_str())));
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(linklist_getsize(menu->m_items), 1) << "the holder kept its place";
    auto *holder = static_cast<t_jmenuitem *>(linklist_getindex(menu->m_items, 0));
    EXPECT_EQ(holder->i_submenu, again);
    EXPECT_TRUE(holder->i_flags & JMENUITEM_HOLDER);
    EXPECT_EQ(native_texts(again->m_native), (std::vector<std::string>{"three"}));
    expect_mirrored(menu);
    // Freeing the menu takes the holder and its submenu along.
    jmenu_free(menu);
    EXPECT_EQ(jmenu_lookup(gensym(name.c_str())), nullptr);
}

// Works on a native menu with no model behind it, so the text seen is purely what the wrappers
// make of their input.
TEST_F(NativeMenus, TheWrappersKeepTheirTextRules) {
    t_jm *menu = sysmenu_new(0, "Wrapped");
    const struct {
        const char *given, *shown;
    } cases[] = {
        {"-x", " -x"}, {"", " "}, {"-", "-"}, {"Open/O", "Open/O"}, {"1/O", "1/O"}, {"plain", "plain"},
    };
    for (const auto &c : cases)
        sysmenu_appenditem(menu, c.given);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(native_text(menu, i + 1), cases[i].shown) << cases[i].given;
    EXPECT_FALSE(qor::jm_item(menu, 3)->m_separator) << "only a raw \"-\" is a separator";
    sysmenu_appendrawitem(menu, "-");
    sysmenu_appendseparator(menu);
    // The raw "-" and the explicit separator add one item each: 6 + 2 = 8.
    EXPECT_EQ(sysmenu_itemcount(menu), static_cast<qlong>(std::size(cases)) + 2);
    sysmenu_checkitem(menu, 1, 1);
    int16_t checked = 0;
    EXPECT_EQ(sysmenu_getcheck(menu, 1, &checked), 1);
    EXPECT_EQ(checked, 1);
    // Later items move up, so the empty text shown as " " is now at place 1.
    sysmenu_deleteitem(menu, 1);
    EXPECT_EQ(native_text(menu, 1), " ");
    EXPECT_EQ(sysmenu_menufromid(1), nullptr);
    // Has to exist before the call whose message it is to catch.
    PostCapture posts;
    sysmenu_setfont(menu, 0, 12);
    EXPECT_TRUE(posts.contains("sysmenu_setfont: no longer supported"));
    sysmenu_deleteallitems(menu);
    EXPECT_EQ(sysmenu_itemcount(menu), 0);
    // No model menu owns this one, so the test disposes of it itself.
    sysmenu_dispose(menu);
}

} // namespace
} // namespace qor::test

namespace qor::test {
namespace {

// Places a menu in the bar by reading a bar description, then frees the menu while the bar still
// lists it. Both the model bar and the native one must let go of it.
TEST_F(NativeMenus, AFreedMenuLeavesTheBarAndItsNativeMenuTheNativeBar) {
    t_jmenu *menu = BoundReceiver::menu();
    // For a menu named menu_test_menu7 the list reads ["menu_test_menu7"]; runtime menus are given
    // by symbol name.
    const std::string json = std::string(R"({"id": "native_test_bar", "menus_runtime": [")") +
                             menu->m_name->name + R"("]})";
    dictionary *d = dictionary_fromjson(json.c_str());
    ASSERT_NE(d, nullptr);
    qor::jmenubar_fromdictionary(d);
    object_free(&d->d_ob);
    t_jmenubar *bar = qor::jmenubar_current();
    ASSERT_EQ(linklist_getsize(bar->b_menus), 1);
    // Compared as a difference, so the test does not depend on what else the native bar holds.
    const int placed = jm_getbar()->getNumBarMenus();
    jmenu_free(menu);
    EXPECT_EQ(linklist_getsize(bar->b_menus), 0);
    EXPECT_EQ(jm_getbar()->getNumBarMenus(), placed - 1);
    // A bar read again walks nothing freed.
    d = dictionary_fromjson(R"({"id": "native_test_bar2", "menus_runtime": []})");
    qor::jmenubar_fromdictionary(d);
    object_free(&d->d_ob);
}

} // namespace
} // namespace qor::test
