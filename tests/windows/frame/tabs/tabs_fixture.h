/*
** tests/windows/frame/tabs/tabs_fixture.h
** A host patcher whose subpatchers show as tabs, its window's own view
** (a real patcher view), the tab component over it, and a listener that
** hears what the view tells its clients. The tab records make and free
** the other tabs' views; the fixture counts views to see which.
*/
#pragma once

#include "tests/patcher/patcher_fixture.h"

#include "patcherview/view/patcherview_object.h"
#include "support/class_helpers.h"
#include "support/headless_view.h"
#include "windows/frame/tabs/patcher_tabbed_component.h"
#include "windows/frame/tabs/tab_data.h"
#include "windows/menus/jmenu_popup.h"

#include "qor/attr.h"
#include "qor/geometry.h"
#include "qor/message.h"
#include "qor/patcher.h"
#include "qor/registry.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qor::test::tabs {

// What the window's view told its clients: (message, data).
struct Listener {
    object ob;
    std::vector<std::pair<std::string, void *>> *heard;
};

inline void listener_notify(Listener *x, symbol *, symbol *message, void *, void *data) {
    x->heard->emplace_back(message->name, data);
}

inline qorclass *listener_class() {
    static qorclass *c = [] {
        qorclass *k =
            class_new("tabs_test_listener", nullptr, nullptr, sizeof(Listener), nullptr, 0);
        class_addmethod(k, M(listener_notify), "notify", ATOM_CANT, 0);
        return k;
    }();
    return c;
}

// Chooses an id (0: none) and keeps every menu it was shown; `during`
// runs while the menu is up.
struct Chooser {
    qlong choose = 0;
    std::vector<PopupRequest> shown;
    std::function<void()> during;
    PopupResponderSlot previous;

    Chooser() { previous = popup_setresponder(&Chooser::respond, this); }
    ~Chooser() { popup_setresponder(previous.responder, previous.context); }
    static qlong respond(void *self, const PopupRequest &request) {
        auto *me = static_cast<Chooser *>(self);
        me->shown.push_back(request);
        if (me->during)
            me->during();
        return me->choose;
    }
};

class TabsTest : public PatcherTest {
protected:
    void SetUp() override {
        PatcherTest::SetUp();
        patcherview_initclass();
        host_ = patcher();
        jpatcher_set_title(host_, gensym("main"));
        owner_ = headless_view(host_);
        listener_ = static_cast<Listener *>(object_alloc(listener_class()));
        listener_->heard = &heard_;
        object_attach_byptr_register(listener_, owner_, gensym("nobox"));
    }
    void TearDown() override {
        tabs_.reset();
        object_detach_byptr(listener_, owner_);
        object_free(&listener_->ob);
        object_free(owner_);
        PatcherTest::TearDown();
    }
    // A subpatcher of the host in a box at x (tabs sort by it), titled.
    object *sub(double x, const char *title) {
        object *p = subpatcher(host_);
        TestBox *b = box(host_, p);
        qrect r{x, 0, 60, 20};
        object_attr_set_rect(&b->b.b_ob, gensym("patching_rect"), &r);
        jpatcher_set_title(p, gensym(title));
        return p;
    }
    static void show(object *p, qlong on) { object_attr_setlong(p, gensym("showontab"), on); }
    PatcherTabbedComponent &tabs() {
        if (!tabs_) {
            tabs_ = std::make_unique<PatcherTabbedComponent>(owner_);
            tabs_->setTabBarDepth(26);
            tabs_->setSize(600, 400);
        }
        return *tabs_;
    }
    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (const juce::String &s : tabs().getTabNames())
            out.push_back(s.toStdString());
        return out;
    }
    // The views told to the window's clients as the active one.
    std::vector<void *> activated() {
        std::vector<void *> out;
        for (const auto &[message, data] : heard_)
            if (message == "activeviewchanged")
                out.push_back(data);
        return out;
    }

    MessageThreadForTest message_thread_;
    object *host_ = nullptr;
    object *owner_ = nullptr;
    Listener *listener_ = nullptr;
    std::vector<std::pair<std::string, void *>> heard_;
    std::unique_ptr<PatcherTabbedComponent> tabs_;
};

} // namespace qor::test::tabs
