#pragma once
// What the interface box tests of this folder share: a theme of stated
// colours, a patcher of no document to make boxes in, and a client that
// writes down every notification a box sends it.

#include "objects/objects_entries.h"
#include "patcher/patchers/patcher_object.h"
#include "support/boot.h"
#include "support/class_helpers.h"
#include "support/headless_view.h"
#include "support/nobox_patcher.h"
#include "support/test_theme.h"
#include "support/window_settle.h"

#include "qor/atom.h"
#include "qor/boxtext.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/registry.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <vector>

namespace qor::test::widgets {

inline constexpr ThemeColour kTheme[] = {
    {"toolbar_enabled_off", 40, 60, 200},
    {"toolbar_background_active", 250, 240, 10},
    {"toolbar_disabled_active", 150, 150, 150},
    {"toolbar_disabled_inactive", 90, 200, 90},
    {"browser_background", 255, 255, 255},
    {"inspector_header_background", 220, 200, 180},
    {"inspector_headerline", 10, 10, 10},
    {"inspector_selectedrow", 200, 30, 200},
    {"qorwindow_posttext", 20, 20, 20},
    {"calendar_activity", 240, 140, 40},
    {"calendar_success", 40, 200, 120},
    {"formatpalette_background", 60, 60, 60},
};

inline juce::Colour colour(const char *name) { return theme_colour_in(kTheme, name); }

// A client of a box: every notification's name, in order.
struct Notes {
    object ob;
    std::vector<std::string> *heard;
};

inline qorclass *notes_class() {
    static qorclass *c = [] {
        auto free_ = [](Notes *x) { delete x->heard; };
        auto notify = [](Notes *x, symbol *, symbol *msg, void *, void *) -> void * {
            if (msg != gensym("attr_modified"))
                x->heard->push_back(msg->name);
            return nullptr;
        };
        qorclass *k = class_new("widgets_test_notes", nullptr, M(+free_), sizeof(Notes), nullptr, 0);
        class_addmethod(k, M(+notify), "notify", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

class WidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        install_theme(kTheme);
        jpatcher_initclass();
        objects_interfaceclasses();
        patcher = nobox_patcher(50, 50, 400, 400);
        ASSERT_NE(patcher, nullptr);
    }
    void TearDown() override {
        for (Notes *n : notes)
            object_free(n);
        if (patcher)
            object_free(patcher);
    }
    // The box's own object, made from attribute text as a document makes it.
    object *make(const std::string &text) {
        dictionary *inner = dictionary_fromtext(text.c_str());
        dictionary *outer = dictionary_new();
        dictionary_appenddictionary(outer, gensym("box"), &inner->d_ob);
        object *box = newobject_fromdictionary(patcher, outer);
        object_free(outer);
        return box;
    }
    std::vector<std::string> *listen(object *box) {
        auto *n = static_cast<Notes *>(object_alloc(notes_class()));
        n->heard = new std::vector<std::string>;
        notes.push_back(n);
        object_attach_byptr_register(n, box, gensym("box"));
        return n->heard;
    }

    MessageThreadForTest gui;
    object *patcher = nullptr;
    std::vector<Notes *> notes;
};

// Runs what was posted to the message queue (button clicks), within a bound.
inline void deliver() {
    for (int i = 0; i < 200 && juce::dispatchNextMessageOnSystemQueue(true); i++) {
    }
}

// The pixel of a snapshot, alpha included.
inline juce::Colour at(const juce::Image &image, int x, int y) { return image.getPixelAt(x, y); }

} // namespace qor::test::widgets
