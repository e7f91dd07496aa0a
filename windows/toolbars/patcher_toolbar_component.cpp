/*
** windows/toolbars/patcher_toolbar_component.cpp
** The toolbar: building its items, the pinned state and its attributes,
** sliding, the pin's place, painting and the edit menu.
*/
#include "windows/toolbars/patcher_toolbar_component.h"

#include "windows/frame/patcher_frame_component.h"
#include "windows/toolbars/jtoolbar.h"
#include "windows/toolbars/patcher_toolbar_item_component.h"
#include "windows/toolbars/patcher_toolbar_item_factory.h"
#include "windows/toolbars/patcher_toolbar_listeners.h"
#include "windows/toolbars/toolbar_control_component.h"
#include "windows/wind/jwind.h"

#include "patcher/controller/controller_record.h"

#include "qor/attr.h"
#include "qor/jpopupmenu.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/patcherview.h"
#include "qor/symbol.h"
#include "qor/translation.h"

#include <cstring>

namespace {

// The bit of each side in "toolbars_unpinned_last_save".
constexpr int unpinned_bits[4] = {8, 2, 1, 4};
// Indexed by position_ like the bits above, so both tables must keep the order bottom, top, left,
// right.
constexpr const char *pinned_attributes[4] = {"bottomtoolbarpinned", "toptoolbarpinned",
                                              "lefttoolbarpinned", "righttoolbarpinned"};

object *patcher_of(object *view) { return view ? patcherview_get_patcher(view) : nullptr; }

} // namespace

PatcherToolbarComponent::PatcherToolbarComponent(PatcherFrameComponent *frame, Position position)
    : frame_(frame), position_(position) {
    const bool vertical = position == left || position == right;
    setVertical(vertical);
    // Only the thickness is fixed here; the length stays 0 until updateToolbarBounds() takes it
    // from the frame.
    setBounds(0, 0, vertical ? thickness : 0, vertical ? 0 : thickness);
    setMouseClickGrabsKeyboardFocus(true);
    setWantsKeyboardFocus(false);
    setInterceptsMouseClicks(true, true);
    setStyle(juce::Toolbar::iconsOnly);
    toolbarChanged();
    patcherListener_ = std::make_unique<PatcherToolbarPatcherComponentMouseListener>(this);
    editorListener_ = std::make_unique<PatcherToolbarEditorMouseListener>(this);
    addMouseListener(editorListener_.get(), true);
    // Comes after toolbarChanged(), because setToolbarPinned() does nothing while the toolbar has
    // no items. The frame is not notified, as this only takes over the state the patcher already
    // has.
    setToolbarPinned(getPatcherToolbarPinnedAttribute(), false);
}

// closing_ is set first because clear() lays the toolbar out, and resized() would otherwise build
// the items anew in a toolbar that is going away. The item components go before their factory, and
// the extra records they may show are freed last.
PatcherToolbarComponent::~PatcherToolbarComponent() {
    closing_ = true;
    pin_.reset();
    patcherListener_.reset();
    if (editorListener_)
        removeMouseListener(editorListener_.get());
    editorListener_.reset();
    clear();
    factory_.reset();
    for (_jtoolbaritem *item : extraItems_)
        object_free(item);
}

int PatcherToolbarComponent::getToolbarMode() const { return frame_ ? frame_->getToolbarMode() : allToolbars; }

object *PatcherToolbarComponent::getActivePatcherview() const {
    return frame_ ? frame_->getActivePatcherview() : nullptr;
}

void PatcherToolbarComponent::setPointerInside(bool inside) {
    if (inside == isPointerInside())
        return;
    pointerInside_ = inside ? 1 : 0;
    repaint();
    if (pin_)
        pin_->repaint();
}

// With a mode other than none or all, only a pinned toolbar counts as showing.
bool PatcherToolbarComponent::shouldToolbarBeShowing(int mode) const {
    if (mode == noToolbars)
        return false;
    return mode == allToolbars || isPinned();
}

bool PatcherToolbarComponent::shouldToolbarBeShowing() const { return shouldToolbarBeShowing(getToolbarMode()); }

// Rebuilds every item for the active view. Extra items added by addCommandItem() survive, since
// init() hands them to each new factory. Pointers to item components are dead afterwards.
void PatcherToolbarComponent::toolbarChanged() {
    // The old factory goes first: clearing lays the toolbar out, which
    // builds the items again from the new name.
    object *view = getActivePatcherview();
    name_ = view ? object_attr_getsym(view, gensym("toolbarid")) : nullptr;
    if (!name_)
        name_ = gensym("");
    factory_.reset();
    clear();
    init();
}

void PatcherToolbarComponent::init() {
    if (factory_)
        return;
    // factory_ must be set before addDefaultItems(), which lays the toolbar out: resized() calls
    // init() whenever the factory is null, and would do so again and again.
    factory_ = std::make_unique<PatcherToolbarItemFactory>(this, name_, position_);
    // Appended before addDefaultItems(), which asks the factory for its default set and would miss
    // later ones.
    for (_jtoolbaritem *item : extraItems_)
        factory_->appendItem(item);
    addDefaultItems(*factory_);
    if (getNumItems() > 0) {
        if (!pin_)
            pin_ = std::make_unique<PatcherToolbarPinComponent>(this);
        // The pin is placed above the new items without taking the keyboard focus; a toolbar
        // without items has no pin at all.
        addAndMakeVisible(*pin_);
        pin_->toFront(false);
        positionPin();
    } else {
        pin_.reset();
    }
    for (int i = 0; i < getNumItems(); i++)
        if (juce::ToolbarItemComponent *c = getItemComponent(i)) {
            c->setMouseClickGrabsKeyboardFocus(true);
            c->setWantsKeyboardFocus(false);
        }
}

void PatcherToolbarComponent::addCommandItem(symbol *name) {
    _jtoolbaritem *item = jtoolbaritem_new(name);
    if (!item)
        return;
    // The toolbar owns the record from here to its destructor, so it outlives each rebuild of the
    // components.
    extraItems_.push_back(item);
    factory_.reset();
    clear();
    // Usually returns at once, since clear() has already rebuilt the items through resized().
    init();
    setVisible(true);
}

void PatcherToolbarComponent::updateToolbar() {
    // A new interface definition freed the records the items show.
    if (factory_ && factory_->isStale())
        toolbarChanged();
    if (factory_)
        factory_->updateToolbar();
}

// Leaves a visible toolbar in an active window alone unless a transaction is under way. During a
// transaction the items are not refreshed, but the toolbar may still slide out;
// hideDynamicToolbar() decides that by mode, pin and locks.
void PatcherToolbarComponent::updateTimer() {
    object *view = getActivePatcherview();
    object *patcher = patcher_of(view);
    object *controller = patcher ? jpatcher_get_controller(patcher) : nullptr;
    const bool transaction = controller && jpatchercontroller_insidetransaction(controller);
    if (isVisible() && isWindowActive() && !transaction)
        return;
    if (!transaction)
        updateToolbar();
    hideDynamicToolbar(true);
}

symbol *PatcherToolbarComponent::getPinnedPatcherAttributeName() const {
    return position_ >= bottom && position_ <= right ? gensym(pinned_attributes[position_]) : gensym("");
}

bool PatcherToolbarComponent::getPatcherToolbarPinnedLastSave(object *patcher) const {
    if (!patcher || position_ < bottom || position_ > right)
        return true;
    const qlong bits = object_attr_getlong(patcher, gensym("toolbars_unpinned_last_save"));
    // A set bit means unpinned. A value of 10 is 8 + 2, so bottom and top were unpinned and left
    // and right pinned; 0 means all four were pinned.
    return (bits & unpinned_bits[position_]) == 0;
}

bool PatcherToolbarComponent::getPatcherToolbarPinnedAttribute() const {
    object *patcher = patcher_of(getActivePatcherview());
    if (!patcher)
        return true;
    const qlong value = object_attr_getlong(patcher, getPinnedPatcherAttributeName());
    // The attribute has three cases: 0 defers to the state of the last save, 2 is unpinned, and
    // any other value, such as 1, is pinned. Without a patcher the toolbar counts as pinned.
    if (value == 0)
        return getPatcherToolbarPinnedLastSave(patcher);
    return value != 2;
}

void PatcherToolbarComponent::setToolbarPinned(bool pinned, bool notify) {
    if (pinned == isPinned() || getNumItems() == 0)
        return;
    if (frame_)
        frame_->cancelCurrentWindowAnimation();
    // Pinning also marks the toolbar as shown and unpinning as hidden. Only the state changes
    // here; the bounds follow when updateToolbarBounds() next runs.
    pinned_ = shown_ = pinned ? 1 : 0;
    if (notify && frame_)
        frame_->notifyToolbarPinChanged(this);
}

void PatcherToolbarComponent::setAllToolbarsPinned(bool pinned) {
    for (int i = bottom; i <= right; i++)
        if (PatcherToolbarComponent *t = frame_ ? frame_->getPatcherToolbarComponent(i) : nullptr)
            t->setToolbarPinned(pinned, true);
}

// Gives the place for the current shown state: along the inner edge of the frame's area when
// shown, just outside it when hidden. With an area from y 100 and 400 high, a bottom toolbar 30
// high stands at 470 when shown and at 500 when hidden.
juce::Rectangle<int> PatcherToolbarComponent::getBoundsForDynamicLayout() const {
    const juce::Rectangle<int> r = frame_ ? frame_->getBoundsForPatcherAndVisibleBars() : juce::Rectangle<int>();
    const int x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();
    const bool in = isShown();
    switch (position_) {
    case bottom:
        return {x, in ? y + h - getHeight() : y + h, w, getHeight()};
    case top: {
        // The bars that hide along with the top toolbar add to its way out: with y 100, bars of 20
        // and a height of 30 it is hidden at 50. Its shown place does not depend on them.
        const int b = frame_ ? frame_->getHeightOfTopBarsThatShouldHideWithTheTopPatcherToolbar() : 0;
        return {x, in ? y : y - b - getHeight(), w, getHeight()};
    }
    case left:
        return {in ? x : x - getWidth(), y, getWidth(), h};
    case right:
        return {in ? x + w - getWidth() : x + w, y, getWidth(), h};
    }
    return r;
}

bool PatcherToolbarComponent::isAnimating() const {
    return juce::Desktop::getInstance().getAnimator().isAnimating(const_cast<PatcherToolbarComponent *>(this));
}

void PatcherToolbarComponent::updateToolbarBounds(int ms) {
    const juce::Rectangle<int> bounds = getBoundsForDynamicLayout();
    // A time below 1 places the toolbar at once. Otherwise it slides, starting fast and slowing to
    // rest at the end speed of 0.
    if (ms < 1)
        setBounds(bounds);
    else
        juce::Desktop::getInstance().getAnimator().animateComponent(this, bounds, 1.0f, ms, false, 3.0, 0.0);
}

void PatcherToolbarComponent::showDynamicToolbar(bool animate) {
    // An inactive window keeps its toolbars out; a frame in no window yet
    // (being built, or in a test) has no activity to wait for.
    const bool inactive = findParentComponentOfClass<juce::TopLevelWindow>() && !isWindowActive();
    if (isShown() || !isVisible() || inactive)
        return;
    // Set before the bounds are asked for, because getBoundsForDynamicLayout() picks the place
    // from it.
    shown_ = 1;
    updateToolbarBounds(animate ? slideMs : 0);
}

void PatcherToolbarComponent::hideDynamicToolbar(bool animate) {
    const int mode = getToolbarMode();
    // A toolbar stays when all toolbars are on, when it is pinned in dynamic mode or while a lock
    // is held. With toolbars off even a pinned one slides out, unless locked.
    if (!isShown() || mode == allToolbars || (mode == dynamicToolbars && isPinned()) || lockCount_ > 0)
        return;
    shown_ = 0;
    updateToolbarBounds(animate ? slideMs : 0);
}

// Locks are counted so that they can nest, and each needs its own unlock. One unlock too many
// leaves -1, and the next lock then only reaches 0, which does not keep the toolbar in.
void PatcherToolbarComponent::lockDynamicToolbar(bool lock) { lockCount_ += lock ? 1 : -1; }

PatcherToolbarItemComponent *PatcherToolbarComponent::getToolbarItemComponent(symbol *name) const {
    // Spacers and items without a record are passed over; the first item with that name symbol is
    // returned.
    for (int i = 0; i < getNumItems(); i++)
        if (auto *item = dynamic_cast<PatcherToolbarItemComponent *>(getItemComponent(i)))
            if (item->getToolbarItem() && item->getToolbarItem()->ti_name == name)
                return item;
    return nullptr;
}

bool PatcherToolbarComponent::isWindowActive() const {
    auto *window = findParentComponentOfClass<juce::TopLevelWindow>();
    // A toolbar in no window counts as inactive, which is why showDynamicToolbar() tests for the
    // window separately.
    if (!window)
        return false;
    return window->isActiveWindow() || jwind_isactivenonfloatingwindow(window) || jwind_isfloating(window);
}

bool PatcherToolbarComponent::captionWouldBeOverTabs() const {
    if (position_ != top || !frame_)
        return false;
    return frame_->getTabComponent() != nullptr || frame_->isFindVisible() || frame_->isFormatPaletteVisible();
}

// Finds a place for the pin's centre near the middle of the toolbar without covering an icon. An
// empty middle or a flexible spacer gives the middle itself, a fixed spacer its own centre, and an
// icon its nearer edge.
int PatcherToolbarComponent::findMidpointSpaceBetweenIcons() const {
    const bool vertical = isVertical();
    const int mid = (vertical ? getHeight() : getWidth()) / 2;
    const juce::Point<int> centre = vertical ? juce::Point<int>(getWidth() / 2, mid)
                                             : juce::Point<int>(mid, getHeight() / 2);
    juce::Component *child = nullptr;
    for (int i = getNumChildComponents(); --i >= 0;) {
        juce::Component *c = getChildComponent(i);
        // The pin is left out, as it lies near the middle itself and would hide the item beneath
        // it from this search.
        if (c != pin_.get() && c->isVisible() && c->getBounds().contains(centre)) {
            child = c;
            break;
        }
    }
    auto *item = dynamic_cast<juce::ToolbarItemComponent *>(child);
    if (!item || item->getItemId() == PatcherToolbarItemFactory::flexSpacerId)
        return mid;
    const int lead = vertical ? item->getY() : item->getX();
    const int trail = vertical ? item->getBottom() : item->getRight();
    if (item->getItemId() == PatcherToolbarItemFactory::fixedSpacerId)
        return (lead + trail) / 2;
    // With the middle at 100, an icon from 90 to 120 gives 90, since 10 is less than 20. One from
    // 85 to 115 is a tie and gives the trailing edge, 115.
    return mid - lead < trail - mid ? lead : trail;
}

void PatcherToolbarComponent::positionPin() {
    if (!pin_)
        return;
    // Half the pin's length of 14 is taken off to centre it: a midpoint of 100 puts it from 93 to
    // 107. Across the toolbar it sits at the edge facing the patcher.
    const int m = findMidpointSpaceBetweenIcons() - 7;
    switch (position_) {
    case bottom:
        pin_->setBounds(m, 0, 14, 7);
        break;
    case top:
        pin_->setBounds(m, getHeight() - 7, 14, 7);
        break;
    case left:
        pin_->setBounds(getWidth() - 7, m, 7, 14);
        break;
    case right:
        pin_->setBounds(0, m, 7, 14);
        break;
    }
}

void PatcherToolbarComponent::resized() {
    if (closing_)
        return;
    if (!factory_)
        init();
    // Runs before the base class lays out the items, so stale ones are replaced first. The pin
    // comes last because its place depends on where the items ended up.
    updateToolbar();
    juce::Toolbar::resized();
    positionPin();
}

void PatcherToolbarComponent::moved() { positionPin(); }

void PatcherToolbarComponent::paint(juce::Graphics &g) {
    const bool active = isWindowActive();
    // A change of window activity is noticed while painting. updateTimer() returns early for an
    // active window outside a transaction, so the items are refreshed separately.
    if (char(active) != lastActive_) {
        lastActive_ = char(active);
        updateTimer();
        updateToolbar();
    }
    g.fillAll(qor::toolbar_theme_colour(active ? "toolbar_background_active" : "toolbar_background_inactive"));
}

// Collects the definition's items that can be offered for adding. The list holds borrowed pointers
// to the definition's own records, which must not be freed by the caller.
void PatcherToolbarComponent::getItemsToAdd(std::vector<_jtoolbaritem *> &list) const {
    object *view = getActivePatcherview();
    t_jtoolbar *definition = factory_ ? jtoolbar_lookup(factory_->getDefinitionName()) : nullptr;
    if (!view || !definition || !definition->t_items)
        return;
    symbol *visible = gensym("toolbarcommandvisible");
    for (qlong i = 0, n = linklist_getsize(definition->t_items); i < n; i++) {
        auto *item = static_cast<_jtoolbaritem *>(linklist_getindex(definition->t_items, i));
        // An item is listed only when the view answers non-zero with 0 as last argument and zero
        // with 1.
        if (object_method(view, visible, item->ti_name, reinterpret_cast<void *>(qlong(0))) &&
            !object_method(view, visible, item->ti_name, reinterpret_cast<void *>(qlong(1))))
            list.push_back(item);
    }
}

bool PatcherToolbarComponent::buildEditMenu(PatcherToolbarItemComponent *clicked, EditMenu &menu) const {
    // Emptied first, so a false return for want of a view or for a "liveowner" leaves no old
    // entries behind.
    menu = EditMenu();
    object *view = getActivePatcherview();
    if (!view)
        return false;
    object *owner = static_cast<object *>(object_attr_getobj(view, gensym("owner")));
    if (owner && object_classname(owner) == gensym("liveowner"))
        return false;
    menu.removable = clicked ? clicked->getToolbarItem() : nullptr;
    // Items in the "permanent" command group get no remove entry, though others may still be
    // added.
    if (menu.removable && jcommandgroup_contains(gensym("permanent"), menu.removable->ti_name))
        menu.removable = nullptr;
    getItemsToAdd(menu.addable);
    if (!menu.removable && menu.addable.empty())
        return false;
    char text[512];
    auto label_of = [](_jtoolbaritem *item) {
        symbol *label = static_cast<symbol *>(object_method(&item->ti_ob, gensym("getlabel")));
        // An item whose label is missing or empty is listed under its name.
        return label && label->name[0] ? label->name : item->ti_name->name;
    };
    if (menu.removable) {
        sprintf_tr(text, "Remove %s from Toolbar", label_of(menu.removable));
        menu.entries.emplace_back(removeItemId, text);
        if (!menu.addable.empty())
            menu.entries.emplace_back(0, "-");
    }
    for (size_t n = 0; n < menu.addable.size(); n++) {
        sprintf_tr(text, "Add %s", label_of(menu.addable[n]));
        // Ids start at 1 because 0 marks the separator: the third addable item gets id 3, and
        // chooseFromEditMenu() reads it back from index 2. removeItemId must stay outside this
        // range.
        menu.entries.emplace_back(int(n) + 1, text);
    }
    return true;
}

void PatcherToolbarComponent::chooseFromEditMenu(const EditMenu &menu, int id) {
    object *view = getActivePatcherview();
    object *patcher = patcher_of(view);
    if (id == removeItemId && menu.removable) {
        if (patcher)
            object_method(patcher, gensym("excludetoolbaritem"), menu.removable->ti_name);
    } else if (id >= 1 && size_t(id) <= menu.addable.size()) {
        if (patcher)
            object_method(patcher, gensym("includetoolbaritem"), menu.addable[size_t(id) - 1]->ti_name);
    } else {
        // Any other id, including the 0 that stands for no choice, ends here without a rebuild.
        return;
    }
    toolbarChanged();
}

void PatcherToolbarComponent::showEditMenu(juce::Point<int> screen, PatcherToolbarItemComponent *clicked) {
    EditMenu edit;
    if (!buildEditMenu(clicked, edit))
        return;
    t_jpopupmenu *menu = jpopupmenu_create();
    jpopupmenu_setstandardstyle(menu, 1, 0, 11);
    for (const auto &[id, text] : edit.entries) {
        if (id == 0)
            jpopupmenu_addseparator(menu);
        else
            jpopupmenu_additem(menu, id, text.c_str(), nullptr, 0, 0, nullptr);
    }
    const juce::Rectangle<int> b = getScreenBounds();
    int chosen = 0;
    // The pointer gives the place along the toolbar and the toolbar's inner edge the place across
    // it, so the menu opens towards the patcher from wherever the click fell.
    switch (position_) {
    case bottom:
        chosen = jpopupmenu_popup_aboverect(menu, qrect{double(screen.x), double(b.getY()), 1, 1}, 0);
        break;
    case top:
        chosen = jpopupmenu_popup_belowrect(menu, qrect{double(screen.x), double(b.getBottom()), 1, 1}, 0);
        break;
    case left:
        chosen = jpopupmenu_popup_belowrect(menu, qrect{double(b.getRight()), double(screen.y), 50, 1}, 0);
        break;
    case right:
        chosen = jpopupmenu_popup_leftofpt(menu, qpt{double(b.getX() - 2), double(screen.y)}, 0, 0);
        break;
    }
    jpopupmenu_destroy(menu);
    // A choice rebuilds the toolbar and deletes its item components, so clicked must not be used
    // after this call.
    chooseFromEditMenu(edit, chosen);
}
