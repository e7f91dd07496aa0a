/*
** tests/patcher/messages/forwarded_messages_test.cpp
** Every message of the patcher's table is understood, and the messages
** whose work lies in another topic or a higher layer do that work: the
** dirty state, file naming, disposal, the load-bang links, deleting a
** box, overridden prototypes, the save-to-handle entries, the latency of
** a device's patcher, and the services the hooks reach. Box and line
** messages answer the failure of what they call.
*/
#include "patcher/messages/patcher_messages.h"

#include "files/files_entries.h"
#include "patcher/patchers/patchers_hooks.h"
#include "tests/patcher/patcher_fixture.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"

#include "qor/attr.h"
#include "qor/dictionary.h"
#include "qor/message.h"
#include "qor/path.h"
#include "qor/registry.h"
#include "qor/scheduler.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qor::test {
namespace {

// A client of the patcher, or its defaults object: what it heard, in order.
struct Heard {
    // First member, so that the pointer object_alloc returns serves both as a Heard and as a plain
    // object.
    object ob;
};

// One log for the whole program: both methods below append to it whichever object they run on, so
// a test that needs a clean start clears it.
std::vector<std::string> &heard() {
    static std::vector<std::string> log;
    return log;
}

void *heard_notify(Heard *, symbol *, symbol *message, void *, void *data) {
    std::string line = std::string("notify ") + message->name;
    // data is treated as an attribute only for attr_modified and only when not null; a change of
    // dirty is logged as notify attr_modified dirty.
    if (message == gensym("attr_modified") && data)
        line += std::string(" ") +
                static_cast<symbol *>(object_method(static_cast<object *>(data), gensym("getname")))
                    ->name;
    heard().push_back(line);
    return nullptr;
}

// Hands the caller a new dictionary holding only the name; the test that receives it frees it.
void *heard_createprototype(Heard *, symbol *name) {
    heard().push_back(std::string("create ") + name->name);
    dictionary *d = dictionary_new();
    dictionary_appendsym(d, gensym("name"), name);
    return d;
}

qorclass *heard_class() {
    static qorclass *c = [] {
        qorclass *k =
            class_new("forwarded_test_heard", nullptr, nullptr, sizeof(Heard), nullptr, 0);
        class_addmethod(k, M(heard_notify), "notify", ATOM_CANT, 0);
        class_addmethod(k, M(heard_createprototype), "createoverriddenprototype", ATOM_CANT, 0);
        return k;
    }();
    return c;
}

class ForwardedMessages : public PatcherTest {
protected:
    void SetUp() override {
        PatcherTest::SetUp();
        heard().clear();
        // Kept so that TearDown can put back whatever hooks a test replaces, since a replacement
        // would otherwise last into later tests.
        installed_ = patchers_hooks();
    }
    void TearDown() override {
        patchers_hooks() = installed_;
        // These objects are only lent to patchers as clients or defaults, so they are freed here,
        // ahead of the base class teardown.
        for (object *o : heards_)
            object_free(o);
        PatcherTest::TearDown();
    }
    object *heard_object() {
        auto *o = static_cast<object *>(object_alloc(heard_class()));
        heards_.push_back(o);
        return o;
    }
    // The answer of a gimme message, read back as the code it carries.
    static qlong answer(object *p, const char *selector, std::vector<atom> argv) {
        // typedmess returns a pointer, and these messages put their code in it. Going through
        // intptr_t keeps the sign, so -1 comes back as -1.
        void *r = typedmess(p, gensym(selector), int16_t(argv.size()), argv.data());
        return static_cast<qlong>(reinterpret_cast<intptr_t>(r));
    }

private:
    PatchersHooks installed_{};
    std::vector<object *> heards_;
};

TEST_F(ForwardedMessages, EveryMessageOfTheTableIsUnderstood) {
    qorclass *c = class_findbyname(gensym("nobox"), gensym("jpatcher"));
    ASSERT_NE(c, nullptr);
    // Missing names are gathered first, so one failure lists them all.
    std::vector<std::string> missing;
    for (qlong i = 0; i < jpatcher_messageorder_count(); i++)
        if (!class_getmethod_object(c, gensym(jpatcher_messageorder_name(i))))
            missing.push_back(jpatcher_messageorder_name(i));
    EXPECT_EQ(missing, std::vector<std::string>{});
}

TEST_F(ForwardedMessages, EachForwardedMessageDoesItsTopicsWork) {
    fileformat_init(); // the suffix a patcher's name loses comes from it
    object *p = patcher();
    object *client = heard_object();
    // Attribute changes of p now reach client as notifications; the detach at the end takes client
    // off again before the fixture frees it.
    ASSERT_EQ(object_attach_byptr_register(client, p, gensym("nobox")), QERR_NONE);
    std::vector<std::string> log;
    // This view writes into log, which is separate from the log client writes to, so the two kinds
    // of notice can be checked apart.
    view(p, &log);
    object *other = patcher();
    TestBox *mine = box(p);
    TestBox *theirs = box(other);
    TempFolder temp{"qor_forwarded"};
    int16_t folder = 0;
    ASSERT_EQ(path_frompathname((temp.dir + "/").c_str(), &folder, nullptr), QERR_NONE);
    // Starts null and must end null: the three save-to-handle rows expect no answer and no handle.
    handle h = nullptr;
    object *next = nullptr;
    atom space;
    atom_setsym(&space, gensym("dsp.yez"));

    // Each row sends one message and checks its effect. All rows work on the same p, so the order
    // counts: getnextloadbang reads the link set just before it, and write and writeas expect an
    // empty filename, which the filename row then fills.
    struct Case {
        const char *selector;
        std::function<void()> send;
        std::function<void()> check;
    } cases[] = {
        {"dirty", [&] { object_method(p, gensym("dirty")); },
         [&] { EXPECT_EQ(heard(), std::vector<std::string>{"notify attr_modified dirty"}); }},
        {"clean", [&] { object_method(p, gensym("clean")); },
         [&] { EXPECT_EQ(heard(), std::vector<std::string>{"notify attr_modified dirty"}); }},
        {"write", [&] { EXPECT_EQ(object_method(p, gensym("write")), nullptr); },
         [&] { EXPECT_EQ(record(p)->filename, gensym("")); }},
        {"writeas", [&] { EXPECT_EQ(object_method(p, gensym("writeas")), nullptr); },
         [&] { EXPECT_EQ(record(p)->filename, gensym("")); }},
        {"setnextloadbang", [&] { object_method(p, gensym("setnextloadbang"), other); },
         [&] { EXPECT_EQ(record(p)->p_nextloadbang, other); }},
        {"getnextloadbang", [&] { object_method(p, gensym("getnextloadbang"), &next); },
         [&] { EXPECT_EQ(next, other); }},
        {"filename",
         [&] { object_method(p, gensym("filename"), "song.qorpat", qlong(folder), qlong(0)); },
         [&] {
             EXPECT_EQ(record(p)->name, gensym("song"));
             EXPECT_EQ(record(p)->filename, gensym("song.qorpat"));
             EXPECT_EQ(record(p)->vol, folder);
         }},
        {"deleteobj",
         [&] {
             object_method(p, gensym("deleteobj"), &theirs->b.b_ob); // not its box: kept
             object_method(p, gensym("deleteobj"), &mine->b.b_ob);
         },
         [&] {
             // p held one box, so an empty first place means mine is gone, while other still has
             // its own.
             EXPECT_EQ(jpatcher_getnthobject(p, 0), nullptr);
             EXPECT_EQ(jpatcher_getnthobject(other, 0), &theirs->b.b_ob);
         }},
        {"setclassnamespace", [&] { typedmess(p, gensym("setclassnamespace"), 1, &space); },
         [&] { EXPECT_EQ(record(p)->classnamespace, gensym("dsp.yez")); }},
        {"patchernotify", [&] { object_method(p, gensym("patchernotify"), gensym("bglocked")); },
         [&] { EXPECT_EQ(log, std::vector<std::string>{"patchernotify bglocked jpatcher"}); }},
        {"savetohandle", [&] { EXPECT_EQ(object_method(p, gensym("savetohandle"), &h), nullptr); },
         [&] { EXPECT_EQ(h, nullptr); }},
        {"savelivedevicetohandle",
         [&] { EXPECT_EQ(object_method(p, gensym("savelivedevicetohandle"), &h), nullptr); },
         [&] { EXPECT_EQ(h, nullptr); }},
        {"buildtohandle",
         [&] { EXPECT_EQ(object_method(p, gensym("buildtohandle"), &h), nullptr); },
         [&] { EXPECT_EQ(h, nullptr); }},
        {"drag_url",
         [&] {
             EXPECT_EQ(object_method(p, gensym("drag_url"), nullptr, qlong(0), nullptr, nullptr),
                       nullptr);
         },
         [&] { EXPECT_TRUE(log.empty()); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.selector);
        // Both logs are emptied before each send, so a check sees that row's effect alone.
        heard().clear();
        log.clear();
        PostCapture posts;
        c.send();
        c.check();
        // A check that expects nothing to happen would pass for an unknown message too; this line
        // tells the two apart.
        EXPECT_FALSE(posts.contains("doesn't understand", POST_KIND_ERROR));
    }
    object_detach_byptr(client, p);
    fileformat_shutdown();
}

TEST_F(ForwardedMessages, DisposeFreesThePatcherLaterFromTheMainQueue) {
    // Made directly and not freed in this test, because dispose is what ends it.
    auto *p = static_cast<object *>(object_new(gensym("nobox"), gensym("jpatcher")));
    ASSERT_NE(p, nullptr);
    // Taken while p is alive; after the freeing, the patcher can only be asked about through its
    // id.
    symbol *id = record(p)->p_patcherid;
    object_method(p, gensym("dispose"));
    EXPECT_EQ(jpatcher_frompatcherid(id), p) << "not while the message runs";
    // Runs the queue, and with it the freeing that was waiting there.
    sched_dequeue();
    EXPECT_EQ(jpatcher_frompatcherid(id), nullptr);
}

TEST_F(ForwardedMessages, OverriddenPrototypesAreMadeOnceByThePatchersOwnDefaults) {
    object *plain = patcher();
    EXPECT_EQ(object_method(plain, gensym("getoverriddenprototype"), gensym("slider")), nullptr)
        << "no defaults of its own";
    object *p = patcher();
    object *defaults = heard_object();
    // Stored as a reference: the fixture's heards_ list owns the object and frees it.
    object_obex_storeflags(p, gensym("defaults"), defaults, HASHTAB_REFERENCE);
    auto *first = static_cast<dictionary *>(
        object_method(p, gensym("getoverriddenprototype"), gensym("slider")));
    ASSERT_NE(first, nullptr);
    object *owner = nullptr;
    // The patcher adds itself under #P; heard_createprototype only wrote the name.
    EXPECT_EQ(dictionary_getobject(first, gensym("#P"), &owner), QERR_NONE);
    EXPECT_EQ(owner, p);
    // The second request gets the same dictionary back, so it comes from the patcher's table and
    // defaults is not asked again.
    EXPECT_EQ(object_method(p, gensym("getoverriddenprototype"), gensym("slider")), first);
    EXPECT_EQ(heard(), std::vector<std::string>{"create slider"}) << "asked once";
    object_free(first); // the table holds no reference on it
}

TEST_F(ForwardedMessages, TheSnippetAndConflictServicesAreReachedThroughTheirHooks) {
    object *p = patcher();
    patchers_hooks().snippetinfo_update = nullptr; // a program without the browser
    patchers_hooks().resolveconflicts_show = nullptr;
    dictionary *info = dictionary_new();
    EXPECT_EQ(object_method(p, gensym("getsnippetinfo"), nullptr, info, qlong(0), nullptr), nullptr)
        << "without the browser the information stays";
    EXPECT_EQ(dictionary_getentrycount(info), 0);
    object_method(p, gensym("resolveconflicts"));

    // The hooks below capture nothing, and such a lambda can use a static but not an ordinary
    // local.
    static object *g_asked = nullptr;
    // The initialiser runs only once per program, so a repeated run needs this reset.
    g_asked = nullptr;
    patchers_hooks().snippetinfo_update = [](object *x, object *, dictionary *d, qlong,
                                             atom *) -> qerr {
        g_asked = x;
        dictionary_appendsym(d, gensym("name"), gensym("kept"));
        return QERR_NONE;
    };
    patchers_hooks().resolveconflicts_show = [](object *x) { heard().push_back(x ? "show" : ""); };
    // The answer is null with or without a hook, so the filled dictionary is what shows that it
    // ran.
    EXPECT_EQ(object_method(p, gensym("getsnippetinfo"), nullptr, info, qlong(0), nullptr),
              nullptr);
    EXPECT_EQ(g_asked, p);
    EXPECT_TRUE(dictionary_hasentry(info, gensym("name")));
    object_method(p, gensym("resolveconflicts"));
    EXPECT_EQ(heard(), std::vector<std::string>{"show"});
    object_free(info);
}

TEST_F(ForwardedMessages, OnlyADevicesPatcherDefinesAndSavesItsLatency) {
    object *plain = patcher();
    object_method(plain, gensym("defineattributes"), plain, nullptr);
    EXPECT_EQ(object_attr_get(plain, gensym("latency")), nullptr);

    object *device = patcher();
    // The value is null: it is the presence of the key that makes this patcher count as a
    // device's.
    object_obex_storeflags(device, gensym("##attributedefiner##"), nullptr, HASHTAB_REFERENCE);
    object_method(device, gensym("defineattributes"), device, nullptr);
    object_method(device, gensym("defineattributes"), device, nullptr); // once only
    ASSERT_NE(object_attr_get(device, gensym("latency")), nullptr);
    // The write is accepted without error and discarded: 25 goes in and 0 is read back.
    EXPECT_EQ(object_attr_setlong(device, gensym("latency"), 25), QERR_NONE);
    EXPECT_EQ(object_attr_getlong(device, gensym("latency")), 0) << "always 0";
    object *attr = static_cast<object *>(object_attr_get(device, gensym("latency")));
    EXPECT_EQ(object_attr_getsym(attr, gensym("label")), gensym("Defined Latency (ms)"));
    EXPECT_EQ(object_attr_getsym(attr, gensym("category")), gensym("Qor for Rira"));
    EXPECT_EQ(object_attr_getlong(attr, gensym("invisible")), 1);

    dictionary *saved = dictionary_new();
    object_method(device, gensym("saveattributes"), device, saved);
    // -1 cannot be mistaken for the saved 0, so the checks prove the entry was written.
    qlong latency = -1;
    EXPECT_EQ(dictionary_getlong(saved, gensym("latency"), &latency), QERR_NONE);
    EXPECT_EQ(latency, 0);
    object_free(saved);
}

TEST_F(ForwardedMessages, BoxAndLineMessagesAnswerTheFailureOfWhatTheyCall) {
    object *p = patcher();
    TestBox *a = box(p);
    TestBox *b = box(p);
    // Boxes are named by their id symbols, so the atoms read id, outlet, id, inlet.
    auto ends = [&](TestBox *from, qlong outlet, TestBox *to, qlong inlet) {
        std::vector<atom> v(4);
        atom_setsym(&v[0], from->b.b_id);
        atom_setlong(&v[1], outlet);
        atom_setsym(&v[2], to->b.b_id);
        atom_setlong(&v[3], inlet);
        return v;
    };
    atom nobox;
    // No box here has this id, so connect can resolve neither end.
    atom_setsym(&nobox, gensym("obj-99"));
    // The two boxes are never connected, so disconnect and sendpatchline have no line to work on;
    // remove and restorelines fail on an empty argument list.
    struct Case {
        const char *selector;
        std::vector<atom> argv;
        qlong expected;
    } cases[] = {
        {"connect", {nobox, nobox, nobox, nobox}, -1},
        {"disconnect", ends(a, 0, b, 0), -1},
        {"sendpatchline", ends(a, 0, b, 0), -1},
        {"remove", {}, -1},
        {"restorelines", {}, -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(answer(p, c.selector, c.argv), c.expected) << c.selector;
}

} // namespace
} // namespace qor::test
