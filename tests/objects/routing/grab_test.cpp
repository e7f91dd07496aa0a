/*
** tests/objects/routing/grab_test.cpp
** "grab": what it receives goes into the objects joined to its grab
** outlet, or to the receivers of a named channel on its own scheduler, or
** to the object bound to its name, and what they send in answer comes
** out of the grab's result outlets instead of their own.
*/
#include "routing_fixture.h"

#include "core/messaging/through_record.h"
#include "patcher/lines/patcher_lines.h"

#include "qor/scheduler.h"
#include "qor/through.h"

namespace {

using namespace qor::test;
using namespace qor::test::routing;

class GrabObject : public RoutingCases {
protected:
    // A grab and an object joined to its grab outlet; the object's own
    // outlets are heard as 9, 10, ...
    object *grab_into(const char *grab_text, const char *target_text) {
        object *grab_box = make_object_box(p, grab_text);
        object *target_box = make_object_box(p, target_text);
        if (!grab_box || !target_box)
            return nullptr;
        object *g = jbox_get_object(grab_box);
        object *t = jbox_get_object(target_box);
        // A patch line, which the patcher takes away before either box.
        EXPECT_EQ(jpatcher_connectobj(p, grab_box, outlet_count(g) - 1, target_box, 0, 0, 0, 0),
                  QERR_NONE);
        for (qlong i = 0; i + 1 < outlet_count(g); i++)
            listen_outlet(g, i, i);
        for (qlong i = 0; i < outlet_count(t); i++)
            listen_outlet(t, i, 9 + i);
        return g;
    }
};

TEST_F(GrabObject, TheAnswerOfAJoinedObjectComesOutOfTheResultOutlets) {
    object *g = grab_into("grab", "int 5");
    ASSERT_NE(g, nullptr);
    send(g, "bang");
    send(g, "7");
    send(g, "2.5");
    EXPECT_EQ(take(), (Log{"0: int 5", "0: int 7", "0: int 2"}));

    object *r = grab_into("grab 3", "route 1 foo");
    ASSERT_NE(r, nullptr);
    send(r, "1");
    send(r, "foo 2 3");
    send(r, "list 9 8");
    send(r, "bar");
    EXPECT_EQ(take(), (Log{"0: bang", "1: list 2 3", "2: list 9 8", "2: bar"}));
}

TEST_F(GrabObject, AFreeObjectBoundToTheNameAnswersThroughTheResultOutlets) {
    object *g = make("grab 1 routing_grab_target");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(outlet_count(g), 1) << "no grab outlet with a name";
    listen_outlet(g, 0, 0);
    object *t = make("int 4");
    ASSERT_NE(t, nullptr);
    listen_outlet(t, 0, 9);
    symbol *name = gensym("routing_grab_target");
    name->thing = t;
    send(g, "bang");
    name->thing = nullptr;
    send(g, "bang"); // nothing bound: nothing happens
    EXPECT_EQ(take(), (Log{"0: int 4"}));

    // "set" names another; a bound object without outlets still gets it.
    send(g, "set routing_grab_other");
    auto *plain = static_cast<StorageRecorder *>(object_alloc(storage::storage_recorder_class()));
    plain->outlet = 5;
    plain->log = &heard;
    recorders.push_back(&plain->ob);
    gensym("routing_grab_other")->thing = &plain->ob;
    send(g, "foo 1");
    gensym("routing_grab_other")->thing = nullptr;
    EXPECT_EQ(take(), (Log{"5: foo 1"}));
}

TEST_F(GrabObject, ANamedChannelReachesItsReceiversOnThisScheduler) {
    object *g = make("grab 1 routing_grab_channel");
    ASSERT_NE(g, nullptr);
    listen_outlet(g, 0, 0);
    through *channel = through_new(gensym("routing_grab_channel"));
    ASSERT_NE(channel, nullptr);
    // A receiver's outlet, joined to the object that answers.
    object *here = make("int 3");
    object *elsewhere = make("int 8");
    ASSERT_NE(here, nullptr);
    ASSERT_NE(elsewhere, nullptr);
    listen_outlet(here, 0, 9);
    listen_outlet(elsewhere, 0, 10);
    outlet *receive_here = outlet_new(nullptr, nullptr);
    outlet *receive_elsewhere = outlet_new(nullptr, nullptr);
    ASSERT_EQ(outlet_add(receive_here, here), 0);
    ASSERT_EQ(outlet_add(receive_elsewhere, elsewhere), 0);
    scheduler *mine = scheduler_fromobject(g);
    scheduler *other = scheduler_new();
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(through_add(channel, mine, receive_here), QERR_NONE);
    ASSERT_EQ(through_add(channel, other, receive_elsewhere), QERR_NONE);

    send(g, "bang");
    EXPECT_EQ(take(), (Log{"0: int 3"}));

    through_rm(channel, mine, receive_here);
    through_rm(channel, other, receive_elsewhere);
    send(g, "bang"); // no receivers left on this scheduler
    EXPECT_EQ(take(), Log{});
    through_detach(channel);
    outlet_delete(receive_here);
    outlet_delete(receive_elsewhere);
    object_free(other);
}

TEST_F(GrabObject, TheGrabOutletWinsOverAName) {
    object *g = grab_into("grab", "int 6");
    ASSERT_NE(g, nullptr);
    object *t = make("int 1");
    ASSERT_NE(t, nullptr);
    gensym("routing_grab_loser")->thing = t;
    send(g, "set routing_grab_loser");
    send(g, "bang");
    gensym("routing_grab_loser")->thing = nullptr;
    EXPECT_EQ(take(), (Log{"0: int 6"}));
}

} // namespace
