// The browser model on a fixture index: a burst of queries evaluated once
// with time stepped by hand, results built from an owner's statement or
// its own rows, a category without owner, every row skipped, names with
// spaces, the base queries' order, and a model freed while armed.
#include "tests/browser/owners/owners_fixture.h"

#include "browser/model/browser_model.h"
#include "browser/owners/category_registry.h"
#include "browser/owners/owner_class.h"

#include "tests/runtime/runtime_fixture.h"

#include "qor/atom.h"
#include "qor/db.h"
#include "qor/registry.h"

namespace qor::test::model {
namespace {

using qor::owners::Owner;
using qor::owners::OwnerClassKind;
using qor::owners::OwnerObject;

// What the test owners were asked, in order.
std::vector<std::string> g_calls;

// Answers a statement over the fixture's rows of one folder, the search
// text bound; keeps rows whose name does not start with "skip".
class SqlOwner : public Owner {
public:
    // Hands out a pointer to a statement the owner itself holds, so the text and values stay
    // readable after this returns. The next query overwrites them.
    void query(symbol *text, dictionary *, const categoryowner_statement **sql) override {
        g_calls.push_back(std::string("query ") + text->name);
        // The folder is fixed to /m, so the fixture's n.txt in /n cannot turn up in a search. The
        // sort makes row numbers predictable, and the two selected columns reach filter as
        // record[0] and record[1].
        query_sql_.text = "SELECT _filename, _kind FROM _things WHERE _path = '/m' AND _filename LIKE ?"
                          " ORDER BY _filename";
        // The search text becomes a prefix pattern: "a" binds "a%" and finds alpha.png and
        // apricot.wav, while an empty text binds "%" and finds all four names in /m.
        query_sql_.values = {qor::db::BoundValue::of(std::string(text->name) + "%")};
        *sql = &query_sql_;
    }
    void filter(qlong row, qlong fields, char **record, dictionary *, const char **name, char *skip,
                dictionary **metadata, symbol **kind) override {
        g_calls.push_back("filter " + std::to_string(row) + " " + std::to_string(fields));
        // A skipped row returns before name, kind and metadata are set, so the caller must look at
        // skip first.
        if (!strncmp(record[0], "skip", 4) || all_skipped) {
            *skip = 1;
            return;
        }
        // The text lives in a member because the caller reads it through a bare pointer after the
        // return. The next row replaces it, so it has to be taken over before filter runs again.
        display_ = std::string("shown ") + record[0];
        *name = display_.c_str();
        *kind = gensym(record[1]);
        // Just the first row carries metadata, so a test can tell a result with the key from one
        // without it. The owner keeps no pointer to the dictionary; the caller takes it on.
        if (row == 0) {
            *metadata = dictionary_new();
            dictionary_appendlong(*metadata, gensym("row"), row);
        }
    }
    // A null statement ends the series: indexes 0 and 1 give one, index 2 gives none, and the
    // model then goes on to finalize.
    void basequery(qlong index, const categoryowner_statement **sql) override {
        g_calls.push_back("basequery " + std::to_string(index));
        *sql = nullptr;
        if (index > 1)
            return;
        base_sql_.text = "SELECT _filename FROM _things WHERE _path = ? ORDER BY _filename";
        base_sql_.values = {qor::db::BoundValue::of(std::string(index == 0 ? "/m" : "/n"))};
        *sql = &base_sql_;
    }
    void baseresult(qlong index, qlong row, qlong fields, char **record) override {
        g_calls.push_back("baseresult " + std::to_string(index) + " " + std::to_string(row) + " " +
                          std::to_string(fields) + " " + record[0]);
    }
    void finalize() override { g_calls.push_back("finalize"); }
    // Static, because the model gets its owner through the registry and a test has no instance to
    // set it on. It outlasts a test, so SetUp puts it back to false.
    static inline bool all_skipped = false;
};

// Supplies its own rows of 120 fields: the model hands on at most 100.
class OwnRowsOwner : public Owner {
public:
    // The strings are finished before any pointer is taken. A push_back or a new value after that
    // could move the characters and leave fields pointing at freed memory.
    OwnRowsOwner() {
        for (int i = 0; i < 120; i++)
            texts.push_back("f" + std::to_string(i));
        texts[0] = "my file.txt";
        for (auto &t : texts)
            fields.push_back(t.data());
    }
    // With no statement to run, the model takes its rows from results and nthresult instead.
    void query(symbol *, dictionary *, const categoryowner_statement **sql) override { *sql = nullptr; }
    void results(qlong *count, qlong *n) override {
        *count = 2;
        *n = qlong(fields.size());
    }
    // The row number is ignored, so both rows are the same record and the test expects two equal
    // results.
    void nthresult(qlong, char ***record) override { *record = fields.data(); }
    void filter(qlong row, qlong n, char **record, dictionary *, const char **name, char *skip,
                dictionary **metadata, symbol **kind) override {
        // Writes down the field count, the last field within it and the state of the outputs on
        // entry. With the count cut to 100, record[99] is "f99", and "0 1 1" means skip was clear
        // and metadata and kind were null before the call.
        g_calls.push_back("filter " + std::to_string(row) + " " + std::to_string(n) + " " +
                          record[n - 1] + " " + std::to_string(*skip) + " " +
                          std::to_string(*metadata == nullptr) + " " + std::to_string(*kind == nullptr));
        *name = record[0];
        *kind = gensym("textfile");
    }
    std::vector<std::string> texts;
    // Points into texts, which must stay unchanged for as long as the owner lives.
    std::vector<char *> fields;
};

const OwnerClassKind kSqlKind{"model_test_sql_owner", 0, 0,
                              [](OwnerObject *, symbol *, symbol *) -> Owner * { return new SqlOwner; }};
// Differs from the kind above by the kResults flag, which goes with an owner that implements
// results and nthresult.
const OwnerClassKind kOwnRowsKind{"model_test_own_rows_owner", 0, qor::owners::kResults,
                                  [](OwnerObject *, symbol *, symbol *) -> Owner * { return new OwnRowsOwner; }};

// A client that keeps every "results" notice: the sender and the data.
struct Listener {
    // Must stay the first member: the runtime handles a Listener through a pointer to its object
    // header.
    object ob;
    // Borrowed from the fixture, and null or garbage until SetUp assigns it, so that has to happen
    // before the listener is attached to a model.
    std::vector<std::pair<object *, dictionary *>> *heard;
};
// The static local makes and registers the class on the first call; later tests get the same class
// back instead of registering it twice.
qorclass *listener_class() {
    static qorclass *c = [] {
        auto notify = [](Listener *x, symbol *, symbol *msg, object *sender, void *data) -> void * {
            // Other messages are let through unrecorded, so the length of heard is the number of
            // times results were announced.
            if (msg == gensym("results"))
                x->heard->push_back({sender, static_cast<dictionary *>(data)});
            return nullptr;
        };
        qorclass *k = class_new("model_test_listener", nullptr, nullptr, sizeof(Listener), nullptr, 0);
        // The plus sign turns the lambda, which captures nothing, into a plain function pointer
        // that can be stored as a method.
        class_addmethod(k, as_method(+notify), "notify", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

class BrowserModel : public RuntimeTest {
protected:
    // The order matters: the index is open and filled before a model can query it, the classes
    // exist before a category can ask for an owner, and the listener has its vector before it is
    // attached.
    void SetUp() override {
        RuntimeTest::SetUp();
        ASSERT_TRUE(qor::index::open(store.full("contentindex.db")));
        for (const char *name : {"alpha.png", "beta one.png", "skip me.png", "apricot.wav"})
            qor::index::query_bound(nullptr,
                                    "INSERT INTO _things (_filename, _path, _kind, _status)"
                                    " VALUES (?, '/m', ?, '')",
                                    {qor::db::BoundValue::of(std::string(name)),
                                     qor::db::BoundValue::of(std::string(strstr(name, ".wav") ? "audiofile" : "imagefile"))});
        // This row has no kind. It is reached by the base query for /n alone, so filter, which
        // makes a symbol of the kind, does not meet the null.
        qor::index::query_bound(nullptr,
                                "INSERT INTO _things (_filename, _path, _status) VALUES ('n.txt', '/n', '')",
                                {});
        qor::owners::owner_class_make(kSqlKind);
        qor::owners::owner_class_make(kOwnRowsKind);
        // The category a query names and the class that serves it have separate names; this
        // function joins them when an owner is first needed.
        categoryowner_register(gensym("model_test_sql"), [](symbol *k, symbol *ns) {
            return qor::owners::owner_new("model_test_sql_owner", k, ns);
        });
        categoryowner_register(gensym("model_test_own"), [](symbol *k, symbol *ns) {
            return qor::owners::owner_new("model_test_own_rows_owner", k, ns);
        });
        g_calls.clear();
        SqlOwner::all_skipped = false;
        model = browsermodel_new();
        ASSERT_NE(model, nullptr);
        listener = static_cast<Listener *>(object_alloc(listener_class()));
        listener->heard = &heard;
        object_attach_byptr(listener, model);
    }
    // A test that frees the model itself sets the pointer to null, which keeps it from being freed
    // twice here. The index closes last, after its users are gone.
    void TearDown() override {
        if (model)
            object_free(model);
        object_free(listener);
        qor::index::close();
        RuntimeTest::TearDown();
    }

    // The dictionary is freed right after sending although evaluation comes later, so a model that
    // held on to the caller's pointer would read freed memory in after().
    void send(const char *category, const char *text) {
        dictionary *q = dictionary_new();
        dictionary_appendsym(q, gensym("category"), gensym(category));
        dictionary_appendsym(q, gensym("text"), gensym(text));
        dictionary_appendsym(q, gensym("classnamespace"), gensym("box"));
        dictionary_appenddictionary(q, gensym("extra"), reinterpret_cast<object *>(dictionary_new()));
        object_method(model, gensym("query"), q);
        object_free(q); // the model keeps a clone
    }
    // Time moves on by ms, due clocks fire, and the main queue runs.
    void after(double ms) {
        // The three steps must keep this order: the clock has to be due before it is polled, and
        // its tick has to queue the evaluation before the queue is drained. Otherwise the
        // evaluation would wait for the next call.
        advance(ms);
        sched_poll(1);
        drain_queues();
    }
    static std::vector<std::string> rows(dictionary *results) {
        std::vector<std::string> out;
        qlong n = 0;
        atom *av = nullptr;
        // A missing dictionary or key gives a marker row, so a test can tell it from a result list
        // that is present but empty.
        if (!results || dictionary_getatoms(results, gensym("results"), &n, &av) != QERR_NONE)
            return {"<no results key>"};
        for (qlong i = 0; i < n; i++) {
            auto *r = static_cast<dictionary *>(atom_getobj(av + i));
            atom name;
            // The name is read as one atom holding one symbol, which is how "beta one.png" shows
            // that it was stored whole.
            dictionary_getatom(r, gensym("filename"), &name);
            symbol *kind = nullptr, *display = nullptr;
            dictionary_getsym(r, gensym("kind"), &kind);
            dictionary_getsym(r, gensym("displayname"), &display);
            // Relies on each result having a kind and a display name; a result without one would
            // dereference null here.
            std::string row = std::string(atom_getsym(&name)->name) + "|" + kind->name + "|" + display->name;
            if (dictionary_hasentry(r, gensym("metadata")))
                row += "|meta";
            out.push_back(row);
        }
        return out;
    }

    TempFolder store{"qor_model_index"};
    object *model = nullptr;
    Listener *listener = nullptr;
    std::vector<std::pair<object *, dictionary *>> heard;
};

// The delay counts from the last query. The second one is sent at 5 ms; at 14 ms it is 9 ms old
// and nothing has run, at 15.5 ms it is 10.5 ms old and has been evaluated. The first query, due
// earlier, leaves no trace in the calls.
TEST_F(BrowserModel, ABurstOfQueriesIsEvaluatedOnceForTheLast) {
    send("model_test_sql", "b");
    after(5);
    send("model_test_sql", "a");
    after(5);
    EXPECT_TRUE(g_calls.empty()) << "the second query restarted the delay";
    after(4);
    EXPECT_TRUE(heard.empty()) << "the clock's tick only defers the evaluation";
    after(1.5);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"query a", "filter 0 2", "filter 1 2"}));
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].first, model);
    // The notice carries the model's own results dictionary, not a copy.
    EXPECT_EQ(heard[0].second, browsermodel_results(model));
    EXPECT_EQ(rows(heard[0].second),
              (std::vector<std::string>{"alpha.png|imagefile|shown alpha.png|meta",
                                        "apricot.wav|audiofile|shown apricot.wav"}));
    after(50);
    EXPECT_EQ(heard.size(), 1u) << "evaluated again only on the next query";
}

TEST_F(BrowserModel, SkippedRowsTakeNoPlaceAndNamesKeepTheirSpaces) {
    send("model_test_sql", "");
    after(20);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(rows(heard[0].second),
              (std::vector<std::string>{"alpha.png|imagefile|shown alpha.png|meta",
                                        "apricot.wav|audiofile|shown apricot.wav",
                                        "beta one.png|imagefile|shown beta one.png"}));
    SqlOwner::all_skipped = true;
    send("model_test_sql", "");
    after(20);
    ASSERT_EQ(heard.size(), 2u);
    // An empty list here means the results key was found with no entries, since a missing key
    // would have given the marker row.
    EXPECT_TRUE(rows(heard[1].second).empty());
    EXPECT_NE(heard[1].second, nullptr);
}

// The first notice carries null because nothing has been evaluated successfully yet. After "al"
// has found alpha.png, the ownerless query announces the same dictionary again, and reading its
// rows shows it was not freed or emptied in between.
TEST_F(BrowserModel, WithoutAnOwnerThePreviousResultsAreAnnouncedAgain) {
    send("model_test_nobody", "a");
    after(20);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].second, nullptr);
    send("model_test_sql", "al");
    after(20);
    ASSERT_EQ(heard.size(), 2u);
    dictionary *first = heard[1].second;
    send("model_test_nobody", "a");
    after(20);
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[2].second, first);
    EXPECT_EQ(rows(first), std::vector<std::string>{"alpha.png|imagefile|shown alpha.png|meta"});
}

// The owner offers 120 fields, f0 to f119 with the first replaced by a name; the model passes a
// count of 100, so the last one seen is f99.
TEST_F(BrowserModel, AnOwnersOwnRowsWithAtMostAHundredFields) {
    send("model_test_own", "");
    after(20);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"filter 0 100 f99 0 1 1", "filter 1 100 f99 0 1 1"}));
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(rows(heard[0].second), (std::vector<std::string>{"my file.txt|textfile|my file.txt",
                                                               "my file.txt|textfile|my file.txt"}));
}

// Base queries run within the call itself, with no delay to step over. Row numbers start again at
// 0 for each index, and "skip me.png" is listed because base rows go to baseresult without passing
// filter.
TEST_F(BrowserModel, BaseQueriesRunInOrderThenFinalize) {
    object_method(model, gensym("basequery"), gensym("model_test_sql"), gensym("box"));
    EXPECT_EQ(g_calls, (std::vector<std::string>{
                           "basequery 0", "baseresult 0 0 1 alpha.png", "baseresult 0 1 1 apricot.wav",
                           "baseresult 0 2 1 beta one.png", "baseresult 0 3 1 skip me.png",
                           "basequery 1", "baseresult 1 0 1 n.txt", "basequery 2", "finalize"}));
    g_calls.clear();
    object_method(model, gensym("basequery"), gensym("model_test_nobody"), gensym("box"));
    EXPECT_TRUE(g_calls.empty());
}

// Covers both waiting states. First the model is freed while its clock is still running; then a
// new one is freed after the clock has ticked but before the queue is drained. In either case a
// leftover call would reach a freed object.
TEST_F(BrowserModel, AModelFreedWhileArmedOrDeferredRunsNothing) {
    send("model_test_sql", "a");
    object_free(model);
    model = nullptr;
    after(20);
    EXPECT_TRUE(g_calls.empty());
    model = browsermodel_new();
    // The earlier attachment was to the freed model, so the listener has to be attached again to
    // hear this one.
    object_attach_byptr(listener, model);
    send("model_test_sql", "a");
    advance(11);
    sched_poll(1); // the tick has queued the evaluation
    object_free(model);
    model = nullptr;
    drain_queues();
    EXPECT_TRUE(g_calls.empty());
    EXPECT_TRUE(heard.empty());
}

TEST_F(BrowserModel, EachModelIsRegisteredUnderANameOfItsOwn) {
    object *other = browsermodel_new();
    symbol *a = nullptr, *b = nullptr;
    ASSERT_EQ(object_findregisteredbyptr(nullptr, &a, model), QERR_NONE);
    ASSERT_EQ(object_findregisteredbyptr(nullptr, &b, other), QERR_NONE);
    EXPECT_NE(a, b);
    EXPECT_EQ(object_findregistered(gensym("nobox"), a), model);
    // TearDown knows just the fixture's model, so the second one is freed here.
    object_free(other);
}

} // namespace
} // namespace qor::test::model
