// The registry of open collectives: volumes that count on past a close
// so a stale path id reaches nothing, look-ups by name across
// collectives, entries matched by text, hidden and main entries, entry
// flags and names, where a collective's file lies, entries opened through
// a decrypting class, and named data that lives a minute past its last
// user on the scheduler's clock.
#include "core/classes/class_record.h"
#include "projects/collectives/collective.h"
#include "projects/collectives/collective_record.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/path.h"
#include "qor/sysfile.h"
#include "qor/sysmem.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"
#include "tests/runtime/runtime_fixture.h"

#include "collective_bytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace qor::test;

// Fixture for all the tests here. A test writes a collective's bytes into a temporary folder,
// opens it through that folder's path id and asks the registry about it. Whatever a test leaves
// open is freed in TearDown, so no volume or name carries over to the next test.
class CollectiveRegistry : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        ASSERT_EQ(path_frompathname((folder.dir + "/").c_str(), &path, nullptr), 0);
    }
    void TearDown() override {
        // The pointers are copied out first because freeing a collective takes it out of the
        // registry, which would upset a loop running over the registry itself.
        std::vector<object *> open;
        for (qor::CollectiveRecord *c : qor::collective_registry())
            open.push_back(&c->ob);
        for (object *c : open)
            object_free(c);
        RuntimeTest::TearDown();
    }
    // Gives back a collective with no reference taken; a test that needs it to outlive the opening
    // and closing of its entries calls xpcoll_reference itself. A failed open is reported but
    // still returns null, since EXPECT_NE doesn't stop the test.
    object *open(const char *name, const std::vector<StoredFile> &files) {
        folder.put(name, collective(files));
        object *c = xpcoll_open(name, path, code("wq@c"), 0, 0, 0, nullptr);
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // Reads at most 4096 bytes. The length goes in as the room available and comes back as the
    // bytes read. The handle is closed here, so the caller must not use it again, and a reference
    // held by an open entry ends with this call.
    static std::string read(filehandle fh) {
        std::string bytes(4096, '\0');
        qlong n = qlong(bytes.size());
        sysfile_read(fh, &n, bytes.data());
        sysfile_close(fh);
        return bytes.substr(0, size_t(n));
    }
    // Steps the timer and runs what came due on the main thread.
    void step_to(double ms_after_t0) {
        // The time is counted from t0, not from the previous step, so successive calls in one test
        // pass growing totals.
        poll_at(t0 + ms_after_t0);
        drain_queues();
    }
    TempFolder folder{"qor_collreg"};
    // Path id of the temporary folder, filled in by SetUp.
    int16_t path = 0;
};

TEST_F(CollectiveRegistry, AClosedCollectivesVolumeIsNotTheNextOnes) {
    object *first = open("first.wqf", {{"a.txt", "TEXT", "first's", 0}});
    const int16_t stale = xpcoll_getvol(first);
    // The count goes to one and back to zero, and reaching zero is what frees a collective opened
    // from a file.
    xpcoll_reference(first);
    xpcoll_dereference(first); // no collective is open now
    ASSERT_TRUE(qor::collective_registry().empty());
    // It holds an entry of the same name on purpose: if the stale id reached this collective, the
    // open below would succeed.
    object *second = open("second.wqf", {{"a.txt", "TEXT", "second's", 0}});
    xpcoll_reference(second);
    EXPECT_NE(xpcoll_getvol(second), stale);
    filehandle fh = nullptr;
    // The old path id finds nothing of the new collective: the name is
    // looked up along the search path instead, where it is not.
    EXPECT_NE(xpcoll_openfile("a.txt", stale, &fh, PATH_READ_PERM), 0);
    EXPECT_EQ(fh, nullptr);
}

TEST_F(CollectiveRegistry, TheCounterWrapsAndSkipsVolumesInUse) {
    object *held = open("held.wqf", {{"a.txt", "TEXT", "a", 0}});
    xpcoll_reference(held);
    const int16_t kept = xpcoll_getvol(held);
    std::vector<int16_t> seen;
    // Open and close until the counter has come round past the held one.
    for (int i = 0; i < 32766 && seen.size() < 2; i++) {
        // Nothing is written to the folder here: each pass opens a collective over a one-byte
        // memory handle, and SYSFILE_HANDOVER passes that handle to the file. This keeps some
        // thirty thousand opens cheap.
        object *c = xpcoll_opensysfile("scratch", code("TEXT"),
                                       [] {
                                           filehandle fh = nullptr;
                                           sysfile_openhandle(sysmem_newhandle(1),
                                                              SYSFILE_HANDOVER, &fh);
                                           return fh;
                                       }(),
                                       0, 0, 0, nullptr);
        ASSERT_NE(c, nullptr);
        const int16_t v = xpcoll_getvol(c);
        ASSERT_NE(v, kept);
        ASSERT_GE(v, 10);
        ASSERT_LE(v, 32766);
        // Counts sightings of the volume just after the held one. Volumes run from 10 to 32766,
        // which is 32757 values, or 32756 without the held one. With kept at 10, the first pass
        // gives 11, later ones climb to 32766, 10 is stepped over, and pass 32757 gives 11 again,
        // inside the loop's limit of 32766 passes.
        if (v == kept + 1 || (kept == 32766 && v == 10))
            seen.push_back(v);
        // No reference was taken, so the collective is freed directly. Its volume is given up
        // before the next pass, leaving the held one as the only volume to skip.
        object_free(c);
    }
    EXPECT_EQ(seen.size(), 2u); // came round twice, stepping over the held volume
}

TEST_F(CollectiveRegistry, LookUpsFoldNamesAndSkipHiddenEntriesAndCollectives) {
    // In the last column 0x02 hides an entry from look-ups by name and 0x10 marks the main entry.
    object *a = open("a.wqf", {{"Shared.txt", "TEXT", "a's", 0},
                               {"Secret.txt", "TEXT", "hidden", 0x02},
                               {"Main.qorpat", "JSON", "{}", 0x10}});
    object *b = open("b.wqf", {{"shared.TXT", "TEXT", "b's", 0}, {"only-b.txt", "TEXT", "b", 0}});
    xpcoll_reference(a);
    xpcoll_reference(b);
    // Both collectives hold this name once case is folded; a, opened first, answers.
    EXPECT_EQ(xpcoll_fromname("SHARED.txt"), a);
    EXPECT_EQ(xpcoll_fromname("only-B.txt"), b);
    EXPECT_EQ(xpcoll_fromname("secret.txt"), nullptr);
    // A collective hidden while a merge reloads classes answers no name.
    qor::collective_record(a)->flags |= qor::kCollectiveHidden;
    EXPECT_EQ(xpcoll_fromname("shared.txt"), b);
    // Cleared again so that the rest of the test works on a collective in its ordinary state.
    qor::collective_record(a)->flags = 0;
    // A null name is the main entry.
    filehandle fh = nullptr;
    ASSERT_EQ(xpcoll_openfile(nullptr, xpcoll_getvol(a), &fh, PATH_READ_PERM), 0);
    EXPECT_EQ(read(fh), "{}");
    // Text is matched as given, hidden entries too.
    xpcentry **found = nullptr;
    qlong count = 0;
    // Main.qorpat lacks the text and is left out; the other two come in directory order. The
    // caller frees the array with sysmem_freeptr, but not the entries it points to.
    ASSERT_EQ(xpcoll_getmatchingentries(a, ".txt", &found, &count), 0);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(found[0]->filename, "Shared.txt");
    EXPECT_EQ(found[1]->filename, "Secret.txt");
    sysmem_freeptr(found);
    // Reset because the pointer was just freed, and the check below needs null when nothing
    // matches.
    found = nullptr;
    // Case counts here, unlike in look-ups by name: "Shared.txt" doesn't contain "SHARED". Finding
    // nothing is still a success, with a count of zero.
    ASSERT_EQ(xpcoll_getmatchingentries(a, "SHARED", &found, &count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(found, nullptr);
}

TEST_F(CollectiveRegistry, EntriesAreRenamedAndFlaggedThroughTheirMessages) {
    object *c = open("e.wqf", {{"Old.txt", "TEXT", "bytes", 0}, {"other.txt", "TEXT", "o", 0}});
    xpcoll_reference(c);
    const int16_t vol = xpcoll_getvol(c);
    object_method(c, gensym("renameentry"), gensym("old.txt"), gensym("New.txt"));
    uint32_t type = 0;
    EXPECT_NE(xpcoll_gettype("old.txt", vol, &type), 0);
    EXPECT_EQ(xpcoll_gettype("new.TXT", vol, &type), 0);
    // The entry is renamed in place, so it stays first in the list and keeps the new name's case
    // as given.
    EXPECT_EQ(qor::collective_record(c)->entries->front().filename, "New.txt");
    // 0x28 lacks the hidden bit 0x02, so the entry can still be found by name in the next call.
    object_method(c, gensym("setentryflags"), gensym("new.txt"), qlong(0x28));
    // The flags come back as the message's pointer-sized result, so the pointer's own value is the
    // number.
    EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(c, gensym("getentryflags"),
                                                       gensym("NEW.txt"))),
              0x28);
    // Hidden by its flags, it is no longer found; unknown names do nothing.
    xpcoll_setentryflags(c, "new.txt", 0x02);
    EXPECT_NE(xpcoll_gettype("new.txt", vol, &type), 0);
    xpcoll_renameentry(c, "absent.txt", "x.txt");
    // A null new name changes nothing; other.txt is still found below.
    xpcoll_renameentry(c, "other.txt", nullptr);
    EXPECT_EQ(xpcoll_gettype("x.txt", vol, &type), -1);
    EXPECT_EQ(xpcoll_getentryflags(c, "absent.txt"), 0);
    EXPECT_EQ(xpcoll_gettype("other.txt", vol, &type), 0);
}

TEST_F(CollectiveRegistry, AFrozenDevicesPatcherRenamesTheMainEntryByNoName) {
    // The flags 0x11 include the main bit 0x10. The main entry is placed second, so a null name
    // has to find it by its flag and not by its position.
    object *c = open("device.wqf", {{"helper.txt", "TEXT", "h", 0}, {"Device.qorpat", "JSON", "{}", 0x11}});
    xpcoll_reference(c);
    object_method(c, gensym("renameentry"), nullptr, gensym("My Project"));
    uint32_t type = 0;
    EXPECT_EQ(xpcoll_gettype("my project", xpcoll_getvol(c), &type), 0);
    EXPECT_EQ(type, code("JSON"));
    EXPECT_NE(xpcoll_gettype("device.qorpat", xpcoll_getvol(c), &type), 0);
}

TEST_F(CollectiveRegistry, ThePathLayerTellsWhereACollectivesFileLies) {
    object *c = open("where.wqf", {{"a.txt", "TEXT", "a", 0}});
    xpcoll_reference(c);
    int16_t folder_id = 0;
    char name[PATH_FILENAME_MAX] = "";
    ASSERT_EQ(path_collpathnamefrompath(xpcoll_getvol(c), &folder_id, name), 0);
    EXPECT_EQ(folder_id, path);
    EXPECT_STREQ(name, "where.wqf");
    EXPECT_EQ(path_fileisresource("a.txt", xpcoll_getvol(c)), 0);
    // One in memory has no file; an unknown volume has nothing.
    handle data = sysmem_newhandle(3);
    std::memcpy(*data, "abc", 3);
    object *memory = xpcoll_fromnameddata(data, 3, "mem.txt");
    sysmem_freehandle(data);
    ASSERT_NE(memory, nullptr);
    EXPECT_NE(path_collpathnamefrompath(xpcoll_getvol(memory), &folder_id, name), 0);
    EXPECT_NE(path_collpathnamefrompath(30000, &folder_id, name), 0);
}

// A decrypting class: its "decrypt" gives the stored bytes reversed.
struct Decryptor {
    // The object header comes first, as the object system requires; the class keeps no state of
    // its own.
    object ob;
};
// Reads up to 256 bytes from the entry and hands back a new handle through out, leaving fh open.
// For "terces", n is 6, so byte 0 of the result is bytes[5], the "s" that begins "secret".
void *decrypt(Decryptor *, filehandle fh, handle *out) {
    std::string bytes(256, '\0');
    qlong n = qlong(bytes.size());
    sysfile_read(fh, &n, bytes.data());
    bytes.resize(size_t(n));
    *out = sysmem_newhandle(n);
    for (qlong i = 0; i < n; i++)
        (**out)[i] = bytes[size_t(n - 1 - i)];
    return nullptr;
}
// Kept outside the test because a class stays registered for the life of the process; a repeated
// run must reuse it, not register the name twice.
qorclass *g_reverser = nullptr;
void *decryptor_new() { return object_alloc(g_reverser); }

TEST_F(CollectiveRegistry, AnEntryNamingADecryptorOpensThroughIt) {
    if (!g_reverser) {
        g_reverser = class_new("test_reverser", qor::as_method(decryptor_new), nullptr,
                               sizeof(Decryptor), nullptr, 0);
        // The method takes a file handle and a handle pointer, not atoms, hence ATOM_CANT.
        class_addmethod(g_reverser, qor::as_method(decrypt), "decrypt", ATOM_CANT, 0);
        class_register(gensym("nobox"), g_reverser);
    }
    // The stored data begins at offset 16, and 6 is the length of "terces". The dcpt field names
    // the class that opens the entry.
    const std::string entry = chunk(
        "dire", field32("type", code("TEXT")) + fieldstr("fnam", "locked.txt") +
                    field32("sz32", 6) + field32("of32", 16) + fieldstr("dcpt", "test_reverser"));
    // Points at the same six bytes, so only the unknown class name can make this open fail.
    const std::string missing = chunk(
        "dire", field32("type", code("TEXT")) + fieldstr("fnam", "nokey.txt") +
                    field32("sz32", 6) + field32("of32", 16) + fieldstr("dcpt", "no_such_class"));
    folder.put("locked.wqf", with_directory("terces", entry + missing));
    object *c = xpcoll_open("locked.wqf", path, code("wq@c"), 0, 0, 0, nullptr);
    ASSERT_NE(c, nullptr);
    xpcoll_reference(c);
    filehandle fh = nullptr;
    ASSERT_EQ(xpcoll_openfile("locked.txt", xpcoll_getvol(c), &fh, PATH_READ_PERM), 0);
    EXPECT_EQ(read(fh), "secret");
    PostCapture posts;
    EXPECT_NE(xpcoll_openfile("nokey.txt", xpcoll_getvol(c), &fh, PATH_READ_PERM), 0);
    EXPECT_TRUE(posts.contains("Unable to open entry nokey.txt"));
    EXPECT_EQ(qor::collective_record(c)->refcount, 1); // the failed open holds nothing
}

TEST_F(CollectiveRegistry, NamedDataLivesAMinutePastItsLastUser) {
    handle data = sysmem_newhandle(5);
    std::memcpy(*data, "hello", 5);
    // Without data the call only looks the name up, and nothing has been made under it yet.
    EXPECT_EQ(xpcoll_fromnameddata(nullptr, 0, "greeting.txt"), nullptr);
    object *c = xpcoll_fromnameddata(data, 5, "Greeting.txt");
    // The caller keeps ownership of its handle and may free it at once; the bytes are still read
    // correctly further down.
    sysmem_freehandle(data);
    ASSERT_NE(c, nullptr);
    // The same name answers the collective already made.
    EXPECT_EQ(xpcoll_fromnameddata(nullptr, 0, "greeting.TXT"), c);
    const int16_t vol = xpcoll_getvol(c);
    filehandle fh = nullptr;
    ASSERT_EQ(xpcoll_openfile("greeting.txt", vol, &fh, PATH_READ_PERM), 0);
    EXPECT_EQ(read(fh), "hello"); // closing the handle was the last dereference

    // The clock has stood at t0 until now, so the minute ends at exactly 60,000: one millisecond
    // earlier the collective is still there.
    step_to(59999);
    EXPECT_EQ(xpcoll_fromvolid(vol), c);
    step_to(60000);
    EXPECT_EQ(xpcoll_fromvolid(vol), nullptr);
}

TEST_F(CollectiveRegistry, AReferenceWithinTheMinuteRestartsTheWait) {
    handle data = sysmem_newhandle(2);
    std::memcpy(*data, "hi", 2);
    object *c = xpcoll_fromnameddata(data, 2, "hi.txt");
    sysmem_freehandle(data);
    ASSERT_NE(c, nullptr);
    const int16_t vol = xpcoll_getvol(c);
    xpcoll_reference(c);
    xpcoll_dereference(c); // the wait starts at t0
    step_to(30000);
    filehandle fh = nullptr;
    ASSERT_EQ(xpcoll_openfile("hi.txt", vol, &fh, PATH_READ_PERM), 0); // cancels it
    // Past the first deadline of 60,000, so finding the collective here shows that opening the
    // entry cancelled that wait.
    step_to(70000);
    EXPECT_EQ(xpcoll_fromvolid(vol), c); // held by the open handle
    sysfile_close(fh);                   // the wait starts again at 70,000
    // The new deadline is 70,000 + 60,000 = 130,000, checked one millisecond before and then on
    // the mark.
    step_to(129999);
    EXPECT_EQ(xpcoll_fromvolid(vol), c);
    step_to(130000);
    EXPECT_EQ(xpcoll_fromvolid(vol), nullptr);
}

TEST_F(CollectiveRegistry, ResourceEntriesArePostedAndTheOpenGoesOn) {
    const std::string rsrc = chunk("dire", field32("type", code("rsrc")) + fieldstr("fnam", "beep") +
                                               field32("sz32", 2) + field32("of32", 16) +
                                               field32("rsrc", code("snd ")) + field32("rsid", 128));
    const std::string text = chunk("dire", field32("type", code("TEXT")) + fieldstr("fnam", "t.txt") +
                                               field32("sz32", 2) + field32("of32", 18));
    // The directory offsets split these four bytes: "rr" at 16 belongs to the resource, "tt" at 18
    // to the text file.
    folder.put("res.wqf", with_directory("rrtt", rsrc + text));
    PostCapture posts;
    object *c = xpcoll_open("res.wqf", path, code("wq@c"), 0, 0, 0, nullptr);
    ASSERT_NE(c, nullptr);
    xpcoll_reference(c);
    // There are two spaces before 128 because the four-character type "snd " ends in one itself.
    EXPECT_TRUE(posts.contains("res.wqf: can't copy resource snd  128"));
    EXPECT_EQ(xpcoll_sourcetype("t.txt", xpcoll_getvol(c)), 0);
    filehandle fh = nullptr;
    ASSERT_EQ(xpcoll_openfile("t.txt", xpcoll_getvol(c), &fh, PATH_READ_PERM), 0);
    EXPECT_EQ(read(fh), "tt");
}

} // namespace
