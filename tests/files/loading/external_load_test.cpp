// External objects written in C against the public headers, loaded through
// the external loader from a fresh folder: single files and ".wqo" folders,
// "ext_main" or "main", the refusals and their messages, the failure cache
// of one burst, class properties and the factory version check.
#include "core/objects/patcher_hooks.h"
#include "support/test_paths.h"
#include "files/loading/loading_hooks.h"
#include "files/loading/loading_internal.h"
#include "platform/processes/external_library.h"
#include "platform/processes/stderr_capture.h"
#include "qor/class.h"
#include "qor/loader.h"
#include "qor/nametab.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/scheduler.h"
#include "qor/symbol.h"
#include "support/hook_scope.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"

#include "loading_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// Runs small built externals through the loader and its property and version queries. A test lays
// out its own temporary folder, calls an entry with that folder's path id, and checks the returned
// code together with what was posted while a PostCapture was alive. The record of failed loads
// outlives a single call and is forgotten when sched_dequeue runs, so tests that provoke refusals
// drain the queue before they end. Hooks, the default path and the application version are
// process-wide too, and the tests that change them put them back.
class ExternalLoad : public qor::test::WithFormats {};
class ExternalProperties : public qor::test::WithFormats {};
class ExternalVersion : public qor::test::WithFormats {};

namespace fs = std::filesystem;
using qor::test::PostCapture;
using qor::test::TempFolder;

// Equal text gives the same symbol pointer, which is why the tests can compare symbols with
// EXPECT_EQ.
symbol *S(const std::string &s) { return gensym(s.c_str()); }

// The built external is a plain file even though it ends in ".wqo", so both single() and bundle()
// can copy it with copy_file.
std::string built(const std::string &name) {
    return std::string(QOR_TEST_EXTERNALS_DIR) + "/" + name + ".wqo";
}

// The added slash makes the whole text a folder, with no file name left at its end. EXPECT is used
// because ASSERT cannot stand in a function that returns a value; after a failure the caller goes
// on with whatever path holds.
int16_t folder_id(const std::string &native) {
    int16_t path = 0;
    EXPECT_EQ(path_frompathname((native + "/").c_str(), &path, nullptr), 0) << native;
    return path;
}

// The properties are pasted as they are into the inner dictionary, so the caller passes complete
// key and string elements, with nothing escaped here. The version sits outside that dictionary, at
// the top level.
std::string plist(const std::string &version, const std::string &properties) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
           "\t<key>CFBundleVersion</key>\n\t<string>" +
           version + "</string>\n\t<key>Q52ObjectProperties</key>\n\t<dict>\n" + properties +
           "\t</dict>\n</dict>\n</plist>\n";
}

// A folder of externals with the modes a user's own files have.
struct Externals {
    TempFolder folder{"qor_externals"};
    // Must stay declared after folder: members are initialised in the order of declaration, and
    // this one reads folder.dir.
    int16_t path = folder_id(folder.dir);

    // The built file copied as a single shared object.
    void single(const std::string &name) {
        fs::copy_file(built(name), folder.full(name + ".wqo"));
        // The mode is set outright instead of relying on what the copy carried over. Group write
        // would make the loader refuse the file, as the 0775 case below shows.
        fs::permissions(folder.full(name + ".wqo"), fs::perms(0755));
    }
    // A ".wqo" folder holding the built file (when given) and an Info.plist.
    void bundle(const std::string &name, const std::string &from, const std::string &info) {
        // The executable is renamed after the folder, so one built file can serve under several
        // names. For example, name "qortest_folderw" with from "qortest_extmain" gives
        // qortest_folderw.wqo/Contents/Linux/qortest_folderw.so.
        const std::string linux = folder.full(name + ".wqo/Contents/Linux");
        fs::create_directories(linux);
        // With no source named, Contents/Linux still exists but holds nothing. That is enough for
        // the property and version queries, which need no executable.
        if (!from.empty()) {
            fs::copy_file(built(from), linux + "/" + name + ".so");
            fs::permissions(linux + "/" + name + ".so", fs::perms(0755));
        }
        // With no text given, no Info.plist is written at all, which differs from writing one with
        // an empty dictionary.
        if (!info.empty())
            folder.put(name + ".wqo/Contents/Info.plist", info);
    }
};

TEST_F(ExternalLoad, ASingleFileWithExtMainInstallsItsClassUnderTheLoadingName) {
    Externals ext;
    ext.single("qortest_extmain");
    PostCapture posts;
    // The file name carries the extension and the class symbol does not; the class is then looked
    // up under the symbol given here.
    ASSERT_EQ(external_load("qortest_extmain.wqo", ext.path, S("qortest_extmain")), QERR_NONE);
    // "#I" names the class being installed while the entry runs, and not after.
    EXPECT_TRUE(posts.contains("qortest_extmain: installing qortest_extmain"));
    EXPECT_EQ(gensym("#I")->thing, nullptr);
    qorclass *c = class_getifloaded(S("box"), S("qortest_extmain"));
    ASSERT_NE(c, nullptr);
    // The class remembers the folder id it was loaded from, the same id that was passed to
    // external_load.
    EXPECT_EQ(class_getpath(c), ext.path);
    object *made = static_cast<object *>(object_new_typed(S("box"), S("qortest_extmain"), 0, nullptr));
    ASSERT_NE(made, nullptr);
    object_free(made);
    EXPECT_EQ(posts.count("", POST_KIND_ERROR), 0u);
}

TEST_F(ExternalLoad, AFolderWithOnlyMainLoadsThroughTheNameTableAndTheSearchPath) {
    Externals ext;
    ext.bundle("qortest_mainonly", "qortest_mainonly", plist("8.1.2", ""));
    // Maps the name qortest_mo_other to the file qortest_mainonly, so that asking for the first
    // must load the second.
    nametab_add(S("qortest_mo_other"), S("qortest_mainonly"), S(""), S(""));
    const int16_t saved = path_getdefault();
    // class_load takes no folder, so the file has to be found through the default path. That path
    // is shared by the whole process, hence the saved value put back right after the load.
    path_setdefault(ext.path, 0);
    PostCapture posts;
    // The other name of the file leads to it, and becomes an alias.
    EXPECT_EQ(class_load(S("qortest_mo_other")), QERR_NONE);
    path_setdefault(saved, 0);
    EXPECT_NE(class_getifloaded(S("box"), S("qortest_mainonly")), nullptr);
    EXPECT_NE(class_getifloaded(S("box"), S("qortest_mo_other")), nullptr);
    EXPECT_EQ(posts.count("", POST_KIND_ERROR), 0u);
}

TEST_F(ExternalLoad, RefusalsPostOnceABurstAndAgainAfterIt) {
    Externals ext;
    ext.bundle("qortest_noentry", "qortest_noentry", "");
    PostCapture posts;
    const char *message =
        "qortest_noentry: unable to load extern, object has no function named 'ext_main' or 'main'";
    EXPECT_NE(external_load("qortest_noentry.wqo", ext.path, S("qortest_noentry")), QERR_NONE);
    // The failure is recorded by folder and file name, extension included, so the query must use
    // the same pair as the load.
    EXPECT_EQ(external_loadfailcheck(ext.path, "qortest_noentry.wqo"), 1);
    // The second try in the burst still returns an error but posts nothing, so the count stays at
    // 1. The capture lives through the whole test, which is why the count reads 2, not 1, after
    // the third try.
    EXPECT_NE(external_load("qortest_noentry.wqo", ext.path, S("qortest_noentry")), QERR_NONE);
    EXPECT_EQ(posts.count(message, POST_KIND_ERROR), 1u);
    sched_dequeue(); // the low-priority pass forgets the failure
    EXPECT_EQ(external_loadfailcheck(ext.path, "qortest_noentry.wqo"), 0);
    EXPECT_NE(external_load("qortest_noentry.wqo", ext.path, S("qortest_noentry")), QERR_NONE);
    EXPECT_EQ(posts.count(message, POST_KIND_ERROR), 2u);
    // The third try recorded the failure again; draining the queue keeps it from reaching a later
    // test.
    sched_dequeue();
}

TEST_F(ExternalLoad, AnExecutableThatDoesNotLoadPostsTheLoadersReason) {
    Externals ext;
    ext.single("qortest_unresolved");
    PostCapture posts;
    EXPECT_NE(external_load("qortest_unresolved.wqo", ext.path, S("qortest_unresolved")),
              QERR_NONE);
    EXPECT_TRUE(posts.contains("qortest_unresolved: unable to load object bundle executable",
                               POST_KIND_ERROR));
    // The reason arrives as an ordinary post beside the error, and it names the symbol that could
    // not be resolved. A search among the errors alone would not find it.
    EXPECT_TRUE(posts.contains("qor_function_nobody_defines", POST_KIND_POST));
    EXPECT_EQ(class_getifloaded(S("box"), S("qortest_unresolved")), nullptr);
    sched_dequeue();
}

TEST_F(ExternalLoad, FilesOthersCouldChangeAreRefusedForSecurityWithOneAlert) {
    Externals ext;
    ext.single("qortest_extmain");
    // single() copies the file under its built name; the rename gives it a loading name of its
    // own, apart from the class that another test installs.
    fs::rename(ext.folder.full("qortest_extmain.wqo"), ext.folder.full("qortest_shared.wqo"));
    // Compared with 0755 this adds group write and nothing else, and that is enough for a refusal.
    fs::permissions(ext.folder.full("qortest_shared.wqo"), fs::perms(0775));
    ext.bundle("qortest_folderw", "qortest_extmain", "");
    // Here the executable inside keeps mode 0755 and the folder alone is writable by others, so
    // the refusal shows that the folder's mode counts too.
    fs::permissions(ext.folder.full("qortest_folderw.wqo"), fs::perms(0777));
    // No patcher shows the alert in its message bar (an earlier test of
    // the process may have left one in front): it goes to the console.
    auto &bar = qor::patcher_hooks().error_obtrusive;
    // bar is a reference to the live hook, so this exchange switches the message bar off and the
    // assignment further down switches it back on.
    const auto saved_bar = std::exchange(bar, nullptr);
    PostCapture posts;
    for (const char *name : {"qortest_shared", "qortest_folderw"}) {
        const std::string file = std::string(name) + ".wqo";
        EXPECT_NE(external_load(file.c_str(), ext.path, S(name)), QERR_NONE) << name;
        EXPECT_TRUE(posts.contains(std::string(name) +
                                   ": cannot be loaded due to system security policy"))
            << name;
    }
    // The queue runs while the bar is still off and before the alert is counted, so an alert left
    // for a deferred pass is included and goes to the console. Two refusals in the burst give two
    // messages of their own but one alert.
    sched_dequeue();
    bar = saved_bar;
    EXPECT_EQ(posts.count("Could not load external(s) due to system security policy."), 1u);
}

TEST_F(ExternalLoad, ADownloadMarkRefusesTheExternal) {
    Externals ext;
    ext.bundle("qortest_marked", "qortest_extmain", "");
    const std::string item = ext.folder.full("qortest_marked.wqo");
    // The mark is put on the ".wqo" folder itself, not on the executable inside. 21 is the length
    // of the value without its terminating null. Where the file system rejects the attribute the
    // test is skipped, since nothing could then be marked.
    if (setxattr(item.c_str(), "user.xdg.origin.url", "https://example.org/x", 21, 0) != 0)
        GTEST_SKIP() << "this file system keeps no extended attributes";
    // The same mark is checked at three levels: the platform's query, the validity check that
    // answers 0, and the full load with its message.
    EXPECT_TRUE(qor::platform::external_quarantined(item));
    EXPECT_EQ(external_bundleload_isvalid(item.c_str()), 0);
    PostCapture posts;
    EXPECT_NE(external_load("qortest_marked.wqo", ext.path, S("qortest_marked")), QERR_NONE);
    EXPECT_TRUE(posts.contains("qortest_marked: cannot be loaded due to system security policy"));
    sched_dequeue();
}

TEST_F(ExternalLoad, WhatIsNoExternalIsToldApart) {
    Externals ext;
    // A regular file with the right extension whose content is plain text: it is refused by what
    // it holds, with a different message from the folder that lacks an executable.
    ext.folder.put("qortest_text.wqo", "not an object file\n");
    ext.bundle("qortest_empty", "", "");
    PostCapture posts;
    EXPECT_NE(external_load("qortest_text.wqo", ext.path, S("qortest_text")), QERR_NONE);
    EXPECT_TRUE(posts.contains("qortest_text.wqo: unknown external object type", POST_KIND_ERROR));
    EXPECT_NE(external_load("qortest_empty.wqo", ext.path, S("qortest_empty")), QERR_NONE);
    EXPECT_TRUE(posts.contains("qortest_empty: unable to create object bundle", POST_KIND_ERROR));
    // Any non-null address will do as the image: the call is expected to refuse loading from
    // memory, so this int is no library.
    int image = 0;
    EXPECT_NE(external_bundleload(&image, "qortest_mem.wqo", "qortest_mem", ext.path), QERR_NONE);
    EXPECT_TRUE(posts.contains("can't load extern qortest_mem.wqo from memory", POST_KIND_ERROR));
    // For a file that does not exist the test asks for an error code and leaves open whether
    // anything is posted.
    EXPECT_NE(external_load("qortest_missing.wqo", ext.path, S("qortest_missing")), QERR_NONE);
    sched_dequeue();
}

TEST_F(ExternalProperties, AreReadOnceFromTheInformationDictionary) {
    Externals ext;
    // No executable is copied, so the property must come from the dictionary without any class
    // being loaded.
    ext.bundle("qortest_props", "", plist("1.0.0", "\t\t<key>colour</key>\n\t\t<string>teal</string>\n"));
    ext.bundle("qortest_jsonprops", "", "");
    // The same property dictionary is also accepted as JSON, in Contents/Info.json, when the
    // folder has no Info.plist.
    ext.folder.put("qortest_jsonprops.wqo/Contents/Info.json",
                   "{ \"Q52ObjectProperties\" : { \"colour\" : \"plum\" } }");
    EXPECT_EQ(classfilename_getproperty_forfile(S("qortest_props.wqo"), ext.path, S("colour")),
              S("teal"));
    EXPECT_EQ(classfilename_getproperty_forfile(S("qortest_jsonprops.wqo"), ext.path, S("colour")),
              S("plum"));
    // The file is found and its dictionary read, but the key is not in it; the answer is null, as
    // for a missing file.
    EXPECT_EQ(classfilename_getproperty_forfile(S("qortest_props.wqo"), ext.path, S("none")),
              nullptr);
    // A file that cannot be found answers null, and is not searched again
    // when it appears later in the run.
    EXPECT_EQ(classfilename_getproperty_forfile(S("qortest_later.wqo"), ext.path, S("colour")),
              nullptr);
    // The folder now exists with the property set to red, so a new search would find it. The null
    // that follows shows that the earlier miss was remembered.
    ext.bundle("qortest_later", "", plist("1.0.0", "\t\t<key>colour</key>\n\t\t<string>red</string>\n"));
    EXPECT_EQ(classfilename_getproperty_forfile(S("qortest_later.wqo"), ext.path, S("colour")),
              nullptr);
}

TEST_F(ExternalVersion, ComparesMajorMinorAndBugfixInTurn) {
    Externals ext;
    const qor::Version3 app{8, 2, 0};
    // The version is set for the whole process and points at a local, so it is withdrawn at the
    // end of the test.
    qor::external_setapplicationversion(&app);
    // This property makes an external subject to the comparison. Without it version 1.0.0 against
    // 8.2.0 answers 0 and posts nothing, as the qv_notfactory case shows.
    const std::string factory = "\t\t<key>q52factoryexternal</key>\n\t\t<string>yes</string>\n";
    struct Case {
        const char *file;
        const char *version;
        bool is_factory;
        // The sign tells how the file stands to the application: -1 older, 1 newer, and 0 for the
        // same version or for a file that is not compared.
        qlong want;
        const char *message;
    };
    // 8.1.16 packs to the same number as 8.2.0: only a part-by-part
    // comparison sees that it is older.
    const Case cases[] = {
        {"qv_same", "8.2.0", true, 0, nullptr},
        {"qv_older", "8.1.16", true, -1, "You are using an older version of 'qv_older' (8.1.16) "
                                         "than was shipped with Qor 8.2.0."},
        {"qv_newer", "8.2.1", true, 1, "You are using a newer version of 'qv_newer' (8.2.1)"},
        {"qv_major", "9", true, 1, "(9.0.0)"},
        {"qv_notfactory", "1.0.0", false, 0, nullptr},
    };
    for (const Case &c : cases) {
        // Parts left out of a version count as 0: "9" is reported as 9.0.0 and is newer than 8.2.0
        // by its major number alone.
        ext.bundle(c.file, "", plist(c.version, c.is_factory ? factory : ""));
        PostCapture posts;
        const std::string file = std::string(c.file) + ".wqo";
        EXPECT_EQ(classfilename_verify_version(file.c_str(), ext.path, c.file, 1), c.want) << c.file;
        if (c.message) {
            // A version mismatch is posted as a bug, not as an error, and the advice to verify the
            // installation follows for older and newer files alike.
            EXPECT_TRUE(posts.contains(c.message, POST_KIND_BUG)) << c.file;
            EXPECT_TRUE(posts.contains("Please verify your installation and your search paths."));
        } else {
            EXPECT_EQ(posts.lines().size(), 0u) << c.file;
        }
    }
    qor::external_setapplicationversion(nullptr);
}

TEST(StderrCapture, KeepsTheLinesWrittenWhileOpenInAPrivateFile) {
    qor::platform::StderrCapture capture;
    ASSERT_TRUE(capture.open());
    // Three line ends, but two lines are kept: the empty one is dropped. The last line is 7 + 300
    // = 307 characters long and comes back cut to 255.
    std::fprintf(stderr, "first line\n\nsecond %s\n", std::string(300, 'x').c_str());
    capture.close();
    std::fprintf(stderr, "%s", ""); // after closing nothing more is caught
    const auto lines = capture.take_lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "first line");
    EXPECT_EQ(lines[1].size(), 255u);
    // Taking the lines also empties the capture, so a second call returns none.
    EXPECT_TRUE(capture.take_lines().empty());
}

} // namespace

namespace {

// The security alert goes to the message bar of the patcher a loader's
// message is shown in (here the console's, no patcher window being
// active), with its link and id; with no such patcher, to the console.
TEST(ExternalSecurityAlert, ShownInTheConsolesPatcherElseOnTheConsole) {
    // Both hook tables are emptied first, so the alert can reach a patcher only through the hooks
    // that this test sets itself.
    qor::test::HooksEmptied<qor::LoadingHooks> loading(qor::loading_hooks());
    qor::test::HooksEmptied<qor::PatcherHooks> patcher(qor::patcher_hooks());
    // No window is active: an earlier test of the process may have left
    // the application object with one.
    struct NoApplication {
        object *saved = std::exchange(gensym("qor")->thing, nullptr);
        // Restoring in the destructor puts the application object back however the test is left.
        ~NoApplication() { gensym("qor")->thing = saved; }
    } no_application;
    // These are static because a lambda turned into a plain function pointer cannot capture
    // locals.
    static object console_patcher;
    static std::vector<std::string> shown;
    // The static list survives a repeated run in the same process, so it is emptied here.
    shown.clear();
    qor::patcher_hooks().error_obtrusive = [](object *p, object *, const char *text,
                                              const char *link, const char *url, symbol *id) {
        // Joins the arguments into one line so that a single comparison covers them; for the url
        // only its presence is recorded, not its text.
        shown.push_back(std::string(p == &console_patcher ? "console: " : "other: ") + text +
                        " | " + link + " | " + (url ? "url" : "no url") + " | " + id->name);
    };
    {
        // The inner scope ends this capture before the next one starts, so the console post made
        // here cannot count in the later check for 0.
        PostCapture posts;
        external_bundleload_obtrusiveerror();
        EXPECT_TRUE(shown.empty());
        EXPECT_EQ(posts.count("Could not load external(s) due to system security policy."), 1u);
    }
    qor::loading_hooks().console_patcher = []() -> object * { return &console_patcher; };
    // Confirms the target by itself first, so a failure below points to the alert and not to the
    // choice of patcher.
    EXPECT_EQ(qor::jpatcher_frontmost_or_qorwindow(), &console_patcher);
    PostCapture posts;
    external_bundleload_obtrusiveerror();
    EXPECT_EQ(shown, (std::vector<std::string>{
                         "console: Could not load external(s) due to system security policy. | "
                         "Learn more... | url | external_bundleload_security"}));
    // The alert goes to one place or the other: once the patcher has shown it, nothing is posted
    // to the console.
    EXPECT_EQ(posts.count("Could not load external(s) due to system security policy."), 0u);
}

} // namespace
