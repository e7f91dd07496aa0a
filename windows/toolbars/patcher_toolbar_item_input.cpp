/*
** windows/toolbars/patcher_toolbar_item_input.cpp
** The toolbar button's painting (icon recoloured by state and theme, the
** glow, the menu triangle, the view painting over the icon), its clicks,
** pop-up menus, press and hold, and dragging an item out.
*/
#include "windows/toolbars/patcher_toolbar_component.h"
#include "windows/toolbars/patcher_toolbar_item_component.h"

#include "windows/frame/patcher_frame_component.h"
#include "windows/menus/jmenu.h"
#include "windows/toolbars/jtoolbar.h"
#include "windows/toolbars/toolbar_control_component.h"

#include "graphics/svg/drawable_remapper.h"

#include "qor/attr.h"
#include "qor/jdrag.h"
#include "qor/jpopupmenu.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

namespace {

// Paints a toolbar item and turns a press on it into a command click, a pop-up menu or a drag out.
// paintButtonArea picks the icon and colour and hands both to drawIcon; the drag image takes the
// same route. mouseDown arms the hold timer, after which timerCallback may open the menu,
// mouseDrag may start a drag, or mouseUp lets the base class call clicked. pressPending_,
// holdFired_ and dragging_ carry the press from call to call, and mouseUp derives suppressClick_
// from them.
bool popup_click(const juce::MouseEvent &e) { return e.mods.isPopupMenu(); }

} // namespace

juce::Colour PatcherToolbarItemComponent::stateColour(bool on) const {
    const bool active = toolbar_->isWindowActive();
    // Tested before the on state, so a disabled item has the same colour whether it is on or off.
    if (!isEnabled())
        return qor::toolbar_theme_colour(active ? "toolbar_disabled_active" : "toolbar_disabled_inactive");
    return getTransformColor({}, on);
}

// Works on a remapped copy, so the shared icon keeps its own colours. Black takes the state colour
// and white the toolbar background, which makes white parts look cut out of the icon.
void PatcherToolbarItemComponent::drawIcon(juce::Graphics &g, const juce::Drawable &d, int w, int h,
                                           juce::Colour colour, bool glow) {
    const bool active = toolbar_->isWindowActive();
    DrawableRemapper remapper(&d);
    remapper.setMapColor(juce::Colours::black, colour);
    remapper.setMapColor(juce::Colours::white,
                         qor::toolbar_theme_colour(active ? "toolbar_background_active" : "toolbar_background_inactive"));
    std::unique_ptr<juce::Drawable> recoloured = remapper.createRemappedCopy();
    if (!recoloured)
        return;
    const juce::Rectangle<float> square = getContentCenterArea(w, h);
    if (glow && glow_) {
        // The glow is rendered in physical pixels to stay sharp: at a scale of 2 a 30 x 30 item
        // gets a 60 x 60 image, drawn into at 2 and put back at 1/2. The minimum of 1 keeps an
        // item without size from asking for an empty image.
        const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
        const int iw = std::max(1, juce::roundToInt(float(getWidth()) * scale));
        const int ih = std::max(1, juce::roundToInt(float(getHeight()) * scale));
        juce::Image image(juce::Image::ARGB, iw, ih, true);
        {
            juce::Graphics ig(image);
            ig.addTransform(juce::AffineTransform::scale(scale));
            recoloured->drawWithin(ig, square, juce::RectanglePlacement::centred, 1.0f);
        }
        // The inverse scale must end with the glow; left in place, it would shrink the icon drawn
        // over it below.
        g.saveState();
        g.addTransform(juce::AffineTransform::scale(1.0f / scale));
        glow_->setGlowProperties(3.9f, colour);
        glow_->applyEffect(image, g, scale, 0.2f);
        g.restoreState();
    }
    recoloured->drawWithin(g, square, juce::RectanglePlacement::centred, 1.0f);
}

void PatcherToolbarItemComponent::paintButtonArea(juce::Graphics &g, int w, int h, bool, bool) {
    if (!icon_)
        return;
    const bool toggled = getToggleState();
    const juce::Drawable *d = icon_.get();
    bool on = false;
    // A down icon shows the toggled state by its shape and keeps the off colour. Without one the
    // normal icon takes the on colour, and as the glow needs on, an item with a down icon does not
    // glow.
    if (toggled && downIcon_)
        d = downIcon_.get();
    else if (toggled)
        on = true;
    const juce::Colour colour = stateColour(on);
    t_jcommand *command = item_ ? item_->ti_command : nullptr;
    const bool glow = isEnabled() && command && (command->c_flags & glowFlag) && on;
    drawIcon(g, *d, w, h, colour, glow);
    // A zero size stands for the component's own; startDragOut passes a real one to paint into its
    // image.
    const int fw = w ? w : getWidth(), fh = h ? h : getHeight();
    if (command && (command->c_flags & menuTriangleFlag)) {
        // The tip touches the middle of the bottom edge. At a height of 32, o is 4, so the
        // triangle is 8 wide and 4 high.
        const float o = float(fh - 16) / 4.0f;
        juce::Path triangle;
        triangle.addTriangle(float(fw) / 2, float(fh), float(fw) / 2 - o, float(fh) - o, float(fw) / 2 + o,
                             float(fh) - o);
        g.setColour(colour);
        g.fillPath(triangle);
    }
    // Comes last so that the view draws above the icon and the triangle. The numbers travel as
    // pointer-sized arguments, while g is passed by address and is good only during the call.
    if (command_ && (command_->c_flags & paintOverIconFlag))
        if (object *view = getActivePatcherview())
            object_method(view, gensym("paintovericon"), command_->c_name,
                          reinterpret_cast<void *>(qlong(toolbar_->isWindowActive())),
                          reinterpret_cast<void *>(qlong(isEnabled())), &g, reinterpret_cast<void *>(qlong(fw)),
                          reinterpret_cast<void *>(qlong(fh)));
}

juce::Point<int> PatcherToolbarItemComponent::bottomLeftOnScreen() const {
    return localPointToGlobal(juce::Point<int>(0, getHeight()));
}

object *toolbar_view_window(object *view) {
    object *window = nullptr;
    // A null view skips the call and gives a null window.
    if (view)
        object_method(view, gensym("getwind"), &window);
    return window;
}

bool PatcherToolbarItemComponent::holdMenu() const {
    return item_ && item_->ti_menu && (item_->ti_menu->m_flags & JMENU_TOOLBARHOLD);
}

// A press on a toolbar acts for the view whose toolbar it is, as a press
// on its canvas does: a pane in the drawer takes the window's commands
// from then on, so the click reaches the owner its enabler asked.
static void toolbar_activate_view(object *view) {
    // Asks first, so a view that is already active gets no second activate message.
    if (view && object_attr_getlong(view, gensym("active")) == 0)
        object_method(view, gensym("activate"), reinterpret_cast<void *>(qlong(1)));
}

// Reached from the base class's mouseUp. An item with no menu, or with one that opens on a hold,
// runs its command; any other menu opens at once. The view is activated before its window is
// looked up and before the command runs.
void PatcherToolbarItemComponent::clicked() {
    if (menuShowing_ || suppressClick_)
        return;
    object *view = getActivePatcherview();
    toolbar_activate_view(view);
    object *window = toolbar_view_window(view);
    const juce::Point<int> at = bottomLeftOnScreen();
    if (hideCaptionOnClick_)
        hideCaption();
    // The command or the menu may delete this item, so members are touched afterwards only if the
    // pointer still holds.
    juce::Component::SafePointer<PatcherToolbarItemComponent> alive(this);
    if (!item_)
        return;
    if (!item_->ti_menu || holdMenu())
        jtoolbaritem_processclick(item_, window, view, 0, at.x, at.y);
    else
        popupMenu(view);
    if (alive && toolbar_->getFactory())
        toolbar_->updateToolbar();
}

// Runs the menu to its end before returning: the popup call gives back the chosen item, and a
// result below 1 runs nothing.
void PatcherToolbarItemComponent::popupMenu(object *view) {
    t_jmenu *menu = item_ ? item_->ti_menu : nullptr;
    if (!menu)
        return;
    juce::Component::SafePointer<PatcherToolbarItemComponent> alive(this);
    PatcherToolbarComponent *toolbar = toolbar_;
    jmenu_update(menu, view);
    jmenu_invalidate(menu, view);
    t_jpopupmenu *popup = jpopupmenu_makefromjmenu(menu, nullptr, nullptr);
    if (!popup)
        return;
    jpopupmenu_setstandardstyle(popup, 1, 0, 11);
    symbol *def = menu->m_defaultcommand;
    // Stays set while the menu is up, making clicked and mouseDrag ignore the item. The default
    // command is switched on for the same span, and updateToolbar then shows both.
    menuShowing_ = 1;
    if (def && def->name[0])
        jmenu_command_setstate(def, 1);
    toolbar->updateToolbar();
    const juce::Rectangle<int> r = getScreenBounds();
    const qrect rect{double(r.getX()), double(r.getY()), double(r.getWidth()), double(r.getHeight())};
    const int chosen = toolbar->getPosition() == PatcherToolbarComponent::top
                           ? jpopupmenu_popup_belowrect(popup, rect, 0)
                           : jpopupmenu_popup_aboverect(popup, rect, 0);
    jpopupmenu_destroy(popup);
    // Uses the local def, not a member, so the command is switched off again even if the item was
    // deleted while the menu was open.
    if (def && def->name[0])
        jmenu_command_setstate(def, 0);
    if (alive) {
        toolbar->updateToolbar();
        menuShowing_ = 0;
    }
    if (chosen >= 1) {
        object *window = toolbar_view_window(view);
        jmenu_processitem(menu, chosen, window);
    }
}

void PatcherToolbarItemComponent::mouseDown(const juce::MouseEvent &e) {
    if (popup_click(e))
        return; // the toolbar's edit menu takes it
    // Clears what an earlier press left; a stale holdFired_ would make mouseUp swallow the click
    // of the next short press on a hold menu.
    pressPending_ = holdFired_ = 0;
    dragging_ = false;
    if (holdMenu() && isEnabled()) {
        pressPending_ = 1;
        startTimer(holdMs);
    }
    juce::ToolbarItemComponent::mouseDown(e);
}

// Fires once per press. pressPending_ is still set when the menu opens, and together with
// holdFired_ it tells mouseUp to drop the click. The 1 passed to jtoolbaritem_processclick marks a
// held press, where clicked passes 0.
void PatcherToolbarItemComponent::timerCallback() {
    stopTimer();
    holdFired_ = 1;
    object *view = getActivePatcherview();
    if (!pressPending_ || !view)
        return;
    toolbar_activate_view(view);
    object *window = toolbar_view_window(view);
    const juce::Point<int> at = bottomLeftOnScreen();
    juce::Component::SafePointer<PatcherToolbarItemComponent> alive(this);
    jtoolbaritem_processclick(item_, window, view, 1, at.x, at.y);
    if (alive)
        popupMenu(view);
}

void PatcherToolbarItemComponent::mouseDrag(const juce::MouseEvent &e) {
    const bool draggable = isEnabled() && item_ && item_->ti_command &&
                           (item_->ti_command->c_flags & dragOutFlag);
    if (!draggable) {
        juce::ToolbarItemComponent::mouseDrag(e);
        return;
    }
    if (menuShowing_)
        return;
    // With a hold menu, the pointer must leave the item before a drag starts, so a slight movement
    // does not spoil the hold. Clearing pressPending_ then turns a later timerCallback into a
    // no-op.
    if (pressPending_) {
        if (getLocalBounds().contains(e.getPosition()))
            return;
        pressPending_ = 0;
    }
    startDragOut(e);
}

void PatcherToolbarItemComponent::startDragOut(const juce::MouseEvent &e) {
    // The toolbar is the container of its items' drags; an item shown
    // outside one (a palette) drags through the active view's canvas.
    auto *container = juce::DragAndDropContainer::findParentDragContainerFor(this);
    if (!container)
        if (PatcherFrameComponent *frame = toolbar_->getFrame())
            container = dynamic_cast<juce::DragAndDropContainer *>(frame->getActivePatcherComponent());
    // mouseDrag calls this again for each movement, so the check for an active drag keeps one
    // press from starting a second.
    if (!e.mouseWasDraggedSinceMouseDown() || !container || container->isDragAndDropActive())
        return;
    // The shared descriptor stays live for the drag: the description only
    // names it, and whoever the item is dropped on looks it up by that name.
    _jdrag *drag = jdrag_new();
    if (!drag)
        return;
    jdrag_addsource(drag, reinterpret_cast<object *>(item_), nullptr);
    const char *text = jdrag_tostring(drag);
    const juce::String description = text ? juce::String::fromUTF8(text) : juce::String();
    if (description.isEmpty())
        return;
    juce::Image image(juce::Image::ARGB, dragImageSide, dragImageSide, true);
    {
        juce::Graphics g(image);
        g.fillAll(juce::Colour::fromRGB(83, 88, 95));
        paintButtonArea(g, dragImageSide, dragImageSide, false, false);
    }
    image.multiplyAllAlphas(0.9f);
    // The toolkit takes the offset as the image's corner from the pointer
    // and keeps that offset for the whole drag: half the image centres it
    // on the pointer wherever in the item the press was.
    const juce::Point<int> offset(-dragImageSide / 2, -dragImageSide / 2);
    // Set only once a drag really starts; mouseUp reads it to tell a drag from a plain press.
    dragging_ = true;
    container->startDragging(description, this, juce::ScaledImage(image), true, &offset, &e.source);
}

void PatcherToolbarItemComponent::mouseUp(const juce::MouseEvent &e) {
    hideCaption();
    // A held press that showed the menu gives no click; nor does a drag out
    // that ends away from the icon.
    suppressClick_ = (pressPending_ && holdFired_) ||
                     (dragging_ && !getContentCenterArea(0, 0).contains(e.position));
    dragging_ = false;
    // clicked runs inside this call, so suppressClick_ has to be set before it and cleared after
    // it.
    juce::ToolbarItemComponent::mouseUp(e);
    suppressClick_ = false;
    pressPending_ = 0;
    stopTimer();
}
