// HubControl: what the hub tells its clients as records change, the
// focus and the device selection a host device hears of, the device
// state, mapping mode on boxes, file references applied to their
// objects, and the host's automation states gathered after a swap, with
// the host freeing records or the whole device while it answers.
#include "hub_fixture.h"

#include "core/classes/class_record.h"

#include "qor/eventcontext.h"
#include "qor/jbox.h"
#include "qor/patcher.h"
#include "qor/registry.h"
#include "qor/scheduler.h"

namespace qor::test::hubtest {
namespace {

// A client of the hub: notes "param_add", "param_remove" and
// "param_modify" with the record's name (and the attribute's).
struct Client {
    // The header comes first, so the pointer that object_alloc returns serves both as a Client and
    // as a plain object.
    object ob;
};
// One log serves every client, so it outlives each of them. The fixture's clients() empties it on
// reading and TearDown clears it, so that no test reads the notices of the one before.
std::vector<std::string> &client_log() {
    static std::vector<std::string> log;
    return log;
}
// What data points to depends on the message: the record itself for an addition or removal, an
// array for a change, and no memory at all for the device state. Other messages are dropped. The
// record's name is read here, during the notice, so a record must still be whole when its removal
// is told.
void *client_notify(Client *, symbol *, symbol *msg, void *, void *data) {
    std::string m = msg->name;
    if (m == "param_add" || m == "param_remove") {
        client_log().push_back(m + " " + static_cast<param_object *>(data)->longname->name);
    } else if (m == "param_modify") {
        // Word 0 is the record and word 1 the symbol naming the changed attribute.
        auto **words = static_cast<void **>(data);
        client_log().push_back(m + " " + static_cast<param_object *>(words[0])->longname->name +
                               " " + static_cast<symbol *>(words[1])->name);
    } else if (m == "devicestatechanged") {
        // The state bits travel in the pointer's own value, so it is turned back into a number and
        // never followed.
        client_log().push_back(m + " " + std::to_string(reinterpret_cast<qlong>(data)));
    }
    return nullptr;
}
// Made and registered on the first call and reused after that. The namespace "nobox" has to match
// the one listen() attaches with.
qorclass *client_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("hub_test_client", nullptr, nullptr, sizeof(Client), nullptr, 0);
        // The handler takes raw pointers instead of atoms, hence ATOM_CANT.
        class_addmethod(k, reinterpret_cast<method>(client_notify), "notify", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// A user-interface box that may take focus itself, with a "learning"
// attribute as mapping mode sets it.
struct UIBox {
    // The box comes first in the struct, so the object pointer handed out by uibox() can be cast
    // back to a UIBox to read learning.
    jbox b;
    qlong learning;
};
void uibox_focusgained(UIBox *) {}
// Each pair of flags gets a class of its own, told apart by name: (true, false) gives
// "hub_test_uibox_f", (true, true) gives "hub_test_uibox_f_p". A second call with the same pair
// finds the registered class and returns it.
qorclass *uibox_class(bool takes_focus, bool parameter_enabled) {
    const std::string name = std::string("hub_test_uibox") + (takes_focus ? "_f" : "") +
                             (parameter_enabled ? "_p" : "");
    // The lookup uses the same namespace as class_register below; with another one the class would
    // be made again on every call.
    if (qorclass *k = class_findbyname(gensym("box"), gensym(name.c_str())))
        return k;
    qorclass *k = class_new(name.c_str(), nullptr, reinterpret_cast<method>(jbox_free),
                            sizeof(UIBox), nullptr, 0);
    jbox_initclass(k, 0);
    if (takes_focus)
        class_addmethod(k, reinterpret_cast<method>(uibox_focusgained), "focusgained", 0);
    // The attribute is tied to the struct field by its offset, so what the hub sets through the
    // attribute can be read straight from the field.
    class_addattr(k, attr_offset_new(gensym("learning"), gensym("long"), 0, nullptr, nullptr,
                                     offsetof(UIBox, learning)));
    class_register(gensym("box"), k);
    // Besides its name, a "_p" class differs from its plain twin by this one added flag.
    k->c_flags |= CLASS_FLAG_UI | (parameter_enabled ? 0x40000 : 0);
    return k;
}

// The device's view: notes "select".
struct View {
    object ob;
    // Kept for view_free, which has to unlink the view from the very patcher it was linked to.
    object *patcher;
};
// This goes into the host's log and not into one of its own, so a test can see whether the view
// was selected before or after the device was told.
void view_select(View *) { host::log().heard.push_back("view select"); }
void view_notice(View *, symbol *, qlong, atom *) {}
// The patcher is used here, so a view has to be freed while its patcher still lives.
void view_free(View *x) { jpatcher_unlinkview(x->patcher, &x->ob); }
// Objects are made straight from the class pointer, so the class is never registered under a
// namespace.
qorclass *view_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("hub_test_view", nullptr, reinterpret_cast<method>(view_free),
                                sizeof(View), nullptr, 0);
        class_addmethod(k, reinterpret_cast<method>(view_select), "select", 0);
        // These three are answered without a trace, so that select alone shows up in the log.
        for (const char *name : {"boxnotify", "linenotify", "patchernotify"})
            class_addmethod(k, reinterpret_cast<method>(view_notice), name, ATOM_GIMME, 0);
        return k;
    }();
    return c;
}

// Adds an optional client and an optional view to the hub fixture. A test asks for them with
// listen() and with_view(), and both are freed for it at the end.
class HubControl : public HubTest {
protected:
    // The view goes before the base fixture is torn down, because freeing it still reaches into
    // the patcher. The log is cleared after the client is freed, so notices sent on the way out
    // are dropped too.
    void TearDown() override {
        if (client_)
            object_free(client_);
        if (view_)
            object_free(view_);
        client_log().clear();
        HubTest::TearDown();
    }
    // Notices count from this call on; what the hub did earlier is not in the log.
    void listen() {
        client_ = static_cast<object *>(object_alloc(client_class()));
        object_attach_byptr_register(client_, hub(), gensym("nobox"));
    }
    object *uibox(object *patcher, bool takes_focus, bool parameter_enabled) {
        auto *x = static_cast<UIBox *>(object_alloc(uibox_class(takes_focus, parameter_enabled)));
        // The patcher is stored before jbox_new runs, so the box can find it while it is being set
        // up.
        object_obex_store(x, gensym("#P"), patcher);
        jbox_new(&x->b, 0, 0, nullptr);
        return &x->b.b_ob;
    }
    void with_view() {
        auto *v = static_cast<View *>(object_alloc(view_class()));
        // Set before linking, since view_free relies on it.
        v->patcher = p;
        jpatcher_linkview(p, &v->ob);
        view_ = &v->ob;
    }
    // Reads and empties the log in one go, so each call returns what came since the previous one.
    static std::vector<std::string> clients() {
        auto out = client_log();
        client_log().clear();
        return out;
    }
    // Owned by the fixture. A test that frees one early must set it back to null, or TearDown
    // frees it a second time.
    object *client_ = nullptr, *view_ = nullptr;
};

TEST_F(HubControl, ClientsHearAdditionsRemovalsAndChangesInThePartsOrder) {
    listen();
    param_object *a = param(Spec{"a", 1});
    param_object *b = param(Spec{"b", 2});
    gather_swap();
    auto added = clients();
    // Keeps the lines that begin with "param_add"; whatever else was told during the gather does
    // not matter here.
    std::erase_if(added, [](const std::string &s) { return s.rfind("param_add", 0) != 0; });
    EXPECT_EQ(added, (std::vector<std::string>{"param_add a", "param_add b"}));
    set(b, "parameter_order", "0");
    // Order 0 now puts b ahead of a, whose order is 1.
    EXPECT_EQ(listed(), (std::vector<std::string>{"b", "a"})) << "a new order re-sorts";
    set(a, "parameter_units", "Hz");
    // Taken once and then counted, because other notices may lie between these. A count of 1 also
    // rules out a change told twice.
    auto heard = clients();
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "param_modify b parameter_order"), 1);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "param_modify a parameter_units"), 1);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "param_modify a parameter_qorval"), 0);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "param_modify a parameter_liveval"), 0);
    // The record is taken out of its owner's storage before it is freed, so the owner is not left
    // holding a dead pointer.
    object_obex_chuck(a->owner, S("_parameter"));
    object_free(a);
    EXPECT_EQ(clients(), (std::vector<std::string>{"param_remove a"})) << "told once";
    EXPECT_EQ(listed(), (std::vector<std::string>{"b"})) << "the hub forgot the freed record";
}

// A freed record is announced gone once and leaves both lists, whether it
// came after the last gather, was gathered, or is also in a spare table.
TEST_F(HubControl, AFreedRecordIsToldGoneOnceAndLeavesBothLists) {
    struct Case {
        const char *what;
        bool gathered, spare;
    };
    const Case cases[] = {
        {"added since the last gather", false, false},
        {"gathered and indexed", true, false},
        {"gathered into the spare table too", true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a patcher of its own, with p pointed at it for the length of the case, so
        // the fixture's helpers work on the new hub.
        object *device = patcher();
        object *saved = p;
        p = device;
        listen();
        param_object *keep = param(Spec{"keep", 1});
        param_object *gone = param(Spec{"gone", 2});
        if (c.gathered)
            gather_swap();
        // A gather without a swap fills the spare table, so the record about to be freed stands in
        // both.
        if (c.spare)
            call("gather", qlong{0});
        clients();
        object_obex_chuck(gone->owner, S("_parameter"));
        object_free(gone);
        EXPECT_EQ(clients(), (std::vector<std::string>{"param_remove gone"}));
        EXPECT_EQ(listed(), (std::vector<std::string>{"keep"}));
        // Both tables are walked, the current and the spare. Pointers are compared and not
        // followed, so a leftover one fails the check without being read.
        for (param_hub_data *d : {&rec()->a, &rec()->b})
            for (object *o : qor::hub::items_of(d->list))
                EXPECT_EQ(o, &keep->ob);
        // The lists still follow what comes next.
        param(Spec{"next", 0});
        EXPECT_EQ(listed(), (std::vector<std::string>{"next", "keep"}));
        // Freed and nulled here because the next round's listen() overwrites the pointer.
        object_free(client_);
        client_ = nullptr;
        p = saved;
    }
}

TEST_F(HubControl, FocusGoesToOneRecordAndTheDeviceHearsItsIndex) {
    host::make_device(p, "liveowner");
    param_object *a = param(Spec{"a"});
    // The gather gives h no index, so its focus cannot be told to the device as a number.
    param_object *h = param(Spec{"h", 1, PARAM_TYPE_FLOAT, 1});
    gather_swap();
    heard();
    call("wantsfocus", &a->ob);
    EXPECT_EQ(a->focus, 1);
    EXPECT_EQ(rec()->focused, &a->ob);
    call("wantsfocus", &h->ob);
    EXPECT_EQ(a->focus, 0) << "the previous focus is cleared first";
    EXPECT_EQ(h->focus, 1);
    EXPECT_EQ(heard(), (std::vector<std::string>{"focus 0", "deviceselected"}))
        << "a record without an index selects the device";
    call("unselectdevice");
    EXPECT_EQ(h->focus, 0);
    EXPECT_EQ(rec()->focused, nullptr);
    call("wantsfocus", &a->ob);
    set(a, "parameter_bogus", "1");
    EXPECT_EQ(rec()->focused, nullptr) << "a record gone stale loses the focus";
    // One message in all since the last reading, which covers the unselect, the new focus and its
    // loss.
    EXPECT_TRUE(heard().size() == 1);
}

TEST_F(HubControl, AClickedBoxSelectsTheDeviceUnlessItTakesFocusItself) {
    host::make_device(p, "liveowner");
    with_view();
    param_object *a = param(Spec{"a"});
    gather_swap();
    heard();
    struct Case {
        const char *what;
        // A function and not a finished box, so each box is made when its own case runs.
        std::function<object *()> box;
        bool focus_kept;
        std::vector<std::string> heard;
    };
    // The box around the parameter's object, looked up from the object itself.
    void *owner_box = nullptr;
    object_obex_lookup(a->owner, S("#B"), &owner_box);
    const std::vector<Case> cases = {
        {"a parameter-enabled interface object that takes focus",
         [&] { return uibox(p, true, true); }, true, {}},
        {"an interface object taking focus that is no parameter",
         [&] { return uibox(p, true, false); }, false, {"deviceselected"}},
        {"an object that does not take focus: its view is selected",
         [&] { return uibox(p, false, false); }, false, {"view select", "deviceselected"}},
        {"a parameter's object box: the same",
         [&] { return static_cast<object *>(owner_box); }, false,
         {"view select", "deviceselected"}},
        {"no box at all", [] { return nullptr; }, false, {"deviceselected"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The click may have cleared the focus in the case before, so it is given anew, and the
        // message that causes is read away before the click.
        call("wantsfocus", &a->ob);
        heard();
        call("boxclicked", c.box());
        EXPECT_EQ(a->focus, c.focus_kept ? 1 : 0);
        EXPECT_EQ(heard(), c.heard);
    }
}

TEST_F(HubControl, DeviceStateBitsReachEveryRecordOnlyWhenTheyChange) {
    EXPECT_EQ(lcall("devicestate", qlong{0x2}, qlong{1}), 0) << "no table: only stored";
    param_object *a = param(Spec{"a"});
    param_object *b = param(Spec{"b"});
    gather_swap();
    listen();
    // The client is attached to each record as well as to the hub, so one change of state is
    // logged once per record.
    for (param_object *r : {a, b})
        object_attach_byptr(client_, r);
    EXPECT_EQ(lcall("devicestate", qlong{0x5}, qlong{1}), 0);
    // The third argument says whether the bits are set or cleared: 0x2 was stored before, and
    // setting 0x5 gives 0x7. Clearing 0x3 further down leaves 0x4.
    EXPECT_EQ(rec()->devicestate, 0x7u);
    EXPECT_EQ(clients(), (std::vector<std::string>{"devicestatechanged 7",
                                                   "devicestatechanged 7"}));
    EXPECT_EQ(lcall("devicestate", qlong{0x4}, qlong{1}), 0);
    EXPECT_EQ(clients(), (std::vector<std::string>{})) << "no change, no notice";
    EXPECT_EQ(lcall("devicestate", qlong{0x3}, qlong{0}), 0);
    EXPECT_EQ(rec()->devicestate, 0x4u);
    EXPECT_EQ(clients().size(), 2u);
    EXPECT_EQ(lcall("getdevicestate"), 0x4) << "without a device, the stored state";
}

TEST_F(HubControl, TheDevicesStateIsAskedWhenThereIsOne) {
    host::make_device(p, "qortilde_plugdevice");
    // This is what the test's host answers when the hub asks it for its state.
    host::log().devicestate = 0x30;
    EXPECT_EQ(lcall("getdevicestate"), 0x30);
    EXPECT_EQ(rec()->devicestate, 0x30u);
    object *other = patcher();
    host::make_device(other, "qortilde_plugdevice", 0);
    EXPECT_EQ(qor::hub_record(hub(other))->plugdevice, nullptr)
        << "a plug interface out of its context gives the hub no device";
}

TEST_F(HubControl, MappingModeReachesEveryBoxWithALearningAttributeNestedOrNot) {
    object *sub = subpatcher(p);
    // The box places sub inside p, which is how a walk from p comes to the inner box.
    box(p, sub);
    object *outer = uibox(p, false, false);
    object *inner = uibox(sub, false, false);
    param(Spec{"a"});
    call("enablemapping", qlong{1});
    EXPECT_EQ(reinterpret_cast<UIBox *>(outer)->learning, 1);
    EXPECT_EQ(reinterpret_cast<UIBox *>(inner)->learning, 1);
    call("enablemapping", qlong{0});
    EXPECT_EQ(reinterpret_cast<UIBox *>(outer)->learning, 0);
    EXPECT_EQ(reinterpret_cast<UIBox *>(inner)->learning, 0);
}

TEST_F(HubControl, FileReferencesApplyTheirPathAndTellTheDevice) {
    host::make_device(p, "liveowner");
    param_object *file = param(Spec{"sample", 0, PARAM_TYPE_FILE});
    param(Spec{"num"});
    gather_swap();
    heard();
    auto *owner = reinterpret_cast<record::Owner *>(file->owner);
    call("openfileref", "sample", "kick.wav", "Samples", "/s/kick.wav");
    EXPECT_EQ(file->fileref_displayname, S("kick.wav"));
    EXPECT_EQ(file->fileref_displaypath, S("Samples"));
    EXPECT_EQ(file->fileref_path, S("/s/kick.wav"));
    ASSERT_FALSE(owner->value->empty());
    EXPECT_EQ(atom_getsym(owner->value->data()), S("/s/kick.wav")) << "the object took the path";
    // One message, carrying the record's long name and the full path, not the two display texts.
    EXPECT_EQ(heard(), (std::vector<std::string>{"fileref_changed sample /s/kick.wav"}));
    call("filerefdecode_begin", "sample");
    // Starts at a value neither call would store, so a lookup that finds nothing shows up as a
    // failure.
    qlong flag = -1;
    object_obex_lookuplong(file, S("fileref_indecode"), &flag);
    EXPECT_EQ(flag, 1);
    call("filerefdecode_end", "sample");
    object_obex_lookuplong(file, S("fileref_indecode"), &flag);
    EXPECT_EQ(flag, 0);
    call("clearfileref", "sample");
    EXPECT_EQ(file->fileref_path, S(""));
    EXPECT_EQ(file->fileref_displayname, S(""));
    // Unknown names and numeric records change nothing.
    call("openfileref", "num", "a", "b", "c");
    call("clearfileref", "nope");
    // An arbitrary mark: for an unknown name the caller's variable has to stay as it was.
    qlong mode = 77;
    call("filerefdecodemode", "nope", &mode);
    EXPECT_EQ(mode, 77);
}

TEST_F(HubControl, EndOfAPresetRestoreIsKnownByItsContextNamingTheDevice) {
    object *device = host::make_device(p, "liveowner");
    EXPECT_EQ(lcall("is_in_endrestorepreset"), 0);
    eventcontext_begin(EVENTCONTEXT_PARAMETER, 0x10000905, device, nullptr);
    EXPECT_EQ(lcall("is_in_endrestorepreset"), 1);
    eventcontext_end();
    // The same kind and number as above but no device named, so the hub does not take it for its
    // own. Each context is ended before the next begins.
    eventcontext_begin(EVENTCONTEXT_PARAMETER, 0x10000905, nullptr, nullptr);
    EXPECT_EQ(lcall("is_in_endrestorepreset"), 0) << "another device's restore";
    eventcontext_end();
}

TEST_F(HubControl, RemotesAreFoundByBoxPath) {
    auto *r = host::make_remote(p, p, "r", 0);
    gather_swap();
    // Starts at 5 so that the -1 is seen to come from the call.
    qlong index = 5;
    call("getremoteindex", S("nowhere"), &index);
    EXPECT_EQ(index, -1);
    host::free_remote(p, r);
}

TEST_F(HubControl, AutomationStatesAreGatheredFromTheHostAfterASwap) {
    host::make_device(p, "liveowner");
    param_object *a = param(Spec{"a"});
    param_object *b = param(Spec{"b"});
    gather_swap();
    // The swap leaves the asking to the scheduler, so the states arrive when its queue is run. The
    // test's host answers ten times the index: 0 for a, 10 for b.
    sched_dequeue();
    EXPECT_EQ(a->automation_state, 0);
    EXPECT_EQ(b->automation_state, 10);
}

TEST_F(HubControl, AHostFreeingARecordWhileAnsweringStopsNothingAndReadsNoFreedRecord) {
    host::make_device(p, "liveowner");
    param(Spec{"a"});
    param_object *b = param(Spec{"b"});
    param_object *c = param(Spec{"c"});
    gather_swap();
    // Runs inside the hub's walk: while answering for index 0 it frees the record at index 1.
    // Setting b to null keeps it from being freed again.
    host::log().on_state = [&](qlong index) {
        if (index != 0 || !b)
            return;
        object_obex_chuck(b->owner, S("_parameter"));
        object_free(b);
        b = nullptr;
    };
    sched_dequeue();
    // The freed record leaves a hole and the others do not move up: c stays at index 2 and so gets
    // 20.
    EXPECT_EQ(indexed(), (std::vector<std::string>{"a", "-", "c"}));
    EXPECT_EQ(c->automation_state, 20);
}

TEST_F(HubControl, AHostFreeingTheWholeDeviceWhileAnsweringEndsTheWalk) {
    // A patcher apart from p, since this one is freed in the middle of the test.
    object *device = patcher();
    host::make_device(device, "liveowner");
    param(Spec{"a"}, device);
    param(Spec{"b"}, device);
    call_on(hub(device), "gather", qlong{0});
    call_on(hub(device), "swap");
    qlong asked = 0;
    // The first answer frees the device along with its hub. Two records were waiting, so a walk
    // that went on would raise the count to 2.
    host::log().on_state = [&](qlong) {
        if (asked++ == 0)
            free_now(device);
    };
    sched_dequeue();
    EXPECT_EQ(asked, 1) << "the walk stopped with its hub";
}

} // namespace
} // namespace qor::test::hubtest
