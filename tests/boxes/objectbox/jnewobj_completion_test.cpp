/*
** tests/boxes/objectbox/jnewobj_completion_test.cpp
** The object box as its own completion provider: token modes, name
** replacement, the database, name-table and history sources of the
** box-class query, typed text staying one value of its query entry, the
** namespace query, and what the reference knows of a class.
*/
#include "objectbox_fixture.h"

#include "boxes/base/boxes_hooks.h"
#include "boxes/objectbox/jnewobj_completion.h"
#include "browser/history/userhistory.h"
#include "patcherview/text/completion_protocol.h"

#include "qor/attr.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/hashtab.h"
#include "qor/jgraphics.h"
#include "qor/nametab.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using namespace qor::test;

symbol *S(const char *text) { return gensym(text); }

// Takes ownership of the string a box method handed back and frees it after copying. A null
// pointer becomes "<null>", so a method that left its out parameter alone fails the comparison
// with a readable message.
std::string take_text(char *text) {
    std::string out = text ? text : "<null>";
    sysmem_freeptr(text);
    return out;
}

// A query dictionary as "key=value|value" entries in stored order.
std::string describe(dictionary *d) {
    std::string out;
    qlong count = 0;
    symbol **keys = nullptr;
    // The stored order matters because the expected logs are compared as whole strings; the same
    // entries in another order would fail.
    dictionary_getkeys_ordered(d, &count, &keys);
    for (qlong i = 0; i < count; i++) {
        qlong argc = 0;
        atom *argv = nullptr;
        dictionary_getatoms(d, keys[i], &argc, &argv);
        out += (i ? " " : "") + std::string(keys[i]->name) + "=";
        // Several values of one entry are joined with "|", as in "_tags=%met%|%abstraction%".
        // Typed text that had been split into separate values would therefore show up as an extra
        // "|" in the log.
        for (qlong j = 0; j < argc; j++)
            out += (j ? "|" : "") + (atom_gettype(argv + j) == ATOM_LONG ? std::to_string(atom_getlong(argv + j))
                                                                        : std::string(atom_getsym(argv + j)->name));
    }
    dictionary_freekeys(d, count, keys);
    return out;
}

// A database that logs its queries and answers the same rows to each.
struct FakeDatabase {
    // The search hooks are plain function pointers without a context argument, so the static
    // callbacks find their database here. Returning a reference to the pointer lets the fixture
    // set and reset it by assignment.
    static FakeDatabase *&current() {
        static FakeDatabase *db = nullptr;
        return db;
    }
    std::vector<std::pair<std::string, std::string>> rows; // name, kind
    // A single query adds two entries and an "or" query of n adds n + 1, so "or 2" is followed by
    // two described queries.
    std::vector<std::string> log;                           // "or N" / "one", then the queries

    // Builds one dictionary per row and hands them over in the "results" entry without freeing
    // them here.
    void answer(dictionary *a) {
        std::vector<atom> results(rows.size());
        for (size_t i = 0; i < rows.size(); i++) {
            dictionary *row = dictionary_new();
            dictionary_appendstring(row, S("_name"), rows[i].first.c_str());
            dictionary_appendstring(row, S("_kind"), rows[i].second.c_str());
            atom_setobj(&results[i], row);
        }
        // With no rows the "results" entry is left out altogether, so the box is also exercised
        // with an answer that lacks it.
        if (!results.empty())
            dictionary_appendatoms(a, S("results"), qlong(results.size()), results.data());
    }
    static qerr one(dictionary *a, dictionary *q) {
        current()->log.push_back("one");
        current()->log.push_back(describe(q));
        current()->answer(a);
        return QERR_NONE;
    }
    static qerr any(dictionary *a, qlong n, dictionary **q) {
        current()->log.push_back("or " + std::to_string(n));
        for (qlong i = 0; i < n; i++)
            current()->log.push_back(describe(q[i]));
        // The rows go in once per call, however many queries were combined, so a duplicate in the
        // box's list cannot come from this fake repeating them for each query.
        current()->answer(a);
        return QERR_NONE;
    }
};

// Reference dictionaries by class name, as a reference store would hold.
std::map<std::string, dictionary *> &references() {
    // Holds raw pointers that the fixture's TearDown frees, so a dictionary put in here must not
    // be freed by the test as well.
    static std::map<std::string, dictionary *> r;
    return r;
}
// Ignores its first argument and looks the name up exactly, case included. An unknown class gives
// null, which stands for a class without reference data.
dictionary *fake_refinfo(symbol *, symbol *name) {
    auto it = references().find(name->name);
    return it == references().end() ? nullptr : it->second;
}

// Gives each test one object box to question through its methods, with an empty user history and
// the hooks saved so that a test may replace them. A test opts in to the fake database or the fake
// references; without that call the hooks stay as the base fixture left them.
class Completion : public ObjectBoxTest {
protected:
    void SetUp() override {
        ObjectBoxTest::SetUp();
        // Copied before a test body can install a fake, so TearDown can put back the whole set
        // whichever hooks were replaced.
        saved = qor::boxes_hooks();
        // The history outlives a single test. Clearing it here and again in TearDown keeps earlier
        // entries out of the exact history comparisons.
        userhistory_clear();
        box = reinterpret_cast<jnewobj *>(objectbox("oc_rec"));
        ASSERT_NE(box, nullptr);
    }
    void TearDown() override {
        // The hooks go back first, so nothing that runs later in the teardown, the base class's
        // part included, can reach the fakes once their data is gone.
        qor::boxes_hooks() = saved;
        FakeDatabase::current() = nullptr;
        for (auto &r : references())
            object_free(r.second);
        // The dictionaries were just freed; leaving their pointers in the static map would give
        // the next test dangling entries and a second free.
        references().clear();
        userhistory_clear();
        ObjectBoxTest::TearDown();
    }
    // Only the address of db is kept, so it has to stay alive for as long as the test sends
    // queries.
    void use_database(FakeDatabase &db) {
        FakeDatabase::current() = &db;
        qor::boxes_hooks().qordb_search = FakeDatabase::one;
        qor::boxes_hooks().qordb_search_or = FakeDatabase::any;
    }
    void use_references() { qor::boxes_hooks().class_refinfo = fake_refinfo; }

    struct Answer {
        // A value no result can have. If it is still -7 after a query, the box never wrote the
        // count, which differs from writing 0.
        qlong count = -7;
        std::vector<std::string> names; // "name:kind"
        std::map<std::string, qlong> history;
        bool has_history = false;
    };
    // Sends one query and copies the reply into standard containers, so a test has nothing to
    // free. The names and kinds arrive as parallel arrays, and the mode is cast to a pointer
    // because the method call passes pointer-sized arguments.
    Answer query(const char *text, qlong mode) {
        Answer a;
        symbol **names = nullptr, **kinds = nullptr;
        hashtab *history = nullptr;
        object_method(box, S("autocompletion_query"), const_cast<char *>(text), reinterpret_cast<void *>(mode),
                      &a.count, &names, &kinds, &history);
        for (qlong i = 0; names && i < a.count; i++)
            a.names.push_back(std::string(names[i]->name) + ":" + kinds[i]->name);
        // The table pointer stays null when the box offers no history; has_history keeps that
        // apart from a table that is merely empty.
        if (history) {
            a.has_history = true;
            qlong n = 0;
            symbol **keys = nullptr;
            hashtab_getkeys(history, &n, &keys);
            for (qlong i = 0; i < n; i++) {
                qlong v = 0;
                hashtab_lookuplong(history, keys[i], &v);
                a.history[keys[i]->name] = v;
            }
            // The key array and the table are separate allocations. Both are released only after
            // the names and numbers have been copied out.
            sysmem_freeptr(keys);
            object_free(history);
        }
        sysmem_freeptr(names);
        sysmem_freeptr(kinds);
        return a;
    }

    qor::BoxesHooks saved;
    jnewobj *box = nullptr;
};

TEST_F(Completion, TheBoxIsItsOwnProvider) {
    EXPECT_EQ(jbox_get_autocompletion(&box->b.b_ob), &box->b.b_ob);
    // The method writes its provider through its argument; asked without
    // one, it once wrote the box over the selector's own text.
    EXPECT_STREQ(gensym("autocompletion")->name, "autocompletion");
}

TEST_F(Completion, TokenModeFollowsTheCaretAndLaterAtWords) {
    struct Case {
        const char *text;
        qlong caret;
        qlong mode;
        const char *start;
    };
    // The mode is 0 up to and including the end of the first word, 1 beyond it, and 2 beyond it
    // when a word beginning with "@" lies at or after the caret. In "  metro 100" the name covers
    // offsets 2 to 6, so caret 9 falls in "100" and gives 1; the returned start has lost the two
    // leading blanks.
    const Case cases[] = {
        {"metro", 5, 0, "metro"},
        {"metro 100", 3, 0, "metro 100"},
        {"metro 100", 5, 0, "metro 100"},          // right before the blank: still the name
        {"metro @active 1", 2, 0, "metro @active 1"}, // in the name despite a later "@" word
        {"metro 100", 6, 1, "metro 100"},
        {"metro ", 6, 1, "metro "},
        {"  metro 100", 9, 1, "metro 100"},
        {"metro 100 @active 1", 7, 2, "metro 100 @active 1"},
        {"metro  @active", 7, 2, "metro  @active"},
        {"metro a@b", 7, 1, "metro a@b"}, // "@" inside a word names no attribute
        {"   ", 3, 0, ""},
    };
    for (const Case &c : cases) {
        char *start = nullptr;
        // The mode comes back as the method's pointer-sized return value, while the start text
        // comes back through the last argument as a string the caller must free.
        const auto mode = qlong(reinterpret_cast<intptr_t>(object_method(
            box, S("tokenmode"), const_cast<char *>(c.text), reinterpret_cast<void *>(c.caret), &start)));
        EXPECT_EQ(mode, c.mode) << c.text << " at " << c.caret;
        EXPECT_EQ(take_text(start), c.start) << c.text;
    }
}

TEST_F(Completion, ReplacingTheNameKeepsTheArguments) {
    struct Case {
        const char *name, *text, *out;
    };
    // Leading blanks go and the first word is swapped, but what follows is kept as typed, which is
    // why "p  1 2" keeps both blanks after "pack".
    const Case cases[] = {
        {"metro", "  met 100 200", "metro 100 200"},
        {"line", "li", "line"},
        {"counter", "", "counter"},
        {"pack", "p  1 2", "pack  1 2"},
    };
    for (const Case &c : cases) {
        char *out = nullptr;
        // Both begin at -1 so that an unwritten value is noticed. They must come back equal, an
        // empty selection right after the new name: 5 and 5 for "metro".
        qlong from = -1, to = -1;
        object_method(box, S("replacenametext"), S(c.name), const_cast<char *>(c.text), reinterpret_cast<void *>(0),
                      &out, &from, &to);
        EXPECT_EQ(take_text(out), c.out) << c.text;
        EXPECT_EQ(from, qlong(std::strlen(c.name))) << c.text;
        EXPECT_EQ(to, from) << c.text;
    }
}

// Each mode's queries as the database sees them, the typed text one value
// of its entry with its wildcards and escape character escaped.
TEST_F(Completion, EachModeSendsItsQueriesWithTheTextKeptLiteral) {
    // Endings shared by most expected queries, for objects and for patchers tagged as
    // abstractions. The "_desc" object queries are spelled out because they carry no select or
    // distinct, and the "_tags" patcher queries because typed text and abstraction tag share one
    // entry.
    const std::string obj = " _kind=object _status= select=_name|_kind distinct=1";
    const std::string abs = " _kind=patcher _status= _tags=%abstraction%";
    struct Case {
        const char *text;
        qlong mode;
        std::vector<std::string> log;
    };
    // Mode 0 matches the start of a name and mode 1 the part after a dot. Mode 3 widens with
    // length: "m" searches name beginnings, "me" anywhere in names, and "met" also tags and
    // descriptions, making six queries. In "[%]%" the bracketed sign is the typed one and the last
    // is the query's own wildcard.
    const std::vector<Case> cases = {
        {"met", 0, {"or 2", "_name=met%" + obj, "_name=met%" + abs}},
        {"met", 1, {"one", "_name=%.met%" + obj}},
        {"met",
         2,
         {"or 6", "_name=%.met%" + obj, "_name=%met%" + obj, "_desc=%met% _kind=object _status=",
          "_desc=%met%" + abs, "_tags=%met%" + obj, "_tags=%met%|%abstraction% _kind=patcher _status="}},
        {"m", 3, {"or 2", "_name=m%" + obj, "_name=m%" + abs}},
        {"me", 3, {"or 2", "_name=%me%" + obj, "_name=%me%" + abs}},
        {"met",
         3,
         {"or 6", "_name=%met%" + obj, "_name=%met%" + abs, "_tags=%met%" + obj,
          "_tags=%met%|%abstraction% _kind=patcher _status=", "_desc=%met% _kind=object _status=",
          "_desc=%met%" + abs}},
        {"met", 4, {}},
        // Typed text is never query syntax: it stays one value, escaped.
        {"@_kind patcher", 0, {"or 2", "_name=@[_]kind patcher%" + obj, "_name=@[_]kind patcher%" + abs}},
        {"%", 0, {"or 2", "_name=[%]%" + obj, "_name=[%]%" + abs}},
        {"a[b\"c", 1, {"one", "_name=%.a[[]b\"c%" + obj}},
    };
    for (const Case &c : cases) {
        // A new database for each case starts with an empty log, so the comparison covers that one
        // query only. It has no rows, since just the outgoing queries matter here.
        FakeDatabase db;
        use_database(db);
        query(c.text, c.mode);
        EXPECT_EQ(db.log, c.log) << c.text << " mode " << c.mode;
    }
}

TEST_F(Completion, DatabaseRowsComeFirstThenNameTableMatchesEachOnce) {
    // The expected lists are complete, so these names need a prefix that nothing else in the name
    // table matches.
    nametab_add(S("cq_metro"), S("cq_metro"), S(""), S(""));
    nametab_add(S("cq_metronome"), S("cq_metronome"), S(""), S(""));
    nametab_add(S("xcq_met"), S("xcq_met"), S(""), S(""));
    FakeDatabase db;
    // The fake does not filter, so these rows reach the box whatever was typed. "CQ_METRO" differs
    // from the first row only in case and must be dropped as a duplicate.
    db.rows = {{"cq_metro", "object"}, {"CQ_METRO", "object"}, {"my.cq_met", "patcher"}};
    use_database(db);
    struct Case {
        const char *text;
        qlong mode;
        std::vector<std::string> names;
    };
    // For "cq_met" in mode 0 the rows give cq_metro and my.cq_met, then the name table adds only
    // cq_metronome because cq_metro is already listed. In mode 1 the cq_metro row is dropped, yet
    // the name table brings it back after my.cq_met. Modes 2 and 3 add nothing from the name
    // table, and "CQ_MET" shows that dropping by beginning ignores case.
    const std::vector<Case> cases = {
        {"cq_met", 0, {"cq_metro:object", "my.cq_met:patcher", "cq_metronome:object"}},
        // Past mode 0, database names beginning with the text are mode 0's
        // to offer; the name table offers every name containing it.
        {"cq_met", 1, {"my.cq_met:patcher", "cq_metro:object", "cq_metronome:object", "xcq_met:object"}},
        {"cq_met", 2, {"my.cq_met:patcher"}},
        {"CQ_MET", 3, {"my.cq_met:patcher"}},
        // The name table needs two characters; the database does not.
        {"c", 0, {"cq_metro:object", "my.cq_met:patcher"}},
    };
    for (const Case &c : cases) {
        const Answer a = query(c.text, c.mode);
        EXPECT_EQ(a.names, c.names) << c.text << " mode " << c.mode;
        EXPECT_EQ(a.count, qlong(c.names.size())) << c.text << " mode " << c.mode;
    }
}

TEST_F(Completion, WithoutADatabaseTheNameTableAndHistoryAnswer) {
    nametab_add(S("cq_pack"), S("cq_pack"), S(""), S(""));
    userhistory_add(S("newobj"), S("cq_pack"), S("object"), nullptr);
    // This name is in the history but not in the name table, so the "pack" query below must report
    // it in the history table and leave it out of the names.
    userhistory_add(S("newobj"), S("cq_unpack"), S("object"), nullptr);
    userhistory_add(S("newobj"), S("other"), S("object"), nullptr);
    const Answer a = query("cq_pa", 0);
    EXPECT_EQ(a.names, (std::vector<std::string>{"cq_pack:object"}));
    ASSERT_TRUE(a.has_history);
    EXPECT_EQ(a.history, (std::map<std::string, qlong>{{"cq_pack", 1}}));
    const Answer b = query("pack", 1);
    EXPECT_EQ(b.names, (std::vector<std::string>{"cq_pack:object"}));
    // The numbers are not use counts: cq_unpack was added once and still has 2.
    EXPECT_EQ(b.history, (std::map<std::string, qlong>{{"cq_pack", 1}, {"cq_unpack", 2}}));
    // A query that finds nothing here writes a count of 0, unlike the namespace query in the next
    // test, which leaves the count untouched.
    const Answer none = query("zzzq", 0);
    EXPECT_EQ(none.count, 0);
    EXPECT_FALSE(none.has_history);
}

TEST_F(Completion, AnotherNamespaceOffersItsSortedClassNames) {
    // Registered out of alphabetical order so that the sorting is really tested. The classes have
    // no constructor because only their names are looked up.
    for (const char *name : {"cqn_zeta", "cqn_alpha", "cqn_alpine", "beta_cqn"}) {
        qorclass *c = class_new(name, nullptr, nullptr, sizeof(object), nullptr, 0);
        class_register(S("cq_space"), c);
    }
    dictionary *digest = dictionary_new();
    dictionary_appendstring(digest, S("digest"), "Counts in cqn steps");
    references()["beta_cqn"] = digest;
    dictionary *other = dictionary_new();
    dictionary_appendstring(other, S("digest"), "holds zz_digest_only");
    references()["cqn_zeta"] = other;
    use_references();
    // The box was made in SetUp, before this change, so the new namespace has to take effect on a
    // box that already exists.
    object_attr_setsym(p, S("classnamespace"), S("cq_space"));
    struct Case {
        const char *text;
        qlong mode;
        std::vector<std::string> names; // empty: count left as it was
    };
    // "_cqn" finds only beta_cqn, since the other names have the underscore after "cqn". In mode
    // 2, "cqn" does occur in the digest of beta_cqn, but that class already matches by name and is
    // held back, while "zz_digest" occurs only in a digest and so offers cqn_zeta.
    const std::vector<Case> cases = {
        {"cqn_al", 0, {"cqn_alpha:object", "cqn_alpine:object"}},
        {"cqn", 0, {"cqn_alpha:object", "cqn_alpine:object", "cqn_zeta:object"}},
        {"_cqn", 1, {"beta_cqn:object"}},
        {"a", 1, {}}, // contains needs two characters
        {"zz_digest", 2, {"cqn_zeta:object"}},
        {"cqn", 2, {}}, // names matched by name are not offered by digest
        {"nothing", 0, {}},
    };
    for (const Case &c : cases) {
        const Answer a = query(c.text, c.mode);
        EXPECT_EQ(a.names, c.names) << c.text << " mode " << c.mode;
        EXPECT_EQ(a.count, c.names.empty() ? -7 : qlong(c.names.size())) << c.text << " mode " << c.mode;
        EXPECT_FALSE(a.has_history);
    }
}

// Builds a reference entry mixing full, partial and irregular members, to show what is filled in
// when something is absent. The nested dictionaries belong to the one they are appended to, so the
// caller frees only the result.
dictionary *reference_of_metro() {
    dictionary *d = dictionary_new();
    dictionary_appendstring(d, S("digest"), "Bangs on time");
    dictionary_appendstring(d, S("description_xml"), "");
    dictionary_appendstring(d, S("description"), "Sends bangs at an interval.");
    dictionary *args = dictionary_new();
    dictionary *interval = dictionary_new();
    dictionary_appendstring(interval, S("fullname"), "Interval");
    dictionary_appendstring(interval, S("type"), "float");
    dictionary_appendstring(interval, S("digest"), "Time between bangs");
    dictionary_appendstring(interval, S("description"), "The interval.");
    dictionary_appendlong(interval, S("optional"), 0);
    dictionary_appenddictionary(args, S("interval"), &interval->d_ob);
    // A bare symbol where a dictionary is expected: the argument must still be listed by name,
    // with null texts and optional as 1.
    dictionary_appendsym(args, S("quantize"), S("plain"));
    dictionary_appenddictionary(d, S("objargs"), &args->d_ob);
    dictionary *attrs = dictionary_new();
    dictionary *active = dictionary_new();
    dictionary_appendstring(active, S("type"), "int");
    dictionary_appendstring(active, S("digest"), "On or off");
    dictionary_appendstring(active, S("description"), "Turns it on.");
    dictionary_appendlong(active, S("size"), 1);
    dictionary_appendstring(active, S("default_value"), "0");
    dictionary_appenddictionary(attrs, S("active"), &active->d_ob);
    dictionary *readonly = dictionary_new();
    // A "set" of 0 marks the attribute read-only and keeps it out of the list. "color" with 1 and
    // "active" without the entry both stay in.
    dictionary_appendlong(readonly, S("set"), 0);
    dictionary_appenddictionary(attrs, S("clock_now"), &readonly->d_ob);
    dictionary *color = dictionary_new();
    dictionary_appendstring(color, S("type"), "float");
    dictionary_appendlong(color, S("size"), 4);
    dictionary_appendlong(color, S("set"), 1);
    dictionary_appenddictionary(attrs, S("color"), &color->d_ob);
    // Not a dictionary either, so the attribute is reported with its name and a null type.
    dictionary_appendlong(attrs, S("loose"), 3);
    dictionary_appenddictionary(d, S("attributes"), &attrs->d_ob);
    return d;
}

TEST_F(Completion, ReferenceDataGivesDescriptionDigestArgumentsAndAttributes) {
    references()["cq_metro"] = reference_of_metro();
    use_references();
    // No reference is stored under "cq_alias", so its digest can only be found by following the
    // name table to cq_metro.
    nametab_add(S("cq_alias"), S("cq_metro"), S(""), S(""));

    char *text = nullptr;
    object_method(box, S("getdescription"), S("cq_metro"), S("object"), &text);
    EXPECT_EQ(take_text(text), "Sends bangs at an interval.");
    for (const char *name : {"cq_metro", "cq_alias"}) {
        char *digest = nullptr;
        t_jsurface *icon = nullptr;
        object_method(box, S("getnametextandicon"), S(name), S("object"), &digest, &icon);
        EXPECT_EQ(take_text(digest), "Bangs on time") << name;
        // An icon may or may not be supplied; when one is, the caller owns it and has to destroy
        // it.
        if (icon)
            jgraphics_surface_destroy(icon);
    }

    qlong count = -1;
    qor::CompletionArgument *args = nullptr;
    object_method(box, S("getargumentinfo"), S("cq_metro"), &count, &args);
    // Stops the test on a wrong count, because the checks below index the array directly.
    ASSERT_EQ(count, 2);
    EXPECT_EQ(args[0].name, S("interval"));
    EXPECT_STREQ(args[0].fullname, "Interval");
    EXPECT_STREQ(args[0].type, "float");
    EXPECT_STREQ(args[0].digest, "Time between bangs");
    EXPECT_STREQ(args[0].description, "The interval.");
    EXPECT_EQ(args[0].optional, 0);
    EXPECT_EQ(args[1].name, S("quantize"));
    EXPECT_EQ(args[1].fullname, nullptr);
    EXPECT_EQ(args[1].optional, 1);
    // Releases the array together with its entries, which is why it needs the count. The variable
    // is reused afterwards, so this has to come before the attribute query.
    qor::completion_free_arguments(args, count);

    qor::CompletionAttribute *attrs = nullptr;
    object_method(box, S("getattributeinfo"), S("cq_metro"), &count, &attrs);
    ASSERT_EQ(count, 3) << "the read-only attribute is left out";
    EXPECT_EQ(attrs[0].name, S("active"));
    EXPECT_STREQ(attrs[0].type, "int");
    EXPECT_STREQ(attrs[0].digest, "On or off");
    EXPECT_STREQ(attrs[0].defaultvalue, "0");
    EXPECT_EQ(attrs[0].size, 1);
    EXPECT_EQ(attrs[0].match, 0);
    EXPECT_EQ(attrs[1].name, S("color"));
    EXPECT_EQ(attrs[1].size, 4);
    EXPECT_EQ(attrs[1].defaultvalue, nullptr);
    EXPECT_EQ(attrs[2].name, S("loose"));
    EXPECT_EQ(attrs[2].type, nullptr);
    qor::completion_free_attributes(attrs, count);
}

TEST_F(Completion, WithoutReferenceDataOrForInterfaceClassesThereIsNothing) {
    // This class does have reference data, so the empty argument list expected for "OC_UI" comes
    // from its being an interface class and not from a failed lookup. The capitals check that the
    // class is recognised whatever the case.
    references()["oc_ui"] = reference_of_metro();
    use_references();
    char *text = nullptr, *digest = nullptr;
    object_method(box, S("getdescription"), S("cq_unknown"), S("object"), &text);
    EXPECT_EQ(text, nullptr);
    t_jsurface *icon = nullptr;
    object_method(box, S("getnametextandicon"), S("cq_unknown"), S("object"), &digest, &icon);
    EXPECT_EQ(digest, nullptr);
    if (icon)
        jgraphics_surface_destroy(icon);
    for (const char *name : {"cq_unknown", "OC_UI"}) {
        qlong count = -1;
        // A non-null marker that is never dereferenced. It proves the method writes null itself
        // instead of leaving the pointer as it was.
        qor::CompletionArgument *args = reinterpret_cast<qor::CompletionArgument *>(1);
        object_method(box, S("getargumentinfo"), S(name), &count, &args);
        EXPECT_EQ(count, 0) << name;
        EXPECT_EQ(args, nullptr) << name;
    }
    qlong count = -1;
    qor::CompletionAttribute *attrs = reinterpret_cast<qor::CompletionAttribute *>(1);
    object_method(box, S("getattributeinfo"), S("cq_unknown"), &count, &attrs);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(attrs, nullptr);
}

} // namespace
