/*
** tests/objects/events/event_bangs_test.cpp
** The patcher-event objects as their box texts make them: the texts of
** their inlets and outlets, the "Retrigger" label of their double-click,
** "bang" and the event message that a user may type; "savebang" after a
** save that wrote the file (for the subpatchers written with it, not for
** an abstraction) and never after one that failed; "freebang" as the
** patcher goes, innermost first; "active" as 1 or 0.
*/
#include "tests/objects/events/events_fixture.h"

#include "patcher/patchers/patcher_object.h"
#include "support/post_capture.h"

#include "qor/attr.h"
#include "qor/message.h"
#include "qor/patcherfile.h"
#include "qor/path.h"

#include <filesystem>

namespace {

using namespace qor::test;
using namespace qor::test::events;
using Heard = std::vector<std::string>;

// Loads small patchers described by Patch, sets their event objects off by loading, saving,
// freeing or direct messages, and compares what arrived in the shared heard() list. That list
// keeps growing until it is cleared, so a step that expects an exact result must start from an
// empty one. A listener adds its label, followed by the value if one was sent. Each heard_by takes
// up two box numbers, the event object first, which is why the tests address boxes 1, 3, 5 and 7.
class EventObjects : public EventsTest {};

std::string assist_of(object *box, qlong io, qlong index) {
    // The buffer starts empty, so an object that writes no text yields "" and not leftover memory.
    // The integers are cast to pointers because object_method passes its arguments untyped.
    char text[512] = "";
    object_method(jbox_get_object(box), gensym("assist"), box, reinterpret_cast<void *>(io),
                  reinterpret_cast<void *>(index), text);
    return text;
}

TEST_F(EventObjects, InletAndOutletTextsAndTheRetriggerLabel) {
    object *p = load("texts.qorpat", Patch());
    ASSERT_NE(p, nullptr);
    struct Case {
        const char *box;
        qlong io, index;
        const char *text;
    };
    // An io of 1 asks for an inlet and 2 for an outlet. The comparison is character by character,
    // including the leading space and the letter O in the text of "active".
    const Case cases[] = {
        {"loadbang", 1, 0, " Outputs bang When Patcher Window is Loaded"},
        {"loadbang", 2, 0, " Outputs bang When Patcher Window is Loaded"},
        {"closebang", 1, 0, " Sends bang When Patcher Window Is Closed"},
        {"closebang", 2, 0, " Sends bang When Patcher Window Is Closed"},
        {"savebang", 1, 0, " Sends bang When Patcher Is Saved"},
        {"savebang", 2, 0, " Sends bang When Patcher Is Saved"},
        {"freebang", 1, 0, " Sends bang When Patcher Is Freed"},
        {"freebang", 2, 0, " Sends bang When Patcher Is Freed"},
        {"active", 1, 0, " 1 When Window Active, O When Window Inactive"},
        {"active", 2, 0, " 1 When Window Active, O When Window Inactive"},
        {"opened", 1, 0, " bang Reports Opened Filename and Type"},
        {"opened", 2, 0, " Pathname"},
        {"opened", 2, 1, " Filename"},
        {"opened", 2, 2, " Four-character Type Code"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.box) + " " + std::to_string(c.io) + " " +
                     std::to_string(c.index));
        object *box = make_object_box(p, c.box);
        ASSERT_NE(box, nullptr);
        // Checked before the text, so that a box which failed to become the named object is not
        // reported as having a wrong text.
        ASSERT_EQ(object_classname(jbox_get_object(box)), gensym(c.box));
        EXPECT_EQ(assist_of(box, c.io, c.index), c.text);
    }
    for (const char *name : {"loadbang", "closebang", "savebang", "freebang"}) {
        SCOPED_TRACE(name);
        qorclass *c = class_findbyname(gensym("box"), gensym(name));
        ASSERT_NE(c, nullptr);
        method_object *m = class_getmethod_object(c, gensym("dblclick"));
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(object_attr_getsym(m, gensym("label")), gensym("Retrigger"));
        EXPECT_EQ(m->mo_entry.m_type[0], ATOM_CANT) << "no message a user types";
    }
}

TEST_F(EventObjects, BangDoubleClickAndTheEventMessageEachBangOnce) {
    Patch patch;
    // The order of the names fixes the box numbers used below: loadbang is 1, closebang 3,
    // savebang 5 and freebang 7.
    for (const char *name : {"loadbang", "closebang", "savebang", "freebang"})
        patch.heard_by(name, name);
    object *p = load("bangs.qorpat", patch);
    ASSERT_NE(p, nullptr);
    // Loading can set off bangs of its own, so the list starts over here.
    heard().clear();
    struct Case {
        int box;
        const char *message;
        Heard heard;
    };
    const Case cases[] = {
        {1, "bang", {"loadbang"}},      {1, "dblclick", {"loadbang"}},   {3, "bang", {"closebang"}},
        {3, "dblclick", {"closebang"}}, {3, "closebang", {"closebang"}}, {5, "bang", {"savebang"}},
        {5, "dblclick", {"savebang"}},  {5, "savebang", {"savebang"}},   {7, "bang", {"freebang"}},
        {7, "dblclick", {"freebang"}},  {7, "freebang", {"freebang"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.box) + " " + c.message);
        heard().clear();
        // The untyped call reaches methods that a typed message may not, such as "dblclick" and
        // the event messages of savebang and freebang.
        object_method(object_in(p, c.box), gensym(c.message));
        EXPECT_EQ(heard(), c.heard);
    }
    // "loadbang" and "closebang" can be typed into a message; the others
    // are the patcher's alone.
    struct Typed {
        int box;
        const char *message;
        bool bangs;
    };
    for (const Typed &t : {Typed{1, "loadbang", true}, Typed{3, "closebang", true},
                           Typed{5, "savebang", false}, Typed{7, "freebang", false}}) {
        SCOPED_TRACE(t.message);
        heard().clear();
        PostCapture refused;
        // The same "savebang" and "freebang" that banged through object_method above are turned
        // away here, because typedmess respects the declared argument types.
        typedmess(object_in(p, t.box), gensym(t.message), 0, nullptr);
        EXPECT_EQ(heard(), t.bangs ? Heard{t.message} : Heard{});
    }
}

TEST_F(EventObjects, SavebangAfterASaveThatWroteForTheSubpatchersWrittenWithIt) {
    Patch abstraction;
    abstraction.heard_by("savebang", "abstraction");
    // The file must exist before the load, since the subpatcher refers to the abstraction only by
    // its name.
    put("evtest_saved_abs.qorpat", abstraction);
    Patch sub;
    sub.heard_by("savebang", "sub");
    sub.add("evtest_saved_abs");
    Patch top;
    top.add("p sub", &sub);
    top.heard_by("savebang", "top");
    object *p = load("saved.qorpat", top);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(heard().empty()) << "loading is no save";

    EXPECT_EQ(jpatcher_saveto(p, nullptr, "saved.qorpat", path, 0), QERR_NONE);
    // The subpatcher is told before the patcher that holds it. "abstraction" is missing because
    // that patcher lives in its own file, which this save does not write.
    EXPECT_EQ(heard(), (Heard{"sub", "top"}));

    // A save that cannot write the file tells nobody.
    std::filesystem::create_directory(folder.full("gone"));
    // The path number is taken while the folder exists and the folder is removed afterwards. The
    // number thus passes as an argument, but there is nowhere to write the file.
    int16_t gone = 0;
    ASSERT_EQ(path_frompathname((folder.full("gone") + "/").c_str(), &gone, nullptr), 0);
    std::filesystem::remove(folder.full("gone"));
    heard().clear();
    PostCapture posts;
    EXPECT_NE(jpatcher_saveto(p, nullptr, "saved.qorpat", gone, 0), QERR_NONE);
    EXPECT_TRUE(posts.contains("saved.qorpat", POST_KIND_ERROR));
    EXPECT_TRUE(heard().empty());

    // Saving the subpatcher saves the document that holds it.
    object *subpatcher = object_in(p, 1);
    ASSERT_TRUE(jpatcher_is_patcher(subpatcher));
    EXPECT_EQ(jpatcher_saveto(subpatcher, nullptr, "saved.qorpat", path, 1), QERR_NONE);
    // Both labels again, just as when the top patcher was saved. The list needed no clearing, as
    // the failed save had left it empty.
    EXPECT_EQ(heard(), (Heard{"sub", "top"}));
}

TEST_F(EventObjects, FreebangAsThePatcherGoesInnermostFirst) {
    Patch sub;
    sub.heard_by("freebang", "sub");
    Patch top;
    // The top freebang is added ahead of the subpatcher on purpose of the check: "sub" heard first
    // then cannot come from the order of the boxes.
    top.heard_by("freebang", "top");
    top.add("p sub", &sub);
    object *p = load("freed.qorpat", top);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(heard().empty());
    // The fixture gives up the patcher before the test frees it, so that it is not freed a second
    // time at the end.
    forget(p);
    object_free(p);
    EXPECT_EQ(heard(), (Heard{"sub", "top"}));
}

TEST_F(EventObjects, ActiveSendsOneForAnyNonZeroAndZeroForZero) {
    Patch patch;
    patch.heard_by("active", "active");
    object *p = load("active.qorpat", patch);
    ASSERT_NE(p, nullptr);
    object *active = object_in(p, 1);
    // Negative numbers count as on: -3 gives 1. The 7 after it gives 1 again, so a repeated state
    // is sent on and not swallowed.
    for (qlong n : {1, 0, -3, 7, 0})
        object_method(active, gensym("int"), reinterpret_cast<void *>(n));
    EXPECT_EQ(heard(), (Heard{"active 1", "active 0", "active 1", "active 1", "active 0"}));
}

} // namespace
