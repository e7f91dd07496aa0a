// The database interface over real SQLite files: opening with its
// arguments, the query length limit, silent queries, tables, views,
// results read as text, bound statements and dates.
#include "browser/browser_entries.h"
#include "browser/db/db_api.h"
#include "browser/db/sqlite_internal.h"

#include "support/post_capture.h"
#include "support/temp_folder.h"

#include "qor/attr.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/systime.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qor::test::db {
namespace {

// Gives each test a temporary folder with the path of one database file and a slot for one open
// connection. Nothing is opened until a test asks for it, so tests can choose their own flags and
// file.
class Db : public ::testing::Test {
protected:
    void SetUp() override {
        // Runs before each test, so in one process db_init is called many times and must bear
        // being repeated.
        db_init();
        ASSERT_TRUE(qor::db::methods_ready());
    }
    // Closes whatever a test left open. Several tests have already closed the database or had an
    // open fail, so the slot may hold null here. This runs before the members are destroyed, hence
    // before the temporary folder goes.
    void TearDown() override { db_close(&database); }

    // An ASSERT inside a helper returns from the helper only. After a failed open the test itself
    // goes on, with a null database.
    void open(qlong flags = 0) {
        ASSERT_EQ(db_open_ext(gensym("test"), file.c_str(), &database, flags), 0);
        ASSERT_NE(database, nullptr);
    }
    // The first field of the first row of a query, or "<none>".
    std::string first(const char *query) {
        // Separate texts for a failed query and for a missing or NULL field let a mismatch show
        // which of the two happened.
        object *result = nullptr;
        if (db_query_direct(database, &result, query) != 0)
            return "<failed>";
        const char *text = db_result_string(result, 0, 0);
        // The text belongs to the result, so it is copied into the string before the result is
        // freed.
        std::string out = text ? text : "<none>";
        object_free(result);
        return out;
    }

    // The order of these members matters: the path is built from the folder, so the folder has to
    // be declared first.
    TempFolder folder{"qor_db"};
    std::string file = folder.full("test.db");
    object *database = nullptr;
};

TEST_F(Db, OpeningPassesTheFileTheNameAndTheReadOnlyFlag) {
    // Flags 1 and 3 both have the lowest bit set and both must report read-only as 1; flags 0
    // reports 0. The last case passes no file at all.
    struct Case {
        bool with_file;
        qlong flags;
        qlong readonly;
        const char *filename;
    };
    // The read-only open needs the file made first.
    open();
    // The table is what the insert in the loop relies on. Where it is missing or cannot be
    // written, the insert fails.
    ASSERT_EQ(db_query(database, nullptr, "CREATE TABLE t (a)"), 0);
    db_close(&database);
    for (const Case &c : {Case{true, 0, 0, "file"}, Case{true, 1, 1, "file"},
                          Case{true, 3, 1, "file"}, Case{false, 0, 0, ""}}) {
        SCOPED_TRACE(c.flags);
        // The slot is null on every pass, because the close at the end of the previous pass
        // cleared it.
        ASSERT_EQ(db_open_ext(gensym("named"), c.with_file ? file.c_str() : nullptr, &database,
                              c.flags),
                  0);
        EXPECT_STREQ(object_attr_getsym(database, gensym("db"))->name, "named");
        EXPECT_EQ(object_attr_getlong(database, gensym("readonly")), c.readonly);
        const std::string filename = object_attr_getsym(database, gensym("filename"))->name;
        // Without a file the attribute is an empty symbol and not null, so its name can be read
        // without a check.
        EXPECT_EQ(filename, c.with_file ? file : "");
        // Read-only refuses writes, and the in-memory database has no table.
        PostCapture quiet;
        // Compares success with what the case allows. With the file and flags 0 both sides are
        // true; with flags 1 or 3 the write is refused; without a file readonly is 0, but there is
        // no table t, so both sides are false.
        EXPECT_EQ(db_query(database, nullptr, "INSERT INTO t VALUES (1)") == 0,
                  c.readonly == 0 && c.with_file);
        db_close(&database);
        EXPECT_EQ(database, nullptr);
    }
}

TEST_F(Db, AnOpenFreesTheHeldDatabaseFirstEvenWhenItFails) {
    open();
    // In this mode SQLite keeps its file locks after a transaction ends, until the connection
    // closes. That makes a connection that was not freed visible from outside.
    ASSERT_EQ(db_query(database, nullptr, "PRAGMA locking_mode=EXCLUSIVE"), 0);
    ASSERT_EQ(db_query(database, nullptr, "CREATE TABLE t (a)"), 0);
    PostCapture quiet;
    // The folder does not exist, so the file cannot be created and the open fails. The slot must
    // still end up null and not keep the old connection.
    EXPECT_EQ(db_open_ext(gensym("x"), folder.full("no/such/folder/x.db").c_str(), &database, 0),
              -1);
    EXPECT_EQ(database, nullptr);
    // The exclusive lock went with the freed connection.
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    // Opening alone would succeed on a locked file, as SQLite touches the file only when it has
    // to. The insert is the real check: it would report busy if the first connection were still
    // alive.
    EXPECT_EQ(sqlite3_exec(other, "INSERT INTO t VALUES (1)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
}

TEST_F(Db, NullDatabasesAndResultsReadEmpty) {
    object *result = nullptr;
    // The two query calls differ on a null database: the formatted one returns 0 and the direct
    // one returns -1. Success from db_query is therefore no promise of a result.
    EXPECT_EQ(db_query(nullptr, &result, "SELECT 1"), 0);
    EXPECT_EQ(db_query_direct(nullptr, &result, "SELECT 1"), -1);
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(db_result_numrecords(nullptr), 0);
    EXPECT_EQ(db_result_numfields(nullptr), 0);
    EXPECT_EQ(db_result_nextrecord(nullptr), nullptr);
    EXPECT_EQ(db_result_string(nullptr, 0, 0), nullptr);
    EXPECT_EQ(db_result_long(nullptr, 0, 0), 0);
    EXPECT_EQ(db_result_float(nullptr, 0, 0), 0.0f);
    EXPECT_EQ(db_result_datetimeinseconds(nullptr, 0, 0), 0u);
    // Neither call returns anything to compare. The check is that both come back when given null.
    db_result_reset(nullptr);
    db_result_clear(nullptr);
}

TEST_F(Db, AFormattedQueryOfMoreThan4095CharactersRunsNothing) {
    open();
    ASSERT_EQ(db_query(database, nullptr, "CREATE TABLE t (a)"), 0);
    const std::string head = "INSERT INTO t VALUES ('";
    const std::string tail = "')";
    // 4095 is the longest statement accepted and 4096 the first refused, so the pair pins the
    // limit on both sides.
    for (size_t length : {size_t(4095), size_t(4096)}) {
        SCOPED_TRACE(length);
        // Fills up to the exact length. The head has 23 characters and the tail 2, so 4070 are
        // added for 4095 and 4071 for 4096.
        const std::string fill(length - head.size() - tail.size(), 'x');
        PostCapture posts;
        const qerr err = db_query(database, nullptr, "%s%s%s", head.c_str(), fill.c_str(),
                                  tail.c_str());
        EXPECT_EQ(err == 0, length == 4095);
        // The overrun is told in the system log, and only for the statement that was too long.
        EXPECT_EQ(posts.contains("DB: Query Overrun!", PostCapture::kSystemLog), length == 4096);
    }
    // One row, from the accepted statement. The longer one was dropped whole and not cut short and
    // run.
    EXPECT_EQ(first("SELECT count(*) FROM t"), "1");
    // The direct query has no limit.
    const std::string big = "SELECT '" + std::string(10000, 'y') + "'";
    EXPECT_EQ(first(big.c_str()).size(), 10000u);
}

TEST_F(Db, SilentQueriesPostNothingAndRestoreTheLog) {
    open();
    // The table and its columns are made before the capture starts, so that only the failing call
    // below can put lines in it.
    ASSERT_EQ(db_query_table_new(database, "things"), 0);
    EXPECT_EQ(db_query_table_addcolumn(database, "things", "name", "TEXT", nullptr), 0);
    EXPECT_EQ(db_query_table_addcolumn(database, "things", "size", "INTEGER", "DEFAULT 7"), 0);
    PostCapture posts;
    // Adding a column that exists is an error in the engine. It still comes back as a return
    // value, but nothing is posted.
    EXPECT_NE(db_query_table_addcolumn(database, "things", "name", "TEXT", nullptr), 0);
    EXPECT_TRUE(posts.lines().empty());
    // The silent call has put the attribute back to 1, so later queries report their errors again.
    EXPECT_EQ(object_attr_getlong(database, gensym("log")), 1);
    // A failing query that is not silent is the database's error.
    EXPECT_NE(db_query(database, nullptr, "SELECT nothing FROM nowhere"), 0);
    EXPECT_TRUE(posts.contains("nowhere"));
    // Starts from 0 this time, which shows that a silent query restores the value it found and
    // does not simply switch the log on.
    object_attr_setlong(database, gensym("log"), 0);
    db_query_silent(database, nullptr, "SELECT 1");
    EXPECT_EQ(object_attr_getlong(database, gensym("log")), 0);
    ASSERT_EQ(db_query(database, nullptr, "INSERT INTO things (name) VALUES ('a')"), 0);
    // The row was inserted with a name only, so 7 can come from nothing but the DEFAULT clause
    // given with the column.
    EXPECT_EQ(first("SELECT size FROM things"), "7");
}

TEST_F(Db, ATableKeyIsNamedAfterTheTableLessOneTrailingS) {
    open();
    struct Case {
        const char *table, *key;
    };
    // The rule is purely textual: drop one final "s" if there is one, then add "_id". So "patches"
    // gives "patche_id" and not "patch_id", "boss" loses just one of its two, and "data" stays
    // whole.
    for (const Case &c : {Case{"tags", "tag_id"}, Case{"data", "data_id"},
                          Case{"patches", "patche_id"}, Case{"boss", "bos_id"}}) {
        SCOPED_TRACE(c.table);
        ASSERT_EQ(db_query_table_new(database, c.table), 0);
        EXPECT_EQ(first(("SELECT name FROM pragma_table_info('" + std::string(c.table) + "')").c_str()),
                  c.key);
    }
    // An empty name leaves the statement to fail in the engine.
    PostCapture quiet;
    EXPECT_NE(db_query_table_new(database, ""), 0);
}

TEST_F(Db, ResultsReadAsTextByRecordAndByIndex) {
    open();
    object *result = nullptr;
    // One small table covers the cases: text starting with digits, a NULL, a decimal, plain text
    // and an empty string.
    ASSERT_EQ(db_query(database, &result,
                       "SELECT '42abc' AS a, NULL AS b, '2.5' AS c UNION ALL SELECT 'x', 'y', ''"),
              0);
    ASSERT_EQ(db_result_numrecords(result), 2);
    ASSERT_EQ(db_result_numfields(result), 3);
    EXPECT_STREQ(db_result_fieldname(result, 1), "b");
    // Three fields have indexes 0 to 2, so index 3 is the first one outside and gives null.
    EXPECT_EQ(db_result_fieldname(result, 3), nullptr);
    // Numbers are read from the start of the text. "42abc" gives 42, "x" gives 0, and a record or
    // field outside the result gives 0 as well, so 0 alone does not tell these apart.
    EXPECT_EQ(db_result_long(result, 0, 0), 42);
    EXPECT_EQ(db_result_long(result, 1, 0), 0);
    EXPECT_EQ(db_result_long(result, 5, 5), 0);
    // An SQL NULL comes back as a null pointer, while an empty string is a real text. Callers have
    // to check before they use the pointer.
    EXPECT_EQ(db_result_string(result, 0, 1), nullptr);
    EXPECT_FLOAT_EQ(db_result_float(result, 0, 2), 2.5f);
    EXPECT_EQ(db_result_float(result, 1, 2), 0.0f);
    // The result keeps a place of its own for reading record by record. The reads by index above
    // do not move it, so this is still the first record.
    char **record = db_result_nextrecord(result);
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record[0], "42abc");
    EXPECT_EQ(record[1], nullptr);
    record = db_result_nextrecord(result);
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record[1], "y");
    EXPECT_EQ(db_result_nextrecord(result), nullptr);
    // After the last record the place stays at the end until it is reset, and reading then starts
    // over from the first one.
    db_result_reset(result);
    record = db_result_nextrecord(result);
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record[0], "42abc");
    // Clearing drops the records but not the object, which can still be asked and still has to be
    // freed.
    db_result_clear(result);
    EXPECT_EQ(db_result_numrecords(result), 0);
    EXPECT_EQ(db_result_nextrecord(result), nullptr);
    object_free(result);
}

TEST_F(Db, TransactionsAndTheLastInsertId) {
    open();
    ASSERT_EQ(db_query_table_new(database, "rows"), 0);
    ASSERT_EQ(db_transaction_start(database), 0);
    // Transactions nest. Of the two starts only one is ended below, so the outer one is still open
    // when the other connection looks.
    ASSERT_EQ(db_transaction_start(database), 0);
    // The id is set by hand, so the value expected from the last insert is known and not a matter
    // of counting.
    ASSERT_EQ(db_query(database, nullptr, "INSERT INTO rows (row_id) VALUES (%d)", 17), 0);
    ASSERT_EQ(db_transaction_end(database), 0);
    qlong id = 0;
    ASSERT_EQ(db_query_getlastinsertid(database, &id), 0);
    EXPECT_EQ(id, 17);
    // Nothing is visible to another connection before the outer end.
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    // Prepares and finalizes a statement on each call, so no open read is left to stand in the way
    // of the commit. A failed step gives -1, which cannot be mistaken for an empty table.
    auto count = [&] {
        sqlite3_stmt *s = nullptr;
        sqlite3_prepare_v2(other, "SELECT count(*) FROM rows", -1, &s, nullptr);
        const int n = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int(s, 0) : -1;
        sqlite3_finalize(s);
        return n;
    };
    EXPECT_EQ(count(), 0);
    // Commits although one start has had no matching end, and the row becomes visible to the other
    // connection at once.
    ASSERT_EQ(db_transaction_flush(database), 0);
    EXPECT_EQ(count(), 1);
    sqlite3_close(other);
}

TEST_F(Db, AViewSeesLaterChanges) {
    open();
    ASSERT_EQ(db_query(database, nullptr, "CREATE TABLE t (a)"), 0);
    object *view = nullptr;
    ASSERT_EQ(db_view_create(database, "SELECT a FROM t ORDER BY a", &view), 0);
    object *result = nullptr;
    // With nowhere to put the result the call fails, and the view stays usable for the calls after
    // it.
    EXPECT_EQ(db_view_getresult(view, nullptr), -1);
    ASSERT_EQ(db_view_getresult(view, &result), 0);
    EXPECT_EQ(db_result_numrecords(result), 0);
    // The view is not told about this insert. The next request for its result has to notice by
    // itself that the table changed.
    ASSERT_EQ(db_query(database, nullptr, "INSERT INTO t VALUES (1), (2)"), 0);
    ASSERT_EQ(db_view_getresult(view, &result), 0);
    EXPECT_EQ(db_result_numrecords(result), 2);
    // A write through another connection counts too.
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "INSERT INTO t VALUES (3)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    ASSERT_EQ(db_view_getresult(view, &result), 0);
    EXPECT_EQ(db_result_numrecords(result), 3);
    // Of the rows 1, 2 and 3 the new query keeps 2 and 3. The result follows the new text,
    // although the data has not changed.
    ASSERT_EQ(db_view_setquery(view, "SELECT a FROM t WHERE a > 1"), 0);
    ASSERT_EQ(db_view_getresult(view, &result), 0);
    EXPECT_EQ(db_result_numrecords(result), 2);
    // Removing takes the address of the pointer and clears it, so no stale view is left in the
    // caller's hands.
    EXPECT_EQ(db_view_remove(database, &view), 0);
    EXPECT_EQ(view, nullptr);
    EXPECT_EQ(db_view_setquery(nullptr, "x"), -1);
    // An empty query makes a view with no rows; a view left open goes
    // with its database.
    ASSERT_EQ(db_view_create(database, "", &view), 0);
    ASSERT_EQ(db_view_getresult(view, &result), 0);
    EXPECT_EQ(db_result_numrecords(result), 0);
}

TEST_F(Db, BoundValuesFillExactlyOneStatement) {
    open();
    ASSERT_EQ(db_query(database, nullptr, "CREATE TABLE t (a, b)"), 0);
    using qor::db::BoundValue;
    // The quote would end a literal and start a second statement if the text were pasted into the
    // SQL. As a bound value it is never parsed, so it has to come back character for character.
    const std::string hostile = "x'); DROP TABLE t; --";
    object *result = nullptr;
    ASSERT_EQ(qor::db::execbound(database, "INSERT INTO t VALUES (?, ?)",
                                 {BoundValue::of(hostile), BoundValue::of(int64_t(5))}, nullptr),
              0);
    PostCapture quiet;
    struct Case {
        const char *sql;
        size_t values;
    };
    // Three ways of not fitting: one value too few, one too many, and two statements with two
    // values between them. The last would add up if the placeholders were counted across the whole
    // text.
    for (const Case &c : {Case{"INSERT INTO t VALUES (?, ?)", 1},
                          Case{"INSERT INTO t VALUES (?, ?)", 3},
                          Case{"SELECT ?; SELECT ?", 2}}) {
        SCOPED_TRACE(c.sql);
        qor::db::BoundValues values(c.values, BoundValue::of("v"));
        EXPECT_NE(qor::db::execbound(database, c.sql, values, nullptr), 0);
    }
    // Finding the row shows three things at once: the table was not dropped, the text was stored
    // unchanged, and binding works in a condition too.
    ASSERT_EQ(qor::db::execbound(database, "SELECT a, b FROM t WHERE a = ?", {BoundValue::of(hostile)},
                                 &result),
              0);
    ASSERT_EQ(db_result_numrecords(result), 1);
    EXPECT_EQ(db_result_string(result, 0, 0), hostile);
    EXPECT_EQ(db_result_long(result, 0, 1), 5);
    object_free(result);
}

TEST_F(Db, DatesRoundTripAsText) {
    struct Case {
        datetime when;
        const char *text;
    };
    // Chosen for the edges of the calendar: single digits that need a leading zero, the last
    // second of a leap day, and 29 February 2000, a leap day because 2000 divides by 400 although
    // it divides by 100.
    const Case cases[] = {
        {{1904, 1, 1, 0, 0, 0, 0}, "1904-01-01 00:00:00"},
        {{2019, 3, 3, 2, 5, 9, 0}, "2019-03-03 02:05:09"},
        {{2024, 2, 29, 23, 59, 59, 0}, "2024-02-29 23:59:59"},
        {{2000, 2, 29, 12, 0, 0, 0}, "2000-02-29 12:00:00"},
        {{2023, 7, 14, 9, 30, 0, 0}, "2023-07-14 09:30:00"},
    };
    open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const uint64_t seconds = systime_datetoseconds(&c.when);
        // The form "YYYY-MM-DD HH:MM:SS" has 19 characters, so 20 is just enough with the
        // terminator.
        char text[20];
        db_util_datetostring(seconds, text);
        EXPECT_STREQ(text, c.text);
        // Starts at a value that none of the cases expects, so a call that leaves its output alone
        // is noticed.
        uint64_t back = 1;
        db_util_stringtodate(text, &back);
        EXPECT_EQ(back, seconds);
        object *result = nullptr;
        ASSERT_EQ(db_query(database, &result, "SELECT '%s'", text), 0);
        // Sends the same text through a query result, which must read it as a date just as the
        // direct conversion does.
        EXPECT_EQ(db_result_datetimeinseconds(result, 0, 0), seconds);
        object_free(result);
    }
    uint64_t none = 1;
    // Text that is no date sets the output to 0. The starting value 1 proves that it is written
    // and not left as it was.
    db_util_stringtodate("not a date", &none);
    EXPECT_EQ(none, 0u);
}

} // namespace
} // namespace qor::test::db
