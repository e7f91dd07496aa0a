// The content index kept in a real SQLite file: a fixture tree read on
// the background task, rescans, removals, the file remade when damaged,
// searches by dictionary with their values bound, and the answers
// without an index.
#include "browser/browser_hooks.h"
#include "browser/index/content_index.h"
#include "browser/index/index_scan.h"
#include "browser/index/qordb.h"

#include "support/post_capture.h"
#include "support/temp_folder.h"

#include "qor/atom.h"
#include "qor/backgroundtask.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/sndfile.h"
#include "qor/sysfile.h"

#include "files/search/search_internal.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace qor::test::index {
namespace {

namespace fs = std::filesystem;
using qor::db::BoundValue;

// The name inside the snippet, "Gain stage", differs from the file name gain.qorsnip, so a test
// can tell which of the two lands in _name.
constexpr const char *kSnippet = R"({"patcher": {"snippetinfo": {"name": "Gain stage",
 "description": "2 x 3, containing 2 objects", "tags": "audio, gain",
 "objects": "gain~, meter~", "type": "yezaudio"}, "boxes": []}})";

// Fixture with a small folder tree and an open index. Opening reads none of the tree: a test asks
// for a folder with qordb_addfolder or a notice, waits with join(), then looks at the rows through
// rows() or count().
class ContentIndex : public ::testing::Test {
protected:
    // Five of these files are expected as rows: a.qorpat, notes.txt, beep.wav, face.png and
    // gain.qorsnip. The unknown extension, the name with a leading dot and the file in the
    // subfolder must stay out when the top folder is read, which is why later tests count 5.
    void SetUp() override {
        fs::create_directories(tree.full("sub"));
        tree.put("a.qorpat", "{}");
        tree.put("notes.txt", "hello");
        // Twelve bytes that carry the RIFF and WAVE marks with no format or data behind them, so
        // the file counts as audio yet has no length to report.
        tree.put("beep.wav", "RIFF....WAVE");
        tree.put("face.png", "\x89PNG");
        tree.put("gain.qorsnip", kSnippet);
        tree.put("odd.xyz", "not kept");
        tree.put(".hidden.txt", "not kept");
        tree.put("sub/inner.txt", "not kept: a subfolder is a folder of its own");
        ASSERT_TRUE(qor::index::open(store.full("contentindex.db")));
    }
    // Runs before the TempFolder members are destroyed, so the index is closed before the folder
    // holding its file goes.
    void TearDown() override { qor::index::close(); }

    // The slash added at the end makes the whole text a folder with no file name after it, which
    // is why the name argument can be null.
    int16_t folder_id(const std::string &folder) {
        int16_t id = 0;
        EXPECT_EQ(path_frompathname((folder + "/").c_str(), &id, nullptr), 0);
        return id;
    }
    // Scans run on a background task owned by scan_owner(). Without this wait a test could look at
    // the rows before they are written.
    void join() { backgroundtask_join_object(qor::index::scan_owner()); }
    // Folders are stored in _path in the conformed form, so a lookup by the plain path could miss
    // its rows.
    std::string form(const std::string &folder) {
        char out[PATH_CHARS_MAX];
        qordb_pathname_conform(folder.c_str(), out);
        return out;
    }
    // filename -> the columns asked for, joined by '|'.
    std::map<std::string, std::string> rows(const std::string &columns,
                                            const std::string &folder) {
        // The query hands back a result object that the caller owns, hence the object_free once
        // the records are copied into strings.
        object *result = nullptr;
        std::map<std::string, std::string> out;
        const std::string sql = "SELECT _filename, " + columns + " FROM _things WHERE _path = ?";
        EXPECT_EQ(qor::index::query_bound(&result, sql.c_str(), {BoundValue::of(form(folder))}), 0);
        const qlong fields = db_result_numfields(result);
        // Field 0 is _filename and becomes the key; the fields asked for start at 1. A null
        // pointer is an SQL NULL and is written as "NULL", which keeps it apart from an empty
        // text: "JSON||NULL" is an empty _status followed by a null _package.
        while (char **r = db_result_nextrecord(result)) {
            std::string joined;
            for (qlong f = 1; f < fields; f++)
                joined += std::string(f > 1 ? "|" : "") + (r[f] ? r[f] : "NULL");
            out[r[0]] = joined;
        }
        object_free(result);
        return out;
    }
    // Takes the first field of the first record. A failed query gives -1, which no count(*) can
    // return, so an error is not mistaken for an empty table.
    qlong count(const char *sql) {
        object *result = nullptr;
        if (qor::index::query_bound(&result, sql, {}) != 0)
            return -1;
        const qlong n = db_result_long(result, 0, 0);
        object_free(result);
        return n;
    }

    TempFolder tree{"qor_index_tree"};
    // A folder apart from the tree, so the database file is not among the files being scanned.
    TempFolder store{"qor_index_store"};
};

TEST_F(ContentIndex, AFolderSOwnFilesAreReadWithTheirKinds) {
    ASSERT_EQ(qordb_addfolder(folder_id(tree.dir)), 0);
    join();
    const auto found = rows("_kind, _name, _type, _status, _package", tree.dir);
    const std::map<std::string, std::string> expected = {
        {"a.qorpat", "patcher|a|JSON||NULL"},
        {"notes.txt", "textfile|notes|TEXT||NULL"},
        {"beep.wav", "audiofile|beep|WAVE||NULL"},
        {"face.png", "imagefile|face|PNG ||NULL"},
        {"gain.qorsnip", "snippetfile|Gain stage|qSnp||NULL"},
    };
    // Comparing the whole map also proves what is absent: a row for odd.xyz, .hidden.txt or
    // sub/inner.txt would make it fail.
    EXPECT_EQ(found, expected);
    // The snippet's "gain~, meter~" is kept as ":gain~:meter~:", with a colon on both sides of
    // every name, and its type moves into the _meta JSON. The first 12 characters of _text are the
    // start of the file itself.
    const auto snippet = rows("_desc, _tags, _refs, _meta, substr(_text, 1, 12)", tree.dir);
    EXPECT_EQ(snippet.at("gain.qorsnip"),
              "2 x 3, containing 2 objects|audio, gain|:gain~:meter~:|{\"type\":\"yezaudio\"}|"
              "{\"patcher\": ");
    // Dates in the index's text form.
    const auto dates = rows("_modified GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] "
                            "[0-9][0-9]:[0-9][0-9]:[0-9][0-9]', _added IS NOT NULL",
                            tree.dir);
    EXPECT_EQ(dates.at("notes.txt"), "1|1");
    // -1 is the answer when no scan is under way, as here after the join.
    EXPECT_EQ(qordb_getprogress(), -1);
}

// A sound file of silence: the header the program writes, then samples.
std::string sound_file(uint32_t type, int32_t channels, int32_t rate, int64_t frames,
                       int32_t sampsize = 2) {
    // The header is written into this buffer through a memory file handle, so no file on disk is
    // needed to build one.
    char header[256];
    filehandle fh = nullptr;
    if (sysfile_openptrsize(header, sizeof header, SYSFILE_WRITABLE, &fh) != 0)
        return {};
    // Frames times channels times bytes per sample: 24000 frames of 2 channels at 2 bytes are
    // 96000 bytes.
    const int64_t bytes = frames * channels * sampsize;
    const qerr err = sndfile_writeheader(fh, type, bytes, channels, sampsize, rate,
                                         SNDFILE_FORMAT_NONE);
    // The position after writing is the header's length, so the unused rest of the buffer is left
    // out. Zero bytes then stand for the samples. An error gives an empty string.
    qlong length = 0;
    sysfile_getpos(fh, &length);
    sysfile_close(fh);
    return err ? std::string() : std::string(header, size_t(length)) + std::string(size_t(bytes), '\0');
}

TEST_F(ContentIndex, SoundFilesKeepTheirLengthTypeAndChannels) {
    // Durations are in milliseconds: 24000 frames at 48000 a second are 500.0, and 441000 frames
    // at 44100 a second are 10000.0.
    tree.put("tone.wav", sound_file(FOURCC('W', 'A', 'V', 'E'), 2, 48000, 24000));
    tree.put("long.aif", sound_file(FOURCC('A', 'I', 'F', 'F'), 1, 44100, 441000));
    // A header further in than the first bytes the index reads.
    std::string late = sound_file(FOURCC('W', 'A', 'V', 'E'), 1, 8000, 8000);
    // The chunk goes in at offset 12, right after the RIFF mark, the size and the WAVE mark. With
    // its 8 bytes of name and length it pushes the format chunk to offset 100020. The length is
    // copied as it lies in memory, which suits RIFF on a little-endian machine.
    const uint32_t junk = 100000;
    std::string chunk = "JUNK" + std::string(reinterpret_cast<const char *>(&junk), 4) +
                        std::string(junk, '\0');
    late.insert(12, chunk);
    // Offset 4 holds the RIFF size. It is overwritten with 0x7fffffff, so the size still covers
    // the chunk that was inserted.
    late.replace(4, 4, std::string("\xff\xff\xff\x7f", 4));
    tree.put("late.wav", late);
    ASSERT_EQ(qordb_addfolder(folder_id(tree.dir)), 0);
    join();
    const auto meta = rows("_meta", tree.dir);
    EXPECT_EQ(meta.at("tone.wav"), "{\"duration\":500.0,\"format\":\"WAVE\",\"channels\":2}");
    EXPECT_EQ(meta.at("long.aif"), "{\"duration\":10000.0,\"format\":\"AIFF\",\"channels\":1}");
    // The row itself must exist, since at() throws on a missing key; what is missing is the
    // metadata.
    EXPECT_EQ(meta.at("late.wav"), "NULL");
    EXPECT_EQ(meta.at("beep.wav"), "NULL") << "no header at all";
}

TEST_F(ContentIndex, ARescanKeepsUnchangedRowsReadsChangedOnesAndDropsVanishedOnes) {
    ASSERT_EQ(qordb_addfolder(folder_id(tree.dir)), 0);
    join();
    // Stamps the rows with an old date that a fresh insert would not produce, so the second scan
    // shows which rows kept their _added.
    ASSERT_EQ(qor::index::query_bound(nullptr, "UPDATE _things SET _added = '2001-01-01 00:00:00'",
                                      {}),
              0);
    tree.put("a.qorpat", "{\"changed\": 1}");
    // Moves the file's time by 30 hours, so it differs from the stored one even though both writes
    // happen within moments of each other.
    fs::last_write_time(tree.full("a.qorpat"),
                        fs::last_write_time(tree.full("a.qorpat")) - std::chrono::hours(30));
    fs::remove(tree.full("face.png"));
    tree.put("later.json", "{}");
    ASSERT_EQ(qordb_addfolder(folder_id(tree.dir)), 0);
    join();
    const auto found = rows("_kind, _added = '2001-01-01 00:00:00'", tree.dir);
    EXPECT_EQ(found.count("face.png"), 0u);
    EXPECT_EQ(found.at("later.json"), "json|0");
    EXPECT_EQ(found.at("notes.txt"), "textfile|1");
    // The changed file keeps its first _added date too: being read again does not make it a new
    // entry.
    EXPECT_EQ(found.at("a.qorpat"), "patcher|1");
    // Five rows at first, less face.png, plus later.json.
    EXPECT_EQ(found.size(), 5u);
}

TEST_F(ContentIndex, FilesAndFoldersComeAndGoByTheirNotices) {
    ASSERT_EQ(qordb_addfolder(folder_id(tree.dir)), 0);
    join();
    // Removal needs no join: the calls right after it already see the row gone.
    ASSERT_EQ(qordb_removefile(tree.full("notes.txt").c_str()), 0);
    EXPECT_EQ(qordb_removefile(tree.full("notes.txt").c_str()), -1); // no longer there
    EXPECT_EQ(qordb_user_singleton_exists(tree.full("notes.txt").c_str()), 0);
    EXPECT_EQ(qordb_user_singleton_exists(tree.full("a.qorpat").c_str()), 1);
    tree.put("sub/single.txt", "one");
    // Adding one file does not read its folder: sub/inner.txt lies beside it and gets no row, as
    // the next check shows.
    ASSERT_EQ(qordb_addfile(tree.full("sub/single.txt").c_str()), 0);
    join();
    EXPECT_EQ(rows("_kind", tree.full("sub")),
              (std::map<std::string, std::string>{{"single.txt", "textfile"}}));
    // Removing a folder drops the rows whose _path is that folder itself. The row in sub, a path
    // of its own, survives.
    qordb_removefolder(folder_id(tree.dir));
    EXPECT_TRUE(rows("_kind", tree.dir).empty());
    EXPECT_EQ(rows("_kind", tree.full("sub")).size(), 1u);
    EXPECT_EQ(qordb_addfile(tree.full("nothing/here.txt").c_str()), 0); // read later: gone
    join();
}

TEST_F(ContentIndex, TheFileLayerSNoticesReachTheIndexThroughItsSlots) {
    // No qordb_addfolder here: the path cache's notice alone has to start the scan, and the join
    // then waits for it.
    const int16_t id = folder_id(tree.dir);
    // A rescan of a folder reads it again.
    path_pathcache_notifyfolderchanged(nullptr, id);
    join();
    EXPECT_EQ(rows("_kind", tree.dir).size(), 5u);
    fs::remove(tree.full("beep.wav"));
    path_pathcache_notifyfolderchanged(nullptr, id);
    join();
    EXPECT_EQ(rows("_kind", tree.dir).count("beep.wav"), 0u);
}

TEST_F(ContentIndex, RowsNameThePackageTheirFolderBelongsTo) {
    // The hooks are global to the process, so the old one is kept and put back for the tests that
    // follow. That happens after the join, so the replacement stays in place for the whole scan.
    auto &hooks = qor::browser_hooks();
    const auto previous = hooks.package_of_path;
    hooks.package_of_path = [](int16_t) { return gensym("Beta"); };
    ASSERT_EQ(qordb_addfolder(folder_id(tree.dir)), 0);
    join();
    hooks.package_of_path = previous;
    EXPECT_EQ(rows("_package", tree.dir).at("notes.txt"), "Beta");
    // A package named by the caller wins.
    ASSERT_EQ(qordb_addfolder_kind_package(folder_id(tree.full("sub")), gensym("project"),
                                           gensym("Gamma")),
              0);
    join();
    // This folder is read with the old hook back in place; the package comes from the argument of
    // the call.
    EXPECT_EQ(rows("_package", tree.full("sub")).at("inner.txt"), "Gamma");
}

TEST_F(ContentIndex, BatchesCommitAtMost500RowsEach) {
    TempFolder many{"qor_index_many"};
    for (int i = 0; i < 1234; i++)
        many.put("f" + std::to_string(i) + ".txt", "x");
    sqlite3 *db = nullptr;
    // A second connection to the index's file. The scan is called directly on this thread, so its
    // commits can be counted without a background task.
    ASSERT_EQ(sqlite3_open(qor::index::path().c_str(), &db), SQLITE_OK);
    int commits = 0;
    // The second member is the text stored in _path, as the query for 'many' below shows. The
    // callback runs once per committed batch.
    ASSERT_TRUE(qor::index::scan_folder(db, {many.dir, "many", "", ""}, [&] {
        commits++;
        // Autocommit is on when no transaction is open, so the batch is really finished by the
        // time the callback runs.
        EXPECT_EQ(sqlite3_get_autocommit(db), 1);
    }));
    // 1234 rows make batches of 500, 500 and 234.
    EXPECT_EQ(commits, 3);
    sqlite3_close(db);
    EXPECT_EQ(count("SELECT count(*) FROM _things WHERE _path = 'many'"), 1234);
}

TEST_F(ContentIndex, QueriesRunWhileAFolderIsRead) {
    TempFolder many{"qor_index_busy"};
    for (int i = 0; i < 2000; i++)
        many.put("g" + std::to_string(i) + ".txt", "x");
    // No join before the loop: the queries are meant to run while the scan may still be writing.
    ASSERT_EQ(qordb_addfolder(folder_id(many.dir)), 0);
    qlong last = 0;
    for (int i = 0; i < 200; i++) {
        const qlong n = count("SELECT count(*) FROM _things WHERE _kind = 'textfile'");
        ASSERT_GE(n, last); // batches only ever add
        last = n;
        const long progress = qordb_getprogress();
        EXPECT_TRUE(progress == -1 || (progress >= 0 && progress <= 100));
    }
    join();
    // The fixture's own tree was not added, so its notes.txt does not count towards the 2000.
    EXPECT_EQ(count("SELECT count(*) FROM _things WHERE _kind = 'textfile'"), 2000);
}

TEST_F(ContentIndex, ADamagedOrForeignFileIsSetAsideAndMadeAgain) {
    // SetUp opened the index. It has to be closed before the cases overwrite or delete its file.
    qor::index::close();
    const std::string file = store.full("contentindex.db");
    struct Case {
        const char *what;
        std::function<void()> spoil;
    };
    const Case cases[] = {
        {"garbage", [&] { store.put("contentindex.db", std::string(8192, 'G')); }},
        {"another schema",
         [&] {
             // This leaves a sound SQLite file whose _things table has the wrong columns, so the
             // schema has to be noticed, not just a file that fails to open.
             fs::remove(file);
             sqlite3 *db = nullptr;
             sqlite3_open(file.c_str(), &db);
             sqlite3_exec(db, "CREATE TABLE _things (x)", nullptr, nullptr, nullptr);
             sqlite3_close(db);
         }},
        {"cut short",
         [&] {
             // The bytes are those of the good file that the case before remade, so the cut
             // version still starts with a valid SQLite header. The order of the cases matters
             // here.
             const std::string bytes = store.text("contentindex.db");
             store.put("contentindex.db", bytes.substr(0, 1500));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.spoil();
        // Has to exist before open() so that it catches the message posted while the file is
        // remade.
        PostCapture posts;
        ASSERT_TRUE(qor::index::open(file));
        EXPECT_TRUE(posts.contains("made again"));
        EXPECT_TRUE(fs::exists(file + ".broken"));
        EXPECT_EQ(count("SELECT count(*) FROM _environment WHERE _key IN ('builddate', 'schema')"),
                  2);
        // Closed again so that the next case can spoil the file.
        qor::index::close();
    }
    ASSERT_TRUE(qor::index::open(file));
}

TEST_F(ContentIndex, BuiltInClassesHaveRowsOfTheirOwn) {
    qlong classes = 0;
    symbol **names = nullptr;
    // Just the number of class names matters, so the returned array is freed unread.
    ASSERT_EQ(class_namespace_getclassnames(gensym("box"), &classes, &names), 0);
    sysmem_freeptr(names);
    // No folder is read in this test: the rows come from opening the index. They are told apart
    // from files by the path './' and a null _type.
    EXPECT_EQ(count("SELECT count(*) FROM _things WHERE _kind = 'object' AND _path = './' AND"
                    " _type IS NULL"),
              classes);
}

// Builds a search dictionary in which each key holds its list of values as symbols. The texts pass
// through gensym, so a temporary string's c_str() is good enough as an argument. The caller frees
// the dictionary.
dictionary *search_of(std::initializer_list<std::pair<const char *, std::vector<const char *>>> keys) {
    dictionary *d = dictionary_new();
    for (const auto &[key, values] : keys) {
        std::vector<atom> atoms(values.size());
        for (size_t i = 0; i < values.size(); i++)
            atom_setsym(&atoms[i], gensym(values[i]));
        dictionary_appendatoms(d, gensym(key), qlong(atoms.size()), atoms.data());
    }
    return d;
}

std::vector<std::string> names_in(dictionary *answer, const char *column = "_filename") {
    std::vector<std::string> out;
    qlong argc = 0;
    atom *argv = nullptr;
    // A missing "results" entry gives a marker text, while an entry with no rows gives an empty
    // list. A search that matches nothing must therefore still write the entry.
    if (dictionary_getatoms(answer, gensym("results"), &argc, &argv) != 0)
        return {"<no results>"};
    for (qlong i = 0; i < argc; i++) {
        const char *text = nullptr;
        dictionary_getstring(static_cast<dictionary *>(atom_getobj(argv + i)), gensym(column),
                             &text);
        out.emplace_back(text ? text : "<none>");
    }
    // Sorted so that the comparisons do not depend on the order in which rows come back.
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(ContentIndex, SearchDictionariesMatchTheirValuesLiterally) {
    tree.put("it's.txt", "");
    tree.put("x'); DROP TABLE _things; --.txt", "");
    tree.put("back\\slash.txt", "");
    tree.put("100%.txt", "");
    tree.put("snake_case.txt", "");
    ASSERT_EQ(qordb_addfolder(folder_id(tree.dir)), 0);
    join();
    struct Case {
        const char *pattern;
        std::vector<std::string> found;
    };
    // Patterns use % and _ as wildcards, with a backslash taking the next character literally.
    // After C++ unescaping, "100\\%.txt" is 100\%.txt and matches the percent sign itself. "%\\_%"
    // asks for an underscore anywhere, which both snake_case.txt and the name with _things in it
    // have.
    const Case cases[] = {
        {"it's.txt", {"it's.txt"}},
        {"x'); DROP TABLE _things; --.txt", {"x'); DROP TABLE _things; --.txt"}},
        {"back\\\\slash.txt", {"back\\slash.txt"}},
        {"100\\%.txt", {"100%.txt"}},
        {"snake\\_case.txt", {"snake_case.txt"}},
        {"%\\_%", {"snake_case.txt", "x'); DROP TABLE _things; --.txt"}},
        {"nothing", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pattern);
        // Within the tree: the built-in classes have rows too, and which
        // of them exist depends on what the process made before.
        dictionary *query =
            search_of({{"_filename", {c.pattern}}, {"_path", {form(tree.dir).c_str()}}, {"select", {"_filename"}}});
        dictionary *answer = dictionary_new();
        ASSERT_EQ(qordb_search(answer, query), 0);
        EXPECT_EQ(names_in(answer), c.found);
        object_free(answer);
        object_free(query);
    }
    // notes.txt and the five files added here. The table is still there after a search for the
    // name that holds a DROP statement.
    EXPECT_EQ(count("SELECT count(*) FROM _things WHERE _kind = 'textfile'"), 6);
}

TEST_F(ContentIndex, SearchesAnswerRowsByColumnAndRefuseUnknownColumns) {
    ASSERT_EQ(qordb_addfolder(folder_id(tree.dir)), 0);
    join();
    dictionary *answer = dictionary_new();
    // Values under one key are alternatives, while different keys must all hold: the kind is
    // patcher or begins with audio, and the status is empty.
    dictionary *query = search_of({{"_kind", {"patcher", "audio%"}},
                                   {"_status", {""}},
                                   {"select", {"_filename", "_kind"}}});
    ASSERT_EQ(qordb_search(answer, query), 0);
    EXPECT_EQ(names_in(answer), (std::vector<std::string>{"a.qorpat", "beep.wav"}));
    object_free(answer);
    object_free(query);

    answer = dictionary_new();
    query = search_of({{"_path", {form(tree.dir).c_str()}}, {"select", {"_path"}}});
    // Five rows share this _path; with "distinct" set they collapse into one.
    dictionary_appendlong(query, gensym("distinct"), 1);
    ASSERT_EQ(qordb_search(answer, query), 0);
    EXPECT_EQ(names_in(answer, "_path").size(), 1u);
    object_free(answer);
    object_free(query);

    const std::string within = form(tree.dir);
    // The dictionaries are joined by "or": the first finds a, the second, through no%, finds
    // notes. Both repeat _path, since it limits just the alternative it stands in.
    dictionary *alternatives[] = {search_of({{"_name", {"a"}}, {"_path", {within.c_str()}}, {"select", {"_name"}}}),
                                  search_of({{"_name", {"no%"}}, {"_path", {within.c_str()}}})};
    answer = dictionary_new();
    ASSERT_EQ(qordb_search_or(answer, 2, alternatives), 0);
    EXPECT_EQ(names_in(answer, "_name"), (std::vector<std::string>{"a", "notes"}));
    object_free(answer);
    for (dictionary *d : alternatives)
        object_free(d);

    // Column names cannot be bound the way values are, so an unknown one has to be refused,
    // whether it is a search key or a name under "select". The answer then gets no "results" entry
    // at all.
    for (auto keys : {std::initializer_list<std::pair<const char *, std::vector<const char *>>>{
                          {"_nosuch", {"x"}}},
                      {{"_name", {"x"}}, {"select", {"_name; DROP TABLE _things"}}}}) {
        answer = dictionary_new();
        query = search_of(keys);
        EXPECT_EQ(qordb_search(answer, query), -1);
        EXPECT_FALSE(dictionary_hasentry(answer, gensym("results")));
        object_free(answer);
        object_free(query);
    }
}

TEST_F(ContentIndex, OutsideTextQueriesCanOnlyRead) {
    ASSERT_EQ(qordb_addfolder(folder_id(tree.dir)), 0);
    join();
    object *result = nullptr;
    ASSERT_EQ(qordb_query(&result, "SELECT count(*) FROM _things WHERE _path = '%s'",
                          form(tree.dir).c_str()),
              0);
    EXPECT_EQ(db_result_long(result, 0, 0), 5);
    object_free(result);
    // Catches whatever the refused statements post, keeping it out of the test output.
    PostCapture quiet;
    EXPECT_NE(qordb_query_direct(nullptr, "DELETE FROM _things"), 0);
    EXPECT_NE(qordb_query_direct(nullptr, "DROP TABLE _things"), 0);
    // More than the tree's five, because the rows of the built-in classes are there as well.
    EXPECT_GT(count("SELECT count(*) FROM _things"), 5);
}

// A plain TEST without the fixture, so nothing opens an index. It relies on earlier tests having
// closed theirs, which the first line asserts.
TEST(ContentIndexAbsent, EveryCallAnswersAsWithoutAnIndex) {
    ASSERT_FALSE(qor::index::is_open());
    object *result = nullptr;
    EXPECT_EQ(qordb_query_direct(&result, "SELECT 1"), -1);
    EXPECT_EQ(qordb_query(&result, "SELECT %d", 1), -1);
    // The failed queries leave the caller's pointer as it was.
    EXPECT_EQ(result, nullptr);
    dictionary *answer = dictionary_new();
    dictionary *query = dictionary_new();
    EXPECT_EQ(qordb_search(answer, query), -1);
    EXPECT_EQ(qordb_search_or(answer, 1, &query), -1);
    EXPECT_FALSE(dictionary_hasentry(answer, gensym("results")));
    object_free(answer);
    object_free(query);
    EXPECT_EQ(qordb_addfile("/tmp/x.txt"), -1);
    EXPECT_EQ(qordb_removefile("/tmp/x.txt"), -1);
    // Unlike the calls for single files, adding a folder reports success even without an index.
    EXPECT_EQ(qordb_addfolder(1), 0);
    EXPECT_EQ(qordb_user_singleton_exists("/tmp/x.txt"), 0);
    EXPECT_EQ(qordb_getprogress(), -1);
    EXPECT_EQ(qordb_getlistener(), nullptr);
    // The path is a symbol with an empty name, not null, so its name can be read without a check.
    EXPECT_STREQ(qordb_getpath()->name, "");
    EXPECT_EQ(qordb_getstate(), -1);
}

// A return of 1 means a new text was made, which the caller frees. With 0, out points at the input
// itself and must not be freed.
TEST(ContentIndexQuotes, SingleQuotesAreDoubledIntoANewText) {
    struct Case {
        const char *text, *out;
        qlong made;
    };
    for (const Case &c : {Case{"plain", "plain", 0}, Case{"", "", 0}, Case{"it's", "it''s", 1},
                          Case{"''", "''''", 1}}) {
        char *out = nullptr;
        EXPECT_EQ(qordb_escape_singlequotes(c.text, &out), c.made);
        EXPECT_STREQ(out, c.out);
        if (c.made)
            sysmem_freeptr(out);
        else
            EXPECT_EQ(out, c.text);
    }
    // Starts as a non-null value, so the check for null proves that the call wrote to it.
    char *out = reinterpret_cast<char *>(1);
    EXPECT_EQ(qordb_escape_singlequotes(nullptr, &out), 0);
    EXPECT_EQ(out, nullptr);
}

} // namespace
} // namespace qor::test::index
