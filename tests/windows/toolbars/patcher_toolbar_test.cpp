// The patcher toolbars off the desktop: the items a definition gives each
// side (ids by place, the special names, margins of vertical toolbars),
// the quarter spacer's sizes, the pinned state read from the patcher's
// attributes, the pin's ignoring of an empty toolbar, the edit menu's
// entries and what choosing one sends, the item buttons' sizes and
// caption texts, and the caption bubble's place by side.
#include "tests/windows/toolbars/toolbar_definitions.h"
#include "tests/windows/toolbars/toolbar_fixture.h"

#include "windows/toolbars/jtoolbar.h"
#include "windows/toolbars/patcher_toolbar_item_component.h"
#include "windows/toolbars/patcher_toolbar_item_factory.h"
#include "windows/toolbars/patcher_toolbar_listeners.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/message.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qor::test::frame {
namespace {

// Builds a patcher frame on a toolbar definition or group and checks the toolbar components it
// makes, side by side: 0 is the bottom, 1 the top, 2 the left and 3 the right. Commands come from
// the receiver r; toolbar_definition and frame_for turn their names into items, whose ids, sizes,
// captions and edit menus are then read. Settings that a frame reads while it is built, such as
// the pinned attributes or an excluded command, have to be in place before frame_for. A few tests
// call the layout arithmetic directly and need no frame.
class PatcherToolbars : public ToolbarTest {
protected:
    // Ids in the order of display. A command's id is its place in the definition counted from 1;
    // the special names and the margins have fixed negative ids.
    static std::vector<int> ids(PatcherToolbarComponent &t) {
        std::vector<int> out;
        for (int i = 0; i < t.getNumItems(); i++)
            out.push_back(t.getItemId(i));
        return out;
    }
    BoundReceiver r;
};

TEST_F(PatcherToolbars, ItemIdsFollowPlacesAndSpecialNames) {
    symbol *a = r.command("A")->c_name, *b = r.command("B")->c_name;
    // Special names take up places too: b is the fourth entry, so its id is 4, not 2. The others
    // come out as -1 for "-", -2 for a blank, -3 for "--" and -100 for ":".
    symbol *def = toolbar_definition({a, gensym("-"), gensym(" "), b, gensym("--"), gensym(":")});
    frame_for(def);
    EXPECT_EQ(ids(toolbar(0)), (std::vector<int>{1, -1, -2, 4, -3, -100}));
    // Only the bottom uses a plain definition name.
    for (int side = 1; side < 4; side++)
        EXPECT_EQ(toolbar(side).getNumItems(), 0) << side;
    juce::Array<int> all;
    // The factory lists the commands first and then the special ids, whatever their order in the
    // definition. The margin id -101 is not among them.
    toolbar(0).getFactory()->getAllToolbarItemIds(all);
    EXPECT_EQ(std::vector<int>(all.begin(), all.end()), (std::vector<int>{1, 4, -1, -2, -3, -100}));
}

TEST_F(PatcherToolbars, AGroupNamesADefinitionPerSideAndVerticalOnesHaveMargins) {
    symbol *a = r.command("A")->c_name, *b = r.command("B")->c_name;
    symbol *group = fresh_symbol("group");
    // The definitions are given as bottom, top, left, right. The right one is empty, to show that
    // a vertical toolbar without items gets neither margins nor a pin.
    jtoolbargroup_new(group, toolbar_definition({a}), toolbar_definition({a, b}),
                      toolbar_definition({b}), toolbar_definition({}));
    frame_for(group);
    EXPECT_EQ(ids(toolbar(0)), (std::vector<int>{1}));
    EXPECT_EQ(ids(toolbar(1)), (std::vector<int>{1, 2}));
    EXPECT_EQ(ids(toolbar(2)), (std::vector<int>{-101, 1, -101}));
    EXPECT_TRUE(ids(toolbar(3)).empty()) << "no items: no margins either";
    EXPECT_NE(toolbar(2).getPin(), nullptr);
    EXPECT_EQ(toolbar(3).getPin(), nullptr);
    // An empty toolbar ignores pinning.
    toolbar(3).setToolbarPinned(false, false);
    EXPECT_TRUE(toolbar(3).isPinned());
    // The left toolbar has an item, so the same call that the empty one ignored takes effect here,
    // and unpinning hides it as well.
    toolbar(2).setToolbarPinned(false, false);
    EXPECT_FALSE(toolbar(2).isPinned());
    EXPECT_FALSE(toolbar(2).isShown());
}

TEST_F(PatcherToolbars, ANewInterfaceDefinitionRebuildsTheItemsInsteadOfReadingFreedRecords) {
    symbol *a = r.command("A")->c_name, *b = r.command("B")->c_name;
    symbol *def = toolbar_definition({a});
    frame_for(def);
    ASSERT_EQ(ids(toolbar(0)), (std::vector<int>{1}));
    // The command model reads another definition under the same name.
    jtoolbar_clearall();
    atom names[2];
    atom_setsym(names, a);
    atom_setsym(names + 1, b);
    // The new record reuses the symbol the frame was built with but lists two commands, so items
    // kept from the old definition would show up as a missing id 2.
    jtoolbar_new(def, 2, names);
    toolbar(0).updateToolbar(); // under the sanitizer: no freed record is read
    EXPECT_EQ(ids(toolbar(0)), (std::vector<int>{1, 2}));
}

TEST_F(PatcherToolbars, SpacerAndMarginSizes) {
    struct Case {
        int thickness;
        bool palette;
        int size;
    };
    // The quarter is rounded with ties going to the even number: 34 / 4 = 8.5 gives 8, 30 / 4 =
    // 7.5 gives 8 and 26 / 4 = 6.5 gives 6. In the palette it is half the thickness with the
    // fraction dropped, so 34 and 35 both give 17.
    for (const Case &c : {Case{34, false, 8}, Case{30, false, 8}, Case{26, false, 6}, Case{10, false, 2},
                          Case{34, true, 17}, Case{35, true, 17}})
        EXPECT_EQ(PatcherToolbarItemFactory::quarterSpacerSize(c.thickness, c.palette), c.size)
            << c.thickness << " " << c.palette;
    PatcherToolbarItemFactory::Spacer spacer;
    int preferred = 0, least = 0, most = 0;
    // At thickness 34 the spacer may shrink from 8 to 4 but not grow. At 10 the preferred size is
    // already down to 2, and the least size follows it, so the range never turns upside down.
    spacer.getToolbarItemSizes(34, false, preferred, least, most);
    EXPECT_EQ(preferred, 8);
    EXPECT_EQ(most, 8);
    EXPECT_EQ(least, 4);
    spacer.getToolbarItemSizes(10, false, preferred, least, most);
    EXPECT_EQ(least, 2) << "never more than the preferred size";
    // A margin is a square of the toolbar's thickness. Its three sizes are equal, so the layout
    // can neither stretch nor squeeze it.
    PatcherToolbarItemFactory::MarginComponent margin(nullptr);
    margin.getToolbarItemSizes(34, true, preferred, least, most);
    EXPECT_EQ(preferred, 34);
    EXPECT_EQ(least, 34);
    EXPECT_EQ(most, 34);
}

TEST_F(PatcherToolbars, PinnedStateComesFromTheSideAttributeElseTheLastSave) {
    symbol *a = r.command("A")->c_name;
    symbol *def = toolbar_definition({a});
    symbol *group = fresh_symbol("group");
    jtoolbargroup_new(group, def, def, def, def);
    struct Case {
        qlong bottom, top, left, right, lastsave;
        bool pinned[4];
    };
    // An attribute of 0 falls back to the bits of the last save, where a set bit means unpinned.
    // From the rows, 1 is the left and 4 the right, while 2 and 8 are the bottom and top. So 5
    // unpins left and right, and 10 the other two. An attribute of 2 unpins even with no bit set,
    // and 1 pins even against 15. In the last row the right side has 0 and takes its state from
    // bit 4.
    const Case cases[] = {
        {0, 0, 0, 0, 5, {true, true, false, false}},
        {0, 0, 0, 0, 10, {false, false, true, true}},
        {2, 2, 2, 2, 0, {false, false, false, false}},
        {1, 1, 1, 1, 15, {true, true, true, true}},
        {3, 0, 2, 0, 4, {true, true, false, false}},
    };
    for (const Case &c : cases) {
        object_attr_setlong(patcher_, gensym("bottomtoolbarpinned"), c.bottom);
        object_attr_setlong(patcher_, gensym("toptoolbarpinned"), c.top);
        object_attr_setlong(patcher_, gensym("lefttoolbarpinned"), c.left);
        object_attr_setlong(patcher_, gensym("righttoolbarpinned"), c.right);
        object_attr_setlong(patcher_, gensym("toolbars_unpinned_last_save"), c.lastsave);
        // The old frame goes before the new one is made. Assigning alone would build the second
        // frame on the view while the first still existed. A new frame is needed for each row
        // because the attributes are checked as it reads them when built.
        frame_.reset();
        object_attr_setsym(view_, gensym("toolbarid"), group);
        frame_ = std::make_unique<PatcherFrameComponent>(view_);
        for (int side = 0; side < 4; side++)
            EXPECT_EQ(toolbar(side).isPinned(), c.pinned[side])
                << "side " << side << " attributes " << c.bottom << c.top << c.left << c.right << " last "
                << c.lastsave;
    }
    EXPECT_EQ(toolbar(0).getPinnedPatcherAttributeName(), gensym("bottomtoolbarpinned"));
    EXPECT_EQ(toolbar(3).getPinnedPatcherAttributeName(), gensym("righttoolbarpinned"));
}

// Keeps the order of the entries and drops their ids. A separator appears as "-".
std::vector<std::string> texts(const PatcherToolbarComponent::EditMenu &menu) {
    std::vector<std::string> out;
    for (const auto &[id, text] : menu.entries)
        out.push_back(text);
    return out;
}

TEST_F(PatcherToolbars, EditMenuOffersRemovalUnlessPermanentAndAddsWhatTheViewHides) {
    t_jcommand *a = r.command("Alpha"), *b = r.command("Beta"), *c = r.command("Gamma");
    symbol *def = toolbar_definition({a->c_name, b->c_name, c->c_name});
    atom permanent;
    atom_setsym(&permanent, b->c_name);
    // Membership in the command group named "permanent" is what keeps Beta from being removable.
    jcommandgroup_new(gensym("permanent"), 1, &permanent);
    // Gamma is excluded before the frame is built, so it starts out hidden and is the one command
    // that can be added.
    object_method(patcher_, gensym("excludetoolbaritem"), c->c_name);
    frame_for(def);
    PatcherToolbarComponent &t = toolbar(0);
    PatcherToolbarItemComponent *alpha = t.getToolbarItemComponent(a->c_name);
    PatcherToolbarItemComponent *beta = t.getToolbarItemComponent(b->c_name);
    ASSERT_NE(alpha, nullptr);
    ASSERT_NE(beta, nullptr);
    symbol *visible = gensym("toolbarcommandvisible");
    // Asks the view itself rather than the toolbar, so the checks below see whether the choice
    // reached the model and not just the display. A non-null answer counts as yes.
    auto shown = [&](t_jcommand *command) {
        return object_method(view_, visible, command->c_name, reinterpret_cast<void *>(qlong(1))) != nullptr;
    };

    // One menu object serves for all the calls. Beta's list shows no trace of Alpha's removal
    // entry, so each build starts from an empty list.
    PatcherToolbarComponent::EditMenu menu;
    ASSERT_TRUE(t.buildEditMenu(alpha, menu));
    EXPECT_EQ(texts(menu), (std::vector<std::string>{"Remove Alpha from Toolbar", "-", "Add Gamma"}));
    EXPECT_EQ(menu.entries.front().first, PatcherToolbarComponent::removeItemId);
    // The separator stands between removal and additions, so it is missing when there is nothing
    // to remove. The same holds for a click beside the items, given as a null item.
    ASSERT_TRUE(t.buildEditMenu(beta, menu));
    EXPECT_EQ(texts(menu), (std::vector<std::string>{"Add Gamma"})) << "a permanent item is not removable";
    ASSERT_TRUE(t.buildEditMenu(nullptr, menu));
    EXPECT_EQ(texts(menu), (std::vector<std::string>{"Add Gamma"}));

    // Adding sends the patcher its message and rebuilds the toolbar.
    EXPECT_FALSE(shown(c));
    // Entries for adding are numbered from 1, so 1 is Gamma here. The items are looked up again by
    // name from here on, since a rebuild may replace the components that alpha and beta point to.
    t.chooseFromEditMenu(menu, 1);
    EXPECT_TRUE(shown(c));
    // With nothing to add, the permanent item offers nothing at all.
    EXPECT_FALSE(t.buildEditMenu(t.getToolbarItemComponent(b->c_name), menu));
    // Removing excludes it from the view.
    ASSERT_TRUE(t.buildEditMenu(t.getToolbarItemComponent(a->c_name), menu));
    t.chooseFromEditMenu(menu, PatcherToolbarComponent::removeItemId);
    EXPECT_FALSE(shown(a));
    // Nothing chosen, nothing sent.
    ASSERT_TRUE(t.buildEditMenu(nullptr, menu));
    // An id of 0 means the menu was dismissed. Alpha is on offer at this point, so a message sent
    // by mistake would make it visible again.
    t.chooseFromEditMenu(menu, 0);
    EXPECT_FALSE(shown(a));
}

TEST_F(PatcherToolbars, NoEditMenuForADeviceHostedElsewhere) {
    t_jcommand *a = r.command("Alpha");
    frame_for(toolbar_definition({a->c_name}));
    // The class is made and registered once per process, on first use, and the static pointer
    // keeps it for later runs of the test. It has no methods, so the refusal cannot rest on an
    // answer from the owner.
    static qorclass *live = [] {
        qorclass *k = class_new("liveowner", nullptr, nullptr, sizeof(object), nullptr, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    object *owner = static_cast<object *>(object_alloc(live));
    object_attr_setobj(view_, gensym("owner"), owner);
    PatcherToolbarComponent::EditMenu menu;
    EXPECT_FALSE(toolbar(0).buildEditMenu(toolbar(0).getToolbarItemComponent(a->c_name), menu));
    // The view must let go of the owner before it is freed, or its attribute would point at freed
    // memory while the fixture is torn down.
    object_attr_setobj(view_, gensym("owner"), nullptr);
    object_free(owner);
}

TEST_F(PatcherToolbars, ItemSizesAndCaptions) {
    t_jcommand *a = r.command("Alpha"), *b = r.command("Beta");
    // The captions are set before the frame is built. Alpha gets none, so its item has to fall
    // back on the label.
    b->c_caption = gensym("Beta caption");
    b->c_downcaption = gensym("Beta down");
    frame_for(toolbar_definition({a->c_name, b->c_name}));
    PatcherToolbarItemComponent *first = toolbar(0).getToolbarItemComponent(a->c_name);
    PatcherToolbarItemComponent *second = toolbar(0).getToolbarItemComponent(b->c_name);
    ASSERT_NE(first, nullptr);
    int preferred = 0, least = 0, most = 0;
    EXPECT_TRUE(first->getToolbarItemSizes(34, false, preferred, least, most));
    EXPECT_EQ(preferred, 34);
    EXPECT_EQ(least, 27);
    EXPECT_EQ(most, 37);
    // At the same thickness the second item prefers 29 where the first prefers 34. The layout
    // below depends on this difference.
    EXPECT_TRUE(second->getToolbarItemSizes(34, false, preferred, least, most));
    EXPECT_EQ(preferred, 29);

    // Laid out in just their room, the items take their preferred sizes;
    // with more room they grow to 37 at the most.
    toolbar(0).setSize(34 + 29, PatcherToolbarComponent::thickness);
    EXPECT_EQ(first->getWidth(), 34);
    EXPECT_EQ(second->getWidth(), 29);
    toolbar(0).setSize(400, PatcherToolbarComponent::thickness);
    EXPECT_EQ(first->getWidth(), 37);
    EXPECT_EQ(second->getWidth(), 37);

    EXPECT_EQ(first->getCaption(), "Alpha");
    EXPECT_EQ(second->getCaption(), "Beta caption");
    // Switching the state on sets the toggle and makes the caption change to the command's down
    // caption.
    second->setState(1);
    EXPECT_EQ(second->getCaption(), "Beta down");
    EXPECT_TRUE(second->getToggleState());
    EXPECT_EQ(second->getTooltip(), "");
}

TEST_F(PatcherToolbars, CaptionBubblesSitBesideTheItemInsideTheBounds) {
    const juce::Rectangle<int> item(100, 200, 30, 34), bounds(0, 0, 800, 600);
    struct Case {
        int side;
        juce::Rectangle<int> item;
        juce::Rectangle<int> expected;
    };
    // The bubble is 80 by 26 and centred along the toolbar. Above the item that is x = 100 + 15 -
    // 40 = 75 and y = 200 - 26 = 174; to its right, x = 130 and y = 200 + 17 - 13 = 204. Then it
    // is pushed into the bounds: the item at 780 would give x = 755 and y = 600, which become 800
    // - 80 = 720 and 600 - 26 = 574.
    const Case cases[] = {
        {0, item, {75, 174, 80, 26}},
        {1, item, {75, 234, 80, 26}},
        {2, item, {130, 204, 80, 26}},
        {3, item, {20, 204, 80, 26}},
        {0, {0, 200, 30, 34}, {0, 174, 80, 26}},     // pushed right to the left edge
        {1, {780, 580, 30, 20}, {720, 574, 80, 26}}, // pushed in from right and bottom
        {3, {10, 0, 10, 10}, {0, 0, 80, 26}},         // left of the item would leave the bounds
    };
    for (const Case &c : cases)
        EXPECT_EQ(ToolbarCaptionComponent::placeFor(80, c.item, c.side, bounds), c.expected) << c.side;
}

TEST_F(PatcherToolbars, ActivationAreaOnlyForAnUnpinnedToolbarInDynamicMode) {
    t_jcommand *a = r.command("Alpha");
    // Only the patcher editor's toolbars slide.
    jtoolbargroup_new(gensym("patchereditor"), toolbar_definition({a->c_name}), nullptr, nullptr,
                      nullptr);
    PatcherFrameComponent &f = frame_for(gensym("patchereditor"));
    f.setSize(600, 400);
    // Dynamic mode alone gives no activation area. The toolbar must be unpinned too, which the two
    // checks around setToolbarPinned tell apart.
    f.setToolbarMode(PatcherToolbarComponent::dynamicToolbars, false);
    PatcherToolbarComponent &t = toolbar(0);
    EXPECT_TRUE(t.getPatcherListener()->getActivationArea().isEmpty()) << "pinned";
    t.setToolbarPinned(false, true);
    const juce::Rectangle<int> area = t.getPatcherListener()->getActivationArea();
    const juce::Rectangle<int> hidden = t.getBoundsForDynamicLayout();
    EXPECT_FALSE(t.isShown());
    // Grown by 4 and cut at the patcher's area grown by 4: 4 pixels into
    // the patcher above the hidden bounds.
    EXPECT_EQ(area.getY(), hidden.getY() - 4);
    // Four pixels lie inside the patcher and four beyond its edge, where the cut falls. The full
    // thickness of the hidden toolbar does not count.
    EXPECT_EQ(area.getHeight(), 8);
    // The toolbar is still unpinned here, so the empty area follows from the mode alone.
    f.setToolbarMode(PatcherToolbarComponent::allToolbars, false);
    EXPECT_TRUE(t.getPatcherListener()->getActivationArea().isEmpty());
}

} // namespace
} // namespace qor::test::frame
