/*
** tests/objects/web/jweb_history_test.cpp
** A web-view box's history: recording pages and the back/forward stack as
** tables of visits and steps, the URL's trailing slash, the "gethistory"
** report through a real outlet, and the "writehistory" file read back.
*/
#include "objects/dictionary/dictobj_test_support.h"
#include "objects/web/jweb_history.h"
#include "files/loading/loading_hooks.h"
#include "support/hook_scope.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"

#include "qor/atom.h"
#include "qor/class.h"
#include "qor/inout.h"
#include "qor/linklist.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/symbol.h"
#include "qor/systime.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using qor::test::PostCapture;

// The box's side of stepping: a page reached with back or forward is read
// with the push flag cleared, so it does not enter the stack again.
void webhist_step(JwebHistory *h, bool back) {
    // A null answer means there is no page to go to. Returning before the flag is touched leaves
    // push at 1 for the next ordinary visit.
    symbol *s = back ? jweb_history_back(h) : jweb_history_forward(h);
    if (!s)
        return;
    // Serves for one call only: nothing here sets it back, and the table test expects it to be 1
    // again after every row, so recording the page must restore it.
    h->push = 0;
    // The name is copied because recording may append a slash to the buffer it is given, and a
    // symbol's text is shared by everyone who uses that symbol.
    char url[2048];
    std::strcpy(url, s->name);
    jweb_history_add(h, url, sizeof url, gensym("t"));
}

// The title is derived from the page, so a test can tell which visit a stored title came from. The
// buffer takes a URL of at most 2047 characters and its ending null.
void webhist_visit(JwebHistory *h, const std::string &page) {
    char url[2048];
    std::strcpy(url, page.c_str());
    jweb_history_add(h, url, sizeof url, gensym(("title of " + page).c_str()));
}

// "url:views" newest first.
std::string webhist_list(const JwebHistory &h) {
    // A null list reads as empty text, the same as a list without entries, so rows of the table
    // need not tell the two apart.
    std::string s;
    for (qlong i = 0, n = h.list ? linklist_getsize(h.list) : 0; i < n; i++) {
        auto *e = static_cast<JwebHistoryEntry *>(linklist_getindex(h.list, i));
        s += (i ? " " : "") + std::string(e->url->name) + ":" + std::to_string(e->views);
    }
    return s;
}

// The stack newest first, the shown one in brackets.
std::string webhist_stack(const JwebHistory &h) {
    std::string s;
    for (qlong i = 0, n = h.stack ? linklist_getsize(h.stack) : 0; i < n; i++) {
        const std::string u = static_cast<symbol *>(linklist_getindex(h.stack, i))->name;
        // The position counts from the newest page, which is 0. After "A B <" the stack holds B
        // and A with position 1, written as "B [A]".
        s += (i ? " " : "") + (i == h.position ? "[" + u + "]" : u);
    }
    return s;
}

class JwebHistoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        jweb_history_init();
        jweb_history_setup(&h);
    }
    void TearDown() override { jweb_history_clear(&h); }

    // Steps written as "A B < > C": pages visited, "<" back, ">" forward.
    void run(const std::string &steps) {
        // Cuts the text at single spaces. The last word has no space after it, so its end is the
        // end of the text, and the step past it ends the loop. Empty text runs no step at all.
        size_t at = 0;
        while (at < steps.size()) {
            size_t end = steps.find(' ', at);
            if (end == std::string::npos)
                end = steps.size();
            const std::string word = steps.substr(at, end - at);
            if (word == "<" || word == ">")
                webhist_step(&h, word == "<");
            else if (!word.empty())
                webhist_visit(&h, "http://h/" + word);
            at = end + 1;
        }
    }
    std::string enablers() const {
        // Starts both at 9, so an answer that was never written would read as "back" or "forward"
        // and fail the rows that expect "-".
        char back = 9, forward = 9;
        jweb_history_canback(&h, &back);
        jweb_history_canforward(&h, &forward);
        return std::string(back ? "back" : "-") + "," + (forward ? "forward" : "-");
    }

    JwebHistory h{};
};

// The list holds each page once with its views, while the stack may hold a page twice: "A B A"
// gives A two views and a stack of three. In "A B C < < > D" the steps record B, A and B again, so
// B has 3 views and A has 2. B is then the page shown, so visiting D drops C from the stack but
// not from the list.
TEST_F(JwebHistoryTest, VisitsAndStepsAsATable) {
    struct Case {
        const char *steps, *list, *stack, *enablers;
    };
    // Pages are "http://h/<name>"; lists and stacks name the page alone.
    const Case cases[] = {
        {"", "", "", "-,-"},
        {"A", "A:1", "[A]", "-,-"},
        {"A B A", "A:2 B:1", "[A] B A", "back,-"},
        {"A A", "A:1", "[A]", "-,-"},
        {"A B <", "A:2 B:1", "B [A]", "-,forward"},
        {"A B < >", "B:2 A:2", "[B] A", "back,-"},
        {"A B < C", "C:1 A:2 B:1", "[C] A", "back,-"},
        {"A B C < <", "A:2 B:2 C:1", "C B [A]", "-,forward"},
        {"A B C < < <", "A:2 B:2 C:1", "C B [A]", "-,forward"}, // back at the oldest end
        {"A B > >", "B:1 A:1", "[B] A", "back,-"},               // forward at the newest end
        {"A B C < < > D", "D:1 B:3 A:2 C:1", "[D] B A", "back,-"},
        {"<", "", "", "-,-"},
    };
    for (const Case &c : cases) {
        // Each row starts empty in the same fixture. Clearing alone is enough, without a second
        // jweb_history_setup().
        jweb_history_clear(&h);
        run(c.steps);
        auto strip = [](std::string s) {
            for (size_t p; (p = s.find("http://h/")) != std::string::npos;)
                s.erase(p, 9);
            return s;
        };
        EXPECT_EQ(strip(webhist_list(h)), c.list) << c.steps;
        EXPECT_EQ(strip(webhist_stack(h)), c.stack) << c.steps;
        EXPECT_EQ(enablers(), c.enablers) << c.steps;
        // Checked after every row, including those that end on a step or on a step that led
        // nowhere.
        EXPECT_EQ(h.push, 1) << c.steps;
    }
}

TEST_F(JwebHistoryTest, RecordingTheFirstEntryAgainChangesNothing) {
    webhist_visit(&h, "http://h/a");
    auto *e = static_cast<JwebHistoryEntry *>(linklist_getindex(h.list, 0));
    // The clock is read after the visit, so the entry's time may be slightly earlier. The 2
    // seconds allow for the clock ticking over in between.
    const qlong before = qlong(systime_seconds());
    EXPECT_GE(e->last_access, before - 2);
    EXPECT_STREQ(e->title->name, "title of http://h/a");
    // A value the clock would not give, so that any refresh of the time by the call below would
    // show.
    e->last_access = 5;
    char url[64] = "http://h/a";
    // A page that is already first comes back as the same entry, with its views, time and title
    // untouched. The new title is not taken over.
    EXPECT_EQ(jweb_history_add(&h, url, sizeof url, gensym("another title")), e);
    EXPECT_EQ(e->views, 1);
    EXPECT_EQ(e->last_access, 5);
    EXPECT_STREQ(e->title->name, "title of http://h/a");
}

TEST_F(JwebHistoryTest, AHostAloneGainsATrailingSlashInTheCallersBuffer) {
    struct Case {
        const char *in, *out;
        size_t capacity;
    };
    const Case cases[] = {
        {"http://host", "http://host/", 64},
        {"http://host/", "http://host/", 64},
        {"http://host/a", "http://host/a", 64},
        {"file:///tmp/x.html", "file:///tmp/x.html", 64},
        {"about:blank", "about:blank/", 64},
        {"http://host", "http://host", 12}, // no room: left as it is, still recorded
    };
    for (const Case &c : cases) {
        jweb_history_clear(&h);
        // The buffer really has 64 bytes in every row. The capacity is only what the call is told,
        // which makes the short case possible without overrunning anything.
        char url[64];
        std::strcpy(url, c.in);
        JwebHistoryEntry *e = jweb_history_add(&h, url, c.capacity, gensym(""));
        EXPECT_STREQ(url, c.out) << c.in;
        ASSERT_NE(e, nullptr) << c.in;
        EXPECT_STREQ(e->url->name, c.out) << c.in;
    }
    jweb_history_clear(&h);
    // An empty URL gives no entry and leaves the list empty. The buffer has room for a slash, so
    // it is not lack of space that refuses it.
    char empty[4] = "";
    EXPECT_EQ(jweb_history_add(&h, empty, sizeof empty, gensym("")), nullptr);
    EXPECT_EQ(webhist_list(h), "");
}

TEST_F(JwebHistoryTest, LongUrlsAreRecordedWhole) {
    // The prefix is 9 characters, so the whole URL is 2047 and with its null just fills the 2048
    // bytes of the buffer in webhist_visit().
    std::string page = "http://h/" + std::string(2047 - 9, 'x');
    webhist_visit(&h, page);
    webhist_visit(&h, "http://h/b");
    webhist_visit(&h, page);
    // The views reach 2 only if the second visit matched the first over the full length. A
    // shortened URL would also differ from the page in this comparison.
    EXPECT_EQ(webhist_list(h), page + ":2 http://h/b:1");
    EXPECT_EQ(std::string(jweb_history_back(&h)->name), "http://h/b");
}

// An owner with one outlet, the way the box sends its report.
struct WebhistOwner {
    object ob;
};

class JwebHistoryReport : public JwebHistoryTest {
protected:
    void SetUp() override {
        JwebHistoryTest::SetUp();
        // The class is registered once for the process, although SetUp runs for each test of this
        // fixture.
        static qorclass *c = [] {
            qorclass *k = class_new("jweb_history_test_owner", nullptr, nullptr, sizeof(WebhistOwner),
                                    nullptr, 0);
            class_register(gensym("nobox"), k);
            return k;
        }();
        owner = static_cast<object *>(object_alloc(c));
        out = c_outlet_new(owner, nullptr);
        listeners.listen(owner);
    }
    void TearDown() override {
        object_free(owner);
        JwebHistoryTest::TearDown();
    }

    std::vector<std::string> log;
    qor::test::dictionaries::Listeners listeners{&log};
    object *owner = nullptr;
    outlet *out = nullptr;
};

TEST_F(JwebHistoryReport, GethistorySendsEachEntryNewestFirstThenDone) {
    // An empty history still sends the closing message, so a receiver can rely on it as the end of
    // the report.
    jweb_history_get(&h, out);
    EXPECT_EQ(log, std::vector<std::string>{"1: history done"});
    log.clear();
    webhist_visit(&h, "http://h/a");
    webhist_visit(&h, "http://h/b");
    webhist_visit(&h, "http://h/a");
    // Replaces the clock's times with fixed ones so the report can be compared as text. Index 0 is
    // the page visited last, so a gets 100 and b gets 101.
    for (qlong i = 0; i < 2; i++)
        static_cast<JwebHistoryEntry *>(linklist_getindex(h.list, i))->last_access = 100 + i;
    jweb_history_get(&h, out);
    const std::vector<std::string> expected = {
        "1: history http://h/a title of http://h/a 2 100",
        "1: history http://h/b title of http://h/b 1 101",
        "1: history done",
    };
    EXPECT_EQ(log, expected);
}

TEST_F(JwebHistoryReport, WritehistoryFilesReadBack) {
    qor::test::TempFolder temp{"qor_jweb_history"};
    PostCapture posts;
    atom name;
    atom_setsym(&name, gensym("_default"));
    // Written before any visit, when there is nothing to save. The check further down expects no
    // file, though the history folder itself can be found.
    jweb_history_write(&h, owner, gensym("writehistory"), 1, &name);
    const int16_t folder = jweb_history_getpath();
    ASSERT_NE(folder, 0);
    char full[PATH_CHARS_MAX];
    ASSERT_EQ(path_topathname(folder, "", full), 0);
    std::string dir = full;
    // Removes a volume name in front of the path, as in "Vol:/a/b", which becomes "/a/b". A colon
    // after the first slash belongs to a folder's name and stays, as in "/a:b/c".
    if (const size_t colon = dir.find(':'); colon != std::string::npos && dir.find('/') > colon)
        dir = dir.substr(colon + 1);
    EXPECT_FALSE(std::filesystem::exists(dir + "/jweb_history.xml")) << "no list, no file";

    webhist_visit(&h, "http://h/a");
    // The URL and the title contain the characters that XML attributes must escape, so the
    // expected text below has them as entities.
    char url[64] = "http://h/b?x=1&y=2";
    jweb_history_add(&h, url, sizeof url, gensym("say \"hi\" <now>"));
    auto *b = static_cast<JwebHistoryEntry *>(linklist_getindex(h.list, 0));
    // Larger than the 2147483647 a signed 32-bit number can hold, so a time narrowed on the way to
    // the file would come out wrong.
    b->last_access = 3'900'000'000;
    static_cast<JwebHistoryEntry *>(linklist_getindex(h.list, 1))->last_access = 7;

    // A bare name goes into the history folder, a full path where it points.
    const std::string elsewhere = temp.full("mine.xml");
    // Paired by index with the files below. The two names that begin with an underscore stand for
    // fixed files in the history folder and are not file names themselves.
    const char *cases[] = {"_default", "_documentation", "named_history.xml", elsewhere.c_str()};
    const std::string files[] = {dir + "/jweb_history.xml", dir + "/jweb_documentation_history.xml",
                                 dir + "/named_history.xml", elsewhere};
    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n\n"
        "<jweb_history>\n"
        "\t<history_entry url=\"http://h/b?x=1&amp;y=2\" title=\"say &quot;hi&quot; &lt;now&gt;\" "
        "views=\"1\" last_access=\"3900000000\" />\n"
        "\t<history_entry url=\"http://h/a\" title=\"title of http://h/a\" views=\"1\" "
        "last_access=\"7\" />\n"
        "</jweb_history>\n";
    for (size_t i = 0; i < std::size(cases); i++) {
        atom_setsym(&name, gensym(cases[i]));
        jweb_history_write(&h, owner, gensym("writehistory"), 1, &name);
        // Opened as binary so the line ends are compared exactly. A file that was not written
        // reads as empty text and fails the comparison.
        std::ifstream in(files[i], std::ios::binary);
        const std::string text(std::istreambuf_iterator<char>(in), {});
        EXPECT_EQ(text, expected) << cases[i];
    }
    atom number;
    atom_setlong(&number, 4);
    jweb_history_write(&h, owner, gensym("writehistory"), 1, &number);
    // The capture has been open since the start of the test, so the check after this one covers
    // each write above, the one without a list included.
    EXPECT_TRUE(posts.contains("writehistory: expected a file name"));
    EXPECT_FALSE(posts.contains("could not write"));
}

// The save dialog's answer for the test below: the folder chosen, or 0 for
// cancelled; and the name it was offered.
int16_t g_webhist_dialog_folder = 0;
std::string g_webhist_dialog_offered;

// The name works both ways: it comes in as the one proposed and goes out as the one chosen. The
// return value is 1 for a cancelled dialog, with name and path left alone, and 0 for a choice.
qerr webhist_savefile(char *name, int16_t *path, uint32_t *, const uint32_t *, qlong, int16_t,
                      const char *, const char *, const char *, qlong) {
    // Taken before the answer overwrites the same buffer.
    g_webhist_dialog_offered = name;
    if (!g_webhist_dialog_folder)
        return 1;
    std::strcpy(name, "chosen.xml");
    *path = g_webhist_dialog_folder;
    return 0;
}

TEST_F(JwebHistoryReport, WritehistoryWithoutANameAsksWhereAndACancelWritesNothing) {
    qor::test::TempFolder temp{"qor_jweb_dialog"};
    qor::test::HooksEmptied<qor::LoadingHooks> emptied(qor::loading_hooks());
    qor::loading_hooks().jdialog_savefile = webhist_savefile;
    webhist_visit(&h, "http://h/a");
    // Folder 0 makes the dialog answer that it was cancelled, so the first write must leave the
    // temporary folder empty.
    g_webhist_dialog_folder = 0;
    jweb_history_write(&h, owner, gensym("writehistory"), 0, nullptr);
    EXPECT_EQ(g_webhist_dialog_offered, "jweb_history.xml");
    EXPECT_TRUE(qor::test::folder_tree(temp.dir).empty());
    // Puts the temporary folder's path id into the dialog's answer, so the same call now succeeds
    // and writes "chosen.xml" there.
    ASSERT_EQ(path_frompathname(temp.dir.c_str(), &g_webhist_dialog_folder, nullptr), 0);
    jweb_history_write(&h, owner, gensym("writehistory"), 0, nullptr);
    // Looks for the entry alone, since the whole text of a file is compared in the test of files
    // read back.
    EXPECT_NE(temp.text("chosen.xml").find("<history_entry url=\"http://h/a\""), std::string::npos);
    // The answer is a global that outlives the test, so it goes back to cancelled.
    g_webhist_dialog_folder = 0;
}

} // namespace
