// The posting entry around the console: without a console (early start-up)
// rows reach the posting sink, cut like rows; a dictionary is posted in its
// text form; error subscribers receive the line without its line ends.
#include "console_support.h"

#include "support/post_capture.h"
#include "qor/dictionary.h"
#include "qor/post.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace qor::test {
namespace {

TEST(ConsolePost, WithoutAConsoleRowsReachTheSink) {
    boot();
    qorwindow_shutdown();
    ASSERT_EQ(gensym("__qorwindow__")->thing, nullptr);
    Poster *p = make_poster("console_sinkposter");
    {
        PostCapture capture;
        object_poststring(p, POST_KIND_WARNING, POST_FLAGS_FORMATTED, "early row\r\n");
        object_poststring(nullptr, POST_KIND_POST, POST_FLAGS_FORMATTED, nullptr);
        auto lines = capture.lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].kind, POST_KIND_WARNING);
        EXPECT_EQ(lines[0].owner, &p->ob);
        EXPECT_EQ(lines[0].text, "early row");
    }
    qorwindow_initclass();
    ASSERT_NE(qorwindow_get(), nullptr);
    EXPECT_EQ(gensym("__qorwindow__")->thing, &qorwindow_get()->ob);
    object_free(p);
}

TEST(ConsolePost, NamesOfPosters) {
    boot();
    Poster *answering = make_poster("console_named");
    answering->postname = gensym("shown as this");
    Poster *silent = make_poster("console_silent", false);
    object bogus{};
    EXPECT_EQ(postrow_refname(answering), gensym("shown as this"));
    EXPECT_EQ(postrow_refname(silent), gensym("console_silent"));
    EXPECT_EQ(postrow_refname(nullptr), gensym(""));
    EXPECT_EQ(postrow_refname(&bogus), gensym(""));
    object_free(answering);
    object_free(silent);
}

using ConsolePostRows = ConsoleTest;

// Without a sink of a caller's own, the standard streams get each row once,
// from the drain on the main thread, and rows still queued at shut-down are
// written before they go.
TEST_F(ConsolePostRows, TheStandardStreamsGetRowsFromTheDrainAndAtShutDown) {
    testing::internal::CaptureStdout();
    std::thread poster(
        [] { object_poststring(nullptr, POST_KIND_POST, POST_FLAGS_FORMATTED, "streamed row one"); });
    poster.join();
    drain_console();
    object_poststring(nullptr, POST_KIND_POST, POST_FLAGS_FORMATTED, "streamed row two");
    qorwindow_shutdown();
    const std::string out = testing::internal::GetCapturedStdout();
    qorwindow_initclass();
    console = qorwindow_get();
    ASSERT_NE(console, nullptr);
    EXPECT_EQ(out, "streamed row one\nstreamed row two\n");
}

TEST_F(ConsolePostRows, ADictionaryIsPostedAsItsText) {
    dictionary *d = dictionary_new();
    dictionary_appendlong(d, gensym("n"), 3);
    PostCapture capture;
    object_postdictionary(nullptr, d);
    drain_console();
    EXPECT_EQ(console_texts(), std::vector<std::string>{"n: 3"});
    EXPECT_TRUE(capture.contains("n: 3"));
    object_free(d);
}

// Error subscribers get the posted line as the console shows it.
struct Subscriber {
    object ob;
    std::string *words;
};
void subscriber_error(Subscriber *x, symbol *, long argc, atom *argv) {
    for (long i = 0; i < argc; ++i)
        if (atom_gettype(argv + i) == ATOM_SYM)
            *x->words += std::string(atom_getsym(argv + i)->name) + "|";
}

TEST_F(ConsolePostRows, SubscribersReceiveTheLineWithoutItsEnds) {
    qorclass *c = class_new("console_subscriber", nullptr, nullptr, sizeof(Subscriber), nullptr, 0);
    class_addmethod(c, M(subscriber_error), "error", ATOM_GIMME, 0);
    class_register(gensym("nobox"), c);
    auto *s = static_cast<Subscriber *>(object_alloc(c));
    std::string words;
    s->words = &words;
    error_subscribe(s);
    error("%s", "broken\r\n");
    error_unsubscribe(s);
    drain_console();
    EXPECT_EQ(words, "broken|");
    EXPECT_EQ(console_texts(), std::vector<std::string>{"broken"});
    object_free(s);
}

} // namespace
} // namespace qor::test
