// The stand-ins for hosts and remote objects do what the hub relies on:
// remotes join their hub holder's "_remote_hash" (a nested device's own),
// keep "lastindex" and log "index" and "relink"; devices answer typed
// questions and log what they are told, sent either way.
#include "../../patcher/patcher_fixture.h"
#include "host_classes.h"
#include "support/object_box.h"

#include "qor/hashtab.h"
#include "qor/message.h"

#include <string>
#include <vector>

namespace qor::test::host {
namespace {

class HostClasses : public PatcherTest {
protected:
    void SetUp() override {
        PatcherTest::SetUp();
        remote_class();
        log().clear();
    }
    // Gives the object inside the box, not the box, or null when no box was made.
    static object *remote(object *p, const char *text) {
        object *box = make_object_box(p, text);
        return box ? jbox_get_object(box) : nullptr;
    }
    static qlong lastindex(object *remote) {
        return object_attr_getlong(remote, gensym("lastindex"));
    }
    // Looks the table up without making it, so counting leaves the holder as it was and a holder
    // with no remotes gives 0.
    static size_t remotes_of(object *holder) {
        hashtab *t = remote_hash(holder, false);
        return t ? static_cast<size_t>(hashtab_getsize(t)) : 0;
    }
};

TEST_F(HostClasses, RemotesJoinTheirHubHoldersTableAndKeepTheirIndex) {
    object *top = patcher();
    object *sub = subpatcher(top);
    box(top, sub);
    object *device = subpatcher(top);
    box(top, device);
    // The device is hosted before any remote is made: a remote asks for its hub holder once, when
    // it is created, and keeps the answer.
    ASSERT_NE(host_patcher(device, "qortilde_plugdevice"), nullptr);

    // "A" becomes the name used in the log and 4 the starting index; B gives no number and so
    // starts at -1.
    object *a = remote(top, "live.remote~ A 4");
    object *b = remote(sub, "live.remote~ B");
    object *c = remote(device, "live.remote~ C");
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(remotes_of(top), 2u) << "its own and its subpatcher's";
    EXPECT_EQ(remotes_of(device), 1u) << "a nested device keeps its own";
    EXPECT_EQ(lastindex(a), 4);
    EXPECT_EQ(lastindex(b), -1) << "never indexed";

    object_method(b, gensym("index"), qlong{2});
    object_method(a, gensym("index"), qlong{-1});
    object_method(a, gensym("relink"));
    EXPECT_EQ(lastindex(b), 2);
    EXPECT_EQ(lastindex(a), 4) << "-1 takes the index away but keeps the last";
    EXPECT_EQ(log(), (std::vector<std::string>{"remote B index 2", "remote A index -1",
                                               "remote A relink"}));

    void *b_box = nullptr;
    // Freeing the box frees the remote in it, whose free method takes its key out of the table: of
    // A and B only A is left.
    ASSERT_EQ(object_obex_lookup(b, gensym("#B"), &b_box), QERR_NONE);
    object_free(b_box);
    EXPECT_EQ(remotes_of(top), 1u) << "a freed remote leaves the table";
}

TEST_F(HostClasses, DevicesAnswerTypedQuestionsAndLogWhatTheyAreTold) {
    for (const char *name : {"liveowner", "juv_device", "qortilde_plugdevice"}) {
        SCOPED_TRACE(name);
        log().clear();
        object *p = patcher();
        object *device = host_patcher(p, name);
        ASSERT_NE(device, nullptr);
        // Answers are set after host_patcher, which resets the device's entry to the defaults.
        answers()[device].device_state = 6;
        answers()[device].parameter_states[1] = 3;
        void *held = nullptr;
        ASSERT_EQ(object_obex_lookup(p, gensym("##pluginterface##"), &held), QERR_NONE);
        EXPECT_EQ(object_attr_getlong(held, gensym("plugcontext")), 1);

        atom rv;
        EXPECT_EQ(object_method_long(device, gensym("getparameterstate"), 1, &rv), QERR_NONE);
        EXPECT_EQ(atom_getlong(&rv), 3);
        // No state is stored for index 5, so the answer is 10 * 5, while index 1 above gives the
        // stored 3.
        object_method_long(device, gensym("getparameterstate"), 5, &rv);
        EXPECT_EQ(atom_getlong(&rv), 50) << "ten times the index unless told";
        object_method_typed(device, gensym("getdevicestate"), 0, nullptr, &rv);
        EXPECT_EQ(atom_getlong(&rv), 6);

        object_method(device, gensym("focus"), qlong{7});
        object_method_long(device, gensym("focus"), 8, nullptr);
        object_method(device, gensym("deviceselected"));
        atom names[2];
        atom_setsym(names, gensym("Sample"));
        atom_setsym(names + 1, gensym("/tmp/kick.wav"));
        object_method_typed(device, gensym("fileref_changed"), 2, names, nullptr);
        EXPECT_EQ(log(), (std::vector<std::string>{"device getparameterstate 1",
                                                   "device getparameterstate 5",
                                                   "device getdevicestate", "device focus 7",
                                                   "device focus 8", "device deviceselected",
                                                   "device fileref_changed Sample /tmp/kick.wav"}));
    }
}

} // namespace
} // namespace qor::test::host
