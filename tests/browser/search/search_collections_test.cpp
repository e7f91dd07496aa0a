// The search terms that reach collections, recent files and snippets, on
// a fixture index with real collection and snippet files: a user
// collection before a factory one, locations, file lists holding quotes
// as one bound array, stored searches passing their order and limit,
// "recent:", the names offered while typing, the listing of every
// collection, snippet searches and the object of the day.
#include "browser/collections/collection_fixture.h"

#include "browser/calendar/calendar.h"
#include "browser/index/content_index.h"
#include "browser/index/qordb.h"
#include "browser/search/search_collections.h"
#include "browser/search/search_sql.h"
#include "browser/search/search_tokens.h"
#include "browser/snippets/snippet_internal.h"

#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/db.h"
#include "qor/dictionary.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace qor::test::collections {
namespace {

using namespace qor::search;
using qor::db::BoundValue;

// The recent lists the two callbacks below hand out. They are globals because the callbacks take
// no argument that could lead back to the fixture; tests fill them at any time after SetUp, and
// TearDown empties them so that one test's files do not turn up in the next.
std::vector<std::string> g_recent_files, g_recent_projects;

// Gives the names as a newly allocated array of symbol atoms, never a pointer into the globals. An
// empty list gives a count of 0 and a null array, with nothing allocated, and the loop then writes
// nothing.
void list_of(const std::vector<std::string> &names, qlong *count, atom **atoms) {
    *count = qlong(names.size());
    *atoms = names.empty() ? nullptr
                           : static_cast<atom *>(sysmem_newptr(qlong(names.size() * sizeof(atom))));
    for (size_t i = 0; i < names.size(); i++)
        atom_setsym(*atoms + i, gensym(names[i].c_str()));
}
void recent_files(qlong *count, atom **atoms) { list_of(g_recent_files, count, atoms); }
void recent_projects(qlong *count, atom **atoms) { list_of(g_recent_projects, count, atoms); }

class CollectionSearch : public CollectionPlaces {
protected:
    // The base goes first, since the index file is placed in its home folder, and the index must
    // be open before rows can be inserted. The recent hooks come last.
    void SetUp() override {
        CollectionPlaces::SetUp();
        ASSERT_TRUE(qor::index::open(home.full("contentindex.db")));
        // Seven rows with an old date, their names chosen so that a search can be told by the file
        // it returns. Two hold quotes or SQL text, which would break a statement that had names
        // pasted into it.
        for (const char *f : {"u.wav", "f.wav", "p.wav", "it's \"odd\".wav",
                              "x'); DROP TABLE _things; --", "other.wav", "recent.qorpat"})
            row(f, "/u/files", "audiofile", f, "2000-01-01 00:00:00");
        // Three rows dated far later than the rest, a day apart, so that a search by date has one
        // right answer: new3, then new2, then new1.
        row("new1.wav", "/u/files", "audiofile", "new1", "2999-01-01 00:00:00");
        row("new2.wav", "/u/files", "audiofile", "new2", "2999-01-02 00:00:00");
        row("new3.wav", "/u/files", "audiofile", "new3", "2999-01-03 00:00:00");
        set_recent_lists(recent_files, recent_projects);
    }
    // Takes down in the reverse order: the hooks are withdrawn before the lists they read are
    // cleared, and the index is closed before the base cleans up the places its file lives in.
    void TearDown() override {
        set_recent_lists(nullptr, nullptr);
        g_recent_files.clear();
        g_recent_projects.clear();
        qor::index::close();
        CollectionPlaces::TearDown();
    }

    // Inserts one index row with every varying value bound, so odd file names arrive unchanged. It
    // returns void because ASSERT_EQ needs that; a failed insert is recorded as a fatal failure
    // but leaves this function alone, and the calling test runs on.
    static void row(const std::string &file, const std::string &path, const char *kind,
                    const std::string &name, const char *added, const char *refs = nullptr,
                    const char *meta = nullptr, const char *desc = nullptr,
                    const char *package = nullptr) {
        // An optional column left out is bound as an empty BoundValue rather than as a text of no
        // characters.
        auto text = [](const char *t) { return t ? BoundValue::of(std::string(t)) : BoundValue(); };
        ASSERT_EQ(qor::index::query_bound(
                      nullptr,
                      "INSERT INTO _things (_filename, _path, _kind, _name, _status, _added,"
                      " _refs, _meta, _desc, _package) VALUES (?, ?, ?, ?, '', ?, ?, ?, ?, ?)",
                      {BoundValue::of(file), BoundValue::of(path), BoundValue::of(std::string(kind)),
                       BoundValue::of(name), BoundValue::of(std::string(added)), text(refs),
                       text(meta), text(desc), text(package)}),
                  0);
    }

    // What a search came to: the file names, and beside them the order, the limit and the number
    // of bound values the parser left in the builder, so that tests can check how the statement
    // was made as well as what it found.
    struct Found {
        std::vector<std::string> names;
        std::string order;
        long limit = 0;
        size_t values = 0;
    };
    // The search's statement run over the fixture rows.
    static Found found(const char *search) {
        // The search takes the same steps as a real one: text to tokens, tokens to conditions in
        // the builder, then the statement run with its values. The head ends in WHERE, so it needs
        // the conditions that parsing adds.
        TokenList list = unibrowser_search_searchstring_to_tokenlist(search);
        QueryBuilder b(list, false);
        b.head = "SELECT _filename FROM _things WHERE ";
        Found f;
        // A search that yields no condition gives the marker "<no query>". That differs from an
        // empty list, which means that a statement ran and matched no row.
        if (unibrowser_search_parse(b) != 0) {
            f.names = {"<no query>"};
            return f;
        }
        f.order = b.order;
        f.limit = b.limit;
        f.values = b.values.size();
        object *result = nullptr;
        if (qor::index::query_bound(&result, b.querystring().c_str(), b.values) != 0) {
            // The marker carries the statement, so a failed comparison prints the SQL that was
            // refused.
            f.names = {"<failed> " + b.querystring()};
            return f;
        }
        // Each name is copied into a string here, which is why the result can be freed straight
        // after the loop.
        while (char **r = db_result_nextrecord(result))
            f.names.emplace_back(r[0]);
        object_free(result);
        // SQL promises no row order without ORDER BY, so such names are sorted to compare
        // steadily. When the search sets an order the rows stay as they came, or a test of that
        // order would prove nothing.
        if (b.order.empty())
            std::sort(f.names.begin(), f.names.end());
        return f;
    }
    using Names = std::vector<std::string>;
};

// "Drums" exists in all three places with a different file in each, so the file found tells which
// place answered: u.wav the user's, f.wav the factory's, p.wav the package's.
TEST_F(CollectionSearch, ACollectionIsLookedForInThePlacesItsLocationNames) {
    user_file("Drums.qorcoll", file_list("Drums", R"("u.wav")"));
    user_file("Empty.qorcoll", file_list("Empty", ""));
    factory(R"({"collections": [)" + file_list("Drums", R"("f.wav")") + ", " +
            file_list("Empty", R"("f.wav")") + ", " +
            R"({"name": "Kit", "type": "container", "contents": [)" +
            file_list("Toms", R"("f.wav", "other.wav")") + "]}]}");
    package("Synths", {{"Pads.qorcoll", file_list("Pads", R"("p.wav")")},
                       {"Drums.qorcoll", file_list("Drums", R"("p.wav")")}});
    // In the last case "u" alone would find u.wav, but the user's Drums holds just that file, so
    // excluding the collection leaves nothing.
    const struct {
        const char *search;
        Names names;
    } cases[] = {
        {"collection:Drums", {"u.wav"}},              // the user's before the factory's
        {"collection:Drums@user", {"u.wav"}},
        {"collection:Drums@vantrell", {"f.wav"}},
        {"collection:Drums@Synths", {"p.wav"}},
        {"collection:\"Drums@vantrell\"", {"f.wav"}},
        {"collection:Pads", {"p.wav"}},               // packages come last
        {"collection:Pads@vantrell", {"<no query>"}}, // the factory list never reaches them
        {"collection:Pads@Other", {"<no query>"}},
        {"collection:Empty", {"f.wav"}},              // a place that gives nothing passes on
        {"collection:Kit/Toms", {"f.wav", "other.wav"}},
        {"collection:Nowhere", {"<no query>"}},
        {"collection:Nowhere other", {"other.wav"}},  // the rest of the search still runs
        {"NOT collection:Drums u", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(found(c.search).names, c.names) << c.search;
}

TEST_F(CollectionSearch, AFileListIsOneBoundArrayWhateverItsNamesHold) {
    // The text is raw, so the backslashes reach the JSON and make the inner quotes part of the
    // name. The parsed list holds three names, each the exact name of a fixture row.
    user_file("Odd.qorcoll",
              file_list("Odd", R"("it's \"odd\".wav", "x'); DROP TABLE _things; --", "u.wav")"));
    const Found f = found("collection:Odd");
    EXPECT_EQ(f.names, (Names{"it's \"odd\".wav", "u.wav", "x'); DROP TABLE _things; --"}));
    EXPECT_EQ(f.values, 1u);
    // Ten thousand names are still one value.
    std::string many;
    // Makes "0.wav" to "9999.wav", none of which is a fixture row; the first has no comma before
    // it. With "other.wav" added at the end there are 10001 names and one match, so a list cut
    // short would lose it.
    for (int i = 0; i < 10000; i++)
        many += (i ? ", \"" : "\"") + std::to_string(i) + ".wav\"";
    user_file("Many.qorcoll", file_list("Many", many + R"(, "other.wav")"));
    const Found m = found("collection:Many");
    EXPECT_EQ(m.names, Names{"other.wav"});
    EXPECT_EQ(m.values, 1u);
}

TEST_F(CollectionSearch, AStoredSearchPassesItsOrderAndLimitOut) {
    // The contents of a "query" collection are search texts, not file names. "lastadded:2" has to
    // carry its order and limit out to the outer statement: of the three late rows new3 and new2
    // remain, and new1 falls to the limit.
    user_file("New.qorcoll", R"({"name": "New", "type": "query", "contents": ["lastadded:2"]})");
    // The first entry leads back to the collection itself and the second is an ordinary word.
    // Finding u.wav shows that the circle is broken without losing the rest of the search.
    user_file("Loop.qorcoll", R"({"name": "Loop", "type": "query", "contents": ["collection:Loop", "u"]})");
    const Found f = found("collection:New");
    EXPECT_EQ(f.order, "_added DESC");
    EXPECT_EQ(f.limit, 2);
    EXPECT_EQ(f.names, (Names{"new3.wav", "new2.wav"}));
    // A stored search that names itself ends.
    EXPECT_EQ(found("collection:Loop").names, Names{"u.wav"});
}

TEST_F(CollectionSearch, RecentFilesAndProjectsAreOneBoundList) {
    // These files really exist under the home folder, while their index rows say "/u/files". That
    // they are found all the same shows that recent files are matched by file name, not by folder.
    for (const char *file : {"a/recent.qorpat", "b/it's \"odd\".wav", "p/u.wav"}) {
        std::filesystem::create_directories(std::filesystem::path(home.full(file)).parent_path());
        home.put(file, "");
    }
    // "other.wav" does have an index row, so if the entry with the missing folder were let through
    // it would show up in the results. It must be absent from "recent:true" and present in
    // "recent:false".
    g_recent_files = {home.full("a/recent.qorpat"), home.full("b/it's \"odd\".wav"),
                      home.full("gone/other.wav")}; // a folder that does not resolve
    g_recent_projects = {home.full("p/u.wav")};
    EXPECT_EQ(found("recent:true").names, (Names{"it's \"odd\".wav", "recent.qorpat", "u.wav"}));
    // The opposite search also returns the rows no list mentions, such as new1.wav, so single
    // names are counted instead of comparing the whole list.
    const Names others = found("recent:false").names;
    for (const char *name : {"u.wav", "recent.qorpat", "it's \"odd\".wav"})
        EXPECT_EQ(std::count(others.begin(), others.end(), name), 0) << name;
    EXPECT_EQ(std::count(others.begin(), others.end(), "other.wav"), 1);
    g_recent_files.clear();
    g_recent_projects.clear();
    // With both lists empty the term still makes a query, one that matches nothing; it does not
    // drop out as "<no query>".
    EXPECT_EQ(found("recent:true").names, Names{});
}

TEST_F(CollectionSearch, NamesOfferedWhileACollectionIsTyped) {
    // Of these names "Bass" and "Pads" do not match the typed "DRUM" and must not be offered. The
    // others match whatever their case, and "Deep drums" matches on its second word.
    user_file("Drum Loops.qorcoll", file_list("Drum Loops", ""));
    user_file("Bass.qorcoll", file_list("Bass", ""));
    factory(R"({"collections": [)" + file_list("Deep drums", "") + "]}");
    package("Synths", {{"Drumkit.qorcoll", file_list("Drumkit", "")}});
    package("Empty", {{"Pads.qorcoll", file_list("Pads", "")}});
    dictionary *result = dictionary_new();
    // The last term is the one completed, and "kind:audio" before it plays no part. The location
    // after the @ does not narrow the offer: user and package names come back as well.
    EXPECT_EQ(unibrowser_search_autocomplete_dosearch(2, "kind:audio, DRUM@vantrell", result), 1);
    object *answer = nullptr;
    ASSERT_EQ(dictionary_getdictionary(result, gensym("sqlresult"), &answer), QERR_NONE);
    auto *d = reinterpret_cast<dictionary *>(answer);
    // Reads a list of symbols as names. A missing key gives an empty list, so it shows as a failed
    // comparison.
    auto syms = [](dictionary *in, const char *key) {
        Names out;
        qlong n = 0;
        atom *atoms = nullptr;
        if (dictionary_getatoms(in, gensym(key), &n, &atoms) == QERR_NONE)
            for (qlong i = 0; i < n; i++)
                out.push_back(atom_getsym(atoms + i)->name);
        return out;
    };
    EXPECT_EQ(syms(d, "collections"), Names{"Drum Loops"});
    EXPECT_EQ(syms(d, "vantrell"), Names{"Deep drums"});
    qlong n = 0;
    atom *packages = nullptr;
    ASSERT_EQ(dictionary_getatoms(d, gensym("packages"), &n, &packages), QERR_NONE);
    // The package "Empty" has no matching collection, so it gets no entry at all and one package
    // is left.
    ASSERT_EQ(n, 1);
    EXPECT_EQ(syms(reinterpret_cast<dictionary *>(atom_getobj(packages)), "Synths"), Names{"Drumkit"});
    // The answer and the package dictionary are read from inside this one, so it is freed last and
    // they are not freed separately.
    object_free(result);
}

TEST_F(CollectionSearch, EveryCollectionListedWithThePackagesAlwaysStored) {
    dictionary *none = dictionary_new();
    // The return is QERR_GENERIC here and also below, where there is plenty to list, so it does
    // not tell whether anything was found. The keys do: "factory" and "collections" appear when
    // they have content, "packages" even when it is empty.
    EXPECT_EQ(unibrowser_search_collection_getall(none), QERR_GENERIC);
    EXPECT_FALSE(dictionary_hasentry(none, gensym("factory")));
    EXPECT_FALSE(dictionary_hasentry(none, gensym("collections")));
    EXPECT_TRUE(dictionary_hasentry(none, gensym("packages")));
    object_free(none);

    user_file("Drums.qorcoll", file_list("Drums", R"("u.wav")"));
    factory(R"({"collections": [)" + file_list("Bass", R"("f.wav")") + "]}");
    package("Synths", {{"Pads.qorcoll", file_list("Pads", R"("p.wav")")}});
    package("Bare", {});
    dictionary *all = dictionary_new();
    EXPECT_EQ(unibrowser_search_collection_getall(all), QERR_GENERIC);
    qlong n = 0;
    atom *atoms = nullptr;
    ASSERT_EQ(dictionary_getatoms(all, gensym("factory"), &n, &atoms), QERR_NONE);
    EXPECT_EQ(n, 1);
    ASSERT_EQ(dictionary_getatoms(all, gensym("collections"), &n, &atoms), QERR_NONE);
    EXPECT_EQ(n, 1);
    ASSERT_EQ(dictionary_getatoms(all, gensym("packages"), &n, &atoms), QERR_NONE);
    // Two packages were made, but "Bare" holds no collection and is left out.
    ASSERT_EQ(n, 1);
    // A package is listed in the form of a container collection, with a name and a type like "Kit"
    // in the factory list above.
    auto *synths = reinterpret_cast<dictionary *>(atom_getobj(atoms));
    symbol *s = nullptr;
    dictionary_getsym(synths, gensym("name"), &s);
    EXPECT_STREQ(s->name, "Synths");
    dictionary_getsym(synths, gensym("type"), &s);
    EXPECT_STREQ(s->name, "container");
    object_free(all);
}

// Snippet files in a folder the index knows, and their rows.
class SnippetSearch : public CollectionSearch {
protected:
    // The folder is created before its id is asked for, and the base has to run before either, as
    // it provides the home folder and the open index.
    void SetUp() override {
        CollectionSearch::SetUp();
        std::filesystem::create_directories(home.full("snips"));
        folder = folder_id(home.full("snips"));
    }
    // Writes a snippet twice, as a file and as its index row, because a search needs both. The
    // info text opens a brace it does not close: the three closing braces end the info, the
    // patcher and the whole file.
    void snippet(const std::string &file, const std::string &name, const char *refs,
                 const char *type = nullptr) {
        std::string info = R"({"name": ")" + name + "\"";
        if (type)
            info += R"(, "type": ")" + std::string(type) + "\"";
        home.put("snips/" + file, R"({"patcher": {"snippetinfo": )" + info + "}}}");
        const std::string meta =
            type ? std::string(R"({"type" : ")") + type + "\"}" : std::string("{}");
        row(file, qor::snippets::index_path(folder), "snippetfile", name, "2000-01-01 00:00:00",
            refs, meta.c_str());
    }
    // The file names a snippet search stored as keys, copied before the key array is freed and
    // sorted so that the dictionary's own order does not matter.
    static Names keys(dictionary *d) {
        Names out;
        qlong n = 0;
        symbol **k = nullptr;
        dictionary_getkeys(d, &n, &k);
        for (qlong i = 0; i < n; i++)
            out.push_back(k[i]->name);
        dictionary_freekeys(d, n, k);
        std::sort(out.begin(), out.end());
        return out;
    }
    int16_t folder = 0;
};

TEST_F(SnippetSearch, ByWordsByClassesAndExactly) {
    snippet("pulse.qorsnip", "Pulse Train", ":metro:counter:");
    snippet("sine.qorsnip", "Sine Player", ":cycle~:dac~:", "yezaudio");
    snippet("train.qorsnip", "Model Railway", ":metro:");
    snippet("odd.qorsnip", "it's 100%", ":print:");
    // This snippet has an index row whose name matches "train", but its file cannot be parsed. The
    // first case below leaves it out, so a matching row is not enough for a hit.
    home.put("snips/broken.qorsnip", "{ not json");
    row("broken.qorsnip", qor::snippets::index_path(folder), "snippetfile", "Broken Train",
        "2000-01-01 00:00:00");
    // An id of 0 searches by text. "train" does not find train.qorsnip, whose name is "Model
    // Railway": file names are not searched. Exact "Sine" finds nothing because the whole name is
    // "Sine Player", while an exact class such as "metro" still counts. A lone "%" finds nothing,
    // where an unescaped wildcard would match everything.
    const struct {
        qlong id;
        const char *text;
        qlong exact;
        Names files;
    } cases[] = {
        {0, "train", 0, {"pulse.qorsnip"}},                  // a word's start in the name
        {0, "sine railway", 0, {"sine.qorsnip", "train.qorsnip"}}, // each word, and the whole
        {0, "metro", 0, {"pulse.qorsnip", "train.qorsnip"}}, // the classes it uses
        {0, "Sine Player", 1, {"sine.qorsnip"}},
        {0, "metro", 1, {"pulse.qorsnip", "train.qorsnip"}},
        {0, "Sine", 1, {}},
        {0, "100%", 0, {"odd.qorsnip"}},                      // a word of the name, literally
        {0, "it's 100%", 1, {"odd.qorsnip"}},
        {0, "%", 0, {}},
        {0, "", 0, {}},
    };
    for (const auto &c : cases) {
        dictionary *result = dictionary_new();
        const qerr err = unibrowser_search_snippets_dosearch(c.id, c.text, result, c.exact);
        // Finding nothing is reported as QERR_GENERIC, also for an empty text.
        EXPECT_EQ(err, c.files.empty() ? QERR_GENERIC : QERR_NONE) << c.text;
        EXPECT_EQ(keys(result), c.files) << c.text;
        object_free(result);
    }
    dictionary *result = dictionary_new();
    ASSERT_EQ(unibrowser_search_snippets_dosearch(0, "sine", result, 0), QERR_NONE);
    object *info = nullptr;
    ASSERT_EQ(dictionary_getdictionary(result, gensym("sine.qorsnip"), &info), QERR_NONE);
    qlong v = 0;
    auto *d = reinterpret_cast<dictionary *>(info);
    // These two check that the entries are there; the values are not looked at.
    EXPECT_EQ(dictionary_getlong(d, gensym("yezsnippet"), &v), QERR_NONE);
    EXPECT_EQ(dictionary_getlong(d, gensym("readonly"), &v), QERR_NONE); // not the user's folder
    qlong id = 0;
    // The id is kept as a plain number, so it outlives the result and serves for both lookups
    // below.
    ASSERT_EQ(dictionary_getlong(d, gensym("id"), &id), QERR_NONE);
    object_free(result);

    // One snippet by its id.
    dictionary *by_id = dictionary_new();
    // With an id given the text may be null.
    ASSERT_EQ(unibrowser_search_snippets_dosearch(id, nullptr, by_id, 0), QERR_NONE);
    EXPECT_EQ(keys(by_id), Names{"sine.qorsnip"});
    object_free(by_id);

    // Its information by file name, with the index's id.
    dictionary *one = unibrowser_search_getsnippetdictionary(home.full("snips/sine.qorsnip").c_str());
    ASSERT_NE(one, nullptr);
    qlong same = 0;
    EXPECT_EQ(dictionary_getlong(one, gensym("id"), &same), QERR_NONE);
    EXPECT_EQ(same, id);
    object_free(one);
    // A readable snippet file that has no index row gives null, just as a missing file does.
    home.put("snips/unindexed.qorsnip", R"({"patcher": {"snippetinfo": {"name": "u"}}})");
    EXPECT_EQ(unibrowser_search_getsnippetdictionary(home.full("snips/unindexed.qorsnip").c_str()),
              nullptr);
    EXPECT_EQ(unibrowser_search_getsnippetdictionary(home.full("snips/missing.qorsnip").c_str()),
              nullptr);
}

TEST_F(SnippetSearch, TheObjectOfTheDayStaysForADayAndLeavesRandAlone) {
    // "gate" has to stay last: the loop that makes the examples stops one short of the end, which
    // leaves it the one class without an example and so never to be picked.
    const char *classes[] = {"metro", "counter", "print", "pack", "unpack", "trigger", "gate"};
    for (const char *c : classes) {
        row(c, "/u/objects", "object", c, "2000-01-01 00:00:00", nullptr, nullptr,
            (std::string("the ") + c).c_str());
        row(std::string(c) + ".qorref.xml", "Q52:/docs/refpages", "reffile", c,
            "2000-01-01 00:00:00", nullptr, nullptr, nullptr, "Qor");
    }
    // Every class but "gate" has its example.
    for (size_t i = 0; i + 1 < std::size(classes); i++)
        snippet(std::string(classes[i]) + " Example.qorsnip", std::string(classes[i]) + " Example",
                nullptr);
    // Sets the calendar's clock, asks for the object and copies its name before the dictionary is
    // freed. An answer without a name gives an empty string, which the loop below rejects.
    auto today = [](qlong seconds) {
        qor::calendar::setnow(seconds);
        dictionary *d = dictionary_new();
        EXPECT_EQ(unibrowser_search_ootd(d), QERR_NONE);
        symbol *name = nullptr;
        dictionary_getsym(d, gensym("name"), &name);
        std::string picked = name ? name->name : "";
        object_free(d);
        return picked;
    };
    // Rounded down to a whole day: 3800000000 / 86400 is 43981, which gives 3799958400. Without
    // this the start would lie 41600 seconds into a day, and the time 23 hours later would already
    // fall on the next one.
    constexpr qlong kDay = 86400, kSomeDay = 3800000000LL / kDay * kDay;
    // Notes the first number after seed 7, then seeds again. If a pick called rand or srand, the
    // number drawn after the loop would differ.
    std::srand(7);
    const int expected = std::rand();
    std::srand(7);
    std::set<std::string> picked;
    for (qlong day = 0; day < 10; day++) {
        const std::string morning = today(kSomeDay + day * kDay + 3600);
        EXPECT_EQ(today(kSomeDay + day * kDay + 23 * 3600), morning) << day;
        EXPECT_NE(morning, "gate");
        EXPECT_NE(morning, "");
        picked.insert(morning);
    }
    // More than one class in ten days, so a pick that stayed the same forever would fail.
    EXPECT_GT(picked.size(), 1u);
    EXPECT_EQ(std::rand(), expected);
    qor::calendar::setnow(0);
}

} // namespace
} // namespace qor::test::collections
