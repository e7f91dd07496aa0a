/*
** graphics/popupmenu/jpopupmenu_show.cpp
** Showing pop-up menus: where each showing places the menu, the options
** every showing passes, and the wait for the answer in the program's
** nested run loop (the toolkit's own modal loops are off).
*/
#include "graphics/popupmenu/jpopupmenu_callback.h"
#include "graphics/popupmenu/jpopupmenu_record.h"

#include "runtime/events/nested_wait.h"

#include "qor/jbox.h"
#include "qor/patcherview.h"

namespace {

using Direction = juce::PopupMenu::Options::PopupDirection;

juce::Rectangle<int> one_pixel_at(qpt p) { return {jgraphics_round(p.x), jgraphics_round(p.y), 1, 1}; }

int show(t_jpopupmenu *menu, juce::Rectangle<int> target, Direction direction, int defitem) {
    if (!menu)
        return 0;
    return qor::popupmenu_show(*menu, qor::popupmenu_options(target, direction, defitem));
}

// The box's rectangle in the view, its top-left corner moved to the screen.
bool box_on_screen(object *box, object *view, double xoffset, qrect &rect, qpt &screen) {
    if (!box || !view || jbox_get_rect_for_view(box, view, &rect) != QERR_NONE)
        return false;
    return patcherview_canvas_to_screen(view, rect.x + xoffset, rect.y, &screen.x, &screen.y) ==
           QERR_NONE;
}

} // namespace

namespace qor {

juce::PopupMenu::Options popupmenu_options(juce::Rectangle<int> target, Direction direction,
                                           long defitem) {
    auto options = juce::PopupMenu::Options()
                       .withCallback(&JPopupMenuCallback::get())
                       .withTargetScreenArea(target)
                       .withPreferredPopupDirection(direction);
    if (defitem > 0)
        options = options.withItemThatMustBeVisible(int(defitem));
    return options;
}

int popupmenu_show(const juce::PopupMenu &menu, const juce::PopupMenu::Options &options) {
    // From inside a hover function the highlighting menu is mid-event: a
    // menu waited for there could close it under the toolkit's feet, so
    // nothing is shown and nothing chosen.
    if (!nested_canshow() || menu.getNumItems() == 0 || JPopupMenuCallback::isDispatching())
        return 0;
    // The window shows a copy of the items: the caller may destroy its
    // menu from inside the hover callback.
    juce::PopupMenu shown(menu);
    return nested_wait([&](NestedAnswer answer) { shown.showMenuAsync(options, std::move(answer)); },
                       [] { juce::PopupMenu::dismissAllActiveMenus(); });
}

} // namespace qor

extern "C" {

int jpopupmenu_popup(t_jpopupmenu *menu, qpt screen, int defitem) {
    return show(menu, one_pixel_at(screen), Direction::downwards, defitem);
}

int jpopupmenu_popup_centered(t_jpopupmenu *menu, qpt screen, int defitem) {
    return show(menu, one_pixel_at(screen), Direction::centred, defitem);
}

int jpopupmenu_popup_belowrect(t_jpopupmenu *menu, qrect rect, int defitem) {
    const juce::Rectangle<int> target(jgraphics_round(rect.x), jgraphics_round(rect.y),
                                      jgraphics_round(rect.width), jgraphics_round(rect.height));
    return show(menu, target, Direction::downwards, defitem);
}

int jpopupmenu_popup_aboverect(t_jpopupmenu *menu, qrect rect, int defitem) {
    // The target reaches the bottom of the work area: with no room below
    // it, the menu opens upwards from the rect's top.
    qpt corner{rect.x, rect.y};
    qrect work{};
    jmonitor_getdisplayrect_forpoint(&corner, 1, &work);
    const juce::Rectangle<int> target(jgraphics_round(rect.x), jgraphics_round(rect.y),
                                      jgraphics_round(rect.width),
                                      jgraphics_round(work.height - (rect.y - work.y)));
    return show(menu, target, Direction::downwards, defitem);
}

int jpopupmenu_popup_nearbox(t_jpopupmenu *menu, object *box, object *view, int defitem) {
    qrect r{};
    qpt screen{};
    if (!menu || !box_on_screen(box, view, 0, r, screen))
        return 0;
    const juce::Rectangle<int> target(jgraphics_round(screen.x), jgraphics_round(screen.y),
                                      int(r.width), int(r.height));
    auto options = qor::popupmenu_options(target, Direction::downwards, defitem);
    if (menu->look.getMenuStyle() == 2 && defitem > 0)
        options = options.withInitiallySelectedItem(defitem);
    return qor::popupmenu_show(*menu, options);
}

int jpopupmenu_popup_abovebox(t_jpopupmenu *menu, object *box, object *view, int offset,
                              int defitem) {
    qrect r{};
    qpt screen{};
    if (!menu || !box_on_screen(box, view, offset, r, screen))
        return 0;
    // The only caller passes 0; the offset counts on both sides of the
    // conversion, as it always has.
    return jpopupmenu_popup_aboverect(menu, {screen.x + offset, screen.y, 1, 1}, defitem);
}

int jpopupmenu_popup_leftofpt(t_jpopupmenu *menu, qpt pt, int defitem, int alt) {
    // Measuring lays the menu out on a display: none, nothing to show.
    if (!menu || !qor::nested_canshow())
        return 0;
    if (alt) {
        menu->look.setItemHeightFactor(1.3);
        menu->look.setItemPadding(5);
    }
    int w = 0, h = 0;
    menu->getSize(qor::popupmenu_options(one_pixel_at(pt), Direction::downwards, 0), w, h);
    return jpopupmenu_popup_belowrect(menu, {pt.x - w, pt.y - h / 2 - 15, double(w / 2), 15},
                                      defitem);
}

void jpopupmenu_closeall(void) {
    // A hover function closing the menus lets the highlighting menu finish
    // its event first.
    if (JPopupMenuCallback::isDispatching())
        juce::MessageManager::callAsync([] { juce::PopupMenu::dismissAllActiveMenus(); });
    else
        juce::PopupMenu::dismissAllActiveMenus();
}

} // extern "C"
