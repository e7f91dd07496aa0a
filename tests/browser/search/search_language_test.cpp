// The search language from typed text to bound SQL: the tokenizer's tree,
// the normalised text and elements, the statements with their values, and
// the results on a small fixture index, hostile values included.
#include "browser/index/content_index.h"
#include "browser/index/qordb.h"
#include "browser/search/search_entry.h"
#include "browser/search/search_normalize.h"
#include "browser/search/search_sql.h"
#include "browser/search/search_tokens.h"

#include "support/temp_folder.h"

#include "qor/atom.h"
#include "qor/class.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace qor::test::search {
namespace {

using namespace qor::search;

// A tree as text: a leaf "key:value/flags" ("^" when the flags are the
// group's copy), a group "{key: children}/flags".
std::string describe(const TokenList &list) {
    // Siblings are joined by a blank only once out holds something, and each group starts again
    // with an empty string, so "{a/1^ b/0}/1" has no blank inside its braces. The flags come last
    // for leaves and groups alike. In the cases below 0 is a plain term, 1 follows NOT, 2 AND and
    // 4 OR.
    std::string out;
    for (const auto &t : list) {
        if (!out.empty())
            out += " ";
        if (t->has_key)
            out += t->key + ":";
        if (t->group)
            out += "{" + describe(t->children) + "}";
        else
            out += t->value;
        out += "/" + std::to_string(t->flags) + (t->inherited ? "^" : "");
    }
    return out;
}

// Each typed text is parsed and its whole tree compared as one string, so a wrong key, nesting,
// flag or inherited mark shows up in the same comparison.
TEST(SearchTokens, TheTreeOfATypedSearch) {
    struct Case {
        const char *text, *tree;
    };
    // The rules the cases pin down: a blank after the colon still joins key and value. Connectives
    // count only in capitals, with a word end behind them, so ANDROID is a term. A group of one
    // child gives way to that child, which takes the group's flags: NOT (foo) is foo/1. A larger
    // negated group hands its first child a marked copy, a/1^. A group's key goes to its first
    // child. An empty quoted term vanishes with its key and connective, and unmatched parentheses
    // are tolerated.
    const Case cases[] = {
        {"", ""},
        {"   \t ", ""},
        {"kind:audio", "kind:audio/0"},
        {"kind: audio", "kind:audio/0"},
        {"kind:", "kind:/0"},
        {"a:b:c", "a:b:c/0"},
        {"foo OR bar", "foo/0 bar/4"},
        {"foo AND bar", "foo/0 bar/2"},
        {"foo NOT bar", "foo/0 bar/1"},
        {"NOT AND OR x", "x/1"},
        {"AND OR x", "x/2"},
        {"OR x", "x/4"},
        {"ANDROID ORANGE not", "ANDROID/0 ORANGE/0 not/0"},
        {"NOT(foo)", "foo/1"},
        {"NOT (foo)", "foo/1"},
        {"NOT (a b)", "{a/1^ b/0}/1"},
        {"kind:(audio OR video)", "kind:{kind:audio/0 video/4}/0"},
        {"\"night sky\" (x)", "night sky/0 x/0"},
        {"\"(a b)\"", "(a b)/0"},
        {"\"open ended", "open ended/0"},
        {"kind:\"\" x", "x/0"},
        {"NOT \"\" x", "x/0"},
        {") a )", "a/0"},
        {"((a", "a/0"},
        {"()", "{}/0"},
        {"\"a:b c\"", "\"a:b/0 c\"/0"},
        {"x NOT (a (b c))", "x/0 {a/1^ {b/0 c/0}/0}/1"},
        {"NOT ((b c))", "{b/1^ c/0}/1"},
    };
    for (const Case &c : cases) {
        // The trace names the typed text in a failure message; without it a failing row of the
        // table could not be told from the others.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(describe(unibrowser_search_searchstring_to_tokenlist(c.text)), c.tree);
    }
    // A null pointer is an accepted input and gives the same empty list as an empty text.
    EXPECT_TRUE(unibrowser_search_searchstring_to_tokenlist(nullptr).empty());
}

// Lengths are counted in bytes, but the cut must not leave half of a UTF-8 character. Both parts
// place a two-byte character over the limit and expect the result to end before it, one byte
// shorter than a plain cut.
TEST(SearchTokens, OverLongKeysAndTermsAreCutAtACharacter) {
    // The key has 300 bytes, with the character at offsets 254 and 255. A cut after 255 bytes
    // would keep the lead byte alone, so 254 is the expected size.
    std::string key(300, 'k');
    key[254] = '\xc3'; // "é" across the 255th byte
    key[255] = '\xa9';
    const TokenList keyed = unibrowser_search_searchstring_to_tokenlist((key + ":v").c_str());
    ASSERT_EQ(keyed.size(), 1u);
    EXPECT_EQ(keyed[0]->key.size(), 254u);
    std::string term(3000, 't');
    // The same trial for a term: offsets 2046 and 2047 hold the character, a cut after 2047 bytes
    // would split it, and 2046 bytes of 't' remain.
    term.replace(2046, 2, "\xc3\xa9");
    const TokenList long_term = unibrowser_search_searchstring_to_tokenlist(term.c_str());
    ASSERT_EQ(long_term.size(), 1u);
    EXPECT_EQ(long_term[0]->value.size(), 2046u);
}

// Writes the elements as "key=v1,v2" parts in the order the container gives them. The expected
// strings therefore check the order of keys and of values, not just their presence.
std::string elements_of(const Elements &elements) {
    std::string out;
    for (const auto &[key, values] : elements) {
        out += (out.empty() ? "" : " ") + key + "=";
        for (size_t i = 0; i < values.size(); i++)
            out += (i ? "," : "") + values[i];
    }
    return out;
}

// Checks both results of normalized: the text it returns and the elements it fills. Repeated kind
// or package terms are gathered into one OR group with the later term first, so kind:audio
// kind:video becomes kind:(video OR audio). Repeated tags stay where they are, though tag and tags
// share one element. Negated terms stay in the text but give no element, and an empty group leaves
// nothing in either.
TEST(SearchNormalize, TheTextWrittenBackAndTheValuesByKey) {
    struct Case {
        const char *text, *normal, *elements;
    };
    const Case cases[] = {
        {"audio", "audio", "other=audio"},
        {"kind:audio kind:video", "kind:(video OR audio)", "kind=video,audio"},
        {"kind:picture kind:movie \"night sky\" NOT draft",
         "kind:(movie OR picture) night sky NOT draft", "kind=movie,picture other=night sky"},
        {"tag:a x tags:b", "tag:a x tags:b", "other=x tags=a,b"},
        {"package:a package:b kind:c", "package:(b OR a) kind:c", "package=b,a kind=c"},
        {"NOT beta", "NOT beta", ""},
        {"NOT (a b) c", "NOT (a b) c", "other=c"},
        {"x OR y", "x OR y", "other=x,y"},
        {"()", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        TokenList list = unibrowser_search_searchstring_to_tokenlist(c.text);
        // A fresh Elements for every case, because normalized fills the one it is given and values
        // of an earlier row would otherwise mix in.
        Elements elements;
        EXPECT_EQ(normalized(list, elements), c.normal);
        EXPECT_EQ(elements_of(elements), c.elements);
    }
}

// What a test needs to know of one built statement: the parser's answer, the SQL text, and the
// bound values as strings in the order of their parameters.
struct Built {
    int answer;
    std::string sql;
    std::vector<std::string> values;
};

// Takes a text through the tokenizer, the normaliser and the builder, without running any SQL. The
// builtin flag is true unless a test passes false, which the test of the built-in content does.
Built build(const char *text, bool builtin = true) {
    TokenList list = unibrowser_search_searchstring_to_tokenlist(text);
    Elements elements;
    // The returned text is not needed here. The call stands between tokenizer and builder as in a
    // real search, and the values of kind:audio kind:video come out in the normalised order, video
    // first.
    normalized(list, elements);
    QueryBuilder b(list, builtin);
    Built out;
    out.answer = unibrowser_search_parse(b);
    out.sql = b.querystring();
    // A text value is taken as it is and any other kind is written as its number in angle
    // brackets. A bound number 5 gives "<5>" and so cannot pass for a bound text "5".
    for (const auto &v : b.values)
        out.values.push_back(v.kind == qor::db::BoundValue::Text ? v.text : "<" + std::to_string(v.number) + ">");
    return out;
}

// A literal search: the ? and % in an expected part stand for themselves and are no wildcards.
bool has(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

// One row for each sort of key. A one-letter term is looked for only at the start of a name or
// file name, which takes two values. From two letters on, word starts inside the name count too,
// after a blank, dot, hyphen or underscore: "ab" binds its two prefixes first, then four patterns
// for each of the two columns, ten values in all.
TEST(SearchSql, ConditionsByKeyWithTheirBoundValues) {
    struct Case {
        const char *text;
        std::vector<std::string> sql_has;
        std::vector<std::string> values;
    };
    // Underscores in a value are escaped, as in "%/a\_b%", because LIKE would take a bare one for
    // any character. Dates are padded to year-month-day, so 2019/3/1 binds as 2019-03-01 and
    // compares correctly as text. Known kinds become fixed lists in the SQL and bind nothing,
    // while an unknown kind such as it's is bound. For kind:other and package:NULL a negation is
    // expected as the opposite condition.
    const Case cases[] = {
        {"a", {"(_filename LIKE ? ESCAPE '\\' OR _name LIKE ? ESCAPE '\\')"}, {"a%", "a%"}},
        {"ab",
         {"_filename LIKE ?"},
         {"ab%", "ab%", "% ab%", "%.ab%", "%-ab%", "%\\_ab%", "% ab%", "%.ab%", "%-ab%",
          "%\\_ab%"}},
        {"tag:x", {"(_tags LIKE ? ESCAPE '\\' OR _tags LIKE ? ESCAPE '\\' OR _tags LIKE ?"},
         {"x%", "% x%", "%,x%"}},
        {"text:x", {"_filtertext LIKE ?"}, {"x%", "% x%"}},
        {"path:/a_b", {"(_path LIKE ? ESCAPE '\\')"}, {"%/a\\_b%"}},
        {"before:2019/3/1", {"(_modified < ?)"}, {"2019-03-01"}},
        {"after:2019-12-31", {"(_modified > ?)"}, {"2019-12-31"}},
        {"kind:picture", {"(_kind IN ('imagefile', 'vectorimagefile'))"}, {}},
        {"kind:code", {"(_kind IN ('java', 'javascript'))"}, {}},
        {"kind:yezobject", {"(_kind LIKE 'yezobject\\_%' ESCAPE '\\')"}, {}},
        {"kind:it's", {"(_kind IS ?)"}, {"it's"}},
        {"kind:other", {"(_kind NOT IN (  'object'", "AND _kind NOT IN ('reffile'"}, {}},
        {"NOT kind:other", {"(_kind IN (  'object'", " OR _kind IN ('reffile'"}, {}},
        {"package:NULL", {"(_package IS NULL OR _package IS '')"}, {}},
        {"NOT package:NULL", {"(_package IS NOT NULL AND _package IS NOT '')"}, {}},
        {"package:p", {"(_package IS ?)"}, {"p"}},
        {"lastadded:20",
         {"(_added > (SELECT _value FROM _environment WHERE _key IS 'builddate'))",
          " ORDER BY _added DESC ", " LIMIT 20 "},
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const Built b = build(c.text);
        EXPECT_EQ(b.answer, 0);
        // The SQL is compared by parts, so its spacing and framing may change freely, but the
        // values below must match exactly in number and order.
        for (const std::string &part : c.sql_has)
            EXPECT_TRUE(has(b.sql, part)) << b.sql;
        EXPECT_EQ(b.values, c.values);
        // Every value is a parameter: none is written into the text.
        for (const std::string &v : b.values) {
            // Values of up to three bytes are passed over, since they can occur in the statement's
            // own words: the "p" of package:p is also a letter of _package.
            if (v.size() > 3) {
                EXPECT_FALSE(has(b.sql, v)) << v;
            }
        }
        // As many parameters as values, or the binding would go out of step. The size is cast
        // because std::count returns a signed number.
        EXPECT_EQ(std::count(b.sql.begin(), b.sql.end(), '?'), long(b.values.size()));
    }
}

// How terms are joined and which statements are refused. A list of parts the SQL must lack stands
// beside the parts it must have, since doubled negations and empty parentheses show only by their
// absence.
TEST(SearchSql, ConnectivesNegationsAndGroups) {
    struct Case {
        const char *text;
        int answer;
        std::vector<std::string> sql_has;
        std::vector<std::string> sql_lacks;
    };
    // Terms side by side are joined by AND. A negation wraps its condition in IFNULL, because LIKE
    // on a NULL column gives NULL and NOT of that is NULL again, which would drop the row. The
    // copied NOT on the first child of NOT (a b) must not be written a second time. A group with
    // nothing usable in it leaves no trace next to x, while before:soon alone leaves no condition
    // and answers -1. The order and limit of lastadded:5 apply to the whole statement even from
    // inside a group.
    const Case cases[] = {
        {"foo bar", 0, {" AND (_filename"}, {" OR (_filename"}},
        {"foo OR bar", 0, {" OR (_filename"}, {}},
        {"foo NOT bar", 0, {"AND NOT IFNULL(("}, {}},
        // A first negation is written, and once for a negated group.
        {"NOT beta", 0, {" NOT IFNULL(("}, {}},
        {"NOT (a b)", 0, {" NOT IFNULL((", " AND (_filename"}, {"NOT IFNULL(( NOT"}},
        {"x ()", 0, {}, {"( )", "()"}},
        {"x (before:soon)", 0, {}, {"( )", "()"}},
        {"before:soon", -1, {}, {}},
        {"collection:mine", -1, {}, {}},
        {"recent:true", 0, {"(_filename IN (SELECT value FROM json_each(?)))"}, {}},
        {"nosuchkey:x", -1, {}, {}},
        {"kind:audio kind:video", 0, {"(_kind IS ?) OR (_kind IS ?)"}, {}},
        {"a (lastadded:5)", 0, {" LIMIT 5 ", "ORDER BY _added DESC"}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const Built b = build(c.text);
        EXPECT_EQ(b.answer, c.answer) << b.sql;
        for (const std::string &part : c.sql_has)
            EXPECT_TRUE(has(b.sql, part)) << b.sql;
        for (const std::string &part : c.sql_lacks)
            EXPECT_FALSE(has(b.sql, part)) << b.sql;
    }
    // The values follow the normalised order, kind:(video OR audio), and each kind typed by its
    // short name is bound as the stored one.
    EXPECT_EQ(build("kind:audio kind:video").values,
              (std::vector<std::string>{"moviefile", "audiofile"}));
}

// With builtin false the statement gains a condition that hides built-in paths. The cases show
// which terms lift it: factory:true, lastadded, package and path do, a plain term and
// factory:false do not.
TEST(SearchSql, BuiltInContentIsLeftOutUnlessATermAsksForIt) {
    const std::string factory = unibrowser_search_factory_query();
    EXPECT_TRUE(has(factory, "_path NOT LIKE 'Q52:/%' AND _path NOT LIKE './%'"));
    EXPECT_EQ(unibrowser_search_factory_query(), unibrowser_search_factory_query()); // made once
    struct Case {
        const char *text;
        bool excluded;
    };
    // Each element names its type, because a range-for over a braced list needs elements of one
    // deducible type.
    for (const Case &c : {Case{"audio", true}, Case{"factory:false x", true},
                          Case{"factory:true x", false}, Case{"lastadded:3", false},
                          Case{"package:p", false}, Case{"path:q", false}}) {
        SCOPED_TRACE(c.text);
        const Built b = build(c.text, false);
        EXPECT_EQ(has(b.sql, "Q52:/%"), c.excluded) << b.sql;
        // The extra condition must not upset the match between parameters and values.
        EXPECT_EQ(std::count(b.sql.begin(), b.sql.end(), '?'), long(b.values.size()));
    }
}

// Counts the classes registered in the box name space. The call hands over an array of names that
// the caller releases; only the count is wanted. The index holds a row for each such class beside
// the fixture's own, so the row total below needs this number.
qlong box_classes() {
    qlong n = 0;
    symbol **names = nullptr;
    class_namespace_getclassnames(gensym("box"), &n, &names);
    sysmem_freeptr(names);
    return n;
}

// The statements run on a fixture index of some forty rows.
class SearchResults : public ::testing::Test {
protected:
    // Every test gets a new database in its own temporary folder, filled before the test body
    // starts. An ASSERT that fails here keeps the body from running on a half-filled index.
    void SetUp() override {
        ASSERT_TRUE(qor::index::open(store.full("contentindex.db")));
        struct Row {
            const char *filename, *path, *kind, *name, *tags, *desc, *package;
        };
        // Many rows exist to be confused with a neighbour. 100% and 1000, or snake_case and
        // snakeXcase, differ only where a LIKE wildcard would blur them. The Q52 paths mark
        // built-in content, the null tags test negation on empty columns, and the kind "weird"
        // belongs to no known group and so counts as other.
        const Row rows[] = {
            {"night sky.png", "/u/pics", "imagefile", "night sky", "stars, night", "A sky", nullptr},
            {"day.png", "/u/pics", "imagefile", "day", nullptr, nullptr, nullptr},
            {"logo.svg", "/u/pics", "vectorimagefile", "logo", "brand", nullptr, nullptr},
            {"night.mov", "/u/movies", "moviefile", "night", "night", nullptr, nullptr},
            {"draft night.mov", "/u/movies", "moviefile", "draft night", "draft", nullptr, nullptr},
            {"beep.wav", "/u/sounds", "audiofile", "beep", "short", nullptr, "synths"},
            {"beta.txt", "/u/text", "textfile", "beta", "bar", nullptr, nullptr},
            {"alpha.txt", "/u/text", "textfile", "alpha", nullptr, nullptr, nullptr},
            {"it's.txt", "/u/text", "textfile", "it's", nullptr, nullptr, nullptr},
            {"x'); DROP TABLE _things; --.txt", "/u/text", "textfile", "x'); DROP TABLE _things; --",
             nullptr, nullptr, nullptr},
            {"back\\slash.txt", "/u/text", "textfile", "back\\slash", nullptr, nullptr, nullptr},
            {"100%.txt", "/u/text", "textfile", "100%", nullptr, nullptr, nullptr},
            {"1000.txt", "/u/text", "textfile", "1000", nullptr, nullptr, nullptr},
            {"snake_case.txt", "/u/text", "textfile", "snake_case", nullptr, nullptr, nullptr},
            {"snakeXcase.txt", "/u/text", "textfile", "snakeXcase", nullptr, nullptr, nullptr},
            {"gain.qorpat", "Q52:/examples", "patcher", "gain", nullptr, nullptr, nullptr},
            {"ref.qorref.xml", "Q52:/docs", "reffile", "ref", nullptr, nullptr, nullptr},
            {"odd.thing", "/u/misc", "weird", "odd", nullptr, nullptr, nullptr},
        };
        // All 18 rows get a date far in the future, later than any build date, so that lastadded
        // counts every one of them as new.
        for (const Row &r : rows)
            ASSERT_EQ(qor::index::query_bound(
                          nullptr,
                          "INSERT INTO _things (_filename, _path, _kind, _name, _tags, _desc,"
                          " _package, _status, _added) VALUES (?, ?, ?, ?, ?, ?, ?, '', ?)",
                          {text(r.filename), text(r.path), text(r.kind), text(r.name),
                           text(r.tags), text(r.desc), text(r.package),
                           text("2999-01-01 00:00:00")}),
                      0);
        for (int i = 0; i < 22; i++) // old rows, so that lastadded has something to leave out
            ASSERT_EQ(qor::index::query_bound(
                          nullptr,
                          "INSERT INTO _things (_filename, _path, _kind, _name, _status, _added)"
                          " VALUES (?, '/u/old', 'patcher', ?, '', '1999-01-01 00:00:00')",
                          {text("old" + std::to_string(i) + ".txt"),
                           text("old" + std::to_string(i))}),
                      0);
    }
    // The index is closed here because the folder member is destroyed only after TearDown, so the
    // database never outlives its folder.
    void TearDown() override { qor::index::close(); }

    // Turns a C string into a bound text and a null pointer into an empty value, which is how rows
    // leave tags, description or package unset. Building a std::string from null directly would be
    // undefined behaviour.
    static qor::db::BoundValue text(const char *t) {
        return t ? qor::db::BoundValue::of(std::string(t)) : qor::db::BoundValue();
    }
    static qor::db::BoundValue text(const std::string &t) { return qor::db::BoundValue::of(t); }

    // Runs a search as far as the matching file names. Failures come back as a single marked name,
    // "<no query>" or "<failed> ..." with the SQL, so the comparison in the test prints what went
    // wrong.
    std::vector<std::string> found(const char *search) {
        TokenList list = unibrowser_search_searchstring_to_tokenlist(search);
        Elements elements;
        normalized(list, elements);
        QueryBuilder b(list, false);
        // Only the file name is selected. The head ends with WHERE because the conditions follow
        // it directly, and it has to be in place before querystring puts the statement together.
        b.head = "SELECT _filename FROM _things WHERE ";
        if (unibrowser_search_parse(b) != 0)
            return {"<no query>"};
        object *result = nullptr;
        if (qor::index::query_bound(&result, b.querystring().c_str(), b.values) != 0)
            return {"<failed> " + b.querystring()};
        // The names are copied into strings before the result object that supplied them is
        // released.
        std::vector<std::string> names;
        while (char **r = db_result_nextrecord(result))
            names.emplace_back(r[0]);
        object_free(result);
        // SQL promises no order without ORDER BY, so such names are sorted to make the comparison
        // stable. A query with its own order, as lastadded has, is left as it came.
        if (b.order.empty())
            std::sort(names.begin(), names.end());
        return names;
    }

    TempFolder store{"qor_search_index"};
};

// Whole searches against the fixture. In the first, the kinds admit pictures and movies, the
// quoted words must stand together, and only night sky.png remains. A plain "gain" finds nothing
// since its row lies under Q52:/, and factory:true brings it back.
TEST_F(SearchResults, SearchesFindWhatTheirTermsSay) {
    struct Case {
        const char *search;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"kind:picture kind:movie \"night sky\" NOT draft", {"night sky.png"}},
        {"kind:picture", {"day.png", "logo.svg", "night sky.png"}},
        {"NOT beta kind:text", {"100%.txt", "1000.txt", "alpha.txt", "back\\slash.txt",
                                "it's.txt", "snakeXcase.txt", "snake_case.txt",
                                "x'); DROP TABLE _things; --.txt"}},
        // Rows without tags stay when tags are ruled out.
        {"kind:movie NOT tag:draft", {"night.mov"}},
        {"kind:image NOT tag:stars", {"day.png", "logo.svg"}},
        {"kind:other", {"odd.thing"}},
        {"package:synths", {"beep.wav"}},
        {"kind:audio NOT package:NULL", {"beep.wav"}},
        {"gain", {}},
        {"name:old21", {"old21.txt"}},
        {"gain factory:true", {"gain.qorpat"}},
        {"NOT (kind:text OR kind:picture) kind:movie", {"draft night.mov", "night.mov"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.search);
        EXPECT_EQ(found(c.search), c.names);
    }
    // The new rows all carry the same date, so which three come first is not fixed and only their
    // number is checked.
    const std::vector<std::string> recent = found("lastadded:3");
    EXPECT_EQ(recent.size(), 3u);
    // Everything added after the build, and not the classes built in.
    EXPECT_EQ(found("lastadded:x").size(), 18u);
}

// Quotes, semicolons, comment signs and wildcards must act as plain characters. 100% may not find
// 1000.txt, snake_case may not find snakeXcase.txt, and a backslash, itself the escape character
// of the LIKE conditions, has to match itself. Condition text behind a kind, package or date stays
// part of the value and finds nothing.
TEST_F(SearchResults, HostileValuesMatchOnlyLiterally) {
    struct Case {
        const char *search;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"\"it's\"", {"it's.txt"}},
        {"\"x'); DROP TABLE _things; --\"", {"x'); DROP TABLE _things; --.txt"}},
        {"name:\"x'); DROP TABLE _things; --\"", {"x'); DROP TABLE _things; --.txt"}},
        {"back\\slash", {"back\\slash.txt"}},
        {"100%", {"100%.txt"}},
        {"snake_case", {"snake_case.txt"}},
        {"kind:\"textfile') OR 1=1 --\"", {}},
        {"package:\"x' OR '1'='1\"", {}},
        {"before:\"2019-01-01') OR 1=1 --\"", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.search);
        EXPECT_EQ(found(c.search), c.names);
    }
    // The table still has all its rows after those searches: the 18 and 22 of the fixture and one
    // for each box class.
    object *result = nullptr;
    ASSERT_EQ(qordb_query_direct(&result, "SELECT count(*) FROM _things"), 0);
    EXPECT_EQ(db_result_long(result, 0, 0), 40 + box_classes());
    object_free(result);
}

// Reads the entries of "sqlresult" as sorted strings. An entry is either a symbol, taken by its
// name whatever the column, or a row dictionary from which the named column is read. Missing data
// becomes a marked string, so it fails the comparison visibly.
std::vector<std::string> column_of(dictionary *answer, const char *column) {
    std::vector<std::string> out;
    qlong argc = 0;
    atom *argv = nullptr;
    if (dictionary_getatoms(answer, gensym("sqlresult"), &argc, &argv) != 0)
        return {"<no sqlresult>"};
    for (qlong i = 0; i < argc; i++) {
        if (atom_gettype(argv + i) == ATOM_SYM) {
            out.emplace_back(atom_getsym(argv + i)->name);
            continue;
        }
        const char *text = nullptr;
        dictionary_getstring(static_cast<dictionary *>(atom_getobj(argv + i)), gensym(column),
                             &text);
        out.emplace_back(text ? text : "<none>");
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The complete path from text to answer dictionary. Both refused searches must leave the
// dictionary empty, which also allows it to be used again for the one that succeeds.
TEST_F(SearchResults, TheFullSearchAnswersRowsTheNormalisedTextAndTheElements) {
    dictionary *answer = dictionary_new();
    EXPECT_EQ(unibrowser_search_dosearch("", answer), -1);
    EXPECT_EQ(unibrowser_search_dosearch("before:soon", answer), -1);
    EXPECT_EQ(dictionary_getentrycount(answer), 0);
    ASSERT_EQ(unibrowser_search_dosearch("kind:picture kind:movie night NOT draft", answer), 0);
    EXPECT_EQ(column_of(answer, "_filename"),
              (std::vector<std::string>{"night sky.png", "night.mov"}));
    const char *normal = nullptr;
    ASSERT_EQ(dictionary_getstring(answer, gensym("optimized"), &normal), 0);
    EXPECT_STREQ(normal, "kind:(movie OR picture) night NOT draft");
    object *elements = nullptr;
    ASSERT_EQ(dictionary_getdictionary(answer, gensym("elements"), &elements), 0);
    // The two entries are kind and other; the negated draft adds none.
    EXPECT_EQ(dictionary_getentrycount(reinterpret_cast<dictionary *>(elements)), 2);
    qlong argc = 0;
    atom *argv = nullptr;
    ASSERT_EQ(dictionary_getatoms(answer, gensym("sqlresult"), &argc, &argv), 0);
    // A row carries 13 columns, not just the file name that the tests above select.
    EXPECT_EQ(dictionary_getentrycount(static_cast<dictionary *>(atom_getobj(argv))), 13);
    // The text, the elements and the atoms were all fetched from this dictionary, so they are read
    // before it is released.
    object_free(answer);
    // Documentation appears only when a kind asks for it.
    struct Case {
        const char *search;
        std::vector<std::string> names;
    };
    // Both searches contain factory:true, since the row lies under a built-in path. That leaves
    // the kind as the only difference between them.
    for (const Case &c : {Case{"ref factory:true", {}},
                          Case{"ref kind:reffile factory:true", {"ref.qorref.xml"}}}) {
        SCOPED_TRACE(c.search);
        answer = dictionary_new();
        ASSERT_EQ(unibrowser_search_dosearch(c.search, answer), 0);
        EXPECT_EQ(column_of(answer, "_filename"), c.names);
        object_free(answer);
    }
}

// The part after the last comma is completed and the parts before it narrow the rows, so
// "tag:night,nig" looks for "nig" among rows tagged night. Mode 0 offers file names and mode 1
// tags. Case and a blank after the comma do not matter: ", DRA" finds draft night.mov.
TEST_F(SearchResults, CompletionOffersFileNamesAndTagsForTheLastPart) {
    struct Case {
        qlong mode;
        const char *text;
        qerr answer;
        std::vector<std::string> found;
    };
    // The tag text "stars, night" is split at the comma alone, so its second tag keeps the blank
    // and " night" is listed apart from "night". An underscore is literal here too. Mode 2 answers
    // 1 for this text, and an unknown mode or an empty text answers -1.
    const Case cases[] = {
        {0, "tag:night,nig", 0, {"night sky.png", "night.mov"}},
        {0, "kind:movie, DRA", 0, {"draft night.mov"}},
        {0, "snake_", 0, {"snake_case.txt"}},
        {1, "nig", 0, {" night", "night"}},
        {1, "kind:picture,sta", 0, {"stars"}},
        {2, "mine@home", 1, {}},
        {3, "x", -1, {}},
        {0, "", -1, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        dictionary *answer = dictionary_new();
        EXPECT_EQ(unibrowser_search_autocomplete_dosearch(c.mode, c.text, answer), c.answer);
        // The list is read only after a successful answer; for the others the returned code is all
        // that is checked.
        if (c.answer == 0) {
            EXPECT_EQ(column_of(answer, "_filename"), c.found);
        }
        object_free(answer);
    }
}

} // namespace
} // namespace qor::test::search
