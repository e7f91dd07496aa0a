/*
** objects/web/my_web_component.cpp
** One view's page of a web-view box. The page keeps running while the
** component is hidden; the box's callbacks are installed as it is made.
*/
#include "objects/web/my_web_component.h"
#include "objects/web/jweb_record.h"
#include "objects/web/qor_web.h"

#include "qor/post.h"
#include "qor/registry.h"

MyWebComponent::MyWebComponent(object *box, object *view, juce::Component *canvas)
    : juce::ComponentMovementWatcher(canvas), box_(box), view_(view) {
    setOpaque(true);
    makeHost();
    web_ = new (std::nothrow) QorWeb(host_->getHostWindowID(), box);
    if (!web_) {
        object_error(box, "error loading instance of cocoa bundle");
    } else {
        jweb_install_callbacks(this);
        web_->ensureRunning();
    }
    auto *x = reinterpret_cast<Jweb *>(box);
    if (x->attached_view && x->attached_view != view)
        object_detach_byptr(box, x->attached_view);
    if (x->attached_view != view)
        object_attach_byptr(box, view);
    x->attached_view = view;
}

MyWebComponent::~MyWebComponent() { killItAll(); }

void MyWebComponent::forgetBox() {
    killItAll();
    box_ = nullptr;
}

void MyWebComponent::killItAll() {
    auto *x = reinterpret_cast<Jweb *>(box_);
    if (x && x->attached_view == view_) {
        object_detach_byptr(box_, view_);
        x->attached_view = nullptr;
    }
    FreeQorWebInstance(web_);
    web_ = nullptr;
}

void MyWebComponent::makeHost() {
    host_ = std::make_unique<juce::XEmbedComponent>(true, false);
    addAndMakeVisible(*host_);
    host_->setBounds(getLocalBounds());
    showHost();
}

void MyWebComponent::componentMovedOrResized(bool, bool) {
    if (host_)
        host_->updateEmbeddedBounds();
}

// Joining a window the toolkit maps the host again, which a hidden page
// must undo; and a page shown before it had a window, which showHost could
// not map then, is mapped now. Either way once the toolkit is done.
void MyWebComponent::componentPeerChanged() {
    juce::Component::SafePointer<MyWebComponent> self(this);
    juce::MessageManager::callAsync([self] {
        if (self)
            self->showHost();
    });
}

void MyWebComponent::resized() {
    if (host_)
        host_->setBounds(getLocalBounds());
}

void MyWebComponent::navigate(const char *url) {
    if (!web_)
        return;
    if (!web_->running()) {
        makeHost();
        web_->setHost(host_->getHostWindowID());
    }
    web_->navigate(url);
}

void MyWebComponent::reload() {
    if (web_ && web_->running())
        web_->reload();
}

void MyWebComponent::searchNext(const char *text) {
    if (!web_ || !text)
        return;
    const bool isnew = !searched_ || lastSearch_ != text;
    SearchForward(web_, text, isnew);
    if (isnew)
        lastSearch_ = text, searched_ = true;
}

void MyWebComponent::searchPrev(const char *text) {
    if (!web_ || !text)
        return;
    const bool isnew = !searched_ || lastSearch_ != text;
    SearchBackward(web_, text, isnew);
    if (isnew)
        lastSearch_ = text, searched_ = true;
}

void MyWebComponent::boxScreenRectChanged() {
    if (box_)
        jweb_apply_autosize(reinterpret_cast<Jweb *>(box_), this);
}

// The toolkit's host window stays mapped whatever the component's
// visibility; a hidden component must not leave its page over the
// placeholder.
void MyWebComponent::visibilityChanged() { showHost(); }

void MyWebComponent::showHost() {
    if (!host_)
        return;
    // Until the toolkit has put the host window inside the view's window
    // it is a child of the root, where a window manager would take a
    // mapped one for a window of its own.
    const bool show = isVisible();
    if (show && !getPeer())
        return;
    qor::platform::webview_host_show(host_->getHostWindowID(), show);
}
