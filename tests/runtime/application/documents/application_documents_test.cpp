// The application object's document, colour and web messages: names bound
// to documents and their errors, remote sends only through named
// channels, the box and interface colours with their argument rules, the
// theme search, the support keys, and the web box's address kept whole.
#include "tests/runtime/application/application_fixture.h"
#include "tests/runtime/runtime_fixture.h"
#include "runtime/application/documents/document_hooks.h"
#include "runtime/application/documents/document_messages.h"
#include "platform/processes/url_launcher.h"
#include "support/hook_scope.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"
#include "runtime/startup/startup_hooks.h"
#include "qor/sysmem.h"
#include "qor/attr.h"
#include "qor/dictionary.h"
#include "qor/path.h"
#include "qor/preferences.h"
#include "qor/through.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace qor::test {
namespace {

// Collects, in order, what the application asks of its document and start-up hooks. SetUp points
// this at the running fixture's calls list; a test then installs lambdas that write a line through
// note(), sends the application a message and compares the lines. It is a global because those
// lambdas capture nothing. What is posted or sent to a bound name is checked separately, through
// PostCapture and BoundListener.
std::vector<std::string> *g_calls = nullptr;

// Needs g_calls to be set, so it may be used only from hooks that run after SetUp.
void note(const std::string &line) { g_calls->push_back(line); }

class ApplicationDocuments : public ApplicationTest {
protected:
    void SetUp() override {
        ApplicationTest::SetUp();
        g_calls = &calls;
    }
    std::vector<std::string> calls;
    // The base constructor has already made the application when these members empty the two
    // tables, so anything its making hooked in is out of the way for the test.
    HooksEmptied<DocumentHooks> documents{document_hooks()};
    HooksEmptied<StartupHooks> startup{startup_hooks()};
    PostCapture posts;
};

TEST_F(ApplicationDocuments, OpenfileRefusesABoundNameAndReportsAMissingFile) {
    BoundListener taken("appdoc_taken");
    // The name is checked before the file: the file does not exist either, yet the error is about
    // the symbol.
    send("openfile", {S("appdoc_taken"), S("anything.qorpat")});
    EXPECT_TRUE(posts.contains("openfile: appdoc_taken: symbol in use", 1));
    EXPECT_EQ(gensym("appdoc_taken")->thing, taken.ob());

    send("openfile", {S("appdoc_free"), S("appdoc_no_such_file.qorpat")});
    EXPECT_TRUE(posts.contains("openfile: appdoc_no_such_file.qorpat: file not found", 1));
    // A failed open must leave the name free, so that a later "openfile" can use it.
    EXPECT_EQ(gensym("appdoc_free")->thing, nullptr);
}

TEST_F(ApplicationDocuments, ProjectsLessonsAndPackagesOpenAsDropsAndBindNothing) {
    // Static so that the file type hook can return it without a capture; the loop changes it for
    // each kind of file.
    static uint32_t s_type = 0;
    startup_hooks().file_type = [](const char *, int16_t) { return s_type; };
    startup_hooks().dropload = [](const char *name, short path) -> qlong {
        note(std::string("drop ") + name + " " + std::to_string(path));
        return 0;
    };
    for (const char *type : {"qZip", "qPrj", "qLsn", "qPak"}) {
        calls.clear();
        // The four letters are packed with the first in the top byte: "qZip" becomes 0x715A6970.
        // Going through uint8_t keeps a char with its high bit set from spreading into the other
        // bytes.
        s_type = uint32_t(uint8_t(type[0])) << 24 | uint32_t(uint8_t(type[1])) << 16 |
                 uint32_t(uint8_t(type[2])) << 8 | uint32_t(uint8_t(type[3]));
        send("openfile", {S("appdoc_project"), S("work.qorzip"), L(3)});
        // The file name and the folder number 3 reach the drop unchanged, and the name to bind is
        // left out.
        EXPECT_EQ(calls, std::vector<std::string>{"drop work.qorzip 3"}) << type;
        EXPECT_EQ(gensym("appdoc_project")->thing, nullptr) << type;
    }
}

// The three tour messages reach the tour entry; the start-up tour only
// while its preference is on, the forced one always.
TEST_F(ApplicationDocuments, TourMessagesOpenTheirTour) {
    document_hooks().qor_showtour = [](object *, symbol *name) { note(std::string("tour ") + name->name); };
    send("showtour", {S("walk.qortour")});
    // A number is not a tour name, so this line adds nothing to the list.
    send("showtour", {L(3)});
    send("forcestartuptour", {});
    EXPECT_EQ(calls, (std::vector<std::string>{"tour walk.qortour", "tour qor_startuptour.qortour"}));
    // Preferences outlast the test, so the user's value is kept here and written back after the
    // loop.
    const qlong was = preferences_getlong("startuptour");
    for (qlong on : {0, 1}) {
        calls.clear();
        preferences_setlong("startuptour", on);
        send("startuptour", {});
        // Read back and not taken from the loop variable, so the expectation follows the value the
        // preference really holds.
        const bool shown = preferences_getlong("startuptour") != 0;
        EXPECT_EQ(calls, shown ? std::vector<std::string>{"tour qor_startuptour.qortour"}
                               : std::vector<std::string>{})
            << on;
    }
    preferences_setlong("startuptour", was);
    document_hooks().qor_showtour = nullptr;
    calls.clear();
    send("forcestartuptour", {});
    EXPECT_TRUE(calls.empty()) << "no tours built: nothing opens";
}

TEST_F(ApplicationDocuments, ClosefileFreesOnlyPatchersAndKeepsOtherBindings) {
    BoundListener other("appdoc_other");
    // The name is bound, but to something that is not a patcher. It gets the same error as an
    // unbound name, and the object must be neither freed nor unbound.
    send("closefile", {S("appdoc_other")});
    EXPECT_TRUE(posts.contains("closefile: no patcher associated with appdoc_other", 1));
    EXPECT_EQ(gensym("appdoc_other")->thing, other.ob());
    send("closefile", {S("appdoc_unbound")});
    EXPECT_TRUE(posts.contains("closefile: no patcher associated with appdoc_unbound", 1));
}

TEST_F(ApplicationDocuments, RemoteSendsReachOnlyNamedChannelsAndSendtonamedAnyObject) {
    BoundListener plain("appdoc_plain");
    send("handleremotesend", {S("appdoc_plain"), S("hello"), L(1)});
    EXPECT_TRUE(plain.heard.empty()) << "an object that is not a named channel hears nothing";
    // A channel name with no message after it; the full comparison below shows that this too
    // delivered nothing.
    send("handleremotesend", {S("appdoc_plain")});
    // The atoms after the name form the message: "hello" is the selector, and 1 and "two" are its
    // arguments.
    send("sendtonamed", {S("appdoc_plain"), S("hello"), L(1), S("two")});
    EXPECT_EQ(plain.heard, std::vector<std::string>{"hello 1 two"});
    send("sendtonamed", {S("appdoc_nobody"), S("hello")});
    EXPECT_EQ(plain.heard.size(), 1u);
}

TEST_F(ApplicationDocuments, BoxColoursTakeIndexesOneToFifteenAndReadZeroToFifteen) {
    // Static so that both hooks reach it without a capture, and therefore emptied again on the
    // next line for a repeated run.
    static std::array<std::array<uint16_t, 3>, 16> table{};
    table = {};
    // Entry 0 can be read but not set; its distinct value shows whether the refused write got
    // through.
    table[0] = {0x1200, 0x3400, 0x5600};
    document_hooks().boxcolor_set = [](qlong i, const uint16_t rgb[3]) {
        table[i] = {rgb[0], rgb[1], rgb[2]};
    };
    document_hooks().boxcolor_get = [](qlong i, uint16_t rgb[3]) {
        for (int k = 0; k < 3; ++k)
            rgb[k] = table[i][k];
    };
    document_hooks().boxcolor_save = [] { note("saved"); };
    send("boxcolor", {L(0), L(1), L(2), L(3), L(1)});
    // Index 16 is one past the table's last entry, so the hook above relies on the application
    // refusing it.
    send("boxcolor", {L(16), L(1), L(2), L(3), L(1)});
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(table[0], (std::array<uint16_t, 3>{0x1200, 0x3400, 0x5600}));
    // Each 8-bit component moves to the high byte of a 16-bit one: 255 becomes 0xFF00, 128 becomes
    // 0x8000 and 1 becomes 0x0100. The last atom is the save flag, 0 here.
    send("boxcolor", {L(15), L(255), L(128), L(1), L(0)});
    EXPECT_EQ(table[15], (std::array<uint16_t, 3>{0xFF00, 0x8000, 0x0100}));
    EXPECT_TRUE(calls.empty()) << "saved only when asked";
    send("boxcolor", {L(1), L(10), L(20), L(30), L(1)});
    EXPECT_EQ(calls, std::vector<std::string>{"saved"});

    BoundListener answer("appdoc_colour");
    send("getboxcolor", {L(0), S("appdoc_colour")});
    send("getboxcolor", {L(15), S("appdoc_colour")});
    send("getboxcolor", {L(16), S("appdoc_colour")});
    // Reading takes the high byte again: 0x1200 gives 18, 0x3400 gives 52 and 0x5600 gives 86.
    // Index 16 gets no answer at all.
    EXPECT_EQ(answer.heard, (std::vector<std::string>{"list 18 52 86", "list 255 128 1"}));
}

TEST_F(ApplicationDocuments, SetcolorNeedsExactlyAnIdAndFourNumbers) {
    document_hooks().jcolor_setcolor = [](symbol *id, const double c[4]) {
        char line[128];
        std::snprintf(line, sizeof line, "%s %g %g %g %g", id->name, c[0], c[1], c[2], c[3]);
        note(line);
    };
    // One number too few, one too many, and a number in place of the id: none of them may reach
    // the hook, even in part.
    send("setcolor", {S("patcher_bg"), F(0.1), F(0.2), F(0.3)});
    send("setcolor", {S("patcher_bg"), F(0.1), F(0.2), F(0.3), F(1), F(9)});
    send("setcolor", {L(3), F(0.1), F(0.2), F(0.3), F(1)});
    EXPECT_TRUE(calls.empty());
    // An integer among the floats is fine; it arrives as the double 1.
    send("setcolor", {S("patcher_bg"), F(0.1), F(0.2), L(1), F(0.5)});
    EXPECT_EQ(calls, std::vector<std::string>{"patcher_bg 0.1 0.2 1 0.5"});
}

// The installation's themes folder first; the packages' "interfaces"
// folders only when that load fails, the first holding the file winning;
// every load ends with a refresh.
TEST_F(ApplicationDocuments, LoadthemeFallsBackToThePackagesThemesFolders) {
    TempFolder root("qor_themes");
    // pkgA gets a themes folder without the file and pkgC a second copy of it, which tests both
    // skipping a package and stopping at the first match.
    for (const char *sub : {"install/themes", "pkgA/themes", "pkgB/themes", "pkgC/themes"})
        std::filesystem::create_directories(root.full(sub));
    root.put("pkgB/themes/dark.qortheme", "{}");
    root.put("pkgC/themes/dark.qortheme", "{}");
    static int16_t folders[4];
    const char *names[] = {"install", "pkgA", "pkgB", "pkgC"};
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(path_frompathname(root.full(names[i]).c_str(), &folders[i], nullptr), QERR_NONE);
    // Lets the load hook recognise pkgB's themes folder by its number.
    static int16_t themes_pkgB = 0;
    path_getpath(folders[2], "themes", &themes_pkgB);
    startup_hooks().path_sysnameinpath = [](const char *name, short *path) -> qerr {
        note(std::string("find ") + name);
        *path = folders[0];
        return QERR_NONE;
    };
    // Hands out the three packages in search order. The array comes from sysmem_newptr, so it is
    // still valid after the hook has returned.
    startup_hooks().packages_getsubfolders = [](const char *name, qlong *count,
                                                short **paths) -> qlong {
        note(std::string("packages ") + name);
        *count = 3;
        *paths = static_cast<short *>(sysmem_newptr(3 * sizeof(short)));
        // folders[0] is the installation, so the packages start at index 1.
        for (int i = 0; i < 3; ++i)
            (*paths)[i] = folders[i + 1];
        return 0;
    };
    // Only pkgB's folder loads. The attempt in the installation folder fails, and that failure is
    // what starts the package search.
    document_hooks().jcolor_loadtheme = [](const char *name, int16_t path, qlong flags) -> qerr {
        note(std::string("load ") + name + (path == themes_pkgB ? " from pkgB" : " elsewhere") +
             " flags " + std::to_string(flags));
        return path == themes_pkgB ? QERR_NONE : QERR_GENERIC;
    };
    document_hooks().refreshall = [] { note("refresh"); };

    send("loadtheme", {S("dark.qortheme")});
    // pkgA does not appear because it lacks the file, and pkgC does not because pkgB had already
    // succeeded.
    EXPECT_EQ(calls,
              (std::vector<std::string>{"find interfaces", "load dark.qortheme elsewhere flags 2",
                                        "packages interfaces",
                                        "load dark.qortheme from pkgB flags 2", "refresh"}));
    calls.clear();
    send("loadtheme", {S("")});
    // Guards calls[1] below: a failed ASSERT ends the test before the index is used.
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[1], "load default.qortheme elsewhere flags 2");
    // No package holds this file, so every load fails, and the refresh must still come last.
    EXPECT_EQ(calls.back(), "refresh");
}

TEST_F(ApplicationDocuments, SupportInformationKeepsItsKeysInOrderAcrossCopies) {
    dictionary *d = dictionary_new();
    dictionary_appendsym(d, gensym("version"), gensym("v"));
    qor_supportinfo_update(d);
    // The second update goes into the same dictionary and must neither repeat a key nor move one.
    // The caller's own "version" stays first.
    qor_supportinfo_update(d);
    qlong count = 0;
    symbol **keys = nullptr;
    dictionary_getkeys_ordered(d, &count, &keys);
    std::vector<std::string> names;
    for (qlong i = 0; i < count; ++i)
        names.push_back(keys[i]->name);
    EXPECT_EQ(names, (std::vector<std::string>{
                         "version", "eventinterval", "schedinterval", "overdrive", "pollthrottle",
                         "queuethrottle", "sysqelemthrottle", "refreshrate", "schedslop",
                         "eventprobing", "mixerparallel", "mixercrossfade", "mixerlatency",
                         "mixerramptime", "videoengine", "glengine", "packages"}));
    // Releasing the keys needs the dictionary and the count that came with them, so it comes
    // before the dictionary is freed.
    dictionary_freekeys(d, count, keys);
    object_free(d);
}

TEST_F(ApplicationDocuments, StartingTheServerIsReportedInTheSystemLog) {
    send("startqorserver", {L(7474)});
    EXPECT_TRUE(posts.contains("qor_startqorserver", PostCapture::kSystemLog));
}

TEST_F(ApplicationDocuments, LaunchbrowserOpensOnlySafeAddressesAndReportsFailures) {
    struct Runs {
        std::vector<std::string> urls;
    } runs;
    // The runner is a function with a context pointer. That pointer refers to the local runs, so
    // the previous runner has to be back before this test returns.
    auto previous = platform::launcher_setrunner(
        {[](void *c, const std::vector<std::string> &argv) {
             // The command is expected to be a program and one address; any other length is
             // recorded as "?" and fails the comparison.
             static_cast<Runs *>(c)->urls.push_back(argv.size() == 2 ? argv[1] : "?");
             return 0;
         },
         &runs});
    send("launchbrowser", {S("https://example.org/docs")});
    send("launch_browser", {S("javascript:alert(1)")});
    send("launchbrowser", {L(5)});
    // The launches are looked at only after the queues have run, while the recording runner is
    // still installed.
    drain_queues();
    platform::launcher_setrunner(previous);
    EXPECT_EQ(runs.urls, std::vector<std::string>{"https://example.org/docs"});
    // The two messages that open nothing post this line once between them.
    EXPECT_EQ(posts.count("Qor could not launch URL. err = -1"), 1u);
}

TEST(OpenWeb, TheAddressStaysOneValueOfTheWebBox) {
    boot();
    // These addresses hold a space, an "@" word and a semicolon, characters that would split the
    // value or start an attribute if the address were parsed as box text.
    for (const char *url :
         {"https://example.org/a b", "https://x.org/?q=@bgcolor 1 0 0", "https://x.org/;foo"}) {
        dictionary *box = openweb_boxdictionary(gensym(url));
        ASSERT_NE(box, nullptr);
        symbol *value = nullptr;
        EXPECT_EQ(dictionary_getsym(box, gensym("url"), &value), QERR_NONE);
        // gensym gives one symbol per text, so comparing the pointers compares the whole address.
        EXPECT_EQ(value, gensym(url));
        // Part of the second address reads like a colour setting and must not have become one.
        EXPECT_FALSE(dictionary_hasentry(box, gensym("bgcolor")));
        symbol *cls = nullptr;
        dictionary_getsym(box, gensym("qorclass"), &cls);
        EXPECT_EQ(cls, gensym("jweb"));
        // The dictionary belongs to the caller, which frees it.
        object_free(box);
    }
}

} // namespace
} // namespace qor::test

namespace qor::test {
namespace {

// A patcher a and a folder b holding a patcher c become a.qorsnip and
// b/c.qorsnip in a new folder; other files stay behind; a second run
// makes the next free folder name.
TEST_F(ApplicationDocuments, AFolderOfPatchersBecomesAFolderOfSnippetsOfTheSameShape) {
    startup_run("fileformat_init"); // patchers are told by their suffix
    TempFolder root("qor_snippets");
    // The smallest patcher used here: a window rectangle with no boxes and no lines.
    const char *patcher = "{\"patcher\": {\"rect\": [0, 0, 100, 100], \"boxes\": [], "
                          "\"lines\": []}}";
    std::filesystem::create_directories(root.full("source/b"));
    std::filesystem::create_directories(root.full("desk"));
    root.put("source/a.qorpat", patcher);
    root.put("source/b/c.qorpat", patcher);
    root.put("source/notes.rtf", "not a patcher");
    int16_t source = 0, desk = 0;
    ASSERT_EQ(path_frompathname(root.full("source").c_str(), &source, nullptr), QERR_NONE);
    ASSERT_EQ(path_frompathname(root.full("desk").c_str(), &desk, nullptr), QERR_NONE);

    // Called directly with a source and a destination folder, so no dialog or message is involved.
    ASSERT_EQ(qor_qorpat_to_qorsnip_into(source, desk), QERR_NONE);
    const std::string made = root.full("desk/Converted Snippets");
    EXPECT_TRUE(std::filesystem::exists(made + "/a.qorsnip"));
    EXPECT_TRUE(std::filesystem::exists(made + "/b/c.qorsnip"));
    EXPECT_FALSE(std::filesystem::exists(made + "/notes.rtf"));
    // The text file is neither copied nor turned into a snippet.
    EXPECT_FALSE(std::filesystem::exists(made + "/notes.qorsnip"));

    ASSERT_EQ(qor_qorpat_to_qorsnip_into(source, desk), QERR_NONE);
    // "Converted Snippets" is taken by the first run, so the second one gets the suffix 1 and the
    // first result is not overwritten.
    EXPECT_TRUE(std::filesystem::exists(root.full("desk/Converted Snippets 1/a.qorsnip")));
}

TEST_F(ApplicationDocuments, OnlyTheDocumentedDocumentMessagesGoUnmarked) {
    qorclass *c = object_class(app);
    const struct {
        const char *selector;
        int mark; // -1: no mark at all
    } rows[] = {{"openfile", -1},     {"closefile", -1},     {"refresh", -1},
                {"dspstatus", -1},    {"sendtonamed", -1},   {"launchbrowser", -1},
                {"htmlref", -1},      {"boxcolor", 1},       {"loadtheme", 1},
                {"openfilefront", 1}, {"launch_browser", 1}, {"openweb", 1}};
    for (const auto &row : rows) {
        method_object *m = class_getmethod_object(c, gensym(row.selector));
        ASSERT_NE(m, nullptr) << row.selector;
        // The mark is an attribute on the method object. For the rows with -1 it has to be absent,
        // which is not the same as being present with the value 0.
        object *mark = object_attr_get(m, gensym("undocumented"));
        if (row.mark < 0)
            EXPECT_EQ(mark, nullptr) << row.selector;
        else
            EXPECT_EQ(object_attr_getlong(m, gensym("undocumented")), row.mark) << row.selector;
    }
}

} // namespace
} // namespace qor::test
