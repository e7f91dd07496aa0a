/*
** tests/objects/events/opened_test.cpp
** "opened" boxes in a document, told of files dropped on the program
** that no opener takes: the one of type "TEXT" hears only text files,
** the one without a type hears every file; nothing comes out before the
** main queue's next pass, and then the type code, the file name and the
** path name, right to left. A patcher file named as the second argument
** opens as a new patcher each time; one that is not there is reported
** and the names still come out. A freed "opened" hears nothing more.
*/
#include "tests/objects/events/events_fixture.h"

#include "objects/events/open_handlers.h"
#include "support/post_capture.h"

#include "qor/attr.h"
#include "qor/message.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/scheduler.h"

namespace {

using namespace qor::test;
using namespace qor::test::events;
using Heard = std::vector<std::string>;

class Opened : public EventsTest {
protected:
    void SetUp() override {
        EventsTest::SetUp();
        char own[PATH_CHARS_MAX] = "";
        ASSERT_EQ(path_topathname(path, "", own), QERR_NONE);
        folder_name = own;
        if (folder_name.empty() || folder_name.back() != '/')
            folder_name += '/';
        // Patchers the objects open are the test's to free: the loader's
        // bangs note them, then run as they would.
        real_loadbang = saved.loadbang_patcher;
        qor::loading_hooks().loadbang_patcher = [](object *p) {
            opened_patchers().push_back(p);
            if (real_loadbang)
                real_loadbang(p);
        };
        opened_patchers().clear();
        default_path = path_getdefault();
        path_setdefault(path, 0);
    }
    void TearDown() override {
        path_setdefault(default_path, 0);
        for (object *p : opened_patchers())
            if (std::find(made.begin(), made.end(), p) == made.end())
                object_free(p);
        EventsTest::TearDown();
    }

    // Three recorders on the outlets of the "opened" box of that text;
    // answers the box's id.
    static int opened_box(Patch &patch, const std::string &text, const std::string &name) {
        const int box = patch.add(text);
        for (int outlet : {0, 1, 2})
            patch.wire(box, outlet, patch.add("evtest_rec " + name + std::to_string(outlet)), 0);
        return box;
    }
    // What the three outlets of an "opened" named so say, right to left.
    Heard told(const std::string &name, const std::string &file, const char *type) const {
        return {name + "2 symbol " + type, name + "1 symbol " + file,
                name + "0 symbol " + folder_name + file};
    }

    static std::vector<object *> &opened_patchers() {
        static std::vector<object *> list;
        return list;
    }
    static inline void (*real_loadbang)(object *) = nullptr;
    std::string folder_name;
    int16_t default_path = 0;
};

TEST_F(Opened, EachHearsTheFilesOfItsTypeOnTheMainQueueRightToLeft) {
    Patch patch;
    opened_box(patch, "opened TEXT", "text");
    opened_box(patch, "opened", "any");
    object *p = load("drop.qorpat", patch);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(object_classname(object_in(p, 1)), gensym("opened"));
    folder.put("notes.txt", "plain words\n");
    // A document of the patcher kind that makes no patcher.
    folder.put("data.qorpat", "{ \"no\" : \"patcher\" }\n");

    struct Case {
        const char *file, *type;
        std::vector<const char *> takers; // the newest first, as their queue elements run
    };
    const Case cases[] = {
        {"notes.txt", "TEXT", {"any", "text"}},
        {"data.qorpat", "JSON", {"any"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        heard().clear();
        PostCapture loader; // what the loader says of the file it could not open
        EXPECT_EQ(dropload(c.file, path), 0) << "no document was opened";
        EXPECT_TRUE(heard().empty()) << "nothing before the main queue's pass";
        sched_dequeue();
        Heard expected;
        for (const char *taker : c.takers)
            for (const std::string &line : told(taker, c.file, c.type))
                expected.push_back(line);
        EXPECT_EQ(heard(), expected);
    }
    // "bang" sends the names kept last again.
    heard().clear();
    object_method(object_in(p, 1), gensym("bang"));
    EXPECT_EQ(heard(), told("text", "notes.txt", "TEXT"));
}

TEST_F(Opened, APatcherFileArgumentOpensThatPatcherEachTime) {
    Patch helper;
    helper.heard_by("loadbang", "helper");
    put("evtest_helper.qorpat", helper);
    Patch patch;
    opened_box(patch, "opened TEXT evtest_helper", "found");
    opened_box(patch, "opened TEXT evtest_missing", "missing");
    object *p = load("opener.qorpat", patch);
    ASSERT_NE(p, nullptr);
    opened_patchers().clear();
    folder.put("notes.txt", "plain words\n");

    PostCapture posts;
    EXPECT_EQ(dropload("notes.txt", path), 0);
    EXPECT_EQ(heard(), Heard{"helper"}) << "opened and banged at once";
    ASSERT_EQ(opened_patchers().size(), 1u);
    EXPECT_EQ(object_attr_getsym(opened_patchers()[0], gensym("filename")),
              gensym("evtest_helper.qorpat"));
    const auto lines = posts.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].kind, POST_KIND_ERROR);
    EXPECT_EQ(lines[0].text, "can't open evtest_missing");
    EXPECT_EQ(lines[0].owner, object_in(p, 5));

    heard().clear();
    sched_dequeue();
    Heard expected = told("missing", "notes.txt", "TEXT");
    for (const std::string &line : told("found", "notes.txt", "TEXT"))
        expected.push_back(line);
    EXPECT_EQ(heard(), expected) << "the names come out where the file could not be opened too";

    heard().clear();
    EXPECT_EQ(dropload("notes.txt", path), 0);
    EXPECT_EQ(heard(), Heard{"helper"});
    EXPECT_EQ(opened_patchers().size(), 2u) << "a new patcher each time";
}

TEST_F(Opened, TheTypeIsTheFirstFourCharactersAndAFreedOneHearsNothing) {
    Patch patch;
    opened_box(patch, "opened TEXTS", "long");
    const int gone = opened_box(patch, "opened TEXT", "gone");
    opened_box(patch, "opened TE", "short");
    object *p = load("types.qorpat", patch);
    ASSERT_NE(p, nullptr);
    folder.put("notes.txt", "plain words\n");
    jpatcher_deleteobj(p, box_of(p, gone));
    // The handlers: the newest first, each of the type its box names.
    std::vector<uint32_t> types;
    for (qor::OpenHandler *h = qor::openhandler_first(); h; h = h->next)
        types.push_back(h->type);
    ASSERT_GE(types.size(), 2u);
    EXPECT_EQ(types[0], FOURCC('T', 'E', 0, 0));
    EXPECT_EQ(types[1], FOURCC('T', 'E', 'X', 'T'));
    EXPECT_EQ(dropload("notes.txt", path), 0);
    sched_dequeue();
    EXPECT_EQ(heard(), told("long", "notes.txt", "TEXT"));
}

} // namespace
