/*
** patcherview/text/auto_completion_content_comp.cpp
** Laying out the completion pop-up's list and description.
*/
#include "patcherview/text/auto_completion_content_comp.h"

#include "graphics/lookandfeel/system_font.h"
#include "graphics/lookandfeel/theme_colour.h"
#include "patcherview/text/autocompletion_actant.h"
#include "patcherview/view/view_hooks.h"

// Stacks the borrowed list above a description view that this component owns. The constructor
// settles once which kind of view that is, a markup view from the view hooks or a label, and
// plain_ records the choice for the methods that pass text in or out. showDescription_ then steers
// layout, painting and whether new text is accepted.
AutoCompletionContentComp::AutoCompletionContentComp(juce::Component *list) : list_(list) {
    setOpaque(false);
    addAndMakeVisible(list_);
    const qor::ViewHooks &hooks = qor::view_hooks();
    // Both hooks are needed, since a view that cannot be given text is of no use. If the hook
    // returns null, the label below steps in.
    if (hooks.markup_view_new && hooks.markup_view_set_text)
        markup_.reset(hooks.markup_view_new(qor::autocompletion_actant()));
    if (!markup_) {
        // Without the documentation layer the description is plain text.
        auto label = std::make_unique<juce::Label>();
        label->setJustificationType(juce::Justification::topLeft);
        label->setBorderSize(juce::BorderSize<int>(5));
        label->setFont(qor::system_font(11.0f, false));
        label->setColour(juce::Label::textColourId, qor::theme_colour("toolbar_enabled_off"));
        label->setColour(juce::Label::backgroundColourId, qor::theme_colour("toolbar_background_active"));
        label->setMinimumHorizontalScale(1.0f);
        label->setInterceptsMouseClicks(false, false);
        markup_ = std::move(label);
        // Permits the casts to juce::Label further down; it must be set only when markup_ holds
        // the label.
        plain_ = true;
    }
    // Added without being shown: the description stays hidden until setShowDescription(true).
    addChildComponent(markup_.get());
}

AutoCompletionContentComp::~AutoCompletionContentComp() = default;

void AutoCompletionContentComp::setShowDescription(bool show) {
    // Set before resized() and the repaint, which both read it.
    showDescription_ = show;
    markup_->setVisible(show);
    resized();
    repaint();
}

void AutoCompletionContentComp::setDescriptionText(const juce::String &text) {
    // Text that arrives while the description is hidden is dropped, not kept, so show the
    // description first and set its text afterwards.
    if (!showDescription_)
        return;
    if (plain_)
        static_cast<juce::Label *>(markup_.get())->setText(text, juce::dontSendNotification);
    else
        qor::view_hooks().markup_view_set_text(markup_.get(), text.toRawUTF8());
    markup_->repaint();
}

juce::String AutoCompletionContentComp::getPlainDescription() const {
    return plain_ ? static_cast<juce::Label *>(markup_.get())->getText() : juce::String();
}

void AutoCompletionContentComp::resized() {
    const int w = getWidth(), h = getHeight();
    if (showDescription_) {
        // At height 260 the list gets 0 to 200 and the description 59 pixels from 201, leaving a
        // line of one pixel between them. The limits keep sizes from going negative in a very low
        // window.
        list_->setBounds(0, 0, w, juce::jmax(0, h - descriptionHeight));
        markup_->setBounds(0, juce::jmax(0, h - (descriptionHeight - 1)), w,
                           juce::jmin(h, descriptionHeight - 1));
    } else {
        list_->setBounds(0, 0, w, h);
        // Parked just below the bottom edge while hidden.
        markup_->setBounds(0, h, w, descriptionHeight - 1);
    }
}

void AutoCompletionContentComp::paint(juce::Graphics &g) {
    if (!showDescription_)
        return;
    g.setColour(qor::theme_colour("toolbar_background_active"));
    const int h = getHeight();
    // Covers all 60 pixels, so the line between list and description is filled too.
    g.fillRect(0, juce::jmax(0, h - descriptionHeight), getWidth(), juce::jmin(h, descriptionHeight));
}
