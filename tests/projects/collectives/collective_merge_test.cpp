// Merging a device's collective into its project: each stored file is
// compared with the file the search finds on disk and given its action;
// the merge writes the device's versions (the disk's backed up first into
// a dated folder) or keeps the disk's (the device's backed up), skips
// what it must with its line, and never loses or cuts a user's file; the
// unfreeze refuses while a conflict is undecided and writes nothing then.
#include "collective_merge_fixture.h"

#include "files/search/path_cache.h"
#include "patcher/patchers/patcher_object.h"
#include "patcher/patchers/patcher_project.h"
#include "patcher/patchers/patcher_record.h"
#include "platform/files/scoped_file_calls.h"
#include "projects/archive/qorzlib.h"
#include "projects/collectives/collective.h"
#include "projects/collectives/collective_merge.h"
#include "qor/attr.h"
#include "projects/collectives/collective_record.h"
#include "support/post_capture.h"

#include "core/classes/class_record.h"
#include "qor/class.h"
#include "qor/eventcontext.h"
#include "qor/loader.h"
#include "qor/locatefile.h"
#include "qor/obex.h"
#include "qor/pathlist.h"
#include "qor/patcher.h"

#include <cerrno>
#include <fcntl.h>
#include <climits>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace qor::test;
using namespace qor::test::projects;

// Sets up disk files with chosen dates and a collective with its own versions, then checks what a
// merge decides and does. Most tests follow one path: disk writes the files, search puts their
// folder on the search path, open_collective opens the stored files, xpcoll_initmerge gives each
// entry its mergeaction, and xpcoll_merge or an unfreeze acts on it. In these tests action 0 is
// undecided, 1 does nothing, 2 takes the collective's version and 3 keeps the disk's. A test may
// change an action between the comparison and the merge, and results are read from files, dates
// and posts.
TEST_F(CollectiveMerge, EachEntryIsComparedWithTheDiskAndGivenItsAction) {
    disk("same.txt", "12345");
    disk("newer.txt", "12345", kOtherDate);
    disk("longer.txt", "1234567");
    disk("lowdiffers.txt", "other bytes");
    disk("Main.qorpat", "{ }", kOtherDate);
    search();
    // Flag 0x10 marks the main entry and 0x20 a low-priority one. Each stored text file is five
    // bytes dated kDate, so every row differs from its disk file in just the respect its name
    // tells, apart from lowdiffers.txt, whose disk file is simply longer.
    object *c = open_collective({{"Main.qorpat", "JSON", kEmptyPatcher, 0x10, kDate},
                                 {"same.txt", "TEXT", "12345", 0, kDate},
                                 {"newer.txt", "TEXT", "12345", 0, kDate},
                                 {"longer.txt", "TEXT", "12345", 0, kDate},
                                 {"absent.txt", "TEXT", "12345", 0, kDate},
                                 {"lowdiffers.txt", "TEXT", "12345", 0x20, kDate},
                                 {"stuff", "fold", "", 0, kDate}});
    ASSERT_NE(c, nullptr);
    // A low-priority entry present on disk: 1 alone.
    EXPECT_EQ(xpcoll_initmerge(c, 0), 1);
    const struct {
        const char *name;
        int64_t action;
        bool conflict;
        uint64_t diskdate;
    } rows[] = {
        {"Main.qorpat", 1, false, 0},        // the main entry is never merged
        {"same.txt", 1, false, kDate},       // identical
        {"newer.txt", 2, true, kOtherDate},  // another date
        {"longer.txt", 2, true, kDate},      // another size
        {"absent.txt", 2, false, 0},         // missing on disk: written
        {"lowdiffers.txt", 1, true, kDate},  // low priority: left alone
        {"stuff", 2, false, 0},              // a folder
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        xpcentry *e = entry(c, row.name);
        EXPECT_EQ(e->mergeaction, row.action);
        EXPECT_EQ(xpcentry_isconflict(e) != 0, row.conflict);
        EXPECT_EQ(e->diskmoddate, row.diskdate);
    }
    // Conflict and action are separate: newer.txt, longer.txt and lowdiffers.txt count as
    // conflicts although the last is left alone. None is unresolved, because the comparison gave
    // each an action other than 0.
    EXPECT_EQ(xpcoll_numconflicts(c), 3);
    EXPECT_EQ(xpcoll_numunresolvedconflicts(c), 0);
    // newer.txt, longer.txt, absent.txt and the folder take the collective's version; the other
    // three of the seven entries have action 1.
    EXPECT_EQ(xpcoll_nummergeactionusecollective(c), 4);
    EXPECT_EQ(xpcoll_nummergeaction(c, 1), 3);
    EXPECT_EQ(xpcoll_haslowpriority(c), 1);
    // Merge flag bit 0 compares the main entry too.
    xpcoll_initmerge(c, 1);
    // The disk's Main.qorpat has another date and other contents, so once it is compared it is
    // treated like any differing file.
    EXPECT_EQ(entry(c, "Main.qorpat")->mergeaction, 2);

    // A low-priority entry missing on disk: 1 plus 2, and it is written.
    object *missing = open_collective({{"lowabsent.txt", "TEXT", "x", 0x20, kDate}});
    // The only low-priority entry is the missing one and the result is still 3, so the 1 tells
    // that there is a low-priority entry and the 2 that one is missing on disk.
    EXPECT_EQ(xpcoll_initmerge(missing, 0), 3);
    EXPECT_EQ(entry(missing, "lowabsent.txt")->mergeaction, 2);
    object *none = open_collective({{"plain.txt", "TEXT", "x", 0, kDate}});
    EXPECT_EQ(xpcoll_initmerge(none, 0), 0);
    EXPECT_EQ(xpcoll_haslowpriority(none), 0);
}

TEST_F(CollectiveMerge, AUsersChoiceHoldsWhileTheDiskFileIsUnchanged) {
    disk("song.txt", "disk version");
    search();
    object *c = open_collective({{"song.txt", "TEXT", "device version", 0, kOtherDate}});
    ASSERT_NE(c, nullptr);
    xpcoll_initmerge(c, 0);
    xpcentry *e = entry(c, "song.txt");
    EXPECT_EQ(e->mergeaction, 2);
    // Counts are kept until an action changes.
    EXPECT_EQ(xpcoll_numunresolvedconflicts(c), 0);
    // Setting 0 puts the choice back to undecided. The entry remains a conflict, and the count of
    // unresolved ones, asked for just before, has to be worked out anew.
    xpcentry_setmergeaction(e, 0);
    EXPECT_EQ(xpcoll_numunresolvedconflicts(c), 1);
    EXPECT_EQ(xpcoll_numconflicts(c), 1);
    xpcentry_setmergeaction(e, 3);
    EXPECT_EQ(xpcoll_numunresolvedconflicts(c), 0);
    EXPECT_EQ(xpcoll_nummergeactionusedisk(c), 1);
    xpcentry_setmergeaction(e, 7); // no such action: unchanged
    EXPECT_EQ(e->mergeaction, 3);
    xpcoll_initmerge(c, 0);
    // A second comparison finds the same date and size on disk, so the user's 3 survives instead
    // of going back to the default 2.
    EXPECT_EQ(e->mergeaction, 3);
    // The disk file changing resets it to the default.
    ASSERT_EQ(path_setfilemoddate("song.txt", folder("Disk"), kDate + 99), 0);
    xpcoll_initmerge(c, 0);
    EXPECT_EQ(e->mergeaction, 2);
    // The new disk date is recorded as well, so the next comparison measures changes from this
    // state.
    EXPECT_EQ(e->diskmoddate, kDate + 99);
    xpcentry_setmergeaction(e, 0);
    // The date stays at kDate + 99 and only the length changes, from 12 to 24 bytes, so a new size
    // is enough to drop the user's choice.
    disk("song.txt", "disk version, longer now", kDate + 99);
    xpcoll_initmerge(c, 0);
    EXPECT_EQ(e->mergeaction, 2);
    // Made identical, it is no conflict and nothing is done.
    disk("song.txt", "device version", kOtherDate);
    xpcoll_initmerge(c, 0);
    EXPECT_EQ(e->mergeaction, 1);
    EXPECT_EQ(xpcoll_numconflicts(c), 0);
}

TEST_F(CollectiveMerge, AProjectWantingTheGlobalVersionMakesTheDiskTheDefault) {
    disk("lib.js", "global");
    disk("other.js", "global");
    search();
    object *p = open("Beat", "Beat.qorproj",
                     R"({ "contents" : { "code" : { "lib.js" : { "kind" : "javascript",
                          "local" : 0 } } } })");
    ASSERT_NE(p, nullptr);
    object *c = open_collective({{"lib.js", "TEXT", "device", 0, kOtherDate},
                                 {"other.js", "TEXT", "device", 0, kOtherDate}});
    // xpcoll_initmerge takes no project, so the project reaches it through the event context. The
    // context must be open around the comparison and is closed right after it.
    eventcontext_begin(EVENTCONTEXT_UNKNOWN, 0, nullptr, p);
    xpcoll_initmerge(c, 0);
    eventcontext_end();
    EXPECT_EQ(entry(c, "lib.js")->mergeaction, 3);
    // The project says nothing about other.js, so it keeps the usual default although the same
    // project is in force.
    EXPECT_EQ(entry(c, "other.js")->mergeaction, 2);
}

TEST_F(CollectiveMerge, AnExternalBundleComparesByDateAlone) {
    // The rule, on entries as a comparison leaves them.
    xpcentry bundle;
    bundle.type = code("iLaX");
    bundle.moddate = bundle.diskmoddate = kDate;
    // The sizes differ widely, 100 against 4096, while the dates agree; for this type that is no
    // conflict.
    bundle.size = 100;
    bundle.disksize = 4096;
    EXPECT_FALSE(xpcentry_isconflict(&bundle));
    bundle.diskmoddate = kOtherDate;
    EXPECT_TRUE(xpcentry_isconflict(&bundle));
    xpcentry file = bundle;
    file.type = code("TEXT");
    // The copy was taken after the bundle's disk date had changed, so the dates are made equal
    // again. What remains is the size difference alone, which does make a conflict for a plain
    // file.
    file.diskmoddate = kDate;
    EXPECT_TRUE(xpcentry_isconflict(&file));
    file.diskmoddate = 0; // no disk file: never a conflict
    EXPECT_FALSE(xpcentry_isconflict(&file));
}

TEST_F(CollectiveMerge, TheDevicesVersionIsWrittenAndTheDisksBackedUpFirst) {
    disk("changed.txt", "the user's version");
    search();
    object *c = open_collective({{"new.txt", "TEXT", "brand new", 0, kDate},
                                 {"changed.txt", "TEXT", "the device's version", 0, kOtherDate}});
    ASSERT_NE(c, nullptr);
    xpcoll_initmerge(c, 0);
    PostCapture posts;
    // No device is passed, so nothing is reloaded. The device files folder is "Dev" inside the
    // given folder, and flags of 0 let a differing disk file be replaced where it lies.
    xpcoll_merge(c, nullptr, folder(""), "Dev", 0);
    // Missing on disk: into the device files folder with its date.
    EXPECT_EQ(temp.text("Dev/new.txt"), "brand new");
    EXPECT_EQ(date_of("Dev/new.txt"), kDate);
    EXPECT_TRUE(posts.contains("file written to " + temp.full("Dev/new.txt")));
    // Differing: the disk file backed up, then replaced where it lies.
    const std::string backup = backup_folder("Dev");
    ASSERT_FALSE(backup.empty());
    EXPECT_EQ(std::filesystem::path(backup).filename().string().rfind("discarded_", 0), 0u);
    // The folder name carries the time of the merge, which the test can't know, so only its form
    // is checked: the prefix of 10 characters and a stamp of 19.
    EXPECT_EQ(std::filesystem::path(backup).filename().string().size(),
              std::string("discarded_2024-01-01_00-00-00").size());
    EXPECT_EQ(temp.text(backup + "/changed.txt"), "the user's version");
    EXPECT_TRUE(posts.contains("copied original disk file from " + temp.full("Disk/changed.txt") +
                               " to " + temp.full(backup + "/changed.txt")));
    EXPECT_EQ(temp.text("Disk/changed.txt"), "the device's version");
    // The replaced file takes the entry's date as well as its bytes, so it now agrees with the
    // collective in both date and size.
    EXPECT_EQ(date_of("Disk/changed.txt"), kOtherDate);
    // Only the one backup: nothing for the new file, no temporary left.
    EXPECT_EQ(folder_tree(temp.full(backup)), std::set<std::string>{"changed.txt"});
    EXPECT_EQ(folder_tree(temp.full("Disk")), std::set<std::string>{"changed.txt"});
}

TEST_F(CollectiveMerge, WithBitOneADiskFileOutsideTheDeviceFolderStaysAndTheCopyGoesInside) {
    disk("shared.txt", "elsewhere");
    // A sibling folder whose name begins with the device folder's.
    disk("near.txt", "near", kDate, "Dev2");
    search();
    search("Dev2");
    object *c = open_collective({{"shared.txt", "TEXT", "device", 0, kOtherDate},
                                 {"near.txt", "TEXT", "device near", 0, kOtherDate}});
    xpcoll_initmerge(c, 0);
    // Flag 2 confines the writing to the device folder. Disk and Dev2 both lie outside Dev; the
    // second would pass for inside if paths were compared as text without regard to where a folder
    // name ends.
    xpcoll_merge(c, nullptr, folder(""), "Dev", 2);
    EXPECT_EQ(temp.text("Disk/shared.txt"), "elsewhere");
    EXPECT_EQ(temp.text("Dev/shared.txt"), "device");
    EXPECT_EQ(temp.text("Dev2/near.txt"), "near");
    EXPECT_EQ(temp.text("Dev/near.txt"), "device near");
}

TEST_F(CollectiveMerge, KeepingTheDisksVersionBacksUpTheDevicesAndReloadsTheAbstraction) {
    disk("helper.qorpat", kEmptyPatcher);
    search();
    const std::string device_copy =
        "{ \"patcher\" : { \"rect\" : [ 0.0, 0.0, 300.0, 100.0 ], \"boxes\" : [ ], "
        "\"lines\" : [ ] } }\n";
    object *c = open_collective({{"helper.qorpat", "JSON", device_copy, 0, kOtherDate}});
    xpcoll_initmerge(c, 0);
    xpcentry_setmergeaction(entry(c, "helper.qorpat"), 3);
    // An object that only records the "classupdate" it is sent stands for the device patcher, and
    // notes whether the name could still be found in the collective at that moment.
    object *device = static_cast<object *>(object_alloc(reloads_class()));
    PostCapture posts;
    xpcoll_merge(c, device, folder(""), "Dev", 0);
    // The device reloaded it while the collective passed over the name.
    EXPECT_EQ(g_reloaded, std::vector<std::string>{"helper.qorpat"});
    // If the collective still answered to the name during the reload, the device would get the
    // stored copy again instead of the disk's. Afterwards the collective answers as before.
    EXPECT_TRUE(g_hidden_meanwhile);
    EXPECT_EQ(xpcoll_fromname("helper.qorpat"), c);
    const std::string backup = backup_folder("Dev");
    ASSERT_FALSE(backup.empty());
    // With action 3 the roles are turned round: the backup holds the device's bytes under the
    // device's date, and the disk file is not touched.
    EXPECT_EQ(temp.text(backup + "/helper.qorpat"), device_copy);
    EXPECT_EQ(date_of(backup + "/helper.qorpat"), kOtherDate);
    EXPECT_TRUE(posts.contains("backing up file: " + temp.full(backup + "/helper.qorpat")));
    EXPECT_EQ(temp.text("Disk/helper.qorpat"), kEmptyPatcher);
    object_free(device);
}

TEST_F(CollectiveMerge, WhatMustNotBeWrittenIsSkippedWithItsLine) {
    // Flag 0x08 marks a file already copied when the device was opened. A name with a folder in it
    // is refused whether it climbs out or goes deeper, while the part of thing.wqo is passed over
    // without a line.
    object *c = open_collective({{"Main.qorpat", "JSON", kEmptyPatcher, 0x10, kDate},
                                 {"asset.txt", "TEXT", "copied at open", 0x08, kDate},
                                 {"thing.wqo/executable", "TEXT", "part", 0, kDate},
                                 {"../escape.txt", "TEXT", "outside", 0, kDate},
                                 {"sub/dir.txt", "TEXT", "deeper", 0, kDate},
                                 {"undecided.txt", "TEXT", "?", 0, kDate}});
    ASSERT_NE(c, nullptr);
    xpcoll_initmerge(c, 0);
    // The comparison would have given this entry action 2, as it is missing on disk, so the
    // undecided state is set by hand after it.
    xpcentry_setmergeaction(entry(c, "undecided.txt"), 0);
    PostCapture posts;
    xpcoll_merge(c, nullptr, folder("Proj"), "Dev", 0);
    EXPECT_TRUE(posts.contains("xpcentry_merge: asset.txt will be skipped, already resolved in "
                               "the device's project folder"));
    EXPECT_TRUE(posts.contains("xpcentry_merge: can't open entry ../escape.txt"));
    EXPECT_TRUE(posts.contains("xpcentry_merge: can't open entry sub/dir.txt"));
    EXPECT_TRUE(posts.contains("xpcentry_merge: mergeaction is unknown"));
    EXPECT_FALSE(posts.contains("thing.wqo"));
    // Nothing of these was written anywhere.
    EXPECT_EQ(folder_tree(temp.full("Proj")), std::set<std::string>{});
    // The tree of Proj covers a name that climbs out of Dev; this covers one that climbs a level
    // further, out of Proj.
    EXPECT_FALSE(std::filesystem::exists(temp.full("escape.txt")));
}

// Makes the file calls fail for names that hold a text (found through the
// descriptor for writes), from the next call on.
const char *g_failing = "";
// The first character is tested because strstr finds an empty text in any name, which would make
// every call fail.
bool names_failing(const char *name) { return g_failing[0] && std::strstr(name, g_failing); }
// Starts from the system's calls and replaces just open and write. The lambdas capture nothing and
// read g_failing on each call, so a change to it takes effect at once.
qor::FileCalls failing_calls() {
    qor::FileCalls calls = qor::system_file_calls();
    calls.open = [](const char *name, int flags, mode_t mode) -> int {
        // Opening for reading goes through even for a matching name. The text ".partial" is left
        // out here so that the file does open and the failure comes later, at its first write.
        if ((flags & (O_WRONLY | O_RDWR)) && names_failing(name) &&
            std::strcmp(g_failing, ".partial") != 0)
            return errno = EACCES, -1;
        return qor::system_file_calls().open(name, flags, mode);
    };
    calls.write = [](int fd, const void *bytes, size_t count) -> ssize_t {
        // write gets only a descriptor, so its name is looked up through Linux's /proc. readlink
        // adds no terminating zero; the zeroed buffer and the size less one supply it.
        char link[64], name[PATH_MAX] = "";
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        const ssize_t n = readlink(link, name, sizeof name - 1);
        // When the name can't be found, the write goes through to the system's call.
        if (n > 0 && names_failing(name))
            return errno = ENOSPC, -1;
        return qor::system_file_calls().write(fd, bytes, count);
    };
    return calls;
}

TEST_F(CollectiveMerge, AFailedBackupOrWriteLeavesTheDiskFileWhole) {
    const std::string users(70000, 'u'); // more than one buffer's worth
    disk("precious.txt", users);
    search();
    object *c = open_collective(
        {{"precious.txt", "TEXT", std::string(90000, 'd'), 0, kOtherDate}});
    xpcoll_initmerge(c, 0);
    // The first pass fails the backup at its opening, the second lets the backup succeed and fails
    // the writing of the new version. The same collective serves both, because the first pass must
    // leave the disk file as it was.
    for (const char *fails : {"discarded", ".partial"}) {
        SCOPED_TRACE(fails);
        PostCapture posts;
        {
            // The failing calls are confined to this block, so the checks after it read the files
            // through the ordinary ones.
            g_failing = fails;
            qor::ScopedFileCalls scope(failing_calls());
            xpcoll_merge(c, nullptr, folder(""), "Dev", 0);
            g_failing = "";
        }
        EXPECT_EQ(temp.text("Disk/precious.txt"), users);
        EXPECT_EQ(date_of("Disk/precious.txt"), kDate);
        // The tree also shows that no unfinished .partial file stays beside the user's file.
        EXPECT_EQ(folder_tree(temp.full("Disk")), std::set<std::string>{"precious.txt"});
        if (std::string(fails) == "discarded")
            EXPECT_TRUE(posts.contains("error copying original disk file from " +
                                       temp.full("Disk/precious.txt")));
        else
            EXPECT_TRUE(posts.contains("error writing file to " + temp.full("Disk/precious.txt")));
        EXPECT_FALSE(posts.contains("file written to"));
    }
}

TEST_F(CollectiveMerge, UnfreezingWritesIntoTheProjectFolderOnlyWhenAllIsDecided) {
    disk("tune.txt", "the user's tune");
    search();
    object *p = open("Beat", "Beat.qorproj", "{ }");
    ASSERT_NE(p, nullptr);
    object *c = open_collective({{"Main.qorpat", "JSON", kEmptyPatcher, 0x10, kDate},
                                 {"tune.txt", "TEXT", "the device's tune", 0, kOtherDate},
                                 {"fresh.txt", "TEXT", "fresh", 0, kDate}});
    object *device = keep(jpatcher_new(gensym("jpatcher"), 0, nullptr));
    ASSERT_NE(device, nullptr);
    // A device that holds a frozen collective may not be saved; the value is set by hand here and
    // the unfreeze has to turn it to 1.
    qor::patcher_record(device)->cansave = 0;
    object_method(device, gensym("setcoll"), c);
    object_attr_setsym(device, gensym("name"), gensym("Synth"));
    xpcoll_dereference(c); // the device holds it now
    // The count is taken once the device's hold has replaced the test's own, so the refused
    // unfreeze can be shown to have released nothing.
    const qlong held = qor::collective_record(c)->refcount;

    // An undecided conflict: refused, with nothing written or let go.
    xpcoll_initmerge(c, 0);
    xpcentry_setmergeaction(entry(c, "tune.txt"), 0);
    {
        PostCapture posts;
        // One undecided conflict stops the whole unfreeze: fresh.txt needed no decision and still
        // isn't written, as the tree below shows.
        EXPECT_EQ(xpcoll_unfreezedevice(c, device, p), -1);
        EXPECT_TRUE(posts.contains("Synth has new unresolved conflicts and cannot be unfrozen"));
        EXPECT_FALSE(posts.contains("unfreeze complete"));
    }
    EXPECT_EQ(folder_tree(temp.full("Beat")), std::set<std::string>{"Beat.qorproj"});
    EXPECT_EQ(qor::patcher_record(device)->collective, c);
    EXPECT_EQ(qor::collective_record(c)->refcount, held);
    EXPECT_EQ(qor::patcher_record(device)->cansave, 0);

    // Decided: the files go into the project folder; the device lets its
    // collective go and may be saved.
    xpcentry_setmergeaction(entry(c, "tune.txt"), 2);
    PostCapture posts;
    // The device gives up its hold on the collective here, so c is not used again after this call.
    EXPECT_EQ(xpcoll_unfreezedevice(c, device, p), 0);
    EXPECT_TRUE(posts.contains("unfreezing device..."));
    EXPECT_TRUE(posts.contains("unfreeze complete"));
    EXPECT_EQ(temp.text("Beat/fresh.txt"), "fresh");
    EXPECT_EQ(temp.text("Beat/tune.txt"), "the device's tune");
    // The user's file lies outside the project folder, so it keeps its contents and the device's
    // version goes to the project as a separate copy.
    EXPECT_EQ(temp.text("Disk/tune.txt"), "the user's tune");
    // The main entry is the device patcher itself, already loaded, so it is not written out as a
    // file.
    EXPECT_FALSE(std::filesystem::exists(temp.full("Beat/Main.qorpat")));
    EXPECT_EQ(qor::patcher_record(device)->collective, nullptr);
    EXPECT_EQ(qor::patcher_record(device)->cansave, 1);
}

} // namespace

namespace {

using namespace qor::test;
using namespace qor::test::projects;

// A device document's bytes: its header chunk and the frozen collective.
std::string device_document(const std::string &collective_bytes) {
    std::string s;
    for (auto [tag, bytes] : {std::pair<const char *, std::string>{"qdpf", "aaaa"},
                              std::pair<const char *, std::string>{"ptch", collective_bytes}}) {
        s += std::string(tag, 4);
        // These lengths are little-endian and count the payload alone, so "aaaa" is preceded by 04
        // 00 00 00. The collective inside does the reverse: its lengths are big-endian and include
        // the eight bytes of the header.
        const uint32_t n = uint32_t(bytes.size());
        for (int i = 0; i < 4; i++)
            s += char(n >> (8 * i) & 0xff);
        s += bytes;
    }
    return s;
}

TEST_F(CollectiveMerge, AFrozenDeviceLoadedFromItsDocumentUnfreezesIntoItsProject) {
    object *project = open("Beat", "Beat.qorproj", "{ }");
    ASSERT_NE(project, nullptr);
    // A folder the device carries zipped, made by the archive object.
    qor::archive::initclass();
    // The archive object names entries from the packed folder on, so this one becomes
    // media/clip.txt in media.zip.
    put("src/media/clip.txt", "clip bytes");
    object *zlib = static_cast<object *>(object_new(gensym("nobox"), gensym("qorzlib")));
    ASSERT_NE(zlib, nullptr);
    ASSERT_EQ(intptr_t(object_method(zlib, gensym("zipext"), temp.full("src/media").c_str(),
                                     temp.full("media").c_str(), ".zip")),
              0);
    object_free(zlib);
    // The archive is taken as a string so that it can be stored as the data of two collective
    // entries below.
    const std::string archive = temp.text("media.zip");
    ASSERT_FALSE(archive.empty());
    // The undecided pass comes first. Since it must write nothing, the second pass starts with the
    // project folder still holding only its project file.
    for (const bool decided : {false, true}) {
        SCOPED_TRACE(decided);
        disk("loop.txt", "the user's loop");
        search();
        put("frozen.qdev",
            device_document(collective({{"Device.qorpat", "JSON", kEmptyPatcher, 0x10, kDate},
                                        {"loop.txt", "TEXT", "the device's loop", 0, kOtherDate},
                                        {"kick.txt", "TEXT", "kick", 0, kDate},
                                        {"media/zipfolder", "ZIP ", archive, 0, kDate},
                                        {"../up/zipfolder", "ZIP ", archive, 0, kDate}})));
        // The device is loaded from its document here, so its collective is found in the bytes of
        // the "ptch" chunk and not attached by the test.
        object *device = lowload_type("frozen.qdev", folder(""), code("qdev"), 0, nullptr, 0);
        ASSERT_NE(device, nullptr);
        jpatcher *x = qor::patcher_record(device);
        object *c = x->collective;
        ASSERT_NE(c, nullptr);
        // jpatcher_unfreeze is given only the device, so the project has to be in the record
        // before the call.
        x->project = project; // the project it was opened for
        if (!decided) {
            // The user set the conflict back to "Choose..." in the window.
            xpcoll_initmerge(c, 0);
            xpcentry_setmergeaction(entry(c, "loop.txt"), 0);
        }
        PostCapture posts;
        // In the decided pass the test has made no comparison of its own, so the default actions
        // must come about without its help.
        jpatcher_unfreeze(device);
        EXPECT_EQ(posts.contains("has new unresolved conflicts and cannot be unfrozen"), !decided);
        EXPECT_EQ(posts.contains("unfreeze complete"), decided);
        if (decided) {
            EXPECT_EQ(x->cansave, 1);
            EXPECT_EQ(x->collective, nullptr);
            EXPECT_EQ(temp.text("Beat/kick.txt"), "kick");
            EXPECT_EQ(temp.text("Beat/loop.txt"), "the device's loop");
            EXPECT_EQ(date_of("Beat/kick.txt"), kDate);
            // The entry media/zipfolder is unpacked as the folder media in the project, without a
            // second media folder inside it.
            EXPECT_EQ(temp.text("Beat/media/clip.txt"), "clip bytes");
            EXPECT_TRUE(posts.contains("folder written to " + temp.full("Beat/media")));
            // The other archive would land beside the project folder, since ../up from Beat leads
            // there. It is left out while the rest of the unfreeze completes.
            EXPECT_FALSE(std::filesystem::exists(temp.full("up")));
        } else {
            // After a refusal the device still holds the very same collective, so the user can
            // decide and try again.
            EXPECT_EQ(x->collective, c);
            EXPECT_EQ(folder_tree(temp.full("Beat")), std::set<std::string>{"Beat.qorproj"});
        }
        EXPECT_EQ(temp.text("Disk/loop.txt"), "the user's loop");
        // The project was put into the record by hand, so it is taken out the same way before the
        // device is freed; the project is used again in the next pass.
        x->project = nullptr;
        object_free(device);
    }
}

} // namespace
