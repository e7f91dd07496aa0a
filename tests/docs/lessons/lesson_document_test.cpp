// The lesson document without a window: the lesson file's keys, defaults
// and times as a table of files; the topic index sorted, once per naming,
// and forgetting freed lessons; the states over a calendar of records and
// the supervisor heard after each; pages kept inside their content folder;
// opening through the document opener and refusing lessons that cannot be
// shown.
#include "docs/lessons/lesson.h"

#include "browser/calendar/calendar.h"
#include "files/loading/recent_items.h"
#include "files/paths/path_internal.h"
#include "support/boot.h"
#include "support/class_helpers.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"

#include "qor/class.h"
#include "qor/colors.h"
#include "qor/dictionaryfile.h"
#include "qor/locatefile.h"
#include "qor/fileformat.h"
#include "qor/loader.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/preferences.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using qor::test::M;
using qor::test::PostCapture;
using qor::test::TempFolder;

symbol *s(const char *t) { return gensym(t); }

// The object header stays the first member, so the pointer from object_alloc serves both as an
// object and as a StatusListener. The heard vector belongs to the test. It has to be set before
// the listener is attached, because listener_notify follows it without a null check.
struct StatusListener {
    object ob;
    std::vector<void *> *heard;
};

// Keeps the data pointer of each status message, which the tests compare with the address of the
// lesson whose state changed. Other messages are dropped, so the count in heard is the count of
// status changes.
void *listener_notify(StatusListener *x, symbol *, symbol *message, void *, void *data) {
    if (message == gensym("lesson_status_changed"))
        x->heard->push_back(data);
    return nullptr;
}

// The static local registers the class on the first call and hands the same one back afterwards,
// so both tests that listen share one registration.
qorclass *listener_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("lesson_test_listener", nullptr, nullptr, sizeof(StatusListener), nullptr, 0);
        class_addmethod(k, M(listener_notify), "notify", ATOM_CANT, 0);
        return k;
    }();
    return c;
}

// Gives an empty string when the preferences folder or the full path can't be had. std::remove on
// that name just fails, so the fixture needs no check of its own.
std::string calendar_file() {
    int16_t folder = 0;
    char full[PATH_CHARS_MAX] = "";
    if (preferences_path(nullptr, 1, &folder) != QERR_NONE ||
        path_toabsolutesystempath(folder, "qorcalendar.json", full) != QERR_NONE)
        return {};
    return full;
}

// Noon UTC of a calendar day on the time scale that setnow and lesson_status use here. std::tm
// counts years from 1900 and months from 0, so at(2024, 3, 1) sets 124 and 2. timegm reads the
// fields as UTC, which keeps the result the same whatever the machine's time zone.
qlong at(int y, int m, int d) {
    std::tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = m - 1;
    t.tm_mday = d;
    t.tm_hour = 12;
    return qlong(timegm(&t)) + 2082844800LL;
}

// Gives each test a folder of its own and a calendar reset both in memory and on disk. Lessons
// made through open() belong to the fixture and stay alive until TearDown, even when a later call
// writes over the same file name.
class LessonDocument : public ::testing::Test {
protected:
    static void SetUpTestSuite() { qor::test::boot(); }
    void SetUp() override {
        lesson_initclass();
        recent_init();
        qor::calendar::reset();
        // Lesson states are looked up by file name, so records left on disk by an earlier run
        // could give a new lesson a state before the test has added an event.
        std::remove(calendar_file().c_str());
        // A fatal failure in SetUp makes the test framework skip the test body, so the tests can
        // rely on folder being valid.
        ASSERT_EQ(path_frompathname((temp.dir + "/").c_str(), &folder, nullptr), QERR_NONE);
    }
    void TearDown() override {
        // Each lesson still in the list is freed here. A test that frees one itself must take it
        // out of the list first, or it would be freed twice.
        for (_lesson *x : lessons)
            lesson_free(x);
        qor::lesson_forgetopened();
        // The state test sets the calendar's date to days in March 2024, and that must not carry
        // over into the next test.
        qor::calendar::setnow(0);
        qor::calendar::reset();
        std::remove(calendar_file().c_str());
    }
    // Writes the JSON under the given name and opens it from the fixture's folder. A null result
    // is returned but not kept, so TearDown never meets one, and the caller has to check before
    // using the lesson.
    _lesson *open(const std::string &name, const std::string &json) {
        temp.put(name, json);
        _lesson *x = lesson_open(name.c_str(), folder, 0);
        if (x)
            lessons.push_back(x);
        return x;
    }
    TempFolder temp{"qor_lessons"};
    int16_t folder = 0;
    std::vector<_lesson *> lessons;
};

// What one step should read as, with times in milliseconds. A stop of -1 means the step has no
// end: it is the last one and names no stop.
struct StepWant {
    double start, stop;
    qlong number;
    const char *name, *description, *comment;
};

// One lesson file and the fields it should give. For the end patcher only its presence is
// compared, not its name.
struct FileCase {
    const char *what;
    const char *json;
    const char *title; // null: no title
    qlong level, estimated, sequence, hasmovie;
    const char *startpatcher; // null: none
    bool endpatcher;
    std::vector<StepWant> steps;
};

// A step without a stop takes the next kept step's start, even an earlier one: the step at 120000
// stops at 1500. A missing number becomes the step's place among the kept steps, so after 7 and
// "x" are passed over, the step at 0.5 is number 2, not 4. A number of the wrong type reads as 0
// instead. Step names are kept in the page lesson but come out empty in the movie lesson.
TEST_F(LessonDocument, TheLessonFileIsReadWithItsDefaultsAndTimes) {
    const FileCase cases[] = {
        {"a movie lesson: times as numbers and texts, stops from the next start",
         R"({"metadata": {"title": "First", "estimated_time": 12, "level": "advanced", "sequence": 3},
             "files": {"start_patcher": "start.qorpat", "end_patcher": "end.qorpat", "movie": "m.mov"},
             "steps": [{"start": 12500, "description": "one", "comment": "c1", "name": "ignored"},
                       {"start": "0:12:50", "stop": "1:05:30"},
                       {"start": "2", "number": 9},
                       {"start": "0:01:50"}]})",
         "First", 2, 12, 3, 1, "start.qorpat", true,
         {{12500, 12500, 1, "", "one", "c1"},
          {12500, 65300, 2, "", "", ""},
          {120000, 1500, 9, "", "", ""},
          {1500, -1, 4, "", "", ""}}},
        {"a page lesson names its pages; 2:30 is minutes and seconds",
         R"({"metadata": {"title": "Pages", "level": "intermediate"},
             "files": {"start_patcher": "p.qorpat", "html": "content"},
             "steps": [{"start": "2:30", "name": "one.html"}, {"name": "https://example.org/two"}]})",
         "Pages", 1, 0, 0, 0, "p.qorpat", false,
         {{150000, 0, 1, "one.html", "", ""}, {0, -1, 2, "https://example.org/two", "", ""}}},
        {"no metadata, no files, no steps",
         R"({})", nullptr, 0, 0, 0, 0, nullptr, false, {}},
        {"a level word of none of the three leaves intro",
         R"({"metadata": {"level": "beginner"}})", nullptr, 0, 0, 0, 0, nullptr, false, {}},
        {"wrong types read as their defaults; a step that is no dictionary is passed over",
         R"({"metadata": {"title": 4, "estimated_time": "long", "level": 2, "sequence": "x"},
             "files": {"start_patcher": 3, "movie": [1, 2]},
             "steps": [7, {"start": [1], "number": "n"}, "x", {"start": 0.5}]})",
         "", 0, 0, 0, 0, "", false,
         {{0, 0.5, 0, "", "", ""}, {0.5, -1, 2, "", "", ""}}},
    };
    for (const FileCase &c : cases) {
        SCOPED_TRACE(c.what);
        PostCapture posts;
        _lesson *x = open("case.qorlesson", c.json);
        ASSERT_NE(x, nullptr);
        // A missing title is null, while a title of the wrong type is the empty symbol, so the two
        // need separate checks. The "(none)" text lets an unexpected null fail with a message
        // instead of crashing.
        if (c.title)
            EXPECT_STREQ(x->title ? x->title->name : "(none)", c.title);
        else
            EXPECT_EQ(x->title, nullptr);
        EXPECT_EQ(x->level, c.level);
        EXPECT_EQ(x->estimatedtime, c.estimated);
        EXPECT_EQ(x->sequence, c.sequence);
        EXPECT_EQ(x->hasmovie, c.hasmovie);
        // Unlike the title, a start patcher that is not named is the empty symbol and not null, so
        // its name can be read without a check.
        if (c.startpatcher)
            EXPECT_STREQ(x->startpatcher->name, c.startpatcher);
        else
            EXPECT_STREQ(x->startpatcher->name, "");
        EXPECT_EQ(x->endpatcher != nullptr, c.endpatcher);
        EXPECT_EQ(x->coverimage, nullptr);
        EXPECT_EQ(x->filename, s("case.qorlesson"));
        EXPECT_EQ(x->path, folder);
        // This has to be fatal: the loop below indexes x->steps by the expected count and would
        // run past the array if fewer steps were read.
        ASSERT_EQ(x->stepcount, qlong(c.steps.size()));
        // A lesson without steps has a null array, so code that walks the steps must go by
        // stepcount.
        EXPECT_EQ(x->steps == nullptr, c.steps.empty());
        for (size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_DOUBLE_EQ(x->steps[i].start, c.steps[i].start);
            EXPECT_DOUBLE_EQ(x->steps[i].stop, c.steps[i].stop);
            EXPECT_EQ(x->steps[i].number, c.steps[i].number);
            EXPECT_STREQ(x->steps[i].name->name, c.steps[i].name);
            EXPECT_STREQ(x->steps[i].description, c.steps[i].description);
            EXPECT_STREQ(x->steps[i].comment, c.steps[i].comment);
        }
    }
}

TEST_F(LessonDocument, AStepThatIsNoDictionaryIsNamedWithItsFile) {
    PostCapture posts;
    open("odd.qorlesson", R"({"steps": [{"start": 1}, 5]})");
    // The message counts from one over the array as written: 5 stands at index 1 and is called
    // step 2.
    EXPECT_TRUE(posts.contains("lesson odd.qorlesson: step 2 is not a dictionary"));
}

// A number is taken as milliseconds as it stands. A text is minutes, then seconds, then
// hundredths: "0:12:50" is 12000 + 500. In "1:2:3:4" the 3 is three hundredths, giving 60000 +
// 2000 + 30, and the fourth part is ignored. A text with an unreadable part is 0 as a whole, so
// "x:1" does not become one second.
TEST_F(LessonDocument, TimesOfEveryFormAreMilliseconds) {
    const struct {
        const char *json;
        double ms;
    } cases[] = {
        {R"({"t": 12500})", 12500}, {R"({"t": "0:12:50"})", 12500}, {R"({"t": "1"})", 60000},
        {R"({"t": "2:30"})", 150000}, {R"({"t": "0:01:50"})", 1500}, {R"({"t": 2.5})", 2.5},
        {R"({"t": "x:1"})", 0},      {R"({"t": [1, 2]})", 0},        {R"({})", 0},
        {R"({"t": "1:2:3:4"})", 62030},
    };
    for (const auto &c : cases) {
        temp.put("t.json", c.json);
        dictionary *d = nullptr;
        ASSERT_EQ(dictionary_read("t.json", folder, &d), QERR_NONE) << c.json;
        EXPECT_DOUBLE_EQ(lesson_gettime(d, s("t")), c.ms) << c.json;
        object_free(d);
    }
}

// The lesson is put together by hand so that lesson_fromdictionary can be called with 1 as its
// last argument. The file's steps and start patcher are then left unread, and hasmovie is 1
// although no movie is named.
TEST_F(LessonDocument, RemoteLessonsHaveNoStepsAndAreListedOnly) {
    temp.put("r.qorlesson", R"({"metadata": {"title": "Far"}, "remote": {"url": "http://h/x", "size": 40},
                                "files": {"start_patcher": "s.qorpat"}, "steps": [{"start": 1}]})");
    dictionary *d = nullptr;
    ASSERT_EQ(dictionary_read("r.qorlesson", folder, &d), QERR_NONE);
    _lesson *x = lesson_new();
    x->filename = s("r.qorlesson");
    x->path = folder;
    // The dictionary goes with the lesson as its source, so this test does not free it, unlike the
    // one for times.
    x->source = d;
    lessons.push_back(x);
    lesson_fromdictionary(x, d, 1);
    EXPECT_EQ(x->stepcount, 0);
    EXPECT_EQ(x->steps, nullptr);
    EXPECT_EQ(x->hasmovie, 1);
    EXPECT_STREQ(x->url, "http://h/x");
    EXPECT_EQ(x->size, 40);
    EXPECT_STREQ(x->startpatcher->name, "");
    // No state has the code -1, so the check also shows that lesson_status wrote a value.
    qlong state = -1;
    lesson_status(x, nullptr, &state);
    EXPECT_EQ(state, 4);
    // Downloading outranks remote: the same lesson goes from 4 to 5 with nothing else changed.
    x->downloading = 1;
    lesson_status(x, nullptr, &state);
    EXPECT_EQ(state, 5);
}

TEST_F(LessonDocument, TopicsAreListedOncePerNamingSortedAndForgottenWithTheirLessons) {
    _lesson *a = open("a.qorlesson", R"({"metadata": {"topics": ["video", "midi", "video"]}})");
    _lesson *b = open("b.qorlesson", R"({"metadata": {"topics": ["audio", "zebra"]}})");
    ASSERT_TRUE(a && b);
    // The list is allocated for the caller, who frees the array but not the symbols in it. Copying
    // the names first lets the result outlive the list.
    auto topics = [] {
        qlong count = 0;
        symbol **list = nullptr;
        lesson_gettopics(&count, &list);
        std::vector<std::string> names;
        for (qlong i = 0; i < count; ++i)
            names.push_back(list[i]->name);
        if (list)
            sysmem_freeptr(list);
        return names;
    };
    EXPECT_EQ(topics(), (std::vector<std::string>{"audio", "midi", "video", "zebra"}));
    EXPECT_EQ(lesson_hastopic(a, s("video")), 1);
    EXPECT_EQ(lesson_hastopic(a, s("audio")), 0);
    EXPECT_EQ(lesson_hastopic(a, s("nobody lists this")), 0);
    // A freed lesson leaves the index; a topic nobody lists goes, and a
    // new lesson at the old one's address inherits nothing.
    lessons.erase(lessons.begin() + 1);
    // The fixture's list has already dropped this lesson, so TearDown won't free it again.
    lesson_free(b);
    EXPECT_EQ(topics(), (std::vector<std::string>{"midi", "video"}));
    _lesson *c = open("c.qorlesson", R"({})");
    EXPECT_EQ(lesson_hastopic(c, s("audio")), 0);
    EXPECT_EQ(lesson_hastopic(c, s("zebra")), 0);
}

// Event 0 records a start and event 1 a completion. With starts on the 1st and 5th of March the
// lesson is started, dated the 1st. After a completion on the 8th, the start on the 9th changes
// neither the state nor the date.
TEST_F(LessonDocument, StatesFollowTheCalendarAndTheSupervisorIsHeardAfterEachRecord) {
    std::vector<void *> heard;
    auto *listener = static_cast<StatusListener *>(object_alloc(listener_class()));
    listener->heard = &heard;
    ASSERT_EQ(object_attach_byptr(listener, lesson_getheadmaster()), QERR_NONE);
    _lesson *x = open("l.qorlesson", R"({"metadata": {"title": "L"}})");
    // Another folder's file of the same name shares the state.
    TempFolder other{"qor_lessons_other"};
    other.put("l.qorlesson", "{}");
    int16_t elsewhere = 0;
    ASSERT_EQ(path_frompathname((other.dir + "/").c_str(), &elsewhere, nullptr), QERR_NONE);
    // The helper writes only to the fixture's own folder, so the twin is opened directly and added
    // to the list by hand.
    _lesson *twin = lesson_open("l.qorlesson", elsewhere, 0);
    ASSERT_TRUE(x && twin);
    lessons.push_back(twin);
    qlong date = -1, state = -1;
    EXPECT_EQ(lesson_status(x, &date, &state), 0);
    EXPECT_EQ(state, 0);
    qor::calendar::setnow(at(2024, 3, 1));
    lesson_addevent(x, 0);
    EXPECT_EQ(heard, std::vector<void *>{x});
    qor::calendar::setnow(at(2024, 3, 5));
    lesson_addevent(x, 0);
    EXPECT_EQ(lesson_status(twin, &date, &state), 1);
    EXPECT_EQ(state, 1);
    EXPECT_EQ(date, at(2024, 3, 1)) << "started: the oldest record";
    qor::calendar::setnow(at(2024, 3, 8));
    lesson_addevent(x, 1);
    qor::calendar::setnow(at(2024, 3, 9));
    lesson_addevent(x, 0);
    // Four records make four notices, including the last one, which leaves the state as it was.
    EXPECT_EQ(heard.size(), 4u);
    EXPECT_EQ(lesson_status(x, &date, &state), 1);
    EXPECT_EQ(state, 2);
    EXPECT_EQ(date, at(2024, 3, 8)) << "completed: the newest completion";
    // An open work patcher comes first of all.
    x->workpatcher = &listener->ob;
    // Any non-null work patcher will do here, so the listener's own object stands in for one and
    // outranks the completion.
    lesson_status(x, &date, &state);
    EXPECT_EQ(state, 3);
    // Cleared before the listener is freed, so that lesson_free in TearDown does not find a
    // pointer to a dead object.
    x->workpatcher = nullptr;
    object_detach_byptr(listener, lesson_getheadmaster());
    object_free(listener);
}

TEST_F(LessonDocument, EachStateHasItsColourAndAnyOtherCodeTheToDoColour) {
    const char *names[] = {"lesson_todo", "lesson_step_circle", "calendar_success",
                           "lesson_inprogress", "lesson_remote", "lesson_downloading"};
    // Runs one past each end of the known codes: -1, 0 and 6 all fall back to names[0].
    for (qlong code = -1; code <= 6; ++code) {
        jrgba want{}, got{};
        const char *name = code >= 1 && code <= 5 ? names[code] : names[0];
        const qerr known = jcolor_getcolor(s(name), &want, nullptr);
        // The result code is compared as well as the colour, so a name the colour table lacks must
        // fail in the same way through both calls.
        EXPECT_EQ(lesson_colorforstate(code, &got), known) << code;
        EXPECT_EQ(std::memcmp(&want, &got, sizeof got), 0) << code;
    }
}

// The kinds are 1 for a URL, 2 for a file inside the content folder and 0 for a refusal, which
// leaves the path empty. A file need not exist: httpfoo.html was not written, yet it gives 2, and
// it shows that starting with "http" does not make a URL. Dots are resolved before the folder
// check, so sub/../sub/two.html passes and sub/../../secret.txt does not.
TEST_F(LessonDocument, PagesAreURLsOrFilesInsideTheContentFolderOnly) {
    std::filesystem::create_directories(temp.full("content/sub"));
    temp.put("content/one.html", "<p>1</p>");
    temp.put("content/sub/two.html", "<p>2</p>");
    temp.put("secret.txt", "no");
    _lesson *x = open("p.qorlesson", R"({"files": {"html": "content"}})");
    _lesson *none = open("q.qorlesson", R"({"files": {"html": "missing"}})");
    _lesson *escape = open("e.qorlesson", R"({"files": {"html": ".."}})");
    ASSERT_TRUE(x && none && escape);
    // The temporary folder may be reached through a symbolic link, so the expected paths start
    // from its resolved form.
    const std::string content = std::filesystem::canonical(temp.full("content")).string();
    const struct {
        const char *page;
        int kind;
        std::string where;
    } cases[] = {
        {"http://example.org/a", 1, "http://example.org/a"},
        {"https://example.org/b", 1, "https://example.org/b"},
        {"one.html", 2, content + "/one.html"},
        {"sub/../sub/two.html", 2, content + "/sub/two.html"},
        {"httpfoo.html", 2, content + "/httpfoo.html"},
        {"../secret.txt", 0, ""},
        {"sub/../../secret.txt", 0, ""},
        {"/etc/passwd", 0, ""},
        {"", 0, ""},
    };
    for (const auto &c : cases) {
        PostCapture posts;
        std::string where;
        EXPECT_EQ(qor::lesson_pagepath(x, s(c.page), &where), c.kind) << c.page;
        EXPECT_EQ(where, c.where) << c.page;
        if (c.kind == 0 && c.page[0])
            EXPECT_TRUE(posts.contains(std::string("lesson p.qorlesson: page ") + c.page +
                                       " lies outside its content folder"))
                << c.page;
    }
    // With the content folder missing, a file page is refused, but a URL still works because it
    // needs no folder.
    std::string where;
    EXPECT_EQ(qor::lesson_pagepath(none, s("one.html"), &where), 0);
    EXPECT_NE(lesson_resolvecontenturl(none), QERR_NONE);
    EXPECT_NE(lesson_resolvecontenturl(escape), QERR_NONE) << "the content folder lies beside the file";
    EXPECT_EQ(qor::lesson_pagepath(none, s("https://example.org/c"), &where), 1);
}

TEST_F(LessonDocument, ALessonFileIsTypedByItsSuffixAndAnUnreadableOneRefusedByName) {
    uint32_t type = 0;
    temp.put("typed.qorlesson", "{}");
    {
        // The enclosing braces close the stream, so the text is on disk before lesson_open reads
        // it.
        std::ofstream(temp.full("written.qorlesson")) << R"({"metadata": {"title": "Written"}})";
    }
    // A writable array, because locatefile_extended takes the name as a non-const buffer.
    char typed[] = "typed.qorlesson";
    int16_t where = 0;
    // The name carries no folder, so the lesson folder is made the default for the search to find
    // it.
    path_setdefault(folder, 0);
    ASSERT_EQ(locatefile_extended(typed, &where, &type, nullptr, 0), QERR_NONE);
    EXPECT_EQ(type, FOURCC('q', 'L', 's', 'n'));
    _lesson *x = lesson_open("written.qorlesson", folder, 0);
    ASSERT_NE(x, nullptr);
    lessons.push_back(x);
    EXPECT_STREQ(x->title->name, "Written");
    PostCapture posts;
    temp.put("broken.qorlesson", "{ not json");
    // Malformed JSON and a missing file end alike: a null lesson and the same message with the
    // file's name.
    EXPECT_EQ(lesson_open("broken.qorlesson", folder, 1), nullptr);
    EXPECT_EQ(lesson_open("absent.qorlesson", folder, 1), nullptr);
    EXPECT_TRUE(posts.contains("lesson broken.qorlesson: can't open"));
    EXPECT_TRUE(posts.contains("lesson absent.qorlesson: can't open"));
}

// lesson_show is judged here by its effects: the message posted, no work patcher, state 0 and no
// notice to the listener. A missing steps key counts the same as an empty array, and a missing
// start patcher the same as an empty name.
TEST_F(LessonDocument, ALessonWithoutStepsOrStartPatcherIsRefusedBeforeAnythingIsRecorded) {
    const struct {
        const char *json, *message;
    } cases[] = {
        {R"({"files": {"start_patcher": "s.qorpat"}})", "lesson n.qorlesson: has no steps"},
        {R"({"files": {"start_patcher": "s.qorpat"}, "steps": []})", "lesson n.qorlesson: has no steps"},
        {R"({"steps": [{"start": 0}]})", "lesson n.qorlesson: names no start patcher"},
        {R"({"files": {"start_patcher": ""}, "steps": [{"start": 0}]})",
         "lesson n.qorlesson: names no start patcher"},
    };
    std::vector<void *> heard;
    auto *listener = static_cast<StatusListener *>(object_alloc(listener_class()));
    listener->heard = &heard;
    object_attach_byptr(listener, lesson_getheadmaster());
    for (const auto &c : cases) {
        PostCapture posts;
        _lesson *x = open("n.qorlesson", c.json);
        ASSERT_NE(x, nullptr);
        lesson_show(x);
        EXPECT_TRUE(posts.contains(c.message)) << c.json;
        EXPECT_EQ(x->workpatcher, nullptr);
        qlong state = -1;
        lesson_status(x, nullptr, &state);
        EXPECT_EQ(state, 0) << "no calendar record";
    }
    // Checked once after the loop, so a notice from any of the four refusals would fail it.
    EXPECT_TRUE(heard.empty());
    object_detach_byptr(listener, lesson_getheadmaster());
    object_free(listener);
}

// The share is 0.38 of the display width, cut down to a whole number: 1280 gives 486, while 1400
// would give 532 and is held at 500.
TEST_F(LessonDocument, TheDrawerIsAThirdOfTheWorkAreaAtMostFiveHundred) {
    const qrect r = qor::lesson_displayrect();
    const qlong want = std::min<qlong>(500, qlong(0.38 * r.width));
    EXPECT_EQ(qor::lesson_drawerwidth(), want);
}

} // namespace
