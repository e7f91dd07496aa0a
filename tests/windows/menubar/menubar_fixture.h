#pragma once
// What the menu bar tests share: the toolkit running, no model current or
// installed before and after each test, a recording target behind the
// application's command processing, and an application object whose
// "updatemenu" is heard.

#include "windows/menubar/jm.h"
#include "windows/menubar/main_menu.h"
#include "windows/menubar/qor_menu_model.h"

#include "runtime/application/interface/interface_hooks.h"
#include "support/boot.h"
#include "core/classes/class_record.h"
#include "qor/class.h"
#include "qor/menu.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace qor::test {

// Ids carried to the command processing, with the window they were for.
struct ProcessedIds {
    std::vector<std::pair<qlong, object *>> heard;
    static ProcessedIds *&current() {
        static ProcessedIds *p = nullptr;
        return p;
    }
    static qlong process(qlong id, object *window) {
        if (ProcessedIds *p = current())
            p->heard.emplace_back(id, window);
        return 0;
    }
    decltype(InterfaceHooks::jmenu_process) saved;
    ProcessedIds() {
        current() = this;
        saved = interface_hooks().jmenu_process;
        interface_hooks().jmenu_process = &ProcessedIds::process;
    }
    ~ProcessedIds() {
        interface_hooks().jmenu_process = saved;
        current() = nullptr;
    }
};

// Stands for the application object "qor": "updatemenu" is heard with the
// record, and what jm_update and jm_getcommandmanager do meanwhile.
struct UpdateHeard {
    t_jm *record;
    char updating;
    juce::ApplicationCommandManager *manager;
};
// Laid out as the application object's record begins, so that its
// "activewindow" is the front window the command processing reads.
struct FakeApplication {
    object ob;
    void *obex;
    object *activewindow;
    object *activenonfloatingwindow;
    std::vector<UpdateHeard> *heard;
};
inline void *fake_updatemenu(FakeApplication *x, t_jm *record) {
    jm_update();
    x->heard->push_back({record, s_jm_updating, jm_getcommandmanager()});
    return nullptr;
}
inline qorclass *fake_application_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("menubar_test_application", nullptr, nullptr,
                                sizeof(FakeApplication), nullptr, 0);
        class_addmethod(k, qor::as_method(fake_updatemenu), "updatemenu", ATOM_CANT, 0);
        return k;
    }();
    return c;
}

class MenuBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        boot();
        jmenu_init();
        ui = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        jm_shutdown();
        app = static_cast<FakeApplication *>(object_alloc(fake_application_class()));
        app->heard = &updates;
        app->activewindow = nullptr;
        saved_app = gensym("qor")->thing;
        gensym("qor")->thing = &app->ob;
    }
    void TearDown() override {
        gensym("qor")->thing = saved_app;
        object_free(&app->ob);
        jm_shutdown();
        // A replaced model still installed goes too.
        jm_destroybar(mainmenu_get());
        for (t_jm *record : records)
            jm_delete(record);
    }
    // A menu kept until the test ends.
    t_jm *menu(const char *title) {
        t_jm *m = jm_new(0, title);
        records.push_back(m);
        return m;
    }
    // A menu of items with those texts and command ids (0: none).
    t_jm *menu(const char *title, std::initializer_list<std::pair<const char *, qlong>> items) {
        t_jm *m = menu(title);
        for (const auto &[text, id] : items) {
            jm_appenditem(m, text);
            jm_setcmdid(m, jm_itemcount(m), id);
        }
        return m;
    }

    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> ui;
    FakeApplication *app = nullptr;
    object *saved_app = nullptr;
    std::vector<UpdateHeard> updates;
    std::vector<t_jm *> records;
};

} // namespace qor::test
