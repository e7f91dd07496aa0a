// The four shipped toolbars of a patcher window, in a window wide and tall
// enough for all of them: every command and menu item shows its icon,
// drawn in the item's state colour over the toolbar's background, and no
// two items of different commands look alike.
#include "tests/patcherview/canvas/document_window_toolbar_fixture.h"

#include "windows/toolbars/jtoolbar.h"
#include "windows/toolbars/patcher_toolbar_item_component.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using qor::test::toolbar_near;
using qor::test::toolbar_theme;

using DocumentWindowToolbarIcons = qor::test::ToolbarWindowTest;

// The colours an icon's black may take: enabled off or on, disabled in an
// active or an inactive window.
bool state_coloured(juce::Colour c) {
    for (const char *name : {"toolbar_enabled_off", "toolbar_enabled_on", "toolbar_disabled_active",
                             "toolbar_disabled_inactive"})
        if (toolbar_near(c, toolbar_theme(name)))
            return true;
    return false;
}

TEST_F(DocumentWindowToolbarIcons, EveryItemOfThePatcherToolbarsShowsItsOwnIcon) {
    harness.window()->setSize(900, 620);
    ASSERT_TRUE(settled());
    ASSERT_TRUE(harness.paint_now());
    const juce::Image shot = harness.pixels();
    ASSERT_TRUE(shot.isValid());
    std::map<std::vector<bool>, std::string> looks;
    std::set<std::string> commands;
    int drawn = 0;
    for (int side = 0; side < 4; side++) {
        PatcherToolbarComponent &bar = toolbar(side);
        EXPECT_GT(bar.getNumItems(), 0) << "side " << side;
        for (int i = 0; i < bar.getNumItems(); i++) {
            auto *item = dynamic_cast<PatcherToolbarItemComponent *>(bar.getItemComponent(i));
            if (!item || !item->getIcon())
                continue;
            const std::string name = item->getToolbarItem()->ti_name->name;
            SCOPED_TRACE(name);
            ASSERT_TRUE(item->isShowing()) << "the window has room for every item";
            const juce::Rectangle<int> area = in_window(*item);
            const juce::Rectangle<int> square =
                item->getContentCenterArea(item->getWidth(), item->getHeight())
                    .toNearestInt()
                    .translated(area.getX(), area.getY());
            ASSERT_TRUE(shot.getBounds().contains(square));
            std::vector<bool> look;
            int inked = 0;
            for (int y = square.getY(); y < square.getBottom(); y++)
                for (int x = square.getX(); x < square.getRight(); x++) {
                    const bool ink = state_coloured(shot.getPixelAt(x, y));
                    look.push_back(ink);
                    inked += ink ? 1 : 0;
                }
            EXPECT_GE(inked, 12) << "the icon's black in the item's state colour";
            EXPECT_LT(inked, int(look.size())) << "over the toolbar's background";
            if (commands.insert(name).second) {
                auto [at, fresh] = looks.emplace(look, name);
                EXPECT_TRUE(fresh) << "looks like " << at->second;
            }
            drawn++;
        }
    }
    EXPECT_GE(drawn, 25);
}

} // namespace
