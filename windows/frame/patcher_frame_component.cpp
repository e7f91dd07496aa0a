/*
** windows/frame/patcher_frame_component.cpp
** The patcher window frame's making and unmaking, its painting, the
** toolbar mode and what it forwards to its four toolbars.
*/
#include "windows/frame/patcher_frame_component.h"

#include "windows/frame/divider_component.h"
#include "windows/frame/drawer_component.h"
#include "windows/frame/frame_hooks.h"
#include "windows/frame/patcher_frame_bar_container_component.h"
#include "windows/frame/patcher_frame_click_screen_component.h"
#include "windows/frame/patcher_frame_component_focus_container.h"
#include "windows/wind/qor_top_level_window.h"

#include "patcherview/canvas/patcher_component.h"
#include "graphics/color/color_convert.h"

#include "qor/attr.h"
#include "qor/message.h"
#include "qor/patcher.h"
#include "qor/symbol.h"

namespace {

// Builds the frame around a patcher view, takes it apart again, and chooses its toolbar mode. The
// canvas is fetched from the view by message, and the toolbars, canvas and bar slots become
// children of the focus container, whose stacking decides what slides under what. Toolbar and pin
// changes end either in layout, when the window is full screen, or in updateWindowBounds, when it
// can change size. The canvas and the tabs are held by safe pointers, since they can be deleted
// elsewhere, so each use tests them first.
juce::Component *canvas_of(object *view) {
    if (!view)
        return nullptr;
    return static_cast<PatcherComponent *>(object_method(view, gensym("patchercomponent")));
}

} // namespace

PatcherFrameComponent::PatcherFrameComponent(object *patcherview) : patcherview_(patcherview) {
    setWantsKeyboardFocus(false);
    focusContainer_ = std::make_unique<PatcherFrameComponentFocusContainer>(this);
    addAndMakeVisible(*focusContainer_);
    patcherComponent_ = canvas_of(patcherview);
    if (auto *canvas = patcherComponent_.getComponent())
        focusContainer_->addAndMakeVisible(canvas);
    const bool visible = patcherview && object_attr_getlong(patcherview, gensym("toolbarvisible"));
    // The frame has no parent yet, so it does not count as full screen, and animate is false: this
    // only stores the mode. That matters because the toolbars do not exist until the loop below.
    setToolbarMode(visible ? PatcherToolbarComponent::dynamicToolbars
                           : PatcherToolbarComponent::noToolbars,
                   false);
    // The index doubles as the position: 0 is the bottom, 1 the top, 2 the left and 3 the right
    // toolbar. They are added hidden, and shown further down only if they have items.
    for (int i = 0; i < 4; i++) {
        toolbars_[i] = std::make_unique<PatcherToolbarComponent>(
            this, static_cast<PatcherToolbarComponent::Position>(i));
        focusContainer_->addChildComponent(*toolbars_[i]);
    }
    if (auto make = qor::frame_hooks().savebyname_new)
        saveByName_.reset(make(this));
    // The slots anchor to toolbars 1, 2 and 3, so this must follow the loop that makes them.
    makeBars();
    for (auto &t : toolbars_)
        t->setVisible(t->getNumItems() > 0);
    focusContainer_->addAndMakeVisible(*messageSlot_);
    focusContainer_->addAndMakeVisible(*findSlot_);
    focusContainer_->addAndMakeVisible(*paletteSlot_);
    // Hidden bars slide out from under the top toolbar.
    PatcherToolbarComponent *top = toolbars_[1].get();
    top->toBehind(toolbars_[0].get());
    // Each call puts its component directly behind the top toolbar and pushes the earlier ones
    // further back. From front to back this leaves top, palette, find, message, right, left, so
    // every slot lies behind the one it hangs under.
    for (juce::Component *c : {static_cast<juce::Component *>(toolbars_[2].get()),
                               static_cast<juce::Component *>(toolbars_[3].get()),
                               static_cast<juce::Component *>(messageSlot_.get()),
                               static_cast<juce::Component *>(findSlot_.get()),
                               static_cast<juce::Component *>(paletteSlot_.get())})
        c->toBehind(top);
    if (auto *canvas = patcherComponent_.getComponent())
        canvas->addComponentListener(this);
    juce::Desktop::getInstance().getAnimator().addChangeListener(this);
}

PatcherFrameComponent::~PatcherFrameComponent() {
    // The animator is shared by the whole program and outlives the frame, so the listener has to
    // be taken off.
    juce::Desktop::getInstance().getAnimator().removeChangeListener(this);
    // The window's own animation ends with the frame that started it.
    if (windowAnimating_)
        if (auto *window = dynamic_cast<QorTopLevelWindow *>(getTopLevelComponent()))
            window->setAnimatingBounds(false);
    if (messageBar_)
        messageBar_->removeListener(this);
    if (auto *canvas = patcherComponent_.getComponent())
        canvas->removeComponentListener(this);
    if (auto *tabs = tabComponent_.getComponent()) {
        // The frame deletes the tabs itself, as a safe pointer does not own. The listener goes
        // first so that the deletion calls nothing back on a frame being torn down.
        tabs->removeComponentListener(this);
        delete tabs;
    }
    // The slots follow the toolbars and each other: the lowest goes first.
    messageSlot_.reset();
    // Each slot's positioner refers to the component above, so a slot may go only after the one
    // hanging under it. The bars are members and outlive their slots.
    findSlot_.reset();
    paletteSlot_.reset();
}

// The canvas's background of the moment: the locked or the editing one.
void PatcherFrameComponent::paint(juce::Graphics &g) {
    jrgba c{1, 1, 1, 1};
    if (auto *canvas = dynamic_cast<PatcherComponent *>(patcherComponent_.getComponent())) {
        object *patcher = canvas->getPatcher();
        // A failed read falls back to opaque white, the same colour used when there is no canvas.
        qerr got = canvas->getLocked() ? jpatcher_get_bgcolor(patcher, &c)
                                       : jpatcher_get_editing_bgcolor(patcher, &c);
        if (got != QERR_NONE)
            c = jrgba{1, 1, 1, 1};
    }
    g.fillAll(juce_color_from_jrgba(&c));
}

bool PatcherFrameComponent::isWindowFullScreen() const {
    if (auto *window = dynamic_cast<QorTopLevelWindow *>(getTopLevelComponent()))
        return window->isFullScreen();
    return false;
}

void PatcherFrameComponent::setToolbarMode(PatcherToolbarComponent::PatcherToolbarMode mode,
                                           bool animate) {
    cancelCurrentWindowAnimation();
    // Dynamic toolbars are kept only for the two ids tested here. With another id, or no view, the
    // mode becomes allToolbars, so getToolbarMode can differ from what was asked for.
    if (mode == PatcherToolbarComponent::dynamicToolbars) {
        symbol *id = patcherview_ ? object_attr_getsym(patcherview_, gensym("toolbarid")) : nullptr;
        if (id != gensym("patchereditor") && id != gensym("liveeditor9"))
            mode = PatcherToolbarComponent::allToolbars;
    }
    toolbarMode_ = mode;
    // Outside full screen and without animation only the mode is stored, and a caller that wants
    // it seen must lay out itself.
    if (isWindowFullScreen()) {
        layout(0);
    } else if (animate) {
        // Set before updateWindowBounds, so that the resize it starts can tell a mode change from
        // a pinned toolbar.
        modeChangePending_ = true;
        updateWindowBounds();
    }
}

void PatcherFrameComponent::showSaveByName(object *owner) {
    auto show = qor::frame_hooks().savebyname_show;
    if (saveByName_ && show)
        show(saveByName_.get(), owner);
}

void PatcherFrameComponent::notifyToolbarPinChanged(PatcherToolbarComponent *toolbar) {
    // The anchor is recorded before either path below runs, so both work with the toolbar that
    // changed.
    resizeAnchor_ = toolbar;
    if (isWindowFullScreen())
        layout(0);
    else
        updateWindowBounds();
}

void PatcherFrameComponent::invalidateToolbar() {
    for (auto &t : toolbars_)
        t->updateToolbar();
}

void PatcherFrameComponent::toolbarChanged() {
    for (auto &t : toolbars_)
        t->toolbarChanged();
}

void PatcherFrameComponent::updateToolbarTimers() {
    for (auto &t : toolbars_)
        t->updateTimer();
}

PatcherToolbarComponent *PatcherFrameComponent::getPatcherToolbarComponent(int position) const {
    // Besides a position outside 0 to 3, a toolbar not made yet also gives null, which happens
    // while the constructor's loop is running.
    return position >= 0 && position < 4 ? toolbars_[position].get() : nullptr;
}

juce::Component *PatcherFrameComponent::getToolbarItemForCommand(symbol *command) const {
    // The first match wins, searched in the order bottom, top, left, right.
    for (auto &t : toolbars_)
        if (auto *item = t->getToolbarItemComponent(command))
            return item;
    return nullptr;
}
