// Named connections: clients threaded through their own next fields hear
// the server arrive and leave, servers of another class are refused, and
// the connection lasts until its server leaves with no client listed.
#include "tests/core/registry_fixtures.h"

#include "qor/object.h"
#include "qor/through.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace qor::test;

// Runs a small connection protocol end to end and checks both who is told and when the connection
// goes away. The three handlers feed one formatter, which appends to the log that its Client
// points at, so a test reads the order of delivery across clients from a single vector. The
// fixture supplies clients, servers and the name they meet under, and frees in TearDown what it
// handed out. A test that reads the log in stages has to clear it between them.
struct Client {
    object ob;
    Client *next;
    std::vector<std::string> *log;
    const char *name;
};

// An entry reads "a:newserver". A null server adds "(none)" and a non-null arg adds " arg", so
// comparing the strings also checks both pointers.
void client_heard(Client *x, const char *what, object *server, void *arg) {
    x->log->push_back(std::string(x->name) + ":" + what + (server ? "" : "(none)") +
                      (arg ? " arg" : ""));
}
void client_newserver(Client *x, object *server, void *arg) {
    client_heard(x, "newserver", server, arg);
}
void client_freeserver(Client *x, object *server, void *arg) {
    client_heard(x, "freeserver", server, arg);
}
void client_ping(Client *x, object *server, void *arg) { client_heard(x, "ping", server, arg); }

// Hands back both the address of the next field, through slot, and its present value, so the
// caller can relink the list as well as walk it.
void *client_next(void *client, void ***slot) {
    auto *x = static_cast<Client *>(client);
    *slot = reinterpret_cast<void **>(&x->next);
    return x->next;
}

qorclass *client_class() {
    // Made on the first call and shared by the later tests, so the class name is used for one
    // class_new only.
    static qorclass *c = [] {
        qorclass *k =
            class_new("connection_test_client", nullptr, nullptr, sizeof(Client), nullptr, 0);
        class_addmethod(k, M(client_newserver), "newserver", ATOM_CANT, 0);
        class_addmethod(k, M(client_freeserver), "freeserver", ATOM_CANT, 0);
        class_addmethod(k, M(client_ping), "ping", ATOM_CANT, 0);
        return k;
    }();
    return c;
}

class NamedConnection : public testing::Test {
protected:
    std::vector<std::string> log;
    std::string name = fresh_name("conn");
    qorclass *serverkind = listener_class("conn_server");
    std::vector<void *> made;

    Client *client(const char *label) {
        auto *x = static_cast<Client *>(object_alloc(client_class()));
        x->next = reinterpret_cast<Client *>(0x1); // a client's field need not start clean
        x->log = &log;
        x->name = label;
        made.push_back(x);
        return x;
    }
    object *server(qorclass *c = nullptr) {
        auto *x = static_cast<object *>(object_alloc(c ? c : serverkind));
        made.push_back(x);
        return x;
    }
    symbol *servername() { return class_nameget(serverkind); }
    // The connection hangs on the symbol made of the name plus ".connect"; a null thing means that
    // no connection is left.
    object *bound() { return gensym((name + ".connect").c_str())->thing; }
    void TearDown() override {
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            object_free(*it);
    }
};

TEST_F(NamedConnection, SecondServerIsAnnouncedAfterTheFirstLeaves) {
    object *s1 = server();
    connection_server(s1, name.c_str());
    Client *a = client("a"), *b = client("b");
    EXPECT_EQ(connection_client(&a->ob, name.c_str(), servername(), client_next), s1);
    EXPECT_EQ(connection_client(&b->ob, name.c_str(), servername(), client_next), s1);
    EXPECT_TRUE(log.empty());

    object *s2 = server();
    connection_server(s2, name.c_str());
    // Both clients hear the old server go before either hears of the new one.
    EXPECT_EQ(log, (std::vector<std::string>{"a:freeserver", "b:freeserver", "a:newserver",
                                             "b:newserver"}));
    log.clear();
    int data = 0;
    connection_send(s1, name.c_str(), gensym("ping"), &data); // no longer the server
    EXPECT_TRUE(log.empty());
    connection_send(s2, name.c_str(), gensym("ping"), &data);
    EXPECT_EQ(log, (std::vector<std::string>{"a:ping arg", "b:ping arg"}));

    log.clear();
    connection_delete(&a->ob, name.c_str());
    connection_delete(s2, name.c_str());
    // The entry lacks "(none)", so b was still given a server pointer while s2 was leaving.
    EXPECT_EQ(log, std::vector<std::string>{"b:freeserver"})
        << "told while the server is still known";
    ASSERT_NE(bound(), nullptr) << "a client is still listed";
    connection_delete(&b->ob, name.c_str());
    connection_server(s1, name.c_str());
    connection_delete(s1, name.c_str());
    EXPECT_EQ(bound(), nullptr);
}

TEST_F(NamedConnection, ClientBeforeServerWaitsForIt) {
    Client *a = client("a");
    EXPECT_EQ(connection_client(&a->ob, name.c_str(), servername(), client_next), nullptr);
    EXPECT_NE(bound(), nullptr);
    object *s = server();
    connection_server(s, name.c_str());
    EXPECT_EQ(log, std::vector<std::string>{"a:newserver"});
    connection_delete(&a->ob, name.c_str());
    connection_delete(s, name.c_str());
    EXPECT_EQ(bound(), nullptr);
}

TEST_F(NamedConnection, ServerOfAnotherClassIsRefused) {
    object *s = server();
    connection_server(s, name.c_str());
    Client *a = client("a");
    // Refusal gives -1, distinct from the nullptr that a client gets while it waits for a server.
    EXPECT_EQ(connection_client(&a->ob, name.c_str(), gensym("some_other_class"), client_next),
              reinterpret_cast<void *>(-1));
    // A listed client would log a freeserver and a newserver here, so an empty log shows the
    // refusal left nothing behind.
    object *s2 = server();
    connection_server(s2, name.c_str());
    EXPECT_TRUE(log.empty()) << "the refused client was not listed";
    connection_delete(s2, name.c_str());
    EXPECT_EQ(bound(), nullptr);
}

TEST_F(NamedConnection, LongNamesAreCut) {
    std::string longname(400, 'n');
    object *s = server();
    connection_server(s, longname.c_str());
    // Of the 400 characters 246 are kept; with the 8 of ".connect" the symbol has 254.
    EXPECT_NE(gensym((std::string(246, 'n') + ".connect").c_str())->thing, nullptr);
    connection_delete(s, longname.c_str());
}

} // namespace
