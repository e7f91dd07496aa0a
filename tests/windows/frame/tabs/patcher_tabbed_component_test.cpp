// The tabs of a patcher window without a window: what a rebuild keeps
// (the front view, the views and canvases of entries still listed) and
// frees, the window's own view shown on its own patcher's tab and never
// freed, activation of the tab brought to the front, look-ups of tabs
// without records, and the menu of tabs that do not fit.
#include "tests/windows/frame/tabs/tabs_fixture.h"

#include "runtime/startup/startup_internal.h"

#include "qor/patcherview.h"

namespace {

using namespace qor::test;
using namespace qor::test::tabs;
using qor::PopupItem;

using PatcherTabViews = TabsTest;

TEST_F(PatcherTabViews, RebuildingKeepsTheFrontViewAndTheViewsOfEntriesStillListed) {
    object *a = sub(100, "a");
    object *b = sub(200, "b");
    show(a, 1);
    show(b, 1);
    tabs().updateTabs();
    ASSERT_EQ(names(), (std::vector<std::string>{"main (root)", "a", "b"}));
    EXPECT_EQ(tabs().getPatcherviewForTab(0), owner_);
    object *aview = tabs().getPatcherviewForTab(1);
    object *bview = tabs().getPatcherviewForTab(2);
    ASSERT_NE(aview, nullptr);
    ASSERT_NE(bview, nullptr);
    EXPECT_EQ(object_attr_getobj(bview, gensym("patcher")), b);
    juce::Component *bcanvas = tabs().getTabContentComponent(2);
    EXPECT_EQ(bcanvas, object_method(bview, gensym("patchercomponent")));

    tabs().setCurrentTabIndex(2);
    ASSERT_EQ(tabs().getCurrentTabPatcherview(), bview);
    const qlong views = patcherview_instancecount();
    juce::Component::SafePointer<juce::Component> acanvas(tabs().getTabContentComponent(1));

    // a leaves the list: its view goes, b's view and canvas stay in front.
    show(a, 0);
    tabs().updateTabs();
    EXPECT_EQ(names(), (std::vector<std::string>{"main (root)", "b"}));
    EXPECT_EQ(patcherview_instancecount(), views - 1);
    EXPECT_EQ(acanvas.getComponent(), nullptr);
    EXPECT_EQ(tabs().getCurrentTabPatcherview(), bview);
    EXPECT_EQ(tabs().getCurrentTabIndex(), 1);
    EXPECT_EQ(tabs().getTabContentComponent(1), bcanvas);
    EXPECT_EQ(tabs().getCurrentContentComponent(), bcanvas);
    EXPECT_EQ(tabs().getIndexForPatcherview(bview), 1);

    // b leaving too brings the first tab to the front.
    show(a, 1);
    tabs().updateTabs();
    EXPECT_EQ(tabs().getCurrentTabPatcherview(), bview); // a's new view, b still in front
    EXPECT_EQ(tabs().getCurrentTabIndex(), 2);
    object_attr_setlong(host_, gensym("showrootpatcherontab"), 0);
    show(b, 0);
    tabs().updateTabs();
    EXPECT_EQ(names(), (std::vector<std::string>{"a"}));
    EXPECT_EQ(tabs().getCurrentTabIndex(), 0);
    EXPECT_EQ(tabs().tabdata.size(), 1);
}

TEST_F(PatcherTabViews, TheWindowsOwnPatcherShowsTheWindowsOwnViewWhichIsNeverFreed) {
    object *a = sub(100, "a");
    show(a, 1);
    const qlong before = patcherview_instancecount();
    tabs().updateTabs();
    EXPECT_EQ(patcherview_instancecount(), before + 1); // a's view only
    ASSERT_EQ(tabs().getPatcherviewForTab(0), owner_);
    EXPECT_EQ(tabs().getTabContentComponent(0), object_method(owner_, gensym("patchercomponent")));

    // The root tab leaves: its record goes, the window's view stays.
    object_attr_setlong(host_, gensym("showrootpatcherontab"), 0);
    tabs().updateTabs();
    EXPECT_EQ(names(), (std::vector<std::string>{"a"}));
    EXPECT_EQ(patcherview_instancecount(), before + 1);
    EXPECT_EQ(object_attr_getobj(owner_, gensym("patcher")), host_);
    EXPECT_EQ(tabs().getIndexForPatcherview(owner_), -1);

    // Back again, and the component going frees a's view only.
    object_attr_setlong(host_, gensym("showrootpatcherontab"), 1);
    tabs().updateTabs();
    EXPECT_EQ(tabs().getPatcherviewForTab(0), owner_);
    tabs_.reset();
    EXPECT_EQ(patcherview_instancecount(), before);
    EXPECT_NE(object_method(owner_, gensym("patchercomponent")), nullptr);
}

TEST_F(PatcherTabViews, TheTabBroughtToTheFrontActivatesItsViewOnce) {
    object *a = sub(100, "a");
    show(a, 1);
    tabs().updateTabs();
    object *aview = tabs().getPatcherviewForTab(1);
    // A rebuild activates the front tab's view once.
    EXPECT_EQ(activated(), (std::vector<void *>{owner_}));
    heard_.clear();
    tabs().setCurrentTabIndex(1);
    EXPECT_EQ(activated(), (std::vector<void *>{aview}));
    EXPECT_EQ(reinterpret_cast<patcherview *>(aview)->v_active, 1);
    // The same tab again is no change.
    tabs().setCurrentTabIndex(1);
    EXPECT_EQ(activated().size(), 1u);
    EXPECT_EQ(tabs().getCurrentContentComponent(), tabs().getTabContentComponent(1));
    EXPECT_TRUE(tabs().getTabContentComponent(1)->isVisible());
}

// A window's view made in a holder: the tabs' views are made in the same
// holder, and the holder becomes the application's active window.
TEST_F(PatcherTabViews, TabViewsLiveInTheWindowsHolderWhichBecomesTheActiveWindow) {
    object *application = qor::application_object_init();
    ASSERT_NE(application, nullptr);
    object *holder = &listener_->ob; // any object stands for the window here
    atom args[3];
    atom_setobj(args, host_);
    atom_setsym(args + 1, gensym("jwind"));
    atom_setobj(args + 2, holder);
    auto *owner =
        static_cast<object *>(object_new_typed(gensym("nobox"), gensym("patcherview"), 3, args));
    ASSERT_NE(owner, nullptr);
    show(sub(100, "a"), 1);
    {
        PatcherTabbedComponent tabs(owner);
        EXPECT_EQ(tabs.windowholder, holder);
        object_attr_setobj(application, gensym("activewindow"), nullptr);
        tabs.updateTabs();
        tabs.setCurrentTabIndex(1);
        object *aview = tabs.getPatcherviewForTab(1);
        ASSERT_NE(aview, nullptr);
        object *aholder = nullptr;
        object_method(aview, gensym("getholder"), &aholder);
        EXPECT_EQ(aholder, holder);
        EXPECT_EQ(object_attr_getobj(application, gensym("activewindow")), holder);
        EXPECT_EQ(reinterpret_cast<patcherview *>(aview)->v_visible, 1);
        object_attr_setobj(application, gensym("activewindow"), nullptr);
    }
    object_free(owner);
}

TEST_F(PatcherTabViews, LookupsOfTabsWithoutRecordsAndAViewWithoutAPatcher) {
    EXPECT_EQ(tabs().getPatcherviewForTab(0), nullptr);
    EXPECT_EQ(tabs().getPatcherviewForTab(-1), nullptr);
    EXPECT_EQ(tabs().getIndexForPatcherview(owner_), -1);
    EXPECT_EQ(tabs().getIndexForPatcherview(nullptr), -1);
    EXPECT_EQ(tabs().getCurrentTabPatcherview(), nullptr);
    // A tab the toolkit holds without a record of ours.
    tabs().addTab("stray", juce::Colours::white, nullptr, false);
    EXPECT_EQ(tabs().getPatcherviewForTab(0), nullptr);

    PatcherTabbedComponent alone(nullptr);
    alone.updateTabs();
    EXPECT_EQ(alone.getNumTabs(), 0);
    EXPECT_EQ(alone.tabdata.size(), 0);
}

// Ten tabs in a narrow bar: the ones that do not fit are offered by our
// menu, with ids from 1000 so that they never meet the tab menu's own.
TEST_F(PatcherTabViews, TabsThatDoNotFitAreOfferedFromId1000AndChoosingOneSelectsIt) {
    for (int i = 0; i < 9; ++i)
        show(sub(100 + 10 * i, ("tab" + std::to_string(i)).c_str()), 1);
    tabs().setSize(250, 200);
    tabs().updateTabs();
    ASSERT_EQ(tabs().getNumTabs(), 10);
    PatcherTabbedComponent::ButtonBar &bar = tabs().getButtonBar();
    juce::Button *extras = bar.getExtrasButton();
    ASSERT_NE(extras, nullptr);
    int hidden = 0;
    for (int i = 0; i < 10; ++i)
        hidden += bar.getTabButton(i)->isVisible() ? 0 : 1;
    ASSERT_GT(hidden, 0);

    Chooser chooser;
    chooser.choose = 1000 + 9;
    bar.showExtraItemsMenu();
    ASSERT_EQ(chooser.shown.size(), 1u);
    std::vector<qlong> ids;
    for (const PopupItem &item : chooser.shown[0].items) {
        ids.push_back(item.id);
        const int index = int(item.id - 1000);
        EXPECT_FALSE(bar.getTabButton(index)->isVisible()) << item.text;
        EXPECT_EQ(item.text, tabs().getTabNames()[index].toStdString());
        EXPECT_FALSE(item.checked);
    }
    EXPECT_EQ(int(ids.size()), hidden);
    EXPECT_EQ(ids.back(), 1009);
    EXPECT_EQ(tabs().getCurrentTabIndex(), 9);

    // The menu opens under the extras button, and the current tab, when
    // hidden, is the one checked.
    juce::Rectangle<int> under = extras->getScreenBounds();
    EXPECT_EQ(chooser.shown[0].x, under.getX());
    EXPECT_EQ(chooser.shown[0].y, under.getBottom());
    chooser.choose = 0;
    bar.showExtraItemsMenu();
    for (const PopupItem &item : chooser.shown[1].items)
        EXPECT_EQ(item.checked, item.id == 1009 && !bar.getTabButton(9)->isVisible());
    EXPECT_EQ(tabs().getCurrentTabIndex(), 9);

    // The toolkit's button is pointed at our menu.
    chooser.shown.clear();
    extras->onClick();
    EXPECT_EQ(chooser.shown.size(), 1u);
}

} // namespace
