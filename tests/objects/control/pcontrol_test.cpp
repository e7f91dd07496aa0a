/*
** tests/objects/control/pcontrol_test.cpp
** "pcontrol": "enable" reaches only the subpatchers its outlet feeds, and
** only on a later pass; "load" and "shroud" open documents found by name
** on the search path with their arguments; assistance texts.
*/
#include "tests/objects/events/events_fixture.h"

#include "objects/objects_entries.h"

#include "qor/message.h"
#include "qor/path.h"
#include "qor/scheduler.h"

#include <algorithm>

namespace {

using namespace qor;
using namespace qor::test;
using namespace qor::test::events;

using Heard = std::vector<std::string>;

// A box that notes "enable" under its name, and the patcher it was made in.
struct Probe {
    // Kept first, so that a Probe pointer can be used as an object pointer.
    object ob;
    // Its offset is given to the class in make_probe_class; the "#P" lookup in probe_new goes
    // through it.
    void *obex;
    symbol *name;
};

// Shared by probe_new, which has no access to the fixture, and the tests, which use it to find
// patchers that pcontrol opened. It outlives a single test, so SetUp empties it, and it can hold
// null for a probe whose patcher was not found.
std::vector<object *> &probe_patchers() {
    static std::vector<object *> list;
    return list;
}

// Writes "made", the name and any further atoms as integers to heard(), so a test can tell that a
// document was opened and with which arguments: "ctl_probe loaded 7" leaves "made loaded 7".
void *probe_new(symbol *, qlong argc, atom *argv) {
    // Looked up on the first call and kept, so make_probe_class must have run before any probe is
    // made.
    static qorclass *c = class_findbyname(gensym("box"), gensym("ctl_probe"));
    auto *x = static_cast<Probe *>(object_alloc(c));
    if (!x)
        return nullptr;
    x->name = argc > 0 ? atom_getsym(argv) : gensym("?");
    // Stays null if the lookup finds nothing, which is why the load test checks entries before
    // keeping them.
    void *patcher = nullptr;
    object_obex_lookup(x, gensym("#P"), &patcher);
    probe_patchers().push_back(static_cast<object *>(patcher));
    std::string text = std::string("made ") + x->name->name;
    for (qlong i = 1; i < argc; i++)
        text += " " + std::to_string(atom_getlong(argv + i));
    heard().push_back(text);
    return x;
}

void probe_enable(Probe *x, qlong n) {
    heard().push_back(std::string(x->name->name) + " enable " + std::to_string(n));
}

// SetUp calls this for each test, but the class may be registered just once in the process, hence
// the once flag.
void make_probe_class() {
    static std::once_flag once;
    std::call_once(once, [] {
        // With ATOM_GIMME the constructor gets the box's arguments as a counted atom list, however
        // many there are.
        qorclass *c = class_new("ctl_probe", as_method(probe_new), nullptr, sizeof(Probe), nullptr,
                                ATOM_GIMME, 0);
        class_obexoffset_set(c, offsetof(Probe, obex));
        class_addmethod(c, as_method(probe_enable), "enable", ATOM_LONG, 0);
        class_register(gensym("box"), c);
    });
}

// A subpatcher box of that name: an inlet and a probe inside.
std::string subpatcher_box(int id, const char *name) {
    // The id serves twice: as the box's id for the patchlines and for its height in the patcher,
    // so id 2 sits at y 80 and id 3 at y 120. Ids inside the subpatcher start again at obj-1
    // because they count per patcher. The inlet is there to give a patchline something to connect
    // to, and `name` labels both the subpatcher and its probe.
    const std::string n = std::to_string(id);
    return "{ \"box\" : { \"id\" : \"obj-" + n +
           "\", \"qorclass\" : \"newobj\", \"patching_rect\" : [ 20.0, " + std::to_string(40 * id) +
           ".0, 80.0, 22.0 ], \"text\" : \"p " + name +
           "\", \"patcher\" : { \"rect\" : [ 50.0, 50.0, 300.0, 200.0 ], \"boxes\" : [ "
           "{ \"box\" : { \"id\" : \"obj-1\", \"qorclass\" : \"inlet\", \"patching_rect\" : "
           "[ 20.0, 20.0, 30.0, 30.0 ] } }, "
           "{ \"box\" : { \"id\" : \"obj-2\", \"qorclass\" : \"newobj\", \"patching_rect\" : "
           "[ 20.0, 80.0, 100.0, 22.0 ], \"text\" : \"ctl_probe " +
           name + "\" } } ], \"lines\" : [ ] } } }";
}

// Fixture for documents written to the test folder and loaded by name. Probes inside them report
// to heard(), which is how a test sees what pcontrol reached or opened.
class PControlObject : public EventsTest {
protected:
    void SetUp() override {
        EventsTest::SetUp();
        make_probe_class();
        pcontrol_initclass();
        probe_patchers().clear();
        // pcontrol is given bare file names, so the test folder is made the default place to look.
        path_setdefault(path, 0);
    }
    void TearDown() override {
        // The default is process-wide, so it is put back before the base fixture tears down.
        path_setdefault(0, 0);
        EventsTest::TearDown();
    }
    // More than one pass, since deferred work may itself defer more.
    static void passes() {
        for (int i = 0; i < 3; i++)
            sched_dequeue();
    }
    // Takes a copy and sorts it, because the order in which the subpatchers are reached is not
    // under test.
    static std::vector<std::string> sorted(std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    }
};

TEST_F(PControlObject, EnableReachesOnlyTheConnectedSubpatchersOnALaterPass) {
    // Three subpatchers, of which the outlet is wired to obj-2 and obj-3. "three" is the control:
    // it holds a probe too, so a message that went to all subpatchers would show up as an extra
    // line.
    const std::string document =
        "{ \"patcher\" : { \"rect\" : [ 50.0, 50.0, 400.0, 300.0 ], \"boxes\" : [ "
        "{ \"box\" : { \"id\" : \"obj-1\", \"qorclass\" : \"newobj\", \"patching_rect\" : "
        "[ 20.0, 10.0, 60.0, 22.0 ], \"text\" : \"pcontrol\" } }, " +
        subpatcher_box(2, "one") + ", " + subpatcher_box(3, "two") + ", " +
        subpatcher_box(4, "three") +
        " ], \"lines\" : [ "
        "{ \"patchline\" : { \"source\" : [ \"obj-1\", 0 ], \"destination\" : [ \"obj-2\", 0 ] } }, "
        "{ \"patchline\" : { \"source\" : [ \"obj-1\", 0 ], \"destination\" : [ \"obj-3\", 0 ] } } "
        "] } }\n";
    folder.put("ctl_enable.qorpat", document);
    object *p = fileload("ctl_enable.qorpat", path);
    ASSERT_NE(p, nullptr);
    made.push_back(p);
    object *pc = object_in(p, 1);
    ASSERT_NE(pc, nullptr);
    ASSERT_EQ(object_classname(pc), gensym("pcontrol"));
    // Loading the document has already noted a "made" line for each of the three probes.
    heard().clear();

    // First the untyped call, with the integer passed in a pointer-sized argument; further down
    // the same message goes in as an atom. Both must have the same effect.
    object_method(pc, gensym("enable"), reinterpret_cast<void *>(qlong(0)));
    EXPECT_TRUE(heard().empty()) << "nothing before a later pass";
    passes();
    EXPECT_EQ(sorted(heard()), (Heard{"one enable 0", "two enable 0"}));

    heard().clear();
    atom n;
    atom_setlong(&n, 1);
    object_method_typed(pc, gensym("enable"), 1, &n, nullptr);
    passes();
    EXPECT_EQ(sorted(heard()), (Heard{"one enable 1", "two enable 1"}));
}

// The documents open with the further atoms as their arguments ("#1").
TEST_F(PControlObject, LoadAndShroudOpenDocumentsByNameWithArguments) {
    // "#1" in the probe's text is filled in from the arguments given on opening, so the atom 7
    // below turns it into "ctl_probe loaded 7".
    folder.put("ctl_loaded.qorpat",
               "{ \"patcher\" : { \"rect\" : [ 50.0, 50.0, 300.0, 200.0 ], \"boxes\" : [ "
               "{ \"box\" : { \"id\" : \"obj-1\", \"qorclass\" : \"newobj\", \"patching_rect\" : "
               "[ 20.0, 20.0, 100.0, 22.0 ], \"text\" : \"ctl_probe loaded #1\" } } ], "
               "\"lines\" : [ ] } }\n");
    folder.put("ctl_host.qorpat", "{ \"patcher\" : { \"rect\" : [ 50.0, 50.0, 300.0, 200.0 ], "
                                  "\"boxes\" : [ { \"box\" : { \"id\" : \"obj-1\", \"qorclass\" : "
                                  "\"newobj\", \"patching_rect\" : [ 20.0, 20.0, 60.0, 22.0 ], "
                                  "\"text\" : \"pcontrol\" } } ], \"lines\" : [ ] } }\n");
    object *host = fileload("ctl_host.qorpat", path);
    ASSERT_NE(host, nullptr);
    made.push_back(host);
    object *pc = object_in(host, 1);
    ASSERT_NE(pc, nullptr);

    for (const char *how : {"load", "loadunique", "shroud"}) {
        SCOPED_TRACE(how);
        heard().clear();
        // Emptied on each round, so that a patcher already handed to `made` is not added a second
        // time.
        probe_patchers().clear();
        atom args[2];
        // The first atom is the document's name, without its extension; what follows becomes the
        // document's arguments.
        atom_setsym(args, gensym("ctl_loaded"));
        atom_setlong(args + 1, 7);
        object_method_typed(pc, gensym(how), 2, args, nullptr);
        EXPECT_TRUE(heard().empty()) << "nothing before a later pass";
        passes();
        EXPECT_EQ(heard(), Heard{"made loaded 7"});
        // "load" and the others hand back no patcher here, so the probe's record is the way to get
        // hold of what was opened.
        for (object *loaded : probe_patchers())
            if (loaded)
                made.push_back(loaded);
    }

    heard().clear();
    atom number;
    atom_setlong(&number, 3);
    // The passes still run after this, so that an opening merely put off would be noticed.
    object_method_typed(pc, gensym("load"), 1, &number, nullptr); // no name: nothing
    passes();
    EXPECT_TRUE(heard().empty());
}

TEST_F(PControlObject, AssistanceTexts) {
    folder.put("ctl_assist.qorpat", "{ \"patcher\" : { \"rect\" : [ 50.0, 50.0, 300.0, 200.0 ], "
                                    "\"boxes\" : [ { \"box\" : { \"id\" : \"obj-1\", \"qorclass\" : "
                                    "\"newobj\", \"patching_rect\" : [ 20.0, 20.0, 60.0, 22.0 ], "
                                    "\"text\" : \"pcontrol\" } } ], \"lines\" : [ ] } }\n");
    object *p = fileload("ctl_assist.qorpat", path);
    ASSERT_NE(p, nullptr);
    made.push_back(p);
    object *pc = object_in(p, 1);
    ASSERT_NE(pc, nullptr);
    // 1 asks about the inlet and 2 about the outlet. Both texts start with a space, and the
    // comparison includes it.
    for (auto [io, text] : {std::pair{qlong(1), " Control Message to Send to Patcher Window"},
                            {qlong(2), " Connect to Inlet of Patcher to be Controlled"}}) {
        char s[512] = "";
        object_method(pc, gensym("assist"), nullptr, reinterpret_cast<void *>(io), nullptr, s);
        EXPECT_STREQ(s, text);
    }
}

} // namespace
