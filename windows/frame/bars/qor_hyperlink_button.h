/*
** windows/frame/bars/qor_hyperlink_button.h
** The message bar's link button. A click opens the address in the
** desktop's browser only when it is a web address (http or https); any
** other scheme, the program's own "qor:" links and file addresses
** included, opens nothing, since a posted message may carry any text.
** The button's click listeners are told in every case, so the bar's
** owner decides what its own links do.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class QorHyperlinkButton : public juce::HyperlinkButton {
public:
    // An empty address makes the link text the address.
    QorHyperlinkButton(const juce::String &text, const juce::URL &url);

    // Whether the address is one the browser may be asked to open.
    static bool isWebAddress(const juce::String &url);

protected:
    void clicked() override;
};
