/*
** tests/patcherview/jdrag_drop_target_test.cpp
** A drag of the UI library from one component to the patcher view's drop
** target, under the test display: pointer events go in through the
** window's peer, as the display's events do, and the library's own drag
** and drop carries the description to the target, which makes the box
** the patcher's drop action makes.
*/
#include "tests/patcher/patcher_fixture.h"
#include "tests/runtime/ipc/ipc_test_support.h"
#include "support/window_manager_atoms.h"

#include "patcherview/dragdrop/jdrag.h"
#include "patcherview/dragdrop/jdrag_drop_target.h"
#include "patcherview/view/patcherview_object.h"

#include "qor/attr.h"
#include "qor/class.h"
#include "qor/jbox.h"
#include "qor/object.h"
#include "qor/patcher.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <vector>

namespace {

using namespace qor::test;

// A class of the box namespace that a drop can name.
struct Thing {
    object ob;
};

void *thing_new(symbol *, qlong, atom *) {
    return object_alloc(class_findbyname(gensym("box"), gensym("jdragtest_thing")));
}

void make_thing_class() {
    static bool made = [] {
        qorclass *c = class_new("jdragtest_thing", reinterpret_cast<method>(thing_new), nullptr,
                                sizeof(Thing), nullptr, ATOM_GIMME, 0);
        class_register(gensym("box"), c);
        return true;
    }();
    (void)made;
}

// The component a drag starts from: a pointer drag on it starts the
// library's drag with its description.
struct Source : juce::Component {
    juce::var description;
    void mouseDrag(const juce::MouseEvent &) override {
        if (auto *container = juce::DragAndDropContainer::findParentDragContainerFor(this))
            if (!container->isDragAndDropActive())
                container->startDragging(description, this);
    }
};

// A window holding the source on the left and the drop target on the right.
struct Host : juce::Component, juce::DragAndDropContainer {
    Source source;
    qor::JdragDropTarget target;
    Host(object *p) : target(p, nullptr) {
        addAndMakeVisible(source);
        addAndMakeVisible(target);
        setBounds(0, 0, 400, 200);
        source.setBounds(0, 0, 100, 200);
        target.setBounds(200, 0, 200, 200);
    }
};

void pointer(juce::ComponentPeer *peer, float x, float y, bool down, juce::int64 &time) {
    const auto mods =
        down ? juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys();
    peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, {x, y}, mods,
                           juce::MouseInputSource::defaultPressure,
                           juce::MouseInputSource::defaultOrientation, time += 20);
}

// Presses on the source, drags across to (x, y) on the window and lets go.
void drag_and_drop(Host &host, float x, float y) {
    juce::ComponentPeer *peer = host.getPeer();
    ASSERT_NE(peer, nullptr);
    juce::int64 time = juce::Time::currentTimeMillis();
    pointer(peer, 50, 100, false, time);
    pointer(peer, 50, 100, true, time);
    for (int step = 1; step <= 10; step++)
        pointer(peer, 50 + (x - 50) * float(step) / 10, 100 + (y - 100) * float(step) / 10, true,
                time);
    pointer(peer, x, y, false, time);
    // The library fades the drag image out on its timer; the next drag
    // starts once it is gone (bounded: a stuck drag fails the test).
    EXPECT_TRUE(pump_until([&] { return !host.isDragAndDropActive(); }));
}

std::vector<object *> boxes_of(object *p) {
    std::vector<object *> out;
    for (object *b = jpatcher_get_firstobject(p); b; b = jbox_get_nextobject(b))
        out.push_back(b);
    return out;
}

class JdragDropTargetTest : public PatcherTest {};

TEST_F(JdragDropTargetTest, ALibraryDragOfAClassNameMakesItsBoxWhereItIsDropped) {
    WindowManagerAtoms atoms;
    if (!atoms.made())
        GTEST_SKIP() << "no X display";
    juce::ScopedJuceInitialiser_GUI ui;
    make_thing_class();
    jdrag_initclass();
    patcherview_initclass();
    object *p = patcher();
    jpatcher_set_locked(p, 0); // a canvas in editing mode
    {
        Host host(p);
        host.addToDesktop(juce::ComponentPeer::windowIsTemporary);
        host.setVisible(true);
        struct Case {
            juce::var description;
            float x, y;
            bool made;
        };
        juce::Array<juce::var> roleandtext{juce::var("object"), juce::var("jdragtest_thing")};
        juce::Array<juce::var> unknownrole{juce::var("jdragtest_role"), juce::var("x")};
        const Case cases[] = {
            {juce::var("jdragtest_thing"), 300, 120, true},
            {juce::var(roleandtext), 250, 40, true},
            {juce::var(""), 300, 120, false},                // names nothing
            {juce::var(unknownrole), 300, 120, false},       // nothing offered
            {juce::var("jdragtest_thing"), 150, 120, false}, // dropped between them
        };
        size_t expected = 0;
        for (const Case &c : cases) {
            host.source.description = c.description;
            drag_and_drop(host, c.x, c.y);
            expected += c.made ? 1 : 0;
            const std::vector<object *> boxes = boxes_of(p);
            ASSERT_EQ(boxes.size(), expected) << c.description.toString();
            if (!c.made)
                continue;
            // An object box the view then types the class name into.
            object *made = boxes.front(); // the newest
            EXPECT_EQ(object_classname(made), gensym("newobj"));
            double r[4] = {};
            object_attr_getdouble_array(made, gensym("patching_rect"), 4, r);
            EXPECT_EQ(r[0], c.x - 200) << "at the drop, in the target's own coordinates";
            EXPECT_EQ(r[1], c.y);
            EXPECT_EQ(host.target.drag(), nullptr) << "one action ran: nothing waits";
        }
        host.removeFromDesktop();
    }
}

} // namespace
