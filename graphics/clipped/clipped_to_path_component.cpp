/*
** graphics/clipped/clipped_to_path_component.cpp
** Painting the content through the outline and handing the pointer on to
** the content's own peer.
*/
#include "graphics/clipped/clipped_to_path_component.h"

#include "graphics/clipped/clipped_to_path_peer.h"
#include "graphics/clipped/peer_holder_comp.h"
#include "graphics/lookandfeel/theme_colour.h"

namespace {
constexpr float kFrameWidth = 5.0f;
} // namespace

ClippedToPathComponent::ClippedToPathComponent()
    : holder_(std::make_unique<PeerHolderComp>(*this)) {
    holder_->addToDesktop(0, nullptr);
    holder_peer_ = dynamic_cast<ClippedToPathPeer *>(holder_->getPeer());
    resized();
}

ClippedToPathComponent::~ClippedToPathComponent() {
    setContentComponent(nullptr);
    holder_peer_ = nullptr;
    holder_.reset();
}

void ClippedToPathComponent::setContentComponent(juce::Component *content) {
    if (content_ && content_->getParentComponent() == holder_.get())
        holder_->removeChildComponent(content_);
    content_ = content;
    if (content) {
        holder_->addAndMakeVisible(content);
        resized();
    }
}

void ClippedToPathComponent::setClippingPath(const juce::Path &path) {
    path_ = path;
    repaint();
}

bool ClippedToPathComponent::isComponentContentComponentOrHolderComponent(juce::Component *c) const {
    return c != nullptr && (c == content_ || c == holder_.get());
}

void ClippedToPathComponent::resized() {
    holder_->setSize(getWidth(), getHeight());
    if (content_)
        content_->setBounds(holder_->getLocalBounds());
}

bool ClippedToPathComponent::hitTest(int x, int y) {
    return juce::Component::hitTest(x, y) && path_.contains(float(x), float(y));
}

// The holder paints into an image that covers the area being painted (the
// rest of the image is left as it is: the path only shows inside it).
void ClippedToPathComponent::paint(juce::Graphics &g) {
    if (holder_->getWidth() == 0 || holder_->getHeight() == 0)
        return;
    const juce::Rectangle<int> clip = g.getClipBounds();
    juce::Image image(juce::Image::ARGB, juce::jmax(holder_->getWidth(), clip.getRight()),
                      juce::jmax(holder_->getHeight(), clip.getBottom()), false);
    image.clear(clip);
    {
        juce::Graphics into(image);
        into.reduceClipRegion(clip);
        holder_->paintEntireComponent(into, false);
    }
    g.setFillType(juce::FillType(image, juce::AffineTransform()));
    g.fillPath(path_);
    g.setColour(qor::theme_colour("formatpalette_background"));
    g.strokePath(path_, juce::PathStrokeType(kFrameWidth));
}

namespace {

// The toolkit has one pointer source per kind, and the one delivering the
// event to the clipped component is in the middle of it: a press handed
// on through that same source would be taken for part of the press under
// way and never reach the content. So the event goes on as the other
// kind of pointer, whose own state follows the content alone.
juce::MouseInputSource::InputSourceType relay_type(juce::MouseInputSource::InputSourceType t) {
    using Type = juce::MouseInputSource::InputSourceType;
    return t == Type::mouse ? Type::pen : t == Type::pen ? Type::mouse : t;
}

} // namespace

void ClippedToPathComponent::passOnMouseEventToPeer(const juce::MouseEvent &e) {
    passOnMouseEventToPeer(e, e.mods);
}

void ClippedToPathComponent::passOnMouseEventToPeer(const juce::MouseEvent &e,
                                                    juce::ModifierKeys mods) {
    if (holder_peer_ == nullptr)
        return;
    holder_peer_->handleMouseEvent(relay_type(e.source.getType()), e.position, mods, e.pressure,
                                   e.orientation, e.eventTime.toMilliseconds(), {}, 0);
}

void ClippedToPathComponent::mouseDown(const juce::MouseEvent &e) { passOnMouseEventToPeer(e); }

// A release carries the button it releases; the relayed one must not, or
// the content would hear the button still held.
void ClippedToPathComponent::mouseUp(const juce::MouseEvent &e) {
    passOnMouseEventToPeer(e, e.mods.withoutMouseButtons());
}
void ClippedToPathComponent::mouseDrag(const juce::MouseEvent &e) { passOnMouseEventToPeer(e); }
void ClippedToPathComponent::mouseMove(const juce::MouseEvent &e) { passOnMouseEventToPeer(e); }
void ClippedToPathComponent::mouseEnter(const juce::MouseEvent &e) { passOnMouseEventToPeer(e); }
void ClippedToPathComponent::mouseExit(const juce::MouseEvent &e) { passOnMouseEventToPeer(e); }

void ClippedToPathComponent::mouseWheelMove(const juce::MouseEvent &e,
                                            const juce::MouseWheelDetails &wheel) {
    if (holder_peer_ == nullptr) {
        juce::Component::mouseWheelMove(e, wheel);
        return;
    }
    holder_peer_->handleMouseWheel(relay_type(e.source.getType()), e.position, e.eventTime.toMilliseconds(),
                                   wheel, 0);
}
