// The patcher's snapshot payload: its hub's values out and back in, and
// the notices that follow applying one, with or without a payload.
#include "../patcher_fixture.h"

#include "patcher/notify/patcher_snapshotpayload.h"
#include "patcher/patchers/patchers_hooks.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/dictionary.h"
#include "qor/message.h"
#include "qor/registry.h"
#include "qor/scheduler.h"

namespace qor::test {
namespace {

// A hub, a box's held object or a client: what it heard, in order.
struct Heard {
    // The header comes first, so one address serves as a Heard pointer in the methods and as an
    // object pointer elsewhere.
    object ob;
};

// One log serves every Heard object, so the order of its lines holds across a hub, a held object
// and a client. SetUp empties it because the static outlives each test.
std::vector<std::string> &heard() {
    static std::vector<std::string> lines;
    return lines;
}

// The 1 is a yes in pointer form, not an address to follow.
void *heard_hasparameters(Heard *) {
    heard().push_back("hasparameters");
    return reinterpret_cast<void *>(1);
}

void *heard_getvaluedictionary(Heard *, dictionary *d) {
    heard().push_back("getvaluedictionary");
    dictionary_appendlong(d, gensym("gain"), 3);
    return nullptr;
}

// The number goes into the log line, so the test can tell that the 3 written by
// heard_getvaluedictionary made the trip, not merely that the hub was called.
void *heard_setvaluedictionary(Heard *, dictionary *d) {
    qlong gain = 0;
    dictionary_getlong(d, gensym("gain"), &gain);
    heard().push_back("setvaluedictionary " + std::to_string(gain));
    return nullptr;
}

void *heard_after(Heard *) {
    heard().push_back("aftersnapshotrestore");
    return nullptr;
}

// The "notify " prefix keeps a notice to an attached client apart from a direct
// aftersnapshotrestore call, since both kinds of listener share this class and log.
void *heard_notify(Heard *, symbol *, symbol *message, void *, void *) {
    heard().push_back(std::string("notify ") + message->name);
    return nullptr;
}

qorclass *heard_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("snapshot_test_heard", nullptr, nullptr, sizeof(Heard), nullptr, 0);
        class_addmethod(k, M(heard_hasparameters), "hasparameters", ATOM_CANT, 0);
        class_addmethod(k, M(heard_getvaluedictionary), "getvaluedictionary", ATOM_CANT, 0);
        class_addmethod(k, M(heard_setvaluedictionary), "setvaluedictionary", ATOM_CANT, 0);
        class_addmethod(k, M(heard_after), "aftersnapshotrestore", ATOM_CANT, 0);
        class_addmethod(k, M(heard_notify), "notify", ATOM_CANT, 0);
        return k;
    }();
    return c;
}

// The hooks are set from lambdas without captures, which cannot reach a test's locals, so the
// objects they answer sit in globals. These are borrowed pointers; made_ owns the objects.
object *g_hub = nullptr;
object *g_held = nullptr;

class SnapshotPayloadTest : public PatcherTest {
protected:
    void SetUp() override {
        PatcherTest::SetUp();
        saved_ = patchers_hooks();
        heard().clear();
    }
    // The hooks go back first, so none still answers g_hub or g_held once those objects are freed.
    // The base class frees the patchers last.
    void TearDown() override {
        patchers_hooks() = saved_;
        for (object *o : made_)
            object_free(o);
        g_hub = g_held = nullptr;
        PatcherTest::TearDown();
    }
    object *heard_object() {
        made_.push_back(static_cast<object *>(object_alloc(heard_class())));
        return made_.back();
    }

private:
    PatchersHooks saved_{};
    std::vector<object *> made_;
};

TEST_F(SnapshotPayloadTest, WithoutAHubThereIsNoPayload) {
    object *p = patcher();
    // Payload and kind start with marker values: the null check proves that the call wrote
    // payload, the other that it left kind alone.
    dictionary *payload = reinterpret_cast<dictionary *>(1);
    symbol *kind = gensym("unchanged");
    EXPECT_EQ(jpatcher_createsnapshotpayload(p, &kind, nullptr, nullptr, &payload), 0);
    EXPECT_EQ(payload, nullptr);
    EXPECT_EQ(kind, gensym("unchanged"));
    EXPECT_EQ(object_method(p, gensym("cansnapshot")), nullptr);
}

TEST_F(SnapshotPayloadTest, TheHubsValuesGoOutAndComeBack) {
    object *p = patcher();
    object_attr_setsym(p, gensym("name"), gensym("synth"));
    g_hub = heard_object();
    patchers_hooks().parameter_hub = [](object *, qlong) { return g_hub; };
    EXPECT_NE(object_method(p, gensym("cansnapshot")), nullptr);
    symbol *kind = nullptr, *type = nullptr, *name = nullptr;
    dictionary *payload = nullptr;
    ASSERT_EQ(jpatcher_createsnapshotpayload(p, &kind, &type, &name, &payload), 0);
    ASSERT_NE(payload, nullptr);
    EXPECT_EQ(kind, gensym("patcher"));
    EXPECT_EQ(type, gensym("Undefined"));
    EXPECT_EQ(name, jpatcher_snapshotname(p));
    // Making the payload already logged calls to the hub; left in place, they would take index 0
    // from the first call that applying makes.
    heard().clear();
    jpatcher_applysnapshotpayload(p, payload);
    ASSERT_FALSE(heard().empty());
    EXPECT_EQ(heard()[0], "setvaluedictionary 3");
    // Applying a payload does not take it over, so whoever created it frees it.
    object_free(payload);
}

TEST_F(SnapshotPayloadTest, ApplyingNothingStillAnnouncesAndValidates) {
    object *p = patcher();
    TestBox *b = box(p);
    (void)b;
    g_held = heard_object();
    const PatchersHooks installed = patchers_hooks();
    patchers_hooks().box_object = [](object *) { return g_held; };
    object *client = heard_object();
    // Notices from the patcher reach the client through this attachment. It is undone before the
    // test ends, because TearDown frees the client ahead of the patcher.
    object_attach_byptr_register(client, p, gensym("nobox"));
    object_addattr_parse(p, gensym("snapshotvalid"), gensym("char"), 0, "0");
    object_attr_setlong(p, gensym("snapshotvalid"), 0);

    EXPECT_EQ(jpatcher_applysnapshotpayload(p, nullptr), 0);
    EXPECT_EQ(std::count(heard().begin(), heard().end(), "notify aftersnapshotrestore"), 1);
    EXPECT_EQ(std::count(heard().begin(), heard().end(), "aftersnapshotrestore"), 1)
        << "the box's object is told";
    EXPECT_EQ(object_attr_getlong(p, gensym("snapshotvalid")), 0) << "not before the queue runs";
    // Validation is deferred: snapshotvalid stays 0 through the call and turns 1 when the queue
    // runs.
    sched_dequeue();
    EXPECT_EQ(object_attr_getlong(p, gensym("snapshotvalid")), 1);
    object_detach_byptr(client, p);
    patchers_hooks() = installed;
}

TEST_F(SnapshotPayloadTest, SearchDataNamesThePatcher) {
    object *p = patcher();
    symbol *name = nullptr, *kind = nullptr;
    jpatcher_getsearchdata(p, nullptr, &name, &kind);
    EXPECT_EQ(name, jpatcher_snapshotname(p));
    EXPECT_EQ(kind, gensym("patcher"));
}

} // namespace
} // namespace qor::test
