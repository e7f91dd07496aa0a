// Posting: the entries and their kinds, the line limit, literal text, error
// subscribers and the error count, console mirroring, and cpost with its
// one-time QOR_LOGGING switch.
#include "tests/core/class_fixtures.h"
#include "core/posting/post_alert.h"
#include "core/posting/post_sink.h"
#include "core/objects/patcher_hooks.h"
#include "core/posting/posting_hooks.h"
#include "patcher/patcher_entries.h"
#include "patcher/patcher_services.h"
#include "qor/atom.h"
#include "qor/class.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/post.h"
#include "support/hook_scope.h"
#include "support/post_capture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using qor::test::fresh_name;
using qor::test::M;
using qor::test::PostCapture;
using qor::test::sym;

// An object with a console name of its own ("postname") when it has one,
// and an error subscriber that keeps every "error" message it receives.
struct Poster {
    // The object header stays first: the tests compare a line's owner with &x->ob, and object
    // calls are handed the Poster pointer itself.
    object ob;
    symbol *postname;
    // Points at the vector inside the ScopedPoster that made this object; the object does not own
    // it.
    std::vector<std::vector<atom>> *heard;
};

// Without a name of its own the method leaves *name as the caller set it, which lets the poster's
// class name be used instead.
void poster_postname(Poster *x, symbol **name) {
    if (x->postname)
        *name = x->postname;
}

// Copies the atoms into a new vector, one per message, so the tests can read them after the call
// has returned.
void poster_error(Poster *x, symbol *, qlong argc, atom *argv) {
    x->heard->emplace_back(argv, argv + argc);
}

// The static initialiser builds and registers the class at the first call, and later calls return
// the same pointer, so all posters share one class.
qorclass *poster_class() {
    static qorclass *c = [] {
        qorclass *k =
            class_new(fresh_name("poster").c_str(), nullptr, nullptr, sizeof(Poster), nullptr, 0);
        class_addmethod(k, M(poster_postname), "postname", ATOM_CANT, 0);
        class_addmethod(k, M(poster_error), "error", ATOM_GIMME, 0);
        class_register(sym("nobox"), k);
        return k;
    }();
    return c;
}

// Owns one Poster for a scope. The object holds the address of this struct's vector, so a
// ScopedPoster has to stay where it was built and must not be copied.
struct ScopedPoster {
    std::vector<std::vector<atom>> heard;
    Poster *x;
    explicit ScopedPoster(const char *name = nullptr)
        : x(static_cast<Poster *>(object_alloc(poster_class()))) {
        x->postname = name ? sym(name) : nullptr;
        x->heard = &heard;
    }
    // Unsubscribes before freeing, so that no later error is delivered to a freed object. It also
    // runs for posters that never subscribed.
    ~ScopedPoster() {
        error_unsubscribe(x);
        object_free(x);
    }
};

// Spells out symbols and longs; another atom type becomes "?", which makes a comparison with
// expected words fail visibly.
std::string atom_text(const atom &a) {
    if (a.a_type == ATOM_SYM)
        return a.a_w.w_sym->name;
    if (a.a_type == ATOM_LONG)
        return std::to_string(a.a_w.w_long);
    return "?";
}

std::vector<std::string> words(const std::vector<atom> &atoms) {
    std::vector<std::string> out;
    for (const atom &a : atoms)
        out.push_back(atom_text(a));
    return out;
}

TEST(Post, EveryEntryPostsItsKindForItsObject) {
    ScopedPoster owner;
    object *o = &owner.x->ob;
    struct Case {
        std::function<void()> call;
        int kind;
        object *owner;
        const char *text;
    } cases[] = {
        {[] { post("p %d", 1); }, POST_KIND_POST, nullptr, "p 1"},
        {[] { error("e %s", "x"); }, POST_KIND_ERROR, nullptr, "e x"},
        {[] { warn("w"); }, POST_KIND_WARNING, nullptr, "w"},
        {[] { bug("b"); }, POST_KIND_BUG, nullptr, "b"},
        {[o] { object_post(o, "op %d", 2); }, POST_KIND_POST, o, "op 2"},
        {[o] { object_error(o, "oe"); }, POST_KIND_ERROR, o, "oe"},
        {[o] { object_warn(o, "ow"); }, POST_KIND_WARNING, o, "ow"},
        {[o] { object_bug(o, "ob"); }, POST_KIND_BUG, o, "ob"},
        {[] { object_post(nullptr, "none"); }, POST_KIND_POST, nullptr, "none"},
        {[] { poststring("100% %s %n"); }, POST_KIND_POST, nullptr, "100% %s %n"},
        {[] { post("%s", "50% %d"); }, POST_KIND_POST, nullptr, "50% %d"},
        // A line of its own: a row never keeps its line end.
        {[] { xsetpost(); }, POST_KIND_POST, nullptr, ""},
        {[] { readerror("patch.txt"); }, POST_KIND_ERROR, nullptr, "patch.txt: read failed"},
        {[] { post_displayrecent(); }, POST_KIND_BUG, nullptr,
         "post_displayrecent: deprecated and no longer supported"},
    };
    // Each case gets a capture of its own, so lines[0] belongs to that call, and the size check
    // shows that one call makes exactly one line.
    for (const Case &c : cases) {
        PostCapture capture;
        c.call();
        auto lines = capture.lines();
        ASSERT_EQ(lines.size(), 1u) << c.text;
        EXPECT_EQ(lines[0].kind, c.kind) << c.text;
        EXPECT_EQ(lines[0].owner, c.owner) << c.text;
        EXPECT_EQ(lines[0].text, c.text);
    }
}

TEST(Post, AtomsArePostedAsTheirText) {
    atom number, word;
    atom_setlong(&number, 42);
    atom_setsym(&word, sym("hello"));
    PostCapture capture;
    postatom(&number);
    postatom(&word);
    postatom(nullptr);
    auto lines = capture.lines();
    // Three calls but two lines: the null atom posts nothing, not even an empty line.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "42");
    EXPECT_EQ(lines[1].text, "hello");
}

// An obtrusive error goes to the message bar of the patcher that holds the
// object, or holds its box; without a patcher it is an ordinary error.
TEST(Post, ObtrusiveErrorsGoToThePatchersMessageBar) {
    jpatcher_api_init();
    auto *patcher =
        static_cast<object *>(object_new_typed(sym("nobox"), sym("jpatcher"), 0, nullptr));
    ASSERT_NE(patcher, nullptr);
    // held finds the patcher directly under "#P", boxed finds it through its box under "#B", and
    // loose has neither, so its error has to go to the console.
    ScopedPoster view, held, box, boxed, loose;
    qor::patcher_setview(patcher, &view.x->ob);
    object_obex_store(held.x, sym("#P"), patcher);
    object_obex_store(box.x, sym("#P"), patcher);
    object_obex_store(boxed.x, sym("#B"), box.x);

    PostCapture capture;
    object_error_obtrusive(held.x, "bar %d", 1);
    object_error_obtrusive(boxed.x, "through the box");
    object_error_obtrusive(loose.x, "to the console %s", "instead");
    // The bar keeps its messages in posting order, the oldest at index 0.
    EXPECT_STREQ(qor::patcher_messagebar_text(patcher, 0), "bar 1");
    EXPECT_STREQ(qor::patcher_messagebar_text(patcher, 1), "through the box");
    auto lines = capture.lines();
    // Just the line from loose is captured, which shows that an error taken by the message bar is
    // not posted to the console as well.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].kind, POST_KIND_ERROR);
    EXPECT_EQ(lines[0].owner, &loose.x->ob);
    EXPECT_EQ(lines[0].text, "to the console instead");
    // The patcher is freed here, ahead of the posters, which are freed by their destructors when
    // the test ends.
    object_free(patcher);
}

// With no patcher and no window layer above it, posting still reaches
// someone: the interrupting error goes to the console, and an alert is
// told on the error stream and answered as Return would answer it.
TEST(Post, WithNothingAboveAlertsAndInterruptingErrorsStillReachSomeone) {
    jpatcher_api_init();
    auto *patcher =
        static_cast<object *>(object_new_typed(sym("nobox"), sym("jpatcher"), 0, nullptr));
    ASSERT_NE(patcher, nullptr);
    ScopedPoster view, held;
    // The patcher is set up with a view just as in the test before, so the empty message bar below
    // comes from the emptied hooks and not from a different setup.
    qor::patcher_setview(patcher, &view.x->ob);
    object_obex_store(held.x, sym("#P"), patcher);
    // Declared after the patcher is made and wired, so the setup still has its hooks and what
    // follows runs without them.
    qor::test::HooksEmptied<qor::PostingHooks> alone(qor::posting_hooks());
    qor::test::HooksEmptied<qor::PatcherHooks> no_patchers(qor::patcher_hooks());

    PostCapture capture;
    object_error_obtrusive(held.x, "no bar %d", 2);
    EXPECT_EQ(qor::patcher_messagebar_text(patcher, 0), nullptr);
    auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].kind, POST_KIND_ERROR);
    EXPECT_EQ(lines[0].owner, &held.x->ob);
    EXPECT_EQ(lines[0].text, "no bar 2");

    // told is the exact text on the error stream: "alert: ", the message, and " -- " with the
    // explanation if there is one. So "m" with "why" gives "alert: m -- why", and "m" alone gives
    // "alert: m".
    const struct {
        const char *label;
        std::function<qlong()> show;
        qlong answer;
        const char *told;
    } cases[] = {
        {"yes/no/cancel", [] { return advise("go %d", 1); }, 1, "alert: go 1\n"},
        {"only a third button", [] { return advise_explain("m", "why", nullptr, nullptr, "C"); },
         2, "alert: m -- why\n"},
        {"no button at all", [] { return advise_explain("m", nullptr, nullptr, nullptr, nullptr); },
         1, "alert: m\n"},
        {"save disabled",
         [] {
             // Has to come before the question: it sets the state that makes wind_advise answer 3
             // here, and that state outlives the call.
             wind_nosave();
             return wind_advise(nullptr, "keep?");
         },
         3, "alert: keep?\n"},
    };
    for (const auto &k : cases) {
        // The stream is captured anew for each case, since gtest allows one stderr capture at a
        // time and each needs its matching GetCapturedStderr.
        testing::internal::CaptureStderr();
        qlong answer = k.show();
        std::string told = testing::internal::GetCapturedStderr();
        EXPECT_EQ(answer, k.answer) << k.label;
        EXPECT_EQ(told, k.told) << k.label;
    }
    // Drops what wind_nosave left behind, so that later tests do not start with saving disabled.
    qor::savealert_flags_clear();
    object_free(patcher);
}

TEST(Post, LinesAreCutToTheLineLimit) {
    const std::string longline(3000, 'a');
    const std::string cut(POST_LINE_MAX - 1, 'a');
    PostCapture capture;
    post("%s", longline.c_str());
    // The limit is tried on three paths: a formatted line, a line posted for an object (null
    // here), and a literal string.
    object_error(nullptr, "%s", longline.c_str());
    poststring(longline.c_str());
    auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 3u);
    for (const auto &line : lines)
        EXPECT_EQ(line.text, cut);
}

TEST(Post, OnlyErrorLinesAreCounted) {
    PostCapture quiet;
    // Starts from 40 to show that the count can be set to a given value. The four entries that
    // follow leave it at 40, and the two errors, one with an object entry, bring it to 42.
    errorcount_set(40);
    post("p");
    warn("w");
    bug("b");
    object_post(nullptr, "op");
    EXPECT_EQ(errorcount_get(), 40);
    error("e");
    object_error(nullptr, "oe");
    EXPECT_EQ(errorcount_get(), 42);
    errorcount_set(0);
    EXPECT_EQ(errorcount_get(), 0);
}

TEST(Post, ErrorSubscribersHearThePostersNameThenTheWords) {
    PostCapture quiet;
    ScopedPoster subscriber, named("foo"), unnamed;
    // Only subscriber is subscribed; named and unnamed merely post. The two differ in whether they
    // answer "postname".
    error_subscribe(subscriber.x);

    object_error(named.x, "cannot open %s now", "file");
    error("plain words 12");
    object_error(unnamed.x, "x");
    post("not an error");
    warn("nor this");

    // Three messages for three errors; the post and the warning after them are not delivered.
    ASSERT_EQ(subscriber.heard.size(), 3u);
    EXPECT_EQ(words(subscriber.heard[0]),
              (std::vector<std::string>{"foo:", "cannot", "open", "file", "now"}));
    // A plain error has no poster, so the message starts with its first word and no name is put in
    // front. words() turns each atom into text, so this does not tell whether 12 came as a long or
    // a symbol.
    EXPECT_EQ(words(subscriber.heard[1]), (std::vector<std::string>{"plain", "words", "12"}));
    // Without a "postname" answer the class name stands for the poster.
    EXPECT_EQ(
        words(subscriber.heard[2]),
        (std::vector<std::string>{std::string(object_classname(unnamed.x)->name) + ":", "x"}));

    error_unsubscribe(subscriber.x);
    error("after");
    EXPECT_EQ(subscriber.heard.size(), 3u);
}

TEST(Post, ErrorLinesReachSubscribersAsAtMost256Atoms) {
    PostCapture quiet;
    ScopedPoster subscriber, named("foo");
    error_subscribe(subscriber.x);
    std::string many;
    // Builds "0 1 2 ... 599 ", 600 words, well past the 256 atoms a subscriber may receive.
    for (int i = 0; i < 600; i++)
        many += std::to_string(i) + " ";
    error("%s", many.c_str());
    object_error(named.x, "%s", many.c_str());
    ASSERT_EQ(subscriber.heard.size(), 2u);
    ASSERT_EQ(subscriber.heard[0].size(), 256u);
    // Without a poster's name, word n sits at index n, so the last atom kept is 255. With "foo:"
    // at index 0 the numbers move up by one and the last is 254: the name counts towards the 256.
    EXPECT_EQ(atom_text(subscriber.heard[0][255]), "255");
    ASSERT_EQ(subscriber.heard[1].size(), 256u);
    EXPECT_EQ(atom_text(subscriber.heard[1][0]), "foo:");
    EXPECT_EQ(atom_text(subscriber.heard[1][255]), "254");
}

TEST(Post, MirroringWritesEachRowOnceToTheSystemLog) {
    PostCapture capture;
    g_qor_mirrortoconsole = 1;
    post("mirrored post");
    error("mirrored error");
    warn("mirrored warning");
    // Switched off before the last post to show that the flag is looked at for each line, and so
    // that later tests run without mirroring.
    g_qor_mirrortoconsole = 0;
    post("not mirrored");
    // The log's copy ends with a newline, so the count looks for the text together with it.
    EXPECT_EQ(capture.count("mirrored post\n", PostCapture::kSystemLog), 1u);
    EXPECT_EQ(capture.count("mirrored error\n", PostCapture::kSystemLog), 1u);
    EXPECT_EQ(capture.count("mirrored warning\n", PostCapture::kSystemLog), 1u);
    EXPECT_EQ(capture.count("not mirrored", PostCapture::kSystemLog), 0u);
    // The count matches parts of lines: "mirrored post" and "not mirrored" both contain the word.
    // The error and the warning have other kinds, and the log copies are kSystemLog, so the result
    // is 2.
    EXPECT_EQ(capture.count("mirrored", POST_KIND_POST), 2u);
}

TEST(Post, CpostWritesToTheSystemLogOnlyCutToTheLineLimit) {
    PostCapture capture;
    cpost("to the log %d\n", 7);
    cpost("%s", std::string(3000, 'c').c_str());
    auto lines = capture.lines();
    // Two calls, two lines: cpost reaches the log without adding a line of a POST_KIND kind.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].kind, PostCapture::kSystemLog);
    EXPECT_EQ(lines[0].text, "to the log 7\n");
    EXPECT_EQ(lines[1].text.size(), size_t{POST_LINE_MAX - 1});
}

// The switch is read at a process's first cpost, so each case runs in a
// fresh process: the exit code is the number of lines the log received.
int log_lines = 0;
void count_log(void *, const char *) { ++log_lines; }

[[noreturn]] void cpost_with_logging(const char *first, const char *later) {
    // The sink is installed before the first cpost, so that both lines can be counted.
    qor::post_setlogsink(count_log, nullptr);
    // A null argument means the variable is unset, which also clears a value inherited from the
    // shell that runs the tests.
    if (first)
        setenv("QOR_LOGGING", first, 1);
    else
        unsetenv("QOR_LOGGING");
    cpost("one");
    if (later)
        setenv("QOR_LOGGING", later, 1);
    else
        unsetenv("QOR_LOGGING");
    cpost("two");
    // Leaving through exit hands the count to EXPECT_EXIT, which compares it with the expected
    // code.
    std::exit(log_lines);
}

TEST(PostDeathTest, QorLoggingIsReadOnceAtTheFirstCpost) {
    // The threadsafe style runs the test program anew for each statement. A plain fork would
    // inherit a switch that an earlier cpost in this process had already read.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Disabled at the first call, then unset: both lines are dropped, so the code is 0. In the
    // next case the variable is unset at first and disabled later, and both lines still pass,
    // giving 2.
    EXPECT_EXIT(cpost_with_logging("disabled", nullptr), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(cpost_with_logging(nullptr, "disabled"), testing::ExitedWithCode(2), "");
    EXPECT_EXIT(cpost_with_logging("enabled", "enabled"), testing::ExitedWithCode(2), "");
}

} // namespace
