// Opening collectives: the directory gives the collective a volume under
// which the path layer finds, types and opens the files inside; the
// patchers flagged to open with it open and hold it; a frozen device
// opens from the collective carried in its bytes; broken or missing files
// are posted against their names and leave nothing open.
#include "files/files_entries.h"
#include "projects/collectives/collective_chunks.h"
#include "files/formats/filekind_internal.h"
#include "files/loading/document_internal.h"
#include "files/loading/loading_hooks.h"
#include "files/loading/loading_internal.h"
#include "files/paths/path_object.h"
#include "patcher/patcher_entries.h"
#include "patcher/patchers/patcher_record.h"
#include "projects/collectives/collective.h"
#include "projects/collectives/collective_loadsearch.h"
#include "runtime/application/documents/document_messages.h"
#include "projects/collectives/collective_record.h"
#include "qor/atom.h"
#include "qor/eventcontext.h"
#include "qor/fileformat.h"
#include "qor/loader.h"
#include "qor/locatefile.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/path.h"
#include "qor/symbol.h"
#include "qor/sysfile.h"
#include "qor/sysmem.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"
#include "support/window_manager_atoms.h"

#include "projects/archive/qorzlib.h"
#include "qor/class.h"
#include "qor/message.h"
#include "support/test_paths.h"

#include "collective_bytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace qor::test;

// The smallest patcher used here: a rectangle, no boxes, no lines. It is 86 bytes long, and the
// chunk test adds its size into the directory offset it expects.
const std::string kPatcher = "{ \"patcher\" : { \"rect\" : [ 0.0, 0.0, 200.0, 100.0 ], "
                             "\"boxes\" : [ ], \"lines\" : [ ] } }\n";

// Each test gets its own folder on disk, known to the path layer by the id in path, and the format
// and patcher tables set up afresh. A test may leave collectives open: TearDown closes whatever
// the registry still lists.
class Collectives : public ::testing::Test {
protected:
    // The patchers flagged to open show in windows.
    WindowManagerAtoms atoms_;
    // A failed ASSERT here keeps the test body from running, so the tests can use path without
    // checking it again. TearDown still runs.
    void SetUp() override {
        fileformat_init();
        jpatcher_api_init();
        ASSERT_EQ(path_frompathname((folder.dir + "/").c_str(), &path, nullptr), 0);
    }
    // The order matters. Kept objects go first, because a patcher read from a collective holds it
    // and lets it go when freed; then come the collectives still listed; the format and file kind
    // tables go last.
    void TearDown() override {
        for (object *x : made)
            object_free(x);
        // Whatever is still open ends with the test.
        std::vector<int16_t> open;
        // The volumes are copied out before anything is released, since closing a collective takes
        // it off the registry that this loop walks.
        for (qor::CollectiveRecord *c : qor::collective_registry())
            open.push_back(c->volume);
        // A test may have taken several references, so one release is not enough. Looking the
        // volume up again before each release means a collective that has just closed is not
        // touched.
        for (int16_t vol : open)
            while (object *c = xpcoll_fromvolid(vol))
                xpcoll_dereference(c);
        fileformat_shutdown();
        filekind_shutdown();
    }
    // Null passes through unrecorded, so a call can be wrapped first and its result asserted
    // afterwards. An object kept here is freed even when a later ASSERT leaves the test early; one
    // the test frees itself must not be kept, or it would be freed twice.
    object *keep(object *x) {
        if (x)
            made.push_back(x);
        return x;
    }
    // The whole of a file read through the path layer.
    static std::string read_all(const char *name, int16_t where) {
        filehandle fh = nullptr;
        if (path_opensysfile(name, where, &fh, PATH_READ_PERM) != 0)
            return "<none>";
        qlong size = 0;
        sysfile_geteof(fh, &size);
        std::string bytes(size_t(size), '\0');
        qlong n = size;
        sysfile_read(fh, &n, bytes.data());
        sysfile_close(fh);
        // The read goes through n, which comes back as the count delivered. Cutting to it makes a
        // short read show as a shorter string, where the full buffer would end in zero bytes.
        return bytes.substr(0, size_t(n));
    }
    // Files that the tests write, collectives included, go here; path is this folder's id once
    // SetUp has run and 0 before that.
    TempFolder folder{"qor_collective"};
    int16_t path = 0;
    // Freed in the order they were kept, before the remaining collectives are closed.
    std::vector<object *> made;
};

// The last number of each entry holds its flags. Here 0x02 hides secret.txt, so it must behave
// just like a name that is absent from the directory.
TEST_F(Collectives, FilesInsideAreFoundTypedAndReadUnderTheVolume) {
    folder.put("work.wqf", collective({{"Main.qorpat", "JSON", kPatcher, 0},
                                       {"notes.txt", "TEXT", "some notes", 0},
                                       {"secret.txt", "TEXT", "hidden", 0x02}}));
    // Tests that expect flagged patchers to open pass 1 as the first number after the type. With 0
    // the collective only becomes available and no patcher holds it.
    object *c = xpcoll_open("work.wqf", path, code("wq@c"), 0, 0, 0, nullptr);
    ASSERT_NE(c, nullptr);
    // Opening alone leaves the count at zero. Without this reference, the handle closed at the end
    // of the first read_all would be the last hold, and the collective would be gone before the
    // second read.
    xpcoll_reference(c); // held as a patcher would, beyond its handles
    const int16_t vol = xpcoll_getvol(c);
    EXPECT_GE(vol, 10);
    EXPECT_EQ(xpcoll_fromvolid(vol), c);

    // Reading, typing and finding by name, in any letter case.
    EXPECT_EQ(read_all("notes.txt", vol), "some notes");
    EXPECT_EQ(read_all("MAIN.QORPAT", vol), kPatcher);
    uint32_t type = 0;
    EXPECT_EQ(getfiletype("main.qorpat", vol, &type), 0);
    EXPECT_EQ(type, code("JSON"));
    // A writable buffer and not a literal, because a search may complete the name in place, as
    // "helper" becomes "helper.qorpat" in a later test.
    char name[PATH_FILENAME_MAX] = "main.qorpat";
    int16_t found = 0;
    uint32_t types[] = {code("JSON")};
    // The search is given no volume, yet it must answer with the collective's own, which can then
    // be passed to path_opensysfile like a folder's id.
    ASSERT_EQ(locatefile_extended(name, &found, &type, types, 1), 0);
    EXPECT_EQ(found, vol);
    // A type outside the list, a hidden entry and a missing one are not found.
    std::strcpy(name, "notes.txt");
    // Volume 0 asks the open collectives in general. The name does exist, so only its TEXT type,
    // missing from the one-item list, can make this fail.
    EXPECT_NE(xpcoll_filesearch(name, 0, &found, &type, types, 1, nullptr), 0);
    EXPECT_EQ(read_all("secret.txt", vol), "<none>");
    EXPECT_EQ(read_all("absent.txt", vol), "<none>");
    // Stored files are never written in place.
    filehandle fh = nullptr;
    // The same name and volume opened for reading above, so the refusal comes from the write
    // permission alone, and the handle must stay null.
    EXPECT_NE(path_opensysfile("notes.txt", vol, &fh, PATH_RW_PERM), 0);
    EXPECT_EQ(fh, nullptr);
}

// Chunk by chunk, as a reader of the layout walks it: the header, the
// directory chunk read whole, its entries taken out of it in place, and
// nothing past what holds a chunk; entries found by name or as the main one.
TEST_F(Collectives, ItsChunksAreReadOneByOneAndNeverPastWhatHoldsThem) {
    // Flag 0x10 marks the main entry, the one given when an entry is asked for without a name.
    folder.put("work.wqf", collective({{"Main.qorpat", "JSON", kPatcher, 0x10},
                                       {"notes.txt", "TEXT", "some notes", 0},
                                       {"secret.txt", "TEXT", "hidden", 0x02}}));
    object *c = xpcoll_open("work.wqf", path, code("wq@c"), 0, 0, 0, nullptr);
    ASSERT_NE(c, nullptr);
    xpcoll_reference(c);
    uint64_t offset = 0;
    ASSERT_EQ(xpcoll_readheader(c, &offset), QERR_NONE);
    // The directory follows the stored bytes, which are packed without gaps after a 16-byte
    // header: 16 + 86 for the patcher + 10 for "some notes" + 6 for "hidden" = 118.
    EXPECT_EQ(offset, 16 + kPatcher.size() + 10 + 6);
    // Opening has already read the directory once. Loading it again must succeed and leave the
    // entries findable, which the name lookups at the end rely on.
    EXPECT_EQ(xpcoll_loaddirectory(c), QERR_NONE);

    // This is the collective's own file, not a second handle. Without a parent, xpcoll_getchunk
    // reads from the file's current position, so the position must be set to the directory first.
    filehandle fh = qor::collective_record(c)->file;
    ASSERT_EQ(sysfile_setpos(fh, SYSFILE_FROMSTART, qlong(offset)), QERR_NONE);
    xpcoll_chunk *directory = nullptr;
    ASSERT_EQ(xpcoll_getchunk(c, nullptr, &directory), QERR_NONE);
    EXPECT_EQ(directory->tag, code("dlst"));
    int entries = 0;
    // Each entry is freed before the next is asked for, so the walk cannot depend on the old value
    // of e: it is only where the next chunk is put. The loop ends at the first failing call, which
    // must come after the third entry.
    for (xpcoll_chunk *e = nullptr; xpcoll_getchunk(c, directory, &e) == QERR_NONE; ++entries) {
        EXPECT_EQ(e->tag, code("dire"));
        EXPECT_EQ(e->parent, directory);
        xpcoll_freechunk(e);
    }
    EXPECT_EQ(entries, 3);
    xpcoll_chunk *none = nullptr;
    // The directory was the last thing in the file and reading it moved the position to the end.
    // The failed call must leave the output null, so that a caller has nothing to free.
    EXPECT_EQ(xpcoll_getchunk(c, nullptr, &none), QERR_GENERIC) << "the file ends there";
    EXPECT_EQ(none, nullptr);
    // A chunk inside claiming more than its parent holds is never taken.
    std::string bytes = chunk("dire", "") ;
    // Byte 7 is the last byte of the size that follows the four-letter tag. Set to 100, it makes
    // the chunk claim far more than the few bytes the string holds.
    bytes[7] = 100;
    // The parent is built by hand around the string's own memory, with a size eight larger than
    // the bytes given. It must not go to xpcoll_freechunk, and bytes must outlive it.
    xpcoll_chunk parent = {nullptr, reinterpret_cast<uint8_t *>(bytes.data()),
                           uint32_t(bytes.size() + 8), code("dlst"), 0};
    EXPECT_EQ(xpcoll_getchunk(c, &parent, &none), QERR_GENERIC);
    // Entries point back to the directory through parent, so it is released only after the last of
    // them has been freed.
    xpcoll_freechunk(directory);

    // The lookup ignores letter case, but the entry found keeps the spelling it was stored with.
    ASSERT_NE(xpcoll_getnamedentry(c, "NOTES.TXT"), nullptr);
    EXPECT_EQ(xpcoll_getnamedentry(c, "notes.txt")->filename, "notes.txt");
    EXPECT_EQ(xpcoll_getnamedentry(c, "secret.txt"), nullptr) << "hidden";
    ASSERT_NE(xpcoll_getnamedentry(c, nullptr), nullptr);
    EXPECT_EQ(xpcoll_getnamedentry(c, nullptr)->filename, "Main.qorpat") << "the main entry";
}

// The padding entry keeps the inner collective away from the start of the outer data. Its 13 bytes
// follow the 16-byte header, so the inner file starts at byte 29, and its own first entry, 16
// bytes further in, lies at byte 45 of the outer file. Offsets taken from the outer start would
// read the wrong bytes.
TEST_F(Collectives, ACollectiveStoredInAnotherOpensFromItsOwnBytes) {
    const std::string inner = collective({{"deep.txt", "TEXT", "from the inner one", 0}});
    folder.put("outer.wqf", collective({{"pad.txt", "TEXT", "padding first", 0},
                                        {"inner.wqf", "wq@c", inner, 0}}));
    object *outer = xpcoll_open("outer.wqf", path, code("wq@c"), 0, 0, 0, nullptr);
    ASSERT_NE(outer, nullptr);
    xpcoll_reference(outer);
    // The place to look is the outer collective's volume, passed just as a folder's id would be.
    object *nested = xpcoll_open("inner.wqf", xpcoll_getvol(outer), code("wq@c"), 0, 0, 0, nullptr);
    ASSERT_NE(nested, nullptr);
    // Both collectives are referenced, since each read_all opens and closes a handle, and the
    // closing would otherwise end the collective it read from.
    xpcoll_reference(nested);
    EXPECT_EQ(read_all("deep.txt", xpcoll_getvol(nested)), "from the inner one");
    EXPECT_EQ(read_all("pad.txt", xpcoll_getvol(outer)), "padding first");
}

TEST_F(Collectives, AnEntryRunningPastTheEndOfItsCollectiveIsNeverRead) {
    std::string bytes = collective({{"a.txt", "TEXT", "abc", 0}});
    const std::string sized = field32("sz32", 3);
    // Only the number changes, from 3 to 4000, and the field keeps its length, so whatever else
    // the directory says about sizes stays true. Were the field not found, replace would throw and
    // the test would fail instead of passing on an unchanged file.
    bytes.replace(bytes.find(sized), sized.size(), field32("sz32", 4000));
    folder.put("long.wqf", bytes);
    object *c = xpcoll_open("long.wqf", path, code("wq@c"), 0, 0, 0, nullptr);
    // The false size does not stop the collective from opening; it is noticed when the entry
    // itself is asked for.
    ASSERT_NE(c, nullptr);
    xpcoll_reference(c); // held as a patcher would, beyond its handles
    EXPECT_EQ(read_all("a.txt", xpcoll_getvol(c)), "<none>");
}

// The names differ in letter case and still count as one. The second entry also carries flag 0x20,
// low priority, which is reported through the last argument of the search.
TEST_F(Collectives, OfTwoCollectivesHoldingOneNameTheOlderAnswers) {
    folder.put("first.wqf", collective({{"shared.txt", "TEXT", "first", 0}}));
    folder.put("second.wqf", collective({{"Shared.txt", "TEXT", "second", 0x20}}));
    // No reference is taken because this test only searches: no handle is opened, so none can
    // close and take the collective with it. TearDown closes both.
    object *first = xpcoll_open("first.wqf", path, code("wq@c"), 0, 0, 0, nullptr);
    object *second = xpcoll_open("second.wqf", path, code("wq@c"), 0, 0, 0, nullptr);
    ASSERT_TRUE(first && second);
    EXPECT_NE(xpcoll_getvol(first), xpcoll_getvol(second));
    int16_t found = 0;
    uint32_t type = 0;
    // Starts at 1 so that the 0 expected after the first search must have been written by it.
    qlong provisional = 1;
    // A null type list with a count of 0 accepts an entry of whatever type.
    ASSERT_EQ(xpcoll_filesearch("shared.txt", 0, &found, &type, nullptr, 0, &provisional), 0);
    EXPECT_EQ(found, xpcoll_getvol(first));
    EXPECT_EQ(provisional, 0);
    // The newer one, asked by its volume, answers with its low priority.
    ASSERT_EQ(xpcoll_filesearch("shared.txt", xpcoll_getvol(second), &found, &type, nullptr, 0,
                                &provisional),
              0);
    EXPECT_EQ(provisional, 1);
}

TEST_F(Collectives, BadFilesArePostedAgainstTheirNamesAndLeaveNothingOpen) {
    folder.put("broken.wqf", with_directory("", "", "list"));
    // Four bytes hold the file type and nothing else, less than the 16-byte header, so reading
    // fails with -1 before a directory is reached. The broken file gets as far as its directory
    // and fails with -4.
    folder.put("short.wqf", "wq@c");
    const struct Case {
        const char *file, *message;
    } cases[] = {
        {"missing.wqf", "missing.wqf: error opening file"},
        {"broken.wqf", "broken.wqf: error -4 making directory"},
        {"short.wqf", "short.wqf: error -1 making directory"},
    };
    for (const Case &c : cases) {
        // A new capture for each file, so that a message posted for an earlier one cannot satisfy
        // the check.
        PostCapture posts;
        EXPECT_EQ(xpcoll_open(c.file, path, code("wq@c"), 1, 0, 0, nullptr), nullptr) << c.file;
        EXPECT_TRUE(posts.contains(c.message)) << c.file;
        // A collective that fails while its directory is made must be off the registry again; left
        // there, it would go on being asked in searches.
        EXPECT_TRUE(qor::collective_registry().empty()) << c.file;
    }
}

TEST_F(Collectives, AnOpenHandleHoldsItsCollectiveUntilItCloses) {
    folder.put("held.wqf", collective({{"a.txt", "TEXT", "abc", 0}}));
    object *c = xpcoll_open("held.wqf", path, code("wq@c"), 0, 0, 0, nullptr);
    ASSERT_NE(c, nullptr);
    const int16_t vol = xpcoll_getvol(c);
    // The count runs 1 here, 2 when the file opens, 1 after the release and 0 when the handle
    // closes. Only that last step may close the collective.
    xpcoll_reference(c);
    filehandle fh = nullptr;
    ASSERT_EQ(path_opensysfile("a.txt", vol, &fh, PATH_READ_PERM), 0);
    xpcoll_dereference(c); // the handle still holds it
    EXPECT_EQ(xpcoll_fromvolid(vol), c);
    sysfile_close(fh);     // the last hold ends
    EXPECT_EQ(xpcoll_fromvolid(vol), nullptr);
    // The old volume is now an id that names nothing, and opening through it must fail like any
    // missing place.
    EXPECT_EQ(read_all("a.txt", vol), "<none>");
}

TEST_F(Collectives, ItsPatchersFlaggedToOpenOpenHoldItAndLetItGo) {
    // Flag 0x01 asks for an entry to be opened along with the collective. One patcher has it and
    // one does not, and the text entry shows that the flag alone does not make a file a patcher.
    folder.put("show.wqf", collective({{"front.qorpat", "JSON", kPatcher, 0x01},
                                       {"behind.qorpat", "JSON", kPatcher, 0},
                                       {"notes.txt", "TEXT", "not a patcher", 0x01}}));
    // Static, so that the hook below can reach it without a capture, which a lambda needs to avoid
    // to become a plain function pointer. It outlives the test, hence the clear before use.
    static std::vector<object *> loaded;
    loaded.clear();
    const qor::LoadingHooks saved = qor::loading_hooks();
    // Stands in for the usual hook and notes each patcher that reaches it, which is how the test
    // learns what was opened, as xpcoll_open returns only the collective.
    qor::loading_hooks().loadbang_patcher = [](object *p) { loaded.push_back(p); };
    // The text entry is no patcher: no text editor window is wanted here,
    // which would outlive the test whenever a display is up.
    qor::loading_hooks().texteditor_openfile = nullptr;
    qor::loading_hooks().texteditor_showbinbuf = nullptr;
    object *c = xpcoll_open("show.wqf", path, code("wq@c"), 1, 0, 0, nullptr);
    // The hooks are shared by the whole program, so they are put back before the first ASSERT; one
    // failing earlier would leave the test's own hooks in place for the tests that follow.
    qor::loading_hooks() = saved;
    ASSERT_NE(c, nullptr);
    const int16_t vol = xpcoll_getvol(c);
    ASSERT_EQ(loaded.size(), 1u);
    // Not passed to keep, because the test frees this patcher itself further down.
    object *front = loaded[0];
    EXPECT_EQ(qor::patcher_record(front)->collective, c);
    EXPECT_EQ(qor::patcher_record(front)->vol, vol);
    EXPECT_STREQ(qor::patcher_record(front)->filename->name, "front.qorpat");
    // The one hold is the patcher's: opening leaves none of its own behind, and the loading mark
    // is back at 0 once the patchers are in.
    EXPECT_EQ(qor::collective_record(c)->refcount, 1);
    EXPECT_EQ(qor::collective_record(c)->loading, 0);
    // Its last patcher gone, the collective closes.
    object_free(front);
    EXPECT_EQ(xpcoll_fromvolid(vol), nullptr);
}

// The two calls answer differently, 1 from dropload and null from menuload_doload, yet both open
// the flagged patcher, so success is judged by what the hook received.
TEST_F(Collectives, DroppedOrOpenedCollectivesOpenTheirPatchers) {
    folder.put("dropped.wqf", collective({{"a.qorpat", "JSON", kPatcher, 0x01}}));
    static std::vector<object *> loaded;
    loaded.clear();
    const qor::LoadingHooks saved = qor::loading_hooks();
    qor::loading_hooks().loadbang_patcher = [](object *p) { loaded.push_back(p); };
    EXPECT_EQ(dropload("dropped.wqf", path), 1);
    EXPECT_EQ(menuload_doload("dropped.wqf", path, code("wq@c"), code("wq@c")), nullptr);
    qor::loading_hooks() = saved;
    ASSERT_EQ(loaded.size(), 2u);
    for (object *p : loaded)
        keep(p);
    // The same file opened twice gives two separate collectives, each held by its own patcher.
    EXPECT_NE(qor::patcher_record(loaded[0])->collective,
              qor::patcher_record(loaded[1])->collective);
}

// A device file is a run of chunks, and the "ptch" chunk here carries a whole collective. Its main
// entry becomes the device's patcher, and the other entries stay reachable through the collective
// the patcher holds.
TEST_F(Collectives, AFrozenDeviceOpensFromTheCollectiveItCarries) {
    const std::string device_patcher = kPatcher;
    const std::string frozen = collective({{"Device.qorpat", "JSON", device_patcher, 0x10},
                                           {"helper.qorpat", "JSON", kPatcher, 0}});
    // The same patcher without flag 0x10: nothing in the collective is marked as main, so the
    // device has nothing to open as its patcher.
    const std::string no_main = collective({{"Device.qorpat", "JSON", device_patcher, 0}});
    // Writes each chunk as a four-letter tag, a size of four bytes and the bytes themselves.
    auto device = [](const std::string &payload) {
        std::string s;
        for (auto [tag, bytes] : {std::pair<const char *, std::string>{"qdpf", "aaaa"},
                                  std::pair<const char *, std::string>{"ptch", payload}}) {
            s += std::string(tag, 4);
            // The size goes out lowest byte first: 4 for "aaaa" becomes 04 00 00 00, and 300 would
            // become 2c 01 00 00.
            const uint32_t n = uint32_t(bytes.size());
            for (int i = 0; i < 4; i++)
                s += char(n >> (8 * i) & 0xff);
            s += bytes;
        }
        return s;
    };
    folder.put("frozen.qdev", device(frozen));
    folder.put("nomain.qdev", device(no_main));
    folder.put("broken.qdev", device(with_directory("", "", "list")));
    object *p = keep(lowload_type("frozen.qdev", path, code("qdev"), 0, nullptr, 0));
    ASSERT_NE(p, nullptr);
    void *mark = nullptr;
    // A device loaded this way carries a "frozen" mark among its attached objects. A lookup result
    // of 0 means found, and the pointer must be set as well.
    EXPECT_EQ(object_obex_lookup(p, gensym("frozen"), &mark), 0);
    EXPECT_NE(mark, nullptr);
    object *c = qor::patcher_record(p)->collective;
    ASSERT_NE(c, nullptr);
    // The device's other files are found inside it.
    EXPECT_EQ(read_all("helper.qorpat", xpcoll_getvol(c)), kPatcher);
    // One hold, the device patcher's; the handle read_all opened has given its own back.
    EXPECT_EQ(qor::collective_record(c)->refcount, 1);
    PostCapture posts;
    EXPECT_EQ(lowload_type("nomain.qdev", path, code("qdev"), 0, nullptr, 0), nullptr);
    EXPECT_EQ(lowload_type("broken.qdev", path, code("qdev"), 0, nullptr, 0), nullptr);
    EXPECT_TRUE(posts.contains("error -4 making directory"));
    // Only the first device's collective remains. Both refused devices must have closed the ones
    // they had begun to open.
    EXPECT_EQ(qor::collective_registry().size(), 1u);
}

// One and the same text file is offered under four types. The first type passed decides which
// opener is wanted, while the second stays TEXT throughout.
TEST_F(Collectives, OtherDocumentsWithoutTheirOpenersAreRefusedByName) {
    const struct Case {
        const char *type, *message;
    } cases[] = {
        {"qLsn", "lesson intro.txt: can't open"},
        {"qPak", "intro.txt: can't install package"},
        {"qPrj", "intro.txt: can't open project"},
        {"qZip", "intro.txt: can't unpack project archive"},
    };
    folder.put("intro.txt", "text");
    // The projects' own openers are built; the loader alone is what is shown.
    const qor::LoadingHooks saved = qor::loading_hooks();
    qor::loading_hooks().project_load = nullptr;
    qor::loading_hooks().packages_unpack = nullptr;
    qor::loading_hooks().project_unpack = nullptr;
    for (const Case &c : cases) {
        PostCapture posts;
        EXPECT_EQ(menuload_doload("intro.txt", path, code(c.type), code("TEXT")), nullptr);
        // Counted and not merely looked for, because a refusal must be posted once and not
        // repeated by another layer.
        EXPECT_EQ(posts.count(c.message), 1u) << c.type;
    }
    qor::loading_hooks() = saved;
}

TEST_F(Collectives, AnOpenedLessonIsFoundByNameAndHandedToTheLessonOpenerToBeShown) {
    folder.put("first steps.txt", "a lesson");
    // The lesson is given by bare name, so its folder is made the default for the search to find
    // it there.
    path_setdefault(path, 0);
    static std::vector<std::pair<std::string, int16_t>> opened;
    static std::vector<qlong> shown;
    opened.clear();
    shown.clear();
    const qor::LoadingHooks saved = qor::loading_hooks();
    // The name is copied into a string at once, so the check after the call does not depend on the
    // caller's memory. Static lists again let the lambda do without a capture.
    qor::loading_hooks().lesson_open = [](const char *name, int16_t where, qlong show) -> qlong {
        opened.emplace_back(name, where);
        shown.push_back(show);
        return 1;
    };
    PostCapture posts;
    atom a;
    atom_setsym(&a, gensym("first steps.txt"));
    qor::qor_openlesson(nullptr, gensym("openlesson"), 1, &a);
    // A name the search path does not answer, no name, or a number: nothing
    // happens and nothing is said.
    atom_setsym(&a, gensym("no such lesson.txt"));
    qor::qor_openlesson(nullptr, gensym("openlesson"), 1, &a);
    // With a count of 0 the atom pointer is null, so the count must be looked at before the atoms.
    qor::qor_openlesson(nullptr, gensym("openlesson"), 0, nullptr);
    atom_setlong(&a, 3);
    qor::qor_openlesson(nullptr, gensym("openlesson"), 1, &a);
    qor::loading_hooks() = saved;
    // Four calls were made and only the first may reach the opener, with the found folder's id and
    // a request to show the lesson.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].first, "first steps.txt");
    EXPECT_EQ(opened[0].second, path);
    EXPECT_EQ(shown, std::vector<qlong>{1});
    EXPECT_EQ(posts.count("lesson no such lesson.txt: can't open"), 0u);
    EXPECT_EQ(posts.count("openlesson: no lesson named"), 0u);
}

TEST_F(Collectives, AssetsAreCopiedToItsOwnTemporaryFolderAndOnlyUnderPlainNames) {
    // Without a parent for temporary folders there is nowhere to copy to, and the checks below
    // would say nothing about names.
    ASSERT_NE(qor::collective_tempparent(), 0);
    // Flag 0x08 asks for a copy on disk. Three of the flagged names would lead out of the folder
    // or into another one: a climb with "..", a subfolder, and ".." alone. The unflagged entry
    // must remain readable from the collective itself.
    folder.put("assets.wqf", collective({{"Sound.wav", "WAVE", "RIFF....", 0x08},
                                         {"../escape.txt", "TEXT", "out", 0x08},
                                         {"sub/inner.txt", "TEXT", "in", 0x08},
                                         {"..", "TEXT", "dots", 0x08},
                                         {"kept.txt", "TEXT", "stays inside", 0}}));
    object *c = xpcoll_open("assets.wqf", path, code("wq@c"), 0, 0, 0, nullptr);
    ASSERT_NE(c, nullptr);
    xpcoll_reference(c);
    const int16_t vol = xpcoll_getvol(c);
    const int16_t temp = qor::collective_record(c)->tempfolder;
    ASSERT_NE(temp, 0);
    char where[PATH_CHARS_MAX] = "";
    ASSERT_EQ(path_topathname(temp, "", where), 0);
    std::string native = where;
    // The path layer may put a volume name before the path. "Disk:/tmp/x" is cut after the colon
    // to "/tmp/x", which the standard file functions understand; a path without ":/" is left
    // alone.
    if (const size_t colon = native.find(":/"); colon != std::string::npos)
        native = native.substr(colon + 1);
    // Only the plain name became a file, and only there.
    EXPECT_EQ(folder_tree(native), (std::set<std::string>{"Sound.wav"}));
    // Checked separately because a file written one level up would not appear in the listing of
    // the folder.
    EXPECT_FALSE(std::filesystem::exists(native + "/../escape.txt"));
    // The copy answers searches and opens as the real file it is.
    int16_t found = 0;
    uint32_t type = 0;
    ASSERT_EQ(xpcoll_filesearch("sound.wav", 0, &found, &type, nullptr, 0, nullptr), 0);
    EXPECT_EQ(found, temp); // typed as the folder's index types the file on disk
    // Asked by the collective's volume and in other letters, the name still leads to the copy, so
    // callers need not know that a temporary folder exists.
    EXPECT_EQ(read_all("SOUND.WAV", vol), "RIFF....");
    EXPECT_EQ(read_all("kept.txt", vol), "stays inside");
    // The folder goes with the collective.
    xpcoll_dereference(c);
    EXPECT_EQ(xpcoll_fromvolid(vol), nullptr);
    EXPECT_FALSE(std::filesystem::exists(native));
}

// Every collective's temporary folder has a name of its own, so its path
// id would never serve again: it goes with the folder, or a long session
// opening collectives would fill the folder table.
TEST_F(Collectives, ItsTemporaryFolderGivesItsPathIdBack) {
    ASSERT_NE(qor::collective_tempparent(), 0);
    folder.put("asset.wqf", collective({{"Sound.wav", "WAVE", "RIFF....", 0x08}}));
    // Counted after the parent folder has been asked for, so that the parent's own id cannot be
    // taken for one added by the rounds below.
    const qlong before = qor::path_tablecount();
    int16_t first = 0;
    for (int round = 0; round < 3; round++) {
        object *c = xpcoll_open("asset.wqf", path, code("wq@c"), 0, 0, 0, nullptr);
        ASSERT_NE(c, nullptr);
        xpcoll_reference(c);
        const int16_t temp = qor::collective_record(c)->tempfolder;
        ASSERT_NE(temp, 0);
        EXPECT_EQ(qor::path_tablecount(), before + 1) << round;
        char where[PATH_CHARS_MAX] = "";
        // The id has to name a folder while the collective is open; otherwise its failure after
        // the release would prove nothing.
        ASSERT_EQ(path_topathname(temp, "", where), 0);
        xpcoll_dereference(c);
        EXPECT_EQ(qor::path_tablecount(), before) << round;
        // The withdrawn id names nothing now.
        EXPECT_NE(path_topathname(temp, "", where), 0) << round;
        // The first round sets the id to expect. Getting the same one in the later rounds shows
        // that the slot is reused and that the table does not grow with each opening.
        if (round == 0)
            first = temp;
        else
            EXPECT_EQ(temp, first) << "the slot serves again";
    }
}

// Normally the older collective answers for a shared name. While a patcher read from a collective
// is making its boxes, its own collective must come first, or it would pick up a helper belonging
// to another file.
TEST_F(Collectives, WhileItsPatcherMakesBoxesTheLoadingCollectiveAnswersFirst) {
    folder.put("older.wqf", collective({{"helper.qorpat", "JSON", kPatcher, 0}}));
    folder.put("show.wqf", collective({{"front.qorpat", "JSON", kPatcher, 0x01},
                                       {"helper.qorpat", "JSON", kPatcher, 0},
                                       {"faint.qorpat", "JSON", kPatcher, 0x20}}));
    object *older = xpcoll_open("older.wqf", path, code("wq@c"), 0, 0, 0, nullptr);
    ASSERT_NE(older, nullptr);
    xpcoll_reference(older);
    static std::vector<object *> loaded;
    loaded.clear();
    const qor::LoadingHooks saved = qor::loading_hooks();
    qor::loading_hooks().loadbang_patcher = [](object *p) { loaded.push_back(p); };
    object *show = xpcoll_open("show.wqf", path, code("wq@c"), 1, 0, 0, nullptr);
    qor::loading_hooks() = saved;
    ASSERT_TRUE(show && loaded.size() == 1);
    // Keeping the patcher also keeps its collective open, since that is its only hold.
    object *front = keep(loaded[0]);
    const int16_t vol = xpcoll_getvol(show);
    uint32_t types[] = {code("JSON")};
    const struct Case {
        const char *asked;
        qerr answer;
        const char *name_after;
        int16_t where;
    } cases[] = {
        {"helper", 0, "helper.qorpat", vol},     // a suffix of the type completes it
        {"helper.qorpat", 0, "helper.qorpat", vol},
        {"faint", 1, "faint.qorpat", 0},         // low priority: named, not answered
        {"absent", 1, "absent", 0},
    };
    // The event context names the patcher at work, and the collective to ask is taken from that
    // patcher's record.
    eventcontext_begin(EVENTCONTEXT_PASTE, 0, front, front);
    for (const Case &c : cases) {
        char name[PATH_FILENAME_MAX];
        std::strcpy(name, c.asked);
        int16_t found = 0;
        uint32_t type = 0;
        EXPECT_EQ(event_locatefile_collectiveload(name, &found, &type, types, 1), c.answer)
            << c.asked;
        EXPECT_STREQ(name, c.name_after) << c.asked;
        // The place is compared only when the search succeeded; the 0 listed for the other cases
        // is a filler.
        if (c.answer == 0) {
            EXPECT_EQ(found, c.where) << c.asked;
        }
    }
    // The whole search: the loading collective wins over the older one.
    char name[PATH_FILENAME_MAX] = "helper";
    int16_t found = 0;
    uint32_t type = 0;
    ASSERT_EQ(locatefile_extended(name, &found, &type, types, 1), 0);
    EXPECT_EQ(found, vol);
    eventcontext_end();
    // The context has ended, so the same search falls back to the usual order and the older
    // collective answers.
    std::strcpy(name, "helper.qorpat");
    ASSERT_EQ(locatefile_extended(name, &found, &type, types, 1), 0);
    EXPECT_EQ(found, xpcoll_getvol(older));

    // A patcher that was not read from a collective is a bad trigger.
    object *loading = gensym("#P")->thing;
    object *plain = keep(static_cast<object *>(object_new(gensym("nobox"), gensym("jpatcher"))));
    gensym("#P")->thing = loading;
    ASSERT_NE(plain, nullptr);
    PostCapture posts;
    eventcontext_begin(EVENTCONTEXT_PASTE, 0, plain, plain);
    std::strcpy(name, "helper");
    EXPECT_EQ(event_locatefile_collectiveload(name, &found, &type, types, 1), 1);
    eventcontext_end();
    EXPECT_TRUE(posts.contains("bad trigger of collective load for patcher"));
    // With no context at all the answer is the same 1, meaning not found here, and the search can
    // go on elsewhere.
    EXPECT_EQ(event_locatefile_collectiveload(name, &found, &type, types, 1), 1);
}

TEST_F(Collectives, ItsPatcherMakingBoxesSearchesItsTemporaryFolderToo) {
    // The clip is flagged 0x08, which gives the collective a temporary folder; without such a copy
    // there would be no folder to add to the search path.
    folder.put("media.wqf", collective({{"player.qorpat", "JSON", kPatcher, 0x01},
                                        {"clip.mov", "MooV", "frames", 0x08}}));
    static std::vector<object *> loaded;
    loaded.clear();
    const qor::LoadingHooks saved = qor::loading_hooks();
    qor::loading_hooks().loadbang_patcher = [](object *p) { loaded.push_back(p); };
    object *c = xpcoll_open("media.wqf", path, code("wq@c"), 1, 0, 0, nullptr);
    qor::loading_hooks() = saved;
    ASSERT_TRUE(c && loaded.size() == 1);
    object *player = keep(loaded[0]);
    const int16_t temp = qor::collective_record(c)->tempfolder;
    ASSERT_NE(temp, 0);
    qlong count = 0;
    int16_t *paths = nullptr;
    eventcontext_begin(EVENTCONTEXT_PASTE, 0, player, player);
    EXPECT_EQ(path_getsearchpath_forcontext(&count, &paths), 1);
    eventcontext_end();
    // Asserted before the array is read, as paths may still be null when the count is not 1.
    ASSERT_EQ(count, 1);
    EXPECT_EQ(paths[0], temp);
    // The array of ids belongs to the caller, who must free it.
    sysmem_freeptr(paths);
}

// The bytes of a file on disk, for storing it in a collective.
std::string file_bytes(const std::string &native) {
    // Binary mode keeps each byte as it is, and the stream buffer iterators do not skip white
    // space. A file that cannot be opened comes back as an empty string, so callers that depend on
    // the bytes assert that there are some.
    std::ifstream in(native, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(Collectives, AZippedFolderIsUnpackedThroughTheArchiveAndIndexedWithItsSubfolders) {
    // The archive class must be registered before object_new can find it by name.
    qor::archive::initclass();
    namespace fs = std::filesystem;
    fs::create_directories(folder.full("src/media/sub"));
    folder.put("src/media/clip.txt", "clip bytes");
    folder.put("src/media/sub/deep.txt", "deep bytes");
    object *zlib = static_cast<object *>(object_new(gensym("nobox"), gensym("qorzlib")));
    ASSERT_NE(zlib, nullptr);
    // The target is given without its ending, which is passed separately, so the result is
    // media.zip in the test folder.
    ASSERT_EQ(intptr_t(object_method(zlib, gensym("zipext"), folder.full("src/media").c_str(),
                                     folder.full("media").c_str(), ".zip")),
              0);
    object_free(zlib);
    const std::string archive = file_bytes(folder.full("media.zip"));
    ASSERT_FALSE(archive.empty());
    PostCapture posts;
    // An entry named "media/zipfolder" unpacks into the folder media. The same archive under a
    // climbing name must be refused, with a post, while the collective still opens. The stored
    // clip.txt shares its name with one in the archive, to show which of the two answers.
    folder.put("zipped.wqf", collective({{"media/zipfolder", "ZIP ", archive, 0},
                                         {"../up/zipfolder", "ZIP ", archive, 0},
                                         {"clip.txt", "TEXT", "the stored one", 0}}));
    object *c = xpcoll_open("zipped.wqf", path, code("wq@c"), 0, 0, 0, nullptr);
    ASSERT_NE(c, nullptr);
    xpcoll_reference(c);
    const int16_t vol = xpcoll_getvol(c);
    const int16_t temp = qor::collective_record(c)->tempfolder;
    ASSERT_NE(temp, 0);
    char where[PATH_CHARS_MAX] = "";
    ASSERT_EQ(path_topathname(temp, "", where), 0);
    std::string native = where;
    if (const size_t colon = native.find(":/"); colon != std::string::npos)
        native = native.substr(colon + 1);
    // Only the plain folder name unpacked, and only inside its folder.
    EXPECT_EQ(folder_tree(native), (std::set<std::string>{"media", "media/clip.txt", "media/sub",
                                                          "media/sub/deep.txt"}));
    EXPECT_TRUE(posts.contains("error creating file '../up/zipfolder' in temporary folder"));
    // The index answers before the entries, and from the subfolders too.
    EXPECT_EQ(read_all("clip.txt", vol), "clip bytes");
    EXPECT_EQ(read_all("DEEP.txt", vol), "deep bytes");
    int16_t found = 0;
    uint32_t type = 0;
    ASSERT_EQ(xpcoll_filesearch("deep.txt", vol, &found, &type, nullptr, 0, nullptr), 0);
    // The place found is the subfolder on disk that holds the file, not the collective's volume.
    EXPECT_NE(found, vol);
    EXPECT_EQ(xpcoll_fromname("deep.txt"), c);
    // Opening through the index holds the collective like any entry.
    filehandle fh = nullptr;
    ASSERT_EQ(xpcoll_openfile("deep.txt", vol, &fh, PATH_READ_PERM), 0);
    // One hold is the test's and one the open handle's, though the file opened is a real one on
    // disk. The collective thus cannot go, and its folder with it, while the file is in use.
    EXPECT_EQ(qor::collective_record(c)->refcount, 2);
    sysfile_close(fh);
    EXPECT_EQ(qor::collective_record(c)->refcount, 1);
}

TEST_F(Collectives, JavaFilesAreCopiedOutUnderPlainNames) {
    // The format is registered under "java", and it is this type that gets the entries copied out:
    // none of them has flag 0x08.
    fileformat_add(gensym(".class"), gensym("JCLS"), 0, nullptr, gensym("java"));
    folder.put("java.wqf", collective({{"Thing.class", "JCLS", "cafebabe", 0},
                                       {"../Evil.class", "JCLS", "nope", 0},
                                       {"notes.txt", "TEXT", "stays", 0}}));
    PostCapture posts;
    object *c = xpcoll_open("java.wqf", path, code("wq@c"), 0, 0, 0, nullptr);
    ASSERT_NE(c, nullptr);
    xpcoll_reference(c);
    const int16_t temp = qor::collective_record(c)->tempfolder;
    ASSERT_NE(temp, 0);
    char where[PATH_CHARS_MAX] = "";
    ASSERT_EQ(path_topathname(temp, "", where), 0);
    std::string native = where;
    if (const size_t colon = native.find(":/"); colon != std::string::npos)
        native = native.substr(colon + 1);
    EXPECT_EQ(folder_tree(native), (std::set<std::string>{"Thing.class"}));
    EXPECT_TRUE(posts.contains("error creating file '../Evil.class' in temporary folder"));
    int16_t found = 0;
    uint32_t type = 0;
    ASSERT_EQ(xpcoll_filesearch("thing.class", 0, &found, &type, nullptr, 0, nullptr), 0);
    EXPECT_EQ(found, temp);
}

// Externals stored in a collective, rebuilt on disk and loaded from there.
class CollectiveExternals : public Collectives {
protected:
    // The built externals are bare shared libraries named .wqo. The tests store their bytes as the
    // executable part or copy them into a bundle.
    static std::string built(const std::string &name) {
        return std::string(QOR_TEST_EXTERNALS_DIR) + "/" + name + ".wqo";
    }
    // A minimal property list with only a version, enough to show that the part is written to the
    // bundle.
    static std::string plist() {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
               "\t<key>CFBundleVersion</key>\n\t<string>1.0.0</string>\n</dict>\n</plist>\n";
    }
    // The rebuilt bundle's files, relative to the temporary folder.
    std::set<std::string> rebuilt(object *c) {
        char where[PATH_CHARS_MAX] = "";
        // EXPECT and not ASSERT, because a fatal check returns without a value and cannot be used
        // in a function that returns one.
        EXPECT_EQ(path_topathname(qor::collective_record(c)->tempfolder, "", where), 0);
        std::string native = where;
        if (const size_t colon = native.find(":/"); colon != std::string::npos)
            native = native.substr(colon + 1);
        return folder_tree(native);
    }
};

TEST_F(CollectiveExternals, ASplitBundleIsRebuiltWithItsPartsAndLoads) {
    const std::string so = file_bytes(built("qortest_collsplit"));
    ASSERT_FALSE(so.empty());
    // The visible entry is empty and only names the external. Its content lies in hidden parts
    // named after it without the ending, the part name following the slash.
    folder.put("split.wqf",
               collective({{"qortest_collsplit.wqo", "iLaX", "", 0},
                           {"qortest_collsplit/executable", "BINA", so, 0x02},
                           {"qortest_collsplit/plist", "TEXT", plist(), 0x02},
                           {"qortest_collsplit/resource", "rsrc", "res", 0x02},
                           {"qortest_collsplit/resfile/icon.png", "PNG ", "png", 0x02},
                           {"qortest_collsplit/resfile/../escape.png", "PNG ", "no", 0x02}}));
    object *c = xpcoll_open("split.wqf", path, code("wq@c"), 0, 0, 0, nullptr);
    ASSERT_NE(c, nullptr);
    xpcoll_reference(c);
    // Capturing starts after the collective has opened, so the refusal expected below must come
    // from loading the external: that is when the bundle is rebuilt.
    PostCapture posts;
    ASSERT_EQ(external_load("qortest_collsplit.wqo", xpcoll_getvol(c), gensym("qortest_collsplit")),
              0);
    EXPECT_NE(class_getifloaded(gensym("box"), gensym("qortest_collsplit")), nullptr);
    const std::string b = "qortest_collsplit.wqo";
    // The executable becomes Contents/Linux/<name>.so, the plist Info.plist and the resource
    // <name>.rsrc, while resfile/icon.png lands directly in Resources. PkgInfo has no stored part;
    // the rebuild adds it. The climbing resfile is left out without failing the load.
    EXPECT_EQ(rebuilt(c), (std::set<std::string>{
                              b, b + "/Contents", b + "/Contents/Linux",
                              b + "/Contents/Linux/qortest_collsplit.so", b + "/Contents/Info.plist",
                              b + "/Contents/PkgInfo", b + "/Contents/Resources",
                              b + "/Contents/Resources/qortest_collsplit.rsrc",
                              b + "/Contents/Resources/icon.png"}));
    EXPECT_TRUE(posts.contains("error creating file 'qortest_collsplit.wqo' in temporary folder"));
}

TEST_F(CollectiveExternals, AZippedBundleWinsOverSplitPartsAndABareSplitHasNoExtras) {
    qor::archive::initclass();
    namespace fs = std::filesystem;
    const std::string linux = folder.full("src/qortest_collzip.wqo/Contents/Linux");
    fs::create_directories(linux);
    fs::copy_file(built("qortest_collzip"), linux + "/qortest_collzip.so");
    object *zlib = static_cast<object *>(object_new(gensym("nobox"), gensym("qorzlib")));
    ASSERT_NE(zlib, nullptr);
    ASSERT_EQ(intptr_t(object_method(zlib, gensym("zipext"),
                                     folder.full("src/qortest_collzip.wqo").c_str(),
                                     folder.full("bundle").c_str(), ".zip")),
              0);
    object_free(zlib);
    const std::string bare = file_bytes(built("qortest_collbare"));
    // The executable stored beside the zip is no library, so the load can succeed only if the zip
    // is chosen. The second external has nothing but an executable, and the third has no parts at
    // all.
    folder.put("zip.wqf",
               collective({{"qortest_collzip.wqo", "iLaX", "", 0},
                           {"qortest_collzip/zipfile", "ZIP ", file_bytes(folder.full("bundle.zip")), 0x02},
                           {"qortest_collzip/executable", "BINA", "not this one", 0x02},
                           {"qortest_collbare.wqo", "iLaX", "", 0},
                           {"qortest_collbare/executable", "BINA", bare, 0x02},
                           {"qortest_nopart.wqo", "iLaX", "", 0}}));
    object *c = xpcoll_open("zip.wqf", path, code("wq@c"), 0, 0, 0, nullptr);
    ASSERT_NE(c, nullptr);
    xpcoll_reference(c);
    const int16_t vol = xpcoll_getvol(c);
    ASSERT_EQ(external_load("qortest_collzip.wqo", vol, gensym("qortest_collzip")), 0);
    EXPECT_NE(class_getifloaded(gensym("box"), gensym("qortest_collzip")), nullptr);
    ASSERT_EQ(external_load("qortest_collbare.wqo", vol, gensym("qortest_collbare")), 0);
    const std::string z = "qortest_collzip.wqo", b = "qortest_collbare.wqo";
    // The bare external gets neither Info.plist nor PkgInfo nor a Resources folder, since no part
    // calls for them.
    EXPECT_EQ(rebuilt(c), (std::set<std::string>{z, z + "/Contents", z + "/Contents/Linux",
                                                 z + "/Contents/Linux/qortest_collzip.so", b,
                                                 b + "/Contents", b + "/Contents/Linux",
                                                 b + "/Contents/Linux/qortest_collbare.so"}));
    // Without an executable part nothing loads; nor outside a collective.
    EXPECT_NE(external_load("qortest_nopart.wqo", vol, gensym("qortest_nopart")), 0);
    // Neither 30000 nor -5 is the volume of an open collective, so these must fail even though the
    // external named has just been loaded from one.
    EXPECT_NE(xpcoll_extload("qortest_collzip.wqo", "qortest_collzip", 30000), 0);
    EXPECT_NE(xpcoll_extload("qortest_collzip.wqo", "qortest_collzip", -5), 0);
}

TEST_F(CollectiveExternals, AnOlderFactoryCopyGivesWayToTheOneOnTheSearchPath) {
    namespace fs = std::filesystem;
    // The application version gives the copies something to be measured against: the installed
    // one, 8.2.0, matches it and the stored one, 8.1.0, is older.
    const qor::Version3 app{8, 2, 0};
    qor::external_setapplicationversion(&app);
    // Besides the version, the list marks the external as a factory one; both copies carry this
    // mark and differ only in their version.
    auto info = [](const char *version) {
        return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n"
                           "<dict>\n\t<key>CFBundleVersion</key>\n\t<string>") +
               version +
               "</string>\n\t<key>Q52ObjectProperties</key>\n\t<dict>\n"
               "\t\t<key>q52factoryexternal</key>\n\t\t<string>yes</string>\n\t</dict>\n"
               "</dict>\n</plist>\n";
    };
    // The installed copy, current, in a folder of the search path.
    const std::string linux = folder.full("installed/qortest_collold.wqo/Contents/Linux");
    fs::create_directories(linux);
    fs::copy_file(built("qortest_collold"), linux + "/qortest_collold.so");
    folder.put("installed/qortest_collold.wqo/Contents/Info.plist", info("8.2.0"));
    fs::permissions(linux + "/qortest_collold.so", fs::perms(0755));
    int16_t installed = 0;
    ASSERT_EQ(path_frompathname((folder.full("installed") + "/").c_str(), &installed, nullptr), 0);
    // The stored copy, older.
    folder.put("old.wqf",
               collective({{"qortest_collold.wqo", "iLaX", "", 0},
                           {"qortest_collold/executable", "BINA", file_bytes(built("qortest_collold")), 0x02},
                           {"qortest_collold/plist", "TEXT", info("8.1.0"), 0x02}}));
    object *c = xpcoll_open("old.wqf", path, code("wq@c"), 0, 0, 0, nullptr);
    ASSERT_NE(c, nullptr);
    xpcoll_reference(c);
    // The default path is shared by the program. It is put back before the ASSERT on the class, so
    // that a failure there does not leave it changed.
    const int16_t saved = path_getdefault();
    path_setdefault(installed, 0);
    EXPECT_EQ(xpcoll_extload("qortest_collold.wqo", "qortest_collold", xpcoll_getvol(c)), 0);
    path_setdefault(saved, 0);
    qorclass *loaded = class_getifloaded(gensym("box"), gensym("qortest_collold"));
    ASSERT_NE(loaded, nullptr);
    // Both copies hold the same library, so the class itself cannot tell which was taken; only the
    // folder it was loaded from can.
    EXPECT_EQ(class_getpath(loaded), installed);
}

} // namespace
