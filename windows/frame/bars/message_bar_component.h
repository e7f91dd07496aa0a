/*
** windows/frame/bars/message_bar_component.h
** The message bar: the pale yellow strip a patcher window shows under its
** top toolbar while the patcher holds a message for the user. It shows
** the posting object's class name underlined, the message, an optional
** link and an optional "don't show again" check box, and a round close
** button at its right end. It only reports clicks; its listeners (the
** window frame) decide what they do. Listeners are told from the last
** added to the first. Main thread only.
**
** The don't-show identifier is a key of the simple preferences (one
** dictionary kept in one file of the preferences folder): it is only
** ever a dictionary key, never part of a file name, whatever text a
** posting object gives it.
*/
#pragma once

#include "qor/types.h"
#include "windows/frame/bars/check_box_toggle_button.h"
#include "windows/frame/bars/qor_hyperlink_button.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class MessageBarComponent;

class MessageBarComponentListener {
public:
    virtual void messageBarClicked(MessageBarComponent *bar) = 0;
    virtual void messageBarClearButtonClicked(MessageBarComponent *bar) = 0;
    virtual void messageBarLinkButtonClicked(MessageBarComponent *bar, juce::Button *button) = 0;
    virtual ~MessageBarComponentListener() = default;
};

class MessageBarComponent : public juce::Component,
                            public juce::TooltipClient,
                            public juce::Button::Listener {
public:
    static constexpr int barHeight = 26;

    MessageBarComponent();
    ~MessageBarComponent() override;

    virtual juce::String getTooltip() override;
    virtual void buttonClicked(juce::Button *button) override;

    void mouseDown(const juce::MouseEvent &) override;
    void mouseDrag(const juce::MouseEvent &) override;
    void mouseUp(const juce::MouseEvent &) override;
    void paint(juce::Graphics &) override;
    void resized() override;

    void addListener(MessageBarComponentListener *listener);
    void removeListener(MessageBarComponentListener *listener);

    // True when the bar is left empty: an empty message, or one whose
    // don't-show preference is set.
    bool setMessage(const juce::String &prefix, const juce::String &message,
                    const juce::String &linkText, const juce::String &hyperlink,
                    symbol *dontShowId, const juce::String &checkBoxLabel);
    // A null or empty id removes the check box; an existing one is kept.
    void setDontShowAgain(symbol *id, const juce::String &label);
    void addHyperLink(const juce::String &linkText, const juce::String &hyperlink);
    void removeHyperLink();

    int prefixWidth() const;
    int hyperLinkWidth() const;

    // What the bar holds, for its owner.
    const juce::String &getPrefix() const { return prefix_; }
    const juce::String &getMessage() const { return message_; }
    symbol *getDontShowId() const { return dont_show_id_; }
    QorHyperlinkButton *getLinkButton() const { return link_button_.get(); }
    CheckBoxToggleButton *getCheckBox() const { return check_box_.get(); }
    const juce::URL *getHyperlinkURL() const { return hyperlink_url_.get(); }

private:
    bool inCloseSquare(juce::Point<int> p) const;
    int closeCorner() const;
    void paintCloseButton(juce::Graphics &, int w, int h);
    template <typename Call> void tellListeners(Call call);

    juce::Array<MessageBarComponentListener *> listeners_;
    juce::String prefix_;
    juce::String message_;
    juce::Font font_;
    bool close_pressed_ = false;
    bool close_highlighted_ = false;
    std::unique_ptr<juce::URL> hyperlink_url_;
    std::unique_ptr<QorHyperlinkButton> link_button_;
    std::unique_ptr<CheckBoxToggleButton> check_box_;
    symbol *dont_show_id_ = nullptr;
};
