/*
** windows/toolbars/patcher_toolbar_component.cpp
** The toolbar as the frame needs it: its side, pin and slide, and items
** that each show a command.
*/
#include "windows/toolbars/patcher_toolbar_component.h"

#include "windows/frame/patcher_frame_component.h"
#include "windows/wind/jwind.h"

#include "styles/colors/jcolor_juce.h"

#include "qor/symbol.h"

namespace {

// An item showing one command; it draws nothing of its own yet.
class CommandItem : public juce::ToolbarItemComponent {
public:
    CommandItem(int id, symbol *command)
        : juce::ToolbarItemComponent(id, command->name, false), command_(command) {}
    symbol *getCommand() const { return command_; }
    bool getToolbarItemSizes(int depth, bool, int &preferred, int &least, int &most) override {
        preferred = least = most = depth;
        return true;
    }
    void paintButtonArea(juce::Graphics &, int, int, bool, bool) override {}
    void contentAreaChanged(const juce::Rectangle<int> &) override {}

private:
    symbol *command_;
};

} // namespace

class PatcherToolbarComponent::Factory : public juce::ToolbarItemFactory {
public:
    explicit Factory(const std::vector<symbol *> &commands) : commands_(commands) {}
    void getAllToolbarItemIds(juce::Array<int> &ids) override {
        for (size_t i = 0; i < commands_.size(); i++)
            ids.add(int(i) + 1);
    }
    void getDefaultItemSet(juce::Array<int> &ids) override { getAllToolbarItemIds(ids); }
    juce::ToolbarItemComponent *createItem(int id) override {
        if (id < 1 || size_t(id) > commands_.size())
            return nullptr;
        return new CommandItem(id, commands_[size_t(id) - 1]);
    }

private:
    const std::vector<symbol *> &commands_;
};

PatcherToolbarComponent::PatcherToolbarComponent(PatcherFrameComponent *frame, Position position)
    : frame_(frame), position_(position), factory_(std::make_unique<Factory>(commands_)) {
    const bool vertical = position == left || position == right;
    setVertical(vertical);
    setBounds(0, 0, vertical ? thickness : 0, vertical ? 0 : thickness);
    setMouseClickGrabsKeyboardFocus(true);
    setWantsKeyboardFocus(false);
    setInterceptsMouseClicks(true, true);
    setStyle(juce::Toolbar::iconsOnly);
}

PatcherToolbarComponent::~PatcherToolbarComponent() { clear(); }

bool PatcherToolbarComponent::shouldToolbarBeShowing(int mode) const {
    if (mode == noToolbars)
        return false;
    return mode == allToolbars || isPinned();
}

bool PatcherToolbarComponent::shouldToolbarBeShowing() const {
    return shouldToolbarBeShowing(frame_ ? frame_->getToolbarMode() : allToolbars);
}

void PatcherToolbarComponent::setToolbarPinned(bool pinned, bool notify) {
    if (pinned == isPinned() || getNumItems() == 0)
        return;
    if (frame_)
        frame_->cancelCurrentWindowAnimation();
    pinned_ = shown_ = pinned ? 1 : 0;
    if (notify && frame_)
        frame_->notifyToolbarPinChanged(this);
}

juce::Rectangle<int> PatcherToolbarComponent::getBoundsForDynamicLayout() const {
    const juce::Rectangle<int> r = frame_ ? frame_->getBoundsForPatcherAndVisibleBars()
                                          : juce::Rectangle<int>();
    const int x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();
    const bool in = isShown();
    switch (position_) {
    case bottom:
        return {x, in ? y + h - getHeight() : y + h, w, getHeight()};
    case top: {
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

void PatcherToolbarComponent::moveTo(juce::Rectangle<int> bounds, int ms) {
    if (ms < 1)
        setBounds(bounds);
    else
        juce::Desktop::getInstance().getAnimator().animateComponent(this, bounds, 1.0f, ms, false, 3.0,
                                                                    0.0);
}

void PatcherToolbarComponent::showDynamicToolbar(bool animate) {
    if (isShown() || !isVisible())
        return;
    shown_ = 1;
    moveTo(getBoundsForDynamicLayout(), animate ? slideMs : 0);
}

void PatcherToolbarComponent::hideDynamicToolbar(bool animate) {
    const int mode = frame_ ? frame_->getToolbarMode() : allToolbars;
    if (!isShown() || mode == allToolbars || (mode == dynamicToolbars && isPinned()) || lockCount_ > 0)
        return;
    shown_ = 0;
    moveTo(getBoundsForDynamicLayout(), animate ? slideMs : 0);
}

void PatcherToolbarComponent::lockDynamicToolbar(bool lock) { lockCount_ += lock ? 1 : -1; }

void PatcherToolbarComponent::updateToolbar() {}
void PatcherToolbarComponent::toolbarChanged() {}
void PatcherToolbarComponent::updateTimer() {}

juce::ToolbarItemComponent *PatcherToolbarComponent::getToolbarItemComponent(symbol *command) const {
    for (int i = 0; i < getNumItems(); i++)
        if (auto *item = dynamic_cast<CommandItem *>(getItemComponent(i)); item && item->getCommand() == command)
            return item;
    return nullptr;
}

void PatcherToolbarComponent::addCommandItem(symbol *command) {
    commands_.push_back(command);
    addItem(*factory_, int(commands_.size()));
    setVisible(true);
}

void PatcherToolbarComponent::paint(juce::Graphics &g) {
    juce::Colour colour = juce::Colours::lightgrey;
    auto *window = findParentComponentOfClass<juce::TopLevelWindow>();
    const bool active = window && (window->isActiveWindow() || jwind_isactivenonfloatingwindow(window) ||
                                   jwind_isfloating(window));
    jcolor_getjucecolor(gensym(active ? "toolbar_background_active" : "toolbar_background_inactive"),
                        colour);
    g.fillAll(colour);
}
