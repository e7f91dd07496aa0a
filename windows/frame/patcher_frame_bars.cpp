/*
** windows/frame/patcher_frame_bars.cpp
** The frame's bar slots under the top toolbar: the palette slot, the find
** bar and the message bar with the patcher's first pending message.
*/
#include "windows/frame/patcher_frame_component.h"

#include "windows/frame/patcher_frame_bar_container_component.h"
#include "windows/frame/patcher_frame_component_focus_container.h"

#include "patcher/notify/patcher_messagebar.h"
#include "patcherview/canvas/patcher_component.h"
#include "runtime/application/documents/document_hooks.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/symbol.h"

namespace {

// Stacks three slots under the top toolbar and drives two of them: the find slot on request, the
// message slot from entry 0 of the patcher's error list. Both setFindVisible and
// updateObtrusiveErrors fill their bar, slide its slot and then lay the frame out again. Clicks on
// the message bar come back through the listener methods, and messageBarClicked reads entry 0
// afresh instead of keeping a pointer to the poster. Until makeBars has run, the null checks on
// the bars turn early calls into no-ops.
bool has_focus_within(const juce::Component *c) {
    return c && (c->hasKeyboardFocus(true));
}

} // namespace

// Each slot hangs under the one made before it, so the order here is the order on screen: palette,
// find, message. The toolbars must already exist, because the slots anchor to them. All three
// start hidden.
void PatcherFrameComponent::makeBars() {
    PatcherToolbarComponent *top = toolbars_[1].get();
    paletteSlot_ = std::make_unique<PatcherFrameBarContainerComponent>(this, top, nullptr);
    findBar_ = std::make_unique<FindComponent>(true);
    findSlot_ = std::make_unique<PatcherFrameBarContainerComponent>(this, paletteSlot_.get(),
                                                                    findBar_.get());
    messageBar_ = std::make_unique<MessageBarComponent>();
    messageBar_->addListener(this);
    messageSlot_ = std::make_unique<PatcherFrameBarContainerComponent>(this, findSlot_.get(),
                                                                       messageBar_.get());
}

// The slot's flag flips when a slide starts, so this is already true while the bar comes down and
// already false while it goes up.
bool PatcherFrameComponent::isFindVisible() const {
    return findSlot_ && findSlot_->getBarComponent() && findSlot_->isShown();
}

// Nothing ever fills the palette slot here.
bool PatcherFrameComponent::isFormatPaletteVisible() const {
    return paletteSlot_ && paletteSlot_->getBarComponent() && paletteSlot_->isShown();
}

bool PatcherFrameComponent::anyTopBarsHaveFocus() const {
    return has_focus_within(findSlot_.get()) || has_focus_within(paletteSlot_.get()) ||
           has_focus_within(messageSlot_.get());
}

void PatcherFrameComponent::setFindVisible(bool visible, bool selectAllVisible) {
    if (!findBar_)
        return;
    // Focus is sampled before the calls below, which may move it.
    const bool hadFocus = has_focus_within(findBar_.get());
    // The view's find master (made by the find layer) takes the bar's searches.
    if (object *view = getActivePatcherview())
        findBar_->setFindMaster(static_cast<object *>(object_attr_getobj(view, gensym("findmaster"))));
    findBar_->setSelectAllVisible(selectAllVisible);
    // The bar stays visible even when it is being closed, so that it is still drawn while its slot
    // slides away.
    findBar_->setVisible(true);
    findBar_->activateFind(visible);
    findSlot_->animateBar(visible, findBarMs);
    // Focus goes back to the canvas only if the closing bar held it; focus that was elsewhere is
    // left alone.
    if (hadFocus && !visible)
        if (auto *canvas = patcherComponent_.getComponent())
            canvas->grabKeyboardFocus();
    layout(0);
}

// The patcher the canvas shows.
object *PatcherFrameComponent::patcher() const {
    // Null when the canvas is gone or is no PatcherComponent; callers test for it.
    if (auto *canvas = dynamic_cast<PatcherComponent *>(patcherComponent_.getComponent()))
        return canvas->getPatcher();
    return nullptr;
}

void PatcherFrameComponent::updateObtrusiveErrors() {
    object *p = patcher();
    if (!p || !messageBar_)
        return;
    object *from = nullptr;
    const char *message = nullptr, *link = nullptr, *hyperlink = nullptr;
    symbol *dontshow = nullptr;
    // On failure every output is cleared, so the bar is given empty strings and the slot slides
    // away.
    if (jpatcher_get_obtrusiveerror(p, 0, &from, &message, nullptr, nullptr, &link, &hyperlink,
                                    &dontshow) != QERR_NONE)
        from = nullptr, message = link = hyperlink = nullptr, dontshow = nullptr;
    const juce::String prefix = from ? juce::String::fromUTF8(object_classname(from)->name) : juce::String();
    const bool empty = messageBar_->setMessage(prefix, juce::String::fromUTF8(message ? message : ""),
                                               juce::String::fromUTF8(link ? link : ""),
                                               juce::String::fromUTF8(hyperlink ? hyperlink : ""),
                                               dontshow, juce::String());
    // The answer of setMessage decides the direction: an empty message hides the slot, another
    // shows it. While the bar has no height the slot is not animated at all.
    if (messageBar_->getHeight() > 0)
        messageSlot_->animateBar(!empty, messageBarMs);
    layout(0);
}

// A click on the bar points at the object that posted: in this patcher it
// is tinged, elsewhere it is shown in its own window.
void PatcherFrameComponent::messageBarClicked(MessageBarComponent *) {
    object *p = patcher();
    object *from = nullptr;
    if (!p || jpatcher_get_obtrusiveerror(p, 0, &from, nullptr, nullptr, nullptr, nullptr, nullptr,
                                          nullptr) != QERR_NONE || !from)
        return;
    // The lookup fills in the patcher that holds the poster; home starts null, so a lookup that
    // finds nothing ends the click here.
    void *home = nullptr;
    object_obex_lookup(from, gensym("#P"), &home);
    if (!home)
        return;
    if (home == p) {
        // The poster travels as a single atom holding the object, which is why the call passes a
        // count of 1 with the atom's address.
        atom a;
        atom_setobj(&a, from);
        if (patcherview_)
            object_method(patcherview_, gensym("tinge"), reinterpret_cast<void *>(qlong(1)), &a,
                          nullptr, reinterpret_cast<void *>(qlong(1)),
                          reinterpret_cast<void *>(qlong(1)), nullptr);
    } else if (auto show = qor::document_hooks().object_show) {
        show(1, &from, nullptr, false);
    }
}

void PatcherFrameComponent::messageBarClearButtonClicked(MessageBarComponent *) {
    // Only the patcher's entry 0 is cleared here; the bar's text and the slot are set by
    // updateObtrusiveErrors.
    if (object *p = patcher())
        jpatcher_clear_obtrusiveerror(p, 0);
}

void PatcherFrameComponent::messageBarLinkButtonClicked(MessageBarComponent *, juce::Button *button) {
    auto *link = dynamic_cast<juce::HyperlinkButton *>(button);
    object *p = patcher();
    if (!link || !p)
        return;
    // The text of the link goes along; its address is what is carried out.
    const juce::String text = link->getButtonText();
    // Passing true keeps the URL's query parameters in the address. Both strings are held in
    // locals because the raw pointers passed below are valid only while they live.
    const juce::String address = link->getURL().toString(true);
    jpatcher_obtrusiveerror_linkclicked(p, const_cast<char *>(text.toRawUTF8()), address.toRawUTF8());
}
