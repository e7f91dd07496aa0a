// The tab menu built from "tab_actionmenu": plain commands by label,
// separators, an enumerating command asked once with a header and the
// texts of its elements, any number of entries and texts of any length;
// the chosen item's command sent to the view with its element; and the
// documentation tab's menu reached through the view and the tab bar.
#include "tests/windows/frame/tabs/tabs_fixture.h"

#include "tests/windows/menus/menu_receiver.h"
#include "windows/frame/tabs/patcher_tab_bar_button.h"
#include "windows/frame/tabs/tab_menu.h"
#include "windows/menus/jmenu.h"

#include "patcherview/view/view_hooks.h"
#include "support/hook_scope.h"

#include "qor/dictionary.h"
#include "qor/linklist.h"

namespace {

using namespace qor::test;
using namespace qor::test::tabs;
using qor::PopupItem;
using qor::ViewHooks;
using qor::view_hooks;

// An empty altname or title stands for an element without one: dict_of leaves the key out instead
// of storing an empty symbol.
struct Element {
    std::string name, altname, kind, title;
};

// A view that lists elements for the enumerating commands and logs
// every command it is sent: "selector" or "selector <element name>".
struct ListingView {
    // The object header stays first, since the class's methods receive the object's pointer as a
    // ListingView.
    object ob;
    // Borrowed from the fixture, as heard is. object_alloc makes this record from its size alone,
    // so a vector held by value would never be constructed.
    std::vector<Element> *elements;
    std::vector<std::string> *heard;
    symbol *header;
    // SetUp does not set this, so the exact counts the tests expect rely on object_alloc giving
    // zeroed memory.
    qlong asked;
};

dictionary *dict_of(const Element &e) {
    dictionary *d = dictionary_new();
    dictionary_appendsym(d, gensym("name"), gensym(e.name.c_str()));
    dictionary_appendsym(d, gensym("kind"), gensym(e.kind.c_str()));
    if (!e.altname.empty())
        dictionary_appendsym(d, gensym("altname"), gensym(e.altname.c_str()));
    if (!e.title.empty())
        dictionary_appendsym(d, gensym("title"), gensym(e.title.c_str()));
    return d;
}

// The result goes back through the two pointers, not the return value. The elements are read at
// the time of the call, so a test may fill them any time before its popup.
void *listingview_list(ListingView *x, object **list, symbol **header) {
    ++x->asked;
    linklist *l = linklist_new();
    for (const Element &e : *x->elements)
        linklist_append(l, dict_of(e));
    *list = reinterpret_cast<object *>(l);
    *header = x->header;
    return nullptr;
}

// Takes every message the class has no method for. A single object argument is taken to be an
// element's dictionary and logged by its name, so a command sent with "cycle" gives "<selector>
// cycle"; other arguments show only as "args".
void *listingview_anything(ListingView *x, symbol *s, qlong argc, atom *argv) {
    std::string line = s->name;
    if (argc == 1 && atom_gettype(argv) == ATOM_OBJ) {
        symbol *name = nullptr;
        dictionary_getsym(static_cast<dictionary *>(atom_getobj(argv)), gensym("name"), &name);
        line += std::string(" ") + (name ? name->name : "?");
    } else if (argc) {
        line += " args";
    }
    x->heard->push_back(line);
    return nullptr;
}

qorclass *listingview_class() {
    // Built on the first call and kept, so the class is made once however many tests run.
    static qorclass *c = [] {
        qorclass *k =
            class_new("tabs_test_listing_view", nullptr, nullptr, sizeof(ListingView), nullptr, 0);
        // ATOM_CANT has the arguments passed as raw pointers, which the two result pointers need.
        // The message name must match the one enumerating() gives its commands.
        class_addmethod(k, M(listingview_list), "tabs_test_list", ATOM_CANT, 0);
        class_addmethod(k, M(listingview_anything), "anything", ATOM_GIMME, 0);
        return k;
    }();
    return c;
}

// A fresh name keeps commands apart, and it is also the message the target hears. Tests that aim
// at the real patcher view pass a name that view answers, such as "makefrontmost".
t_jcommand *plain(const char *label, symbol *name = nullptr) {
    return jcommand_new(name ? name : fresh_symbol("tabcmd"), gensym(label), gensym("owner"),
                        gensym(""), gensym(""), gensym(""), gensym(""), gensym(""), 0, gensym(""),
                        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

// Differs from plain() in naming whom to ask for the elements and the message to ask with. Its own
// label, "Refs", appears in none of the expected menus: the elements take its place.
t_jcommand *enumerating() {
    return jcommand_new(fresh_symbol("tabenum"), gensym("Refs"), gensym("owner"), gensym("owner"),
                        gensym("tabs_test_list"), gensym(""), gensym(""), gensym(""), 0, gensym(""),
                        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

// "tab_actionmenu" of the commands named (and "-"), replacing any earlier.
t_jmenu *action_menu(std::vector<symbol *> entries) {
    std::vector<atom> atoms(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
        atom_setsym(&atoms[i], entries[i]);
    return jmenu_new(gensym("tab_actionmenu"), gensym("Tab"), nullptr, nullptr, 0,
                     qlong(atoms.size()), atoms.data());
}

// Separators and headers show without their ids, but the ids of the following items reveal that
// they were counted. A double blank, as in "4  cycle", means the text itself begins with a blank.
std::vector<std::string> shown(const std::vector<PopupItem> &items) {
    std::vector<std::string> out;
    for (const PopupItem &item : items)
        out.push_back(item.separator ? "-"
                      : item.header  ? "[" + item.text + "]"
                                     : std::to_string(item.id) + " " + item.text);
    return out;
}

class TabMenu : public TabsTest {
protected:
    void SetUp() override {
        TabsTest::SetUp();
        jmenu_init();
        view_ = static_cast<ListingView *>(object_alloc(listingview_class()));
        view_->elements = &elements_;
        view_->heard = &sent_;
        view_->header = gensym("See Also");
    }
    void TearDown() override {
        // The view goes before the base class takes down what it set up, the reverse of SetUp.
        object_free(&view_->ob);
        TabsTest::TearDown();
    }
    // The list pointer is passed on as it is; null means the caller cannot take lists back.
    std::vector<PopupItem> popup(void **list) {
        std::vector<PopupItem> items;
        tabmenu_popup(&view_->ob, nullptr, &items, list);
        return items;
    }
    object *view() { return &view_->ob; }

    ListingView *view_ = nullptr;
    std::vector<Element> elements_;
    std::vector<std::string> sent_;
};

TEST_F(TabMenu, ItemsFollowTheMenuAndElementsShowNameTitleOrBoth) {
    t_jcommand *open = plain("Open Reference");
    t_jcommand *refs = enumerating();
    action_menu({open->c_name, gensym("-"), refs->c_name});
    elements_ = {
        {"cycle", "", "object", "Output a list"},    // name and title, leading blank
        {"line", "", "object", ""},                  // no title: the name
        {"t1.qorpat", "Tutorial 1", "patcher", ""},  // the alternative name
        {"start", "", "patcher", "Getting Started"}, // other kinds: the title
        {"z", "Zed", "object", "Last"},
    };
    // Starts as its own address instead of null, so the popup has to overwrite it and not take it
    // for a list already begun.
    void *list = &list;
    std::vector<PopupItem> items = popup(&list);
    // Ids are positions counted from 1 over all entries: the separator takes 2 and the header 3,
    // so the first element gets 4. "z" combines two rules, its alternative name standing where the
    // name would before the title.
    EXPECT_EQ(shown(items), (std::vector<std::string>{
                                "1 Open Reference", "-", "[See Also]", "4  cycle - Output a list",
                                "5 line", "6 Tutorial 1", "7 Getting Started", "8  Zed - Last"}));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(view_->asked, 1);
    // One record for each item, in menu order, so the item with id n is found at n - 1.
    ASSERT_EQ(s_tabmenu_items.size(), 8u);
    EXPECT_EQ(s_tabmenu_items[1].command, nullptr); // the separator
    EXPECT_EQ(s_tabmenu_items[2].command, nullptr); // the header

    // Ids 2 and 3 hit the separator and the header, which have no command; 0, 9 and -1 lie outside
    // 1 to 8. None of them may send anything. Id 8 sends the element named "z", though the menu
    // showed "Zed".
    const struct {
        long id;
        std::vector<std::string> sent;
    } choices[] = {
        {1, {open->c_name->name}},
        {4, {std::string(refs->c_name->name) + " cycle"}},
        {8, {std::string(refs->c_name->name) + " z"}},
        {2, {}},
        {3, {}},
        {0, {}},
        {9, {}},
        {-1, {}},
    };
    for (const auto &c : choices) {
        sent_.clear();
        tabmenu_result(view(), nullptr, &items, c.id);
        EXPECT_EQ(sent_, c.sent) << c.id;
    }
    // The list is the caller's to free, and only after the last choice, so that the elements are
    // still there to send.
    object_free(static_cast<object *>(list));
}

TEST_F(TabMenu, AnEnumerationIsAskedOnceWhereItsItemsStandAndUnlistedOnesFollow) {
    t_jcommand *first = plain("First"), *last = plain("Last");
    t_jcommand *listed = enumerating(), *unlisted = enumerating();
    t_jmenu *menu = action_menu({first->c_name, unlisted->c_name});
    // Without a target the model stood one placeholder in; gone, the
    // command enumerates here but has no items.
    jmenu_clearenums(menu, unlisted);
    // The model listed two items of this one already, before the separator.
    jmenu_addenum(menu, listed, "old one");
    // Two items of one command, yet the answer must replace both with a single run of elements.
    jmenu_addenum(menu, listed, "old two");
    jmenu_addseparator(menu);
    jmenu_add(menu, last);
    elements_ = {{"e", "", "patcher", ""}};
    view_->header = gensym("");
    void *list = nullptr;
    std::vector<PopupItem> items = popup(&list);
    // The one "e" at 2 replaces "old one" and "old two"; the "e" at 5 is from the command without
    // items, put after everything else.
    EXPECT_EQ(shown(items), (std::vector<std::string>{"1 First", "2 e", "-", "4 Last", "5 e"}));
    EXPECT_EQ(view_->asked, 2);
    sent_.clear();
    tabmenu_result(view(), nullptr, &items, 5);
    // Both commands list the same element, so only the command's name shows that id 5 went to the
    // right one.
    EXPECT_EQ(sent_, (std::vector<std::string>{std::string(unlisted->c_name->name) + " e"}));
    // Both lists come back as one, freed at once (the leak check sees).
    object_free(static_cast<object *>(list));

    // Without a place to hand lists back, enumerations are left out.
    items = popup(nullptr);
    // The ids close up when enumerations are left out: "Last" moves from 4 to 3.
    EXPECT_EQ(shown(items), (std::vector<std::string>{"1 First", "-", "3 Last"}));
}

TEST_F(TabMenu, AnyNumberOfEntriesAndTextsOfAnyLengthStayWhole) {
    t_jcommand *refs = enumerating();
    action_menu({refs->c_name});
    // Without a header the elements start at id 1, so element i stands at index i and the 250
    // elements make exactly 250 items.
    view_->header = nullptr;
    const std::string longname(600, 'n');
    for (int i = 0; i < 249; ++i)
        elements_.push_back({"e" + std::to_string(i), "", "patcher", ""});
    elements_.push_back({longname, "", "patcher", ""});
    void *list = nullptr;
    std::vector<PopupItem> items = popup(&list);
    ASSERT_EQ(items.size(), 250u);
    for (size_t i = 0; i < items.size(); ++i)
        ASSERT_EQ(items[i].id, qlong(i + 1));
    EXPECT_EQ(items.back().text, longname);
    EXPECT_EQ(items[199].text, "e199");
    EXPECT_EQ(items[200].text, "e200");
    // The last id sends the element with the 600-character name, which must arrive as whole as it
    // was shown.
    tabmenu_result(view(), nullptr, &items, 250);
    EXPECT_EQ(sent_, (std::vector<std::string>{std::string(refs->c_name->name) + " " + longname}));
    object_free(static_cast<object *>(list));
}

TEST_F(TabMenu, WithoutTheMenuItStaysEmpty) {
    jmenu_clear();
    void *list = &list;
    EXPECT_TRUE(popup(&list).empty());
    EXPECT_EQ(list, nullptr);
    // The records outlive a popup, so an empty one must clear them; otherwise id 1 below could run
    // a command of an earlier menu.
    EXPECT_TRUE(s_tabmenu_items.empty());
    tabmenu_result(view(), nullptr, nullptr, 1);
    EXPECT_TRUE(sent_.empty());
}

// The "?" tab's menu through the window's view: filled by the view's
// "tabmenu", chosen items carried out by its "tabmenu_result", one menu
// at a time.
TEST_F(TabMenu, TheDocumentationTabsMenuGoesThroughTheWindowsView) {
    t_jcommand *front = plain("Bring to Front", gensym("makefrontmost"));
    action_menu({front->c_name});
    object *help = sub(100, "?");
    show(help, 1);
    tabs().updateTabs();
    ASSERT_EQ(names(), (std::vector<std::string>{"main (root)", "?"}));
    // Index 0 is the root patcher's tab, so the "?" tab is at 1.
    auto *button = dynamic_cast<PatcherTabBarButton *>(tabs().getButtonBar().getTabButton(1));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isdocumentation);
    EXPECT_TRUE(button->getTriggeredOnMouseDown());

    Chooser chooser;
    chooser.choose = 1;
    // Were this call not ignored, it would open a second menu from inside the first, and the count
    // of one below would fail.
    chooser.during = [&] { tabs().showSeeAlsoMenu(button, "?"); }; // ignored while up
    auto *owner = reinterpret_cast<patcherview *>(owner_);
    ASSERT_EQ(owner->v_visible, 0);
    tabs().showSeeAlsoMenu(button, "?");
    ASSERT_EQ(chooser.shown.size(), 1u);
    EXPECT_EQ(shown(chooser.shown[0].items), (std::vector<std::string>{"1 Bring to Front"}));
    EXPECT_EQ(chooser.shown[0].y, button->getScreenBounds().getBottom());
    EXPECT_EQ(owner->v_visible, 1); // "makefrontmost" reached the view
    EXPECT_FALSE(tabs().menushowing);
    // Using the menu does not select the "?" tab; the root's stays current.
    EXPECT_EQ(tabs().getCurrentTabIndex(), 0);
}

TEST_F(TabMenu, AHiddenDocumentationTabBringsItsMenuIntoTheOverflowMenu) {
    t_jcommand *front = plain("Bring to Front", gensym("makefrontmost"));
    action_menu({front->c_name});
    // The boxes stand at 100 to 170 and the "?" box at 500. With the root at 0, these tabs take 1
    // to 8 and "?" takes 9.
    for (int i = 0; i < 8; ++i)
        show(sub(100 + 10 * i, ("tab" + std::to_string(i)).c_str()), 1);
    show(sub(500, "?"), 1);
    // Too narrow for ten tabs, which pushes the last one into the overflow menu.
    tabs().setSize(250, 200);
    tabs().updateTabs();
    PatcherTabbedComponent::ButtonBar &bar = tabs().getButtonBar();
    ASSERT_FALSE(bar.getTabButton(9)->isVisible());
    Chooser chooser;
    chooser.choose = 1;
    bar.showExtraItemsMenu();
    ASSERT_EQ(chooser.shown.size(), 1u);
    const std::vector<PopupItem> &items = chooser.shown[0].items;
    ASSERT_GE(items.size(), 2u);
    EXPECT_TRUE(items[items.size() - 2].separator);
    EXPECT_EQ(items.back().text, "Documentation");
    // The submenu keeps its own ids, and the answer 1 is carried out as its entry: the view
    // becomes visible and the current tab stays at 0.
    EXPECT_EQ(shown(items.back().submenu), (std::vector<std::string>{"1 Bring to Front"}));
    EXPECT_EQ(reinterpret_cast<patcherview *>(owner_)->v_visible, 1);
    EXPECT_EQ(tabs().getCurrentTabIndex(), 0);
}

TEST_F(TabMenu, TheViewAnswersItsFrontTabAndForwardsTheMenu) {
    object *out = nullptr;
    EXPECT_EQ(object_method(owner_, gensym("currenttabpatcherview"), &out), owner_);
    EXPECT_EQ(out, owner_);

    // With a frame, the frame's front tab answers; a null answer is the
    // view itself.
    show(sub(100, "a"), 1);
    tabs().updateTabs();
    tabs().setCurrentTabIndex(1);
    object *aview = tabs().getPatcherviewForTab(1);
    // The hook's lambda captures nothing, so it reaches the component through a static.
    static PatcherTabbedComponent *s_tabs = nullptr;
    s_tabs = &tabs();
    ViewHooks &hooks = view_hooks();
    // Emptied before the one hook is set, which leaves the view without a menu hook for the end of
    // the test.
    HooksEmptied<ViewHooks> emptied(hooks);
    hooks.frame_current_tab_view = [](juce::Component *frame) {
        return frame == s_tabs ? s_tabs->getCurrentTabPatcherview() : nullptr;
    };
    auto *owner = reinterpret_cast<patcherview *>(owner_);
    juce::Component *frame = std::exchange(owner->v_frame, &tabs());
    EXPECT_EQ(object_method(owner_, gensym("currenttabpatcherview"), &out), aview);
    EXPECT_EQ(out, aview);
    tabs().setCurrentTabIndex(0);
    EXPECT_EQ(object_method(owner_, gensym("currenttabpatcherview"), nullptr), owner_);
    // Put back before TearDown, which destroys the tab component before it frees the view; the
    // view would otherwise keep a pointer to a dead frame.
    owner->v_frame = frame;
    // Without the window layer's menu, the menu stays empty.
    std::vector<PopupItem> none;
    void *nolist = &nolist;
    object_method(owner_, gensym("tabmenu"), const_cast<char *>("?"), &none, &nolist);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(nolist, nullptr);
}

TEST_F(TabMenu, TheViewForwardsTheMenuToTheWindowLayer) {
    t_jcommand *first = plain("First");
    action_menu({first->c_name});
    std::vector<PopupItem> items;
    void *list = &list;
    object_method(owner_, gensym("tabmenu"), const_cast<char *>("?"), &items, &list);
    EXPECT_EQ(shown(items), (std::vector<std::string>{"1 First"}));
    // Plain commands ask nobody for elements, so null is written over the starting value.
    EXPECT_EQ(list, nullptr);
}

} // namespace
