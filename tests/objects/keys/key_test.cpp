// The key listeners: one delivery reaches every "key" (or "keyup")
// object through the shared outlets, right to left, with the modifiers
// remapped and the silent bit, a zero character and a missing key code
// honoured; the event notifier hears every key first.
#include "objects/objects_entries.h"
#include "core/classes/class_record.h"
#include "runtime/application/interface/key_listeners.h"
#include "support/boot.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/eventcontext.h"
#include "qor/inout.h"
#include "qor/keyevents.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/registry.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One per outlet of a listener; each logs "<listener>.<outlet>=<value>".
struct Recorder {
    // Comes first, so the object pointer the fixture keeps and frees is also the Recorder's
    // address.
    object ob;
    // Borrowed from the fixture, which frees the recorders in TearDown while its log still exists.
    std::vector<std::string> *log;
    // The listener's position when it was made. It is not renumbered when an earlier listener is
    // freed, so "1." lines still mean the second one.
    int listener;
    int index;
};

void recorder_int(Recorder *x, qlong v) {
    x->log->push_back(std::to_string(x->listener) + "." + std::to_string(x->index) + "=" +
                      std::to_string(v));
}

qorclass *recorder_class() {
    // Built on the first call and shared by all later ones, so recorders made in different tests
    // have one class.
    static qorclass *c = [] {
        qorclass *k =
            class_new("key_test_recorder", nullptr, nullptr, sizeof(Recorder), nullptr, 0);
        class_addmethod(k, qor::as_method(recorder_int), "int", ATOM_LONG, 0);
        return k;
    }();
    return c;
}

struct NotifyClient {
    object ob;
    std::vector<std::string> *log;
};

// Reads data as four words in the order character, key code, modifiers, picode, and needs at least
// that many behind the pointer. A press of 97 with key code 12 is logged as "key 97 12 512 65"
// when its modifiers are 512.
void client_notify(NotifyClient *x, symbol *, symbol *message, void *, void *data) {
    const qlong *w = static_cast<const qlong *>(data);
    x->log->push_back(std::string(message->name) + " " + std::to_string(w[0]) + " " +
                      std::to_string(w[1]) + " " + std::to_string(w[2]) + " " +
                      std::to_string(w[3]));
}

class KeyListeners : public ::testing::Test {
protected:
    // Runs before each test, so in one process the initialisers are called repeatedly and have to
    // bear it.
    void SetUp() override {
        qor::test::boot();
        global_eventnotifier_init();
        key_initclass();
        keyup_initclass();
    }
    void TearDown() override {
        // Listeners go first because their outlets are connected to the recorders, which must
        // outlive them.
        for (object *x : listeners)
            object_free(x);
        for (object *r : recorders)
            object_free(r);
    }
    // Makes a box and hangs one recorder on each of its four outlets. The fixture owns both; a
    // test that frees a listener itself must also take it out of the vector. The check inside is
    // an EXPECT since gtest's ASSERT needs a function returning void.
    object *listen(const char *classname) {
        auto *x = static_cast<object *>(object_new(gensym("box"), gensym(classname)));
        EXPECT_NE(x, nullptr);
        // Taken before the push, so the first listener is 0.
        const int n = static_cast<int>(listeners.size());
        listeners.push_back(x);
        for (int i = 0; i < 4; ++i) {
            auto *r = static_cast<Recorder *>(object_alloc(recorder_class()));
            r->log = &log;
            r->listener = n;
            r->index = i;
            recorders.push_back(&r->ob);
            outlet_add(outlet_nth(x, i), r);
        }
        return x;
    }

    std::vector<object *> listeners, recorders;
    std::vector<std::string> log;
};

TEST_F(KeyListeners, OneKeyPressIsOutputRightToLeftWithTheModifiersRemapped) {
    listen("key");
    // 768 is 256 + 512 and 7168 is 1024 + 2048 + 4096. Only a zero character and a key code of -1
    // mute their outlets: a picode of -1 is still sent. The silent bit mutes all four.
    const struct {
        qlong character, keycode, modifiers, picode;
        std::vector<std::string> expected;
    } cases[] = {
        {97,
         12,
         KEYEVENT_MOD_COMMAND | KEYEVENT_MOD_SHIFT,
         65,
         {"0.3=65", "0.2=768", "0.1=12", "0.0=97"}},
        {98,
         11,
         KEYEVENT_MOD_CAPSLOCK | KEYEVENT_MOD_OPTION | KEYEVENT_MOD_CONTROL,
         66,
         {"0.3=66", "0.2=7168", "0.1=11", "0.0=98"}},
        {99, 8, 16 | 64 | 1024, 67, {"0.3=67", "0.2=0", "0.1=8", "0.0=99"}}, // bits with no meaning
        {0, 36, 0, -1, {"0.3=-1", "0.2=0", "0.1=36"}},                       // no character
        {120, -1, 0, 88, {"0.3=88", "0.2=0", "0.0=120"}},                    // no key code
        {97, 12, KEYEVENT_MOD_SILENT | KEYEVENT_MOD_COMMAND, 65, {}},
    };
    for (const auto &c : cases) {
        log.clear();
        // The answer is 1 even for the silent key, so it does not tell whether anything was
        // output.
        EXPECT_EQ(qor_unicodekeydown(c.character, c.keycode, c.modifiers, c.picode), 1);
        EXPECT_EQ(log, c.expected) << "modifiers " << c.modifiers;
    }
}

TEST_F(KeyListeners, EveryListenerHearsAndPressesAndReleasesStayApart) {
    listen("key");
    listen("key");
    listen("keyup");
    qor_unicodekeydown(97, 0, 0, 65);
    // Each listener hears the whole event right to left; which listener
    // hears an outlet first is the connection order's business.
    EXPECT_EQ(log.size(), 8u);
    // Picks one listener's lines by their prefix and cuts the two characters off, which works
    // while listener numbers have a single digit. That leaves the order within a listener checked
    // and the order between them open.
    for (const char *n : {"0.", "1."}) {
        std::vector<std::string> one;
        for (const std::string &line : log)
            if (line.rfind(n, 0) == 0)
                one.push_back(line.substr(2));
        EXPECT_EQ(one, (std::vector<std::string>{"3=65", "2=0", "1=0", "0=97"})) << n;
    }
    log.clear();
    qor_unicodekeyup(97, 0, 0, 65);
    EXPECT_EQ(log, (std::vector<std::string>{"2.3=65", "2.2=0", "2.1=0", "2.0=97"}));

    // A freed listener leaves the others hearing and nothing dangling.
    object_free(listeners[0]);
    // Taken out of the vector, or TearDown would free it a second time. Its recorders stay and are
    // freed there.
    listeners.erase(listeners.begin());
    log.clear();
    qor_unicodekeydown(98, -1, 0, 66);
    EXPECT_EQ(log, (std::vector<std::string>{"1.3=66", "1.2=0", "1.0=98"}));
}

// The client attaches to the notifier directly, while a "key" listener stands by so that an empty
// log proves the outlets were held back.
TEST_F(KeyListeners, TheNotifierHearsEveryKeyEvenSilentOnesOrAnnounceOnly) {
    qorclass *cc = class_new("key_test_client", nullptr, nullptr, sizeof(NotifyClient), nullptr, 0);
    class_addmethod(cc, qor::as_method(client_notify), "notify", ATOM_CANT, 0);
    class_register(gensym("nobox"), cc);
    auto *client = static_cast<NotifyClient *>(object_alloc(cc));
    std::vector<std::string> heard;
    client->log = &heard;
    object *notifier = gensym("##eventnotifier##")->thing;
    ASSERT_EQ(object_attach_byptr_register(client, notifier, gensym("nobox")), 0);
    listen("key");

    qor_unicodekeydown(97, 12, KEYEVENT_MOD_SILENT, 65);
    EXPECT_TRUE(log.empty());
    // Announce-only stops the output as the silent bit does, yet the call still answers 1.
    EXPECT_EQ(qor_unicodekeydown_flags(98, 11, 0, 66, KEYEVENT_FLAG_ANNOUNCE_ONLY), 1);
    EXPECT_TRUE(log.empty());
    qor_unicodekeyup(99, 10, 2, 67);
    // The notifier passes the modifiers as they came in: 512 and 2 arrive unchanged, where an
    // outlet would have received the remapped value.
    EXPECT_EQ(heard,
              (std::vector<std::string>{"key 97 12 512 65", "key 98 11 0 66", "keyup 99 10 2 67"}));
    // Detached before it is freed, so the notifier, which lives on, keeps no pointer to a dead
    // client.
    object_detach_byptr(client, notifier);
    object_free(client);
}

TEST_F(KeyListeners, OutletTextsNoInletAndTheKeyboardMark) {
    const struct {
        const char *classname;
        const char *texts[4];
    } kinds[] = {
        {"key",
         {"ASCII Code of Key Pressed", "Platform-Specific Keyboard Code of Key Pressed",
          "Modifier Keys of Key Pressed", "Platform-Independent Keyboard Code of Key Pressed"}},
        {"keyup",
         {"ASCII Code of Key Released", "Platform-Specific Keyboard Code of Key Released",
          "Modifier Keys of Key Released", "Platform-Independent Keyboard Code of Key Released"}},
    };
    for (const auto &k : kinds) {
        SCOPED_TRACE(k.classname);
        object *x = listen(k.classname);
        for (qlong i = 0; i < 4; ++i) {
            // Filled beforehand so that a method that writes nothing can be told from one that
            // writes an empty text.
            char text[512] = "unchanged";
            // The first number selects the side, 2 for outlets and 1 for inlets, and the second
            // the index. Both travel as pointers because the call takes untyped arguments.
            object_method(x, gensym("assist"), nullptr, reinterpret_cast<void *>(2),
                          reinterpret_cast<void *>(i), text);
            EXPECT_STREQ(text, k.texts[i]) << "outlet " << i;
        }
        char inlet_text[512] = "unchanged";
        object_method(x, gensym("assist"), nullptr, reinterpret_cast<void *>(1), nullptr,
                      inlet_text);
        EXPECT_STREQ(inlet_text, "unchanged") << "there is no inlet to describe";
        EXPECT_EQ(inlet_count(x), 0);

        qorclass *c = class_findbyname(gensym("box"), gensym(k.classname));
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->c_noinlet, 1);
        method_object *m = class_getmethod_object(c, gensym("(keyboard)"));
        ASSERT_NE(m, nullptr);
        // ATOM_CANT marks a method that takes untyped C arguments and cannot be reached by a
        // message from a patch.
        EXPECT_EQ(m->mo_entry.m_type[0], ATOM_CANT);
        EXPECT_EQ(object_attr_getlong(m, gensym("documentable")), 1);
        EXPECT_NE(object_method(x, gensym("(keyboard)")), nullptr);
    }
}

TEST(KeyDelivery, WithoutAnyListenerNothingIsOutputAndTheAnswerIsZero) {
    qor::test::boot();
    // The outlets are shared by the whole process and may be left set by earlier tests, so all
    // four are put aside and nulled to imitate a state with no listener.
    outlet **presses = qor::key_shared_outlets(false);
    outlet *saved[4];
    for (int i = 0; i < 4; ++i) {
        saved[i] = presses[i];
        presses[i] = nullptr;
    }
    // An EXPECT, so that the saved outlets are put back even when it fails.
    EXPECT_EQ(qor_unicodekeydown(97, 0, 0, 65), 0);
    for (int i = 0; i < 4; ++i)
        presses[i] = saved[i];
    // Five input bits become five other flags, 7936 in sum. The test checks them together and so
    // does not show which bit turns into which.
    EXPECT_EQ(qor::key_listener_modifiers(1 | 2 | 4 | 8 | 256), 256 | 512 | 4096 | 2048 | 1024);
}

} // namespace
