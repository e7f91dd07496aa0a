// A dropped file that no opener takes, a lesson, and a document that made
// nothing are offered to the objects that take such files: each object of
// the file's type or of every type keeps the file's names and is told;
// an opened document, a missing file or an unknown name reaches nobody.
#include "files/loading/loading_hooks.h"
#include "objects/events/open_handlers.h"
#include "patcher/patcher_entries.h"
#include "patcher/patchers/patchers_hooks.h"
#include "qor/fileformat.h"
#include "qor/loader.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/symbol.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"

#include "loading_fixture.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using qor::OpenHandler;
using qor::test::PostCapture;

// What one handler was told, in order.
struct Told {
    std::string handler, pathname, filename, typecode;
    bool operator==(const Told &) const = default;
};
void PrintTo(const Told &t, std::ostream *os) {
    *os << t.handler << ": " << t.pathname << " | " << t.filename << " | " << t.typecode;
}
std::vector<Told> g_told;

void note(OpenHandler *h, void *owner) {
    g_told.push_back({static_cast<const char *>(owner), h->pathname->name, h->filename->name,
                      h->typecode->name});
}

class DroppedOffer : public qor::test::WithDocumentFolder {
protected:
    DroppedOffer() : WithDocumentFolder("qor_dropped_offer") {}
    void SetUp() override {
        WithDocumentFolder::SetUp();
        // Documents are opened without windows or editors: this is about
        // who is offered what.
        qor::patchers_hooks().view_new = nullptr;
        qor::loading_hooks().texteditor_openfile = nullptr;
        qor::loading_hooks().texteditor_showbinbuf = nullptr;
        qor::loading_hooks().lesson_open = nullptr;
        qor::loading_hooks().loadbang_patcher = [](object *p) { opened.push_back(p); };
        fileformat_add(gensym(".qorlesson"), gensym("qLsn"), 0, nullptr, nullptr);
        fileformat_add(gensym(".snd"), gensym("WAVE"), 0, nullptr, nullptr);
        text.type = FOURCC('T', 'E', 'X', 'T');
        text.taken = note;
        text.owner = const_cast<char *>("text");
        any.taken = note;
        any.owner = const_cast<char *>("any");
        // Handlers an earlier test of the process left (the hidden one
        // that takes every type among them) stand aside until the end.
        while (OpenHandler *h = qor::openhandler_first()) {
            earlier.push_back(h);
            qor::openhandler_remove(h);
        }
        qor::openhandler_add(&text);
        qor::openhandler_add(&any);
        g_told.clear();
        opened.clear();
        // Full names are in the program's own path style: the folder's,
        // then the file's.
        char own[PATH_CHARS_MAX] = "";
        ASSERT_EQ(path_topathname(path, "", own), QERR_NONE);
        folder_name = own;
        if (folder_name.empty() || folder_name.back() != '/')
            folder_name += '/';
        ASSERT_NE(folder_name.find(folder.dir), std::string::npos) << folder_name;
    }
    std::string full(const char *name) const { return folder_name + name; }
    void TearDown() override {
        qor::openhandler_remove(&text);
        qor::openhandler_remove(&any);
        for (auto h = earlier.rbegin(); h != earlier.rend(); ++h)
            qor::openhandler_add(*h);
        for (object *x : opened)
            object_free(x);
        WithDocumentFolder::TearDown();
    }

    std::string folder_name;
    OpenHandler text, any;
    std::vector<OpenHandler *> earlier;
    static inline std::vector<object *> opened;
};

TEST_F(DroppedOffer, EachDropReachesTheHandlersOfItsTypeOnly) {
    const std::string patcher = "{ \"patcher\" : { \"boxes\" : [ ], \"lines\" : [ ] } }\n";
    folder.put("tune.snd", "RIFF....WAVEfmt ");
    folder.put("intro.qorlesson", "<lesson/>");
    folder.put("broken.qorpat", "{ \"patcher\" : { \"boxes\" : [ ");
    folder.put("drop.qorpat", patcher);
    folder.put("drop.xyz", "whatever");
    struct Case {
        const char *name;
        qlong result;
        std::vector<std::string> takers; // newest handler first
        const char *typecode;
        const char *post;
    };
    const Case cases[] = {
        // A type no opener takes: offered, and still not opened.
        {"tune.snd", 0, {"any"}, "WAVE", nullptr},
        // A lesson that cannot be opened is offered.
        {"intro.qorlesson", 0, {"any"}, "qLsn", "lesson intro.qorlesson: can't open"},
        // A document that made nothing is offered.
        {"broken.qorpat", 0, {"any"}, "JSON", nullptr},
        // An opened document, a name of no known type and a missing file
        // reach nobody.
        {"drop.qorpat", 1, {}, nullptr, nullptr},
        {"drop.xyz", 0, {}, nullptr, nullptr},
        {"absent.qorpat", 0, {}, nullptr, nullptr},
        {"absent.snd", 0, {}, nullptr, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        g_told.clear();
        PostCapture posts;
        EXPECT_EQ(dropload(c.name, path), c.result);
        std::vector<Told> expected;
        for (const std::string &h : c.takers)
            expected.push_back({h, full(c.name), c.name, c.typecode});
        EXPECT_EQ(g_told, expected);
        if (c.post) {
            EXPECT_TRUE(posts.contains(c.post));
        }
    }
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(DroppedOffer, AHandlerOfOneTypeTakesOnlyThatType) {
    folder.put("notes.snd", "x");
    folder.put("notes.txt", "x");
    // Without the handler of every type, a WAVE file has no taker.
    qor::openhandler_remove(&any);
    EXPECT_EQ(opened_load("notes.snd", path, FOURCC('W', 'A', 'V', 'E')), 0);
    EXPECT_TRUE(g_told.empty());
    EXPECT_EQ(opened_load("notes.txt", path, FOURCC('T', 'E', 'X', 'T')), 1);
    ASSERT_EQ(g_told.size(), 1u);
    EXPECT_EQ(g_told[0], (Told{"text", full("notes.txt"), "notes.txt", "TEXT"}));
    // Its names are those of the last file it took.
    EXPECT_STREQ(text.filename->name, "notes.txt");
}

TEST_F(DroppedOffer, WithNoHandlerAHiddenOneTakesEveryTypeForGood) {
    folder.put("a.snd", "x");
    folder.put("b.snd", "x");
    qor::openhandler_remove(&text);
    qor::openhandler_remove(&any);
    EXPECT_EQ(opened_load("a.snd", path, FOURCC('W', 'A', 'V', 'E')), 1);
    OpenHandler *hidden = qor::openhandler_first();
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(hidden->type, qor::OPENHANDLER_ANYTYPE);
    EXPECT_STREQ(hidden->filename->name, "a.snd");
    // It stays when a handler comes, and takes with it.
    qor::openhandler_add(&text);
    EXPECT_EQ(opened_load("b.snd", path, FOURCC('W', 'A', 'V', 'E')), 1);
    EXPECT_STREQ(hidden->filename->name, "b.snd");
    EXPECT_TRUE(g_told.empty());
}

// A handler told of a file may take itself or the next one off the list;
// the offer goes on safely with those still listed.
OpenHandler *g_victim = nullptr;
void remove_victim(OpenHandler *self, void *owner) {
    note(self, owner);
    qor::openhandler_remove(self);
    qor::openhandler_remove(g_victim);
}

TEST_F(DroppedOffer, AHandlerLeavingWhileToldEndsNoOffer) {
    folder.put("c.snd", "x");
    OpenHandler first;
    first.taken = remove_victim;
    first.owner = const_cast<char *>("first");
    qor::openhandler_add(&first); // newest: told before "any"
    g_victim = &any;
    EXPECT_EQ(opened_load("c.snd", path, FOURCC('W', 'A', 'V', 'E')), 1);
    ASSERT_EQ(g_told.size(), 1u);
    EXPECT_EQ(g_told[0].handler, "first");
    for (OpenHandler *h = qor::openhandler_first(); h; h = h->next)
        EXPECT_TRUE(h != &first && h != &any);
    // Nothing asks for a name of nothing.
    EXPECT_EQ(opened_load(nullptr, path, FOURCC('W', 'A', 'V', 'E')), 0);
}

} // namespace
