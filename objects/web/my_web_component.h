/*
** objects/web/my_web_component.h
** A web-view box's page in one patcher view: it holds the X11 host window
** (XEmbed) the helper's page is embedded in, and the bridge that drives
** it, watching the view's canvas. A helper that went leaves its host
** window behind: the next page gets a new one. The view owns it.
*/
#pragma once

#include "qor/object.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>
#include <string>

class QorWeb;

class MyWebComponent : public juce::Component, public juce::ComponentMovementWatcher {
public:
    MyWebComponent(object *box, object *view, juce::Component *canvas);
    ~MyWebComponent() override;

    object *view() const { return view_; }
    QorWeb *web() const { return web_; }
    void navigate(const char *url);
    void reload();
    void searchNext(const char *text);
    void searchPrev(const char *text);
    void boxScreenRectChanged();
    // The box is being freed before its views: nothing reaches it from here.
    void forgetBox();

    using juce::ComponentMovementWatcher::componentMovedOrResized;
    using juce::ComponentMovementWatcher::componentVisibilityChanged;
    // The canvas or one of its parents moved (a drawer sliding in, the
    // window resized): the host window follows, the toolkit moves it only
    // when this component itself moves.
    void componentMovedOrResized(bool, bool) override;
    // The toolkit maps the host window whenever the component joins a
    // window; a hidden component's is unmapped again once it has.
    void componentPeerChanged() override;
    void componentVisibilityChanged() override {}
    void visibilityChanged() override;
    void resized() override;

private:
    void killItAll();
    void makeHost();
    void showHost();

    std::unique_ptr<juce::XEmbedComponent> host_;
    object *box_;
    object *view_;
    std::string lastSearch_;
    bool searched_ = false;
    QorWeb *web_ = nullptr;
};
