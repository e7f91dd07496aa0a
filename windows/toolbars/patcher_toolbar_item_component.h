/*
** windows/toolbars/patcher_toolbar_item_component.h
** A toolbar button made from one item of the command model: a command
** (the click carries it out), a menu (the click pops it up; a menu with
** the hold flag runs its default command on a short click and pops up
** after 600 ms held), or a control (an object of the control's class
** delivers a component that fills the button). Command and menu buttons
** draw their icon recoloured for the state, the window's activity and the
** theme; a caption bubble names the item while the pointer rests on it.
** Main thread only.
*/
#pragma once

#include "windows/toolbars/toolbar_caption_component.h"

#include "qor/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class PatcherToolbarComponent;
struct _jtoolbaritem;

// The window a toolbar's view is shown in (the view's "getwind", which
// writes it through its out-argument); null for a null view.
object *toolbar_view_window(object *view);

struct _jcommand;
struct _jcontrol;

class PatcherToolbarItemComponent : public juce::ToolbarItemComponent,
                                    public juce::Timer,
                                    public ToolbarCaptionContainer {
public:
    // Bits of a command's flags that change the button.
    enum CommandFlags : int {
        hideCaptionOnClickFlag = 0x40,
        glowFlag = 0x80,
        menuTriangleFlag = 0x100,
        dragOutFlag = 0x400,
        paintOverIconFlag = 0x4000
    };
    static constexpr int holdMs = 600;
    static constexpr int quickCaptionMs = 250;
    static constexpr int dragImageSide = 24;

    PatcherToolbarItemComponent(PatcherToolbarComponent *toolbar, int id, _jtoolbaritem *item);
    ~PatcherToolbarItemComponent() override;

    _jtoolbaritem *getToolbarItem() const { return item_; }
    PatcherToolbarComponent *getToolbar() const { return toolbar_; }
    _jcommand *getCommand() const { return command_; }
    juce::Component *getControlComponent() const { return controlComponent_.get(); }
    object *getControlObject() const { return controlObject_; }
    const juce::Drawable *getIcon() const { return icon_.get(); }
    bool isMenuShowing() const { return menuShowing_ != 0; }
    bool isPressPending() const { return pressPending_ != 0; }

    object *getActivePatcherview() const;
    juce::String getCaption() const;
    bool hasCaption() const;
    void updateCaption(_jtoolbaritem *item, object *view);
    void setState(qlong state);
    juce::Colour getTransformColor(juce::Colour colour, bool on) const;
    juce::Rectangle<float> getContentCenterArea(int w, int h) const;
    // The named icon from the search path as a drawing; null when missing
    // or unreadable (with one warning naming the file).
    static std::unique_ptr<juce::Drawable> createDrawableForIcon(symbol *name);
    void showCaption();
    // Whether a refresh repaints the button (its view paints over it).
    bool commandRepaintsOnRefresh() const;

    bool getToolbarItemSizes(int thickness, bool vertical, int &preferred, int &least,
                             int &most) override;
    void paintButtonArea(juce::Graphics &g, int w, int h, bool over, bool down) override;
    void contentAreaChanged(const juce::Rectangle<int> &) override {}
    void resized() override;
    void enablementChanged() override;
    void visibilityChanged() override;
    void clicked() override;
    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    juce::String getTooltip() override { return {}; }
    void timerCallback() override;

    void popupMenu(object *view);

private:
    juce::Colour stateColour(bool on) const;
    void drawIcon(juce::Graphics &g, const juce::Drawable &d, int w, int h, juce::Colour colour,
                  bool glow);
    juce::Point<int> bottomLeftOnScreen() const;
    bool holdMenu() const;
    void startDragOut(const juce::MouseEvent &e);

    _jtoolbaritem *item_;
    PatcherToolbarComponent *toolbar_;
    _jcommand *command_ = nullptr;
    std::unique_ptr<juce::Drawable> icon_, downIcon_;
    char hideCaptionOnClick_ = 0;
    char pressPending_ = 0;
    char holdFired_ = 0;
    char menuShowing_ = 0;
    float iconSize_ = 16.0f;
    std::unique_ptr<juce::Component> controlComponent_;
    _jcontrol *control_ = nullptr;
    object *controlObject_ = nullptr;
    std::unique_ptr<juce::GlowEffect> glow_;
    bool dragging_ = false;
    bool suppressClick_ = false;
};
