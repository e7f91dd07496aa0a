/*
** tests/objects/dictionary/dict_object_test.cpp
** The "dict" box: sharing by name, every message with what its outlets
** send and what it posts, the cold right inlet, renaming, the change
** notice its clients hear, and embedded contents saved and loaded back.
*/
#include "objects/dictionary/dict_fixture.h"

#include "qor/attr.h"
#include "qor/dictionary.h"
#include "qor/dictobj.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/patcher.h"
#include "qor/registry.h"

#include <string>

namespace {

using namespace qor::test::dictionaries;
using qor::test::PostCapture;

// Types messages into dict boxes in a patcher and checks what left their outlets, what was posted
// and what the dictionary then holds. Recorders add each output to heard with the outlet's number
// in front, and take empties that list, so a comparison covers only what was sent since the last
// take. Boxes of one name share a dictionary, so each test uses names of its own. The later tests
// also look from outside: a small client class counts notices from the dictionary and the patcher,
// and the saving and value tests call methods on the box and its object directly.
class DictObject : public DictFixture {};

// One message with the exact output expected of it. A step without posted must post nothing at
// all, so leaving it out is a check too.
struct Step {
    const char *message;
    Log sent;
    const char *posted = nullptr; // a fragment of the one line posted, if any
};

TEST_F(DictObject, MessagesAnswerFromTheirOutlets) {
    object *x = make("dict dict_object_messages");
    ASSERT_NE(x, nullptr);
    // The steps run in order on one box and build on each other, so moving one changes what later
    // ones expect. "set list 1 2 3" and "set list[1] 9" lead to "1 9 3", and x grows from 4 to "4
    // 5" to four values. "parse" replaces the contents, which is why "getkeys" then answers "name
    // age" without a, list or x.
    const std::vector<Step> steps = {
        {"bang", {"1: dictionary dict_object_messages"}},
        {"set a::b 1", {}, "no dictionary named a, cannot access values"},
        {"replace a::b 1", {}},
        {"get a::b", {"2: a::b 1"}},
        {"set list 1 2 3", {}},
        {"set list[1] 9", {}},
        {"get list", {"2: list 1 9 3"}},
        {"get list[5]", {}, "index out of range for key list[5]"},
        {"set list[7] 1", {}, "index out of range for key list"},
        {"set list[0] 1 2", {}, "wrong number of values for setting array member list"},
        {"append x 4", {}},
        {"append x 5", {}},
        {"get x", {"2: x 4 5"}},
        {"append x 6 7", {}},
        {"getsize x", {"2: x 4"}},
        {"gettype x", {"2: x array"}},
        {"gettype a", {"2: a dictionary"}},
        {"gettype nothing_here", {}},
        {"contains a::b", {"3: int 1"}},
        {"contains a::zz", {"3: int 0"}},
        {"contains nowhere::zz", {"3: int 0"}},
        {"set s", {}},
        {"get s", {"2: s "}},
        {"get a", {}},  // checked below: the nested dictionary by name
        {"remove s", {}},
        {"remove s", {}, "failed to remove key named 's'"},
        {"getkeys", {"3: a list x"}},
        {"getkeys 1", {"3: a list x"}},
        {"parse name : Jo age : 42", {}},
        {"get age", {"2: age 42"}},
        {"getkeys", {"3: name age"}},
        {"setparse inner k : v", {}},
        {"get inner::k", {"2: inner::k v"}},
        {"clear", {}},
        {"getkeys", {}},
        {"clone dict_object_messages", {}, "cannot clone dictionary 'dict_object_messages' to itself."},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.message);
        // A new capture for each step, so a line posted by one step is not charged to the next.
        PostCapture posts;
        send(x, s.message);
        const Log sent = take();
        // The nested dictionary is sent under a generated name that the table cannot hold, so only
        // the start of the line is compared.
        if (std::string(s.message) == "get a") {
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].rfind("2: a dictionary u", 0), 0u) << sent[0];
            continue;
        }
        EXPECT_EQ(sent, s.sent);
        if (s.posted)
            EXPECT_TRUE(posts.contains(s.posted)) << s.posted;
        else if (!posts.lines().empty())
            ADD_FAILURE() << "posted: " << posts.lines()[0].text;
    }
}

// The same kinds of message post a line in the table above when "quiet" is off: index 4 lies
// beyond the two values of l, and "nothing" is no key.
TEST_F(DictObject, QuietSilencesOutOfRangeAndRemove) {
    object *x = make("dict dict_object_quiet @quiet 1");
    ASSERT_NE(x, nullptr);
    PostCapture posts;
    send(x, "set l 1 2");
    send(x, "get l[4]");
    send(x, "remove nothing");
    EXPECT_TRUE(posts.lines().empty());
}

TEST_F(DictObject, BoxesOfOneNameShareAndTheRightInletStaysCold) {
    object *a = make("dict dict_object_shared");
    object *b = make("dict dict_object_shared");
    object *src = make("dict dict_object_source");
    ASSERT_TRUE(a && b && src);
    send(a, "set k 7");
    // Drops whatever "set" may have sent, so the next take holds only b's answer.
    take();
    send(b, "get k");
    EXPECT_EQ(take(), (Log{"2: k 7"}));
    send(b, "bang");
    EXPECT_EQ(take(), (Log{"1: dictionary dict_object_shared"}));

    send(src, "set other 1");
    // Inlet 1 is the right one, counted from 0. The message reaches it through inlet_nth instead
    // of going to the object itself.
    send(a, "dictionary dict_object_source", 1);
    EXPECT_EQ(take(), Log{}) << "the right inlet clones without sending";
    // Asked of b to show that a's clone went into the shared dictionary. The answer lacks k, so
    // cloning replaces the contents and does not merge them.
    send(b, "getkeys");
    EXPECT_EQ(take(), (Log{"3: other"}));
    // The left inlet clones as well, but then sends on the box's own name and not that of the
    // source.
    send(a, "dictionary dict_object_source");
    EXPECT_EQ(take(), (Log{"1: dictionary dict_object_shared"}));

    // Renaming swaps dictionaries and carries nothing over.
    object_attr_setsym(a, gensym("name"), gensym("dict_object_renamed"));
    // Box a now holds the dictionary of the new name, which is empty, and "getkeys" on an empty
    // dictionary sends nothing.
    send(a, "getkeys");
    EXPECT_EQ(take(), Log{});
    send(b, "getkeys");
    EXPECT_EQ(take(), (Log{"3: other"}));
}

TEST_F(DictObject, GetnamesLeavesOutUniqueNamesUnlessAsked) {
    object *x = make("dict dict_object_names");
    object *unnamed = make("dict");
    ASSERT_TRUE(x && unnamed);
    // A box without a name argument is given a unique name, which is what "getnames" filters out.
    symbol *unique = object_attr_getsym(unnamed, gensym("name"));
    ASSERT_TRUE(symbol_is_unique(unique));
    send(x, "getnames");
    const Log named = take();
    ASSERT_EQ(named.size(), 1u);
    // The answer is searched and not compared whole, since it may also list dictionaries made
    // elsewhere in the process.
    EXPECT_NE(named[0].find("dict_object_names"), std::string::npos);
    EXPECT_EQ(named[0].find(unique->name), std::string::npos);
    send(x, "getnames 1");
    const Log all = take();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_NE(all[0].find(unique->name), std::string::npos);
}

// A client of a dictionary, counting the notices it hears.
struct Client {
    // The object header has to come first, because the runtime handles a Client through a pointer
    // to its start.
    object ob;
    // The test compares exact counts, so both counters must start at zero when object_alloc
    // returns.
    int modified;
    int dirtied;
};

// One method serves both attachments. A dictionary tells of a change with "modified", and a
// patcher with "attr_modified", whose data is the attribute that changed. Symbols are unique for
// their text, so comparing pointers is enough.
void client_notify(Client *x, symbol *, symbol *msg, void *, void *data) {
    if (msg == gensym("modified"))
        x->modified++;
    // The attribute is asked for its name so that changes to other patcher attributes are not
    // counted, and data is checked first because it is used as an object.
    if (msg == gensym("attr_modified") && data &&
        static_cast<symbol *>(object_method(data, gensym("getname"))) == gensym("dirty"))
        x->dirtied++;
}

// The static is initialised once, so the client and the watcher share one class and it is
// registered a single time.
qorclass *client_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("dict_test_client", nullptr, nullptr, sizeof(Client), nullptr, 0);
        class_addmethod(k, qor::as_method(client_notify), "notify", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

TEST_F(DictObject, ChangesReachClientsAndAnEmbeddingBoxDirtiesItsPatcher) {
    object *x = make("dict dict_object_notice @embed 1");
    ASSERT_NE(x, nullptr);
    auto *client = static_cast<Client *>(object_alloc(client_class()));
    // The lookup retains the dictionary, which keeps it alive until the release at the end of the
    // test.
    dictionary *d = dictobj_findregistered_retain(gensym("dict_object_notice"));
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(object_attach_byptr_register(client, d, gensym("dictionary")), QERR_NONE);
    // The patcher derives "dirty" from its undo serials; what the box can
    // do is mark it, which the patcher's listeners hear.
    auto *watcher = static_cast<Client *>(object_alloc(client_class()));
    ASSERT_EQ(object_attach_byptr_register(watcher, p, gensym("nobox")), QERR_NONE);
    send(x, "set k 1");
    EXPECT_EQ(client->modified, 1);
    EXPECT_EQ(watcher->dirtied, 1);
    // With "embed" off the same kind of change must leave the watcher's count at 1.
    object_attr_setlong(x, gensym("embed"), 0);
    send(x, "set k 2");
    EXPECT_EQ(watcher->dirtied, 1) << "only an embedding box marks its patcher";
    // Detached before it is freed, so the patcher does not go on notifying memory that is gone.
    object_detach_byptr(watcher, p);
    object_free(watcher);
    send(x, "replace deep::er 2");
    EXPECT_GE(client->modified, 2) << "the own dictionary's clients hear a nested change too";
    object_detach_byptr(client, d);
    object_free(client);
    dictobj_release(d);
}

TEST_F(DictObject, EmbeddedContentsComeBackWithTheBox) {
    object *x = make("dict dict_object_embed @embed 1");
    ASSERT_NE(x, nullptr);
    send(x, "set k 5");
    // The box is found through the object's "#B" entry, because saving goes through the box while
    // make returns the object inside it.
    object *box = nullptr;
    object_obex_lookup(x, gensym("#B"), reinterpret_cast<void **>(&box));
    ASSERT_NE(box, nullptr);
    dictionary *saved = dictionary_new();
    object_method(box, gensym("appendtodictionary"), saved);
    ASSERT_TRUE(dictionary_entryisdictionary(saved, gensym("data")));
    // Loaded back into another patcher under a name no one holds now.
    dictionary_appendstring(saved, gensym("text"), "dict dict_object_embed_back @embed 1");
    // Under the old name the new box would share x's living dictionary and answer "get k" with 5
    // even if nothing had been loaded from the saved data.
    object *q = patcher();
    object *again = qor::test::make_box(q, saved);
    ASSERT_NE(again, nullptr);
    object *y = jbox_get_object(again);
    ASSERT_NE(y, nullptr);
    // The box was not built by the fixture's make, so its outlets get their recorders here.
    listeners.listen(y);
    send(y, "get k");
    EXPECT_EQ(take(), (Log{"2: k 5"}));

    // Without "embed" nothing is saved.
    object_attr_setlong(x, gensym("embed"), 0);
    dictionary *plain = dictionary_new();
    object_method(box, gensym("appendtodictionary"), plain);
    EXPECT_FALSE(dictionary_hasentry(plain, gensym("data")));
    object_free(plain);
}

TEST_F(DictObject, AssistanceAndValueOf) {
    object *x = make("dict dict_object_assist");
    ASSERT_NE(x, nullptr);
    char text[512] = "";
    // The first number chooses inlets (1) or outlets (2) and the second is the index counted from
    // 0, so this asks about the right inlet.
    object_method(x, gensym("assist"), nullptr, reinterpret_cast<void *>(1), reinterpret_cast<void *>(1), text);
    EXPECT_STREQ(text, "dictionary input clones but does not send");
    object_method(x, gensym("assist"), nullptr, reinterpret_cast<void *>(2), reinterpret_cast<void *>(3), text);
    EXPECT_STREQ(text, "list of dictionaries in response to 'getnames' message");
    qlong n = 0;
    atom *v = nullptr;
    // The value is an array the caller frees. Its one atom carries the dictionary itself and not
    // its name, as the pointer comparison below shows.
    ASSERT_EQ(object_getvalueof(x, &n, &v), QERR_NONE);
    ASSERT_EQ(n, 1);
    dictionary *own = dictobj_findregistered_retain(gensym("dict_object_assist"));
    EXPECT_EQ(v[0].a_w.w_obj, &own->d_ob);
    sysmem_freeptr(v);
    dictionary *other = dictionary_fromjson(R"({"z": 1})");
    atom a;
    atom_setobj(&a, other);
    // Setting the value copies the contents into the box's own dictionary and sends its name. The
    // own pointer stays valid and gains z, and the test still frees other itself.
    object_setvalueof(x, 1, &a);
    EXPECT_EQ(take(), (Log{"1: dictionary dict_object_assist"}));
    EXPECT_TRUE(dictionary_hasentry(own, gensym("z")));
    object_free(other);
    dictobj_release(own);
}

} // namespace
