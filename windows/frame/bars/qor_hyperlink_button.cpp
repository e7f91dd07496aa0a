/*
** windows/frame/bars/qor_hyperlink_button.cpp
** The message bar's link button and which of its addresses may reach the
** browser.
*/
#include "windows/frame/bars/qor_hyperlink_button.h"

#include "platform/processes/url_launcher.h"

namespace {

juce::URL own_url(const juce::String &text, const juce::URL &url) {
    return url.toString(true).isEmpty() ? juce::URL(text) : url;
}

} // namespace

QorHyperlinkButton::QorHyperlinkButton(const juce::String &text, const juce::URL &url)
    : juce::HyperlinkButton(text, own_url(text, url)) {}

bool QorHyperlinkButton::isWebAddress(const juce::String &url) {
    const int colon = url.indexOfChar(':');
    if (colon <= 0)
        return false;
    const juce::String scheme = url.substring(0, colon);
    return scheme.equalsIgnoreCase("http") || scheme.equalsIgnoreCase("https");
}

// The launcher checks the address again and never goes through a shell.
void QorHyperlinkButton::clicked() {
    const juce::String address = getURL().toString(true);
    if (isWebAddress(address))
        qor::platform::url_launch(address.toStdString());
}
