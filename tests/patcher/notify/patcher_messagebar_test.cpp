// The message bar and the other notices to a patcher's windows: where an
// error shows, that it shows once, dismissal, links, bulk updates and box
// listeners.
#include "../patcher_fixture.h"

#include "patcher/notify/patcher_messagebar.h"
#include "patcher/notify/patcher_notify.h"
#include "patcher/notify/patcher_viewnotices.h"
#include "patcher/patcher_services.h"
#include "patcher/patchers/patchers_hooks.h"
#include "qor/dictionary.h"
#include "qor/post.h"
#include "support/post_capture.h"

#include <map>

namespace qor::test {
namespace {

// An owner or application object: every message it takes, with its
// first argument.
struct Recorder {
    // The object header has to come first: tests hand out &r->ob, and the methods get that same
    // address back as a Recorder.
    object ob;
    // Borrowed from the fixture, not owned. All recorders of one test write to the same log, so it
    // also shows the order between them.
    std::vector<std::string> *heard;
};

// The parameter travels as a pointer but is really a number, so an owner registered with 42 logs
// "errordismissed 42".
void *recorder_errordismissed(Recorder *x, void *param) {
    x->heard->push_back("errordismissed " + std::to_string(reinterpret_cast<qlong>(param)));
    return nullptr;
}

// Takes messages that have no method of their own. The selector and its arguments are joined with
// spaces, so refpage with the symbol metro logs "refpage metro", and a message without arguments
// logs its bare name. Anything that isn't a symbol is read as an integer.
void *recorder_anything(Recorder *x, symbol *s, qlong argc, atom *argv) {
    std::string line = s->name;
    for (qlong i = 0; i < argc; i++)
        line +=
            " " + std::string(argv[i].a_type == ATOM_SYM ? argv[i].a_w.w_sym->name
                                                         : std::to_string(atom_getlong(argv + i)));
    x->heard->push_back(line);
    return nullptr;
}

// The static local makes the class on the first call only; later calls return the same one.
qorclass *recorder_class() {
    static qorclass *c = [] {
        qorclass *k =
            class_new("messagebar_test_recorder", nullptr, nullptr, sizeof(Recorder), nullptr, 0);
        // ATOM_CANT because the argument is a raw pointer, not atoms; the catch-all below needs
        // ATOM_GIMME to get the selector and the argument list.
        class_addmethod(k, M(recorder_errordismissed), "errordismissed", ATOM_CANT, 0);
        class_addmethod(k, M(recorder_anything), "anything", ATOM_GIMME, 0);
        return k;
    }();
    return c;
}

class MessageBarTest : public PatcherTest {
protected:
    // The objects made here go before the base class's teardown. A test that gave a patcher a
    // window therefore sets its view back to null before it ends, or the patcher would still point
    // at a freed object.
    void TearDown() override {
        for (object *o : made_)
            object_free(o);
        PatcherTest::TearDown();
    }
    // The log has to be attached before the object gets a message, since both methods write
    // through the pointer unchecked.
    Recorder *recorder() {
        auto *r = static_cast<Recorder *>(object_alloc(recorder_class()));
        r->heard = &heard_;
        made_.push_back(&r->ob);
        return r;
    }
    // Any object stands for a visible window's view.
    object *window_for(object *p) {
        object *v = &dictionary_new()->d_ob;
        made_.push_back(v);
        patcher_setview(p, v);
        return v;
    }
    // Reads from index 0 until the text comes back null, which marks the end of the bar. The texts
    // are copied, so the result stays valid after errors are dismissed.
    static std::vector<std::string> bar(object *p) {
        std::vector<std::string> texts;
        for (qlong i = 0; const char *t = patcher_messagebar_text(p, i); i++)
            texts.push_back(t);
        return texts;
    }
    std::vector<std::string> heard_;

private:
    std::vector<object *> made_;
};

TEST_F(MessageBarTest, AnErrorShowsOnceInTheNearestWindow) {
    object *top = patcher();
    object *sub = subpatcher(top);
    // The box ties sub to top: it is what makes top the parent whose window is looked for.
    TestBox *holder = box(top, sub);
    (void)holder;
    PostCapture cap;
    // Neither patcher has a view yet, so the search outwards finds no bar and the text goes to the
    // post window instead.
    jpatcher_error_obtrusive(sub, sub, "nowhere to show", nullptr, nullptr, nullptr);
    EXPECT_TRUE(cap.contains("nowhere to show", POST_KIND_ERROR)) << "no window: posted";
    EXPECT_TRUE(bar(top).empty());

    window_for(top);
    // The same error is raised twice on purpose; the second must not add another entry.
    for (int i = 0; i < 2; i++)
        jpatcher_error_obtrusive(sub, sub, "from inside", "More", "https://example.org", nullptr);
    EXPECT_EQ(bar(top), (std::vector<std::string>{"from inside"}))
        << "a subpatcher without a window uses its parent's bar, once";
    EXPECT_TRUE(bar(sub).empty());
    const char *link = nullptr, *hyperlink = nullptr;
    object *x = nullptr;
    // The entry sits in the bar of top but still names sub as the object it came from, so a click
    // can lead to the right place.
    jpatcher_get_obtrusiveerror(top, 0, &x, nullptr, nullptr, nullptr, &link, &hyperlink, nullptr);
    EXPECT_EQ(x, sub);
    EXPECT_STREQ(link, "More");
    EXPECT_STREQ(hyperlink, "https://example.org");
    patcher_setview(top, nullptr);
}

TEST_F(MessageBarTest, DismissingTellsTheOwnerWithItsParamAndAnnounces) {
    object *p = patcher();
    window_for(p);
    std::vector<std::string> notes;
    view(p, &notes);
    Recorder *owner = recorder();
    // The owner, the number 42 and the id are kept with the entry. The second error below has no
    // owner, so dismissing it has nobody to tell.
    EXPECT_TRUE(jpatcher_error_obtrusive_owner(p, nullptr, "one", &owner->ob, 42, nullptr, nullptr,
                                               gensym("dontshow")));
    jpatcher_error_obtrusive(p, nullptr, "two", nullptr, nullptr, nullptr);

    object *x = nullptr, *who = nullptr;
    qlong param = 0;
    const char *message = nullptr;
    symbol *id = nullptr;
    // No object is asked for here, so owner and parameter stay null and 0 although the entry has
    // both; the next call asks for the object and gets them.
    jpatcher_get_obtrusiveerror(p, 0, nullptr, &message, &who, &param, nullptr, nullptr, &id);
    EXPECT_STREQ(message, "one");
    EXPECT_EQ(who, nullptr) << "the owner only comes with the object";
    EXPECT_EQ(param, 0);
    EXPECT_EQ(id, gensym("dontshow"));
    jpatcher_get_obtrusiveerror(p, 0, &x, nullptr, &who, &param, nullptr, nullptr, nullptr);
    EXPECT_EQ(who, &owner->ob);
    EXPECT_EQ(param, 42);

    // Adding the two errors may already have sent notices; only those of the dismissal should
    // count.
    notes.clear();
    // Index 0 is "one". Once it is gone "two" moves up to index 0, so indexes read earlier no
    // longer hold after a dismissal.
    jpatcher_clear_obtrusiveerror(p, 0);
    EXPECT_EQ(heard_, (std::vector<std::string>{"errordismissed 42"}));
    EXPECT_EQ(bar(p), (std::vector<std::string>{"two"}));
    EXPECT_EQ(std::count(notes.begin(), notes.end(), "patchernotify obtrusiveerror jpatcher"), 1);
    jpatcher_clearall_obtrusiveerrors(p);
    EXPECT_TRUE(bar(p).empty());
    jpatcher_clear_obtrusiveerror(p, 0); // nothing left: nothing happens
    jpatcher_clear_obtrusiveerror(nullptr, 0);
    patcher_setview(p, nullptr);
}

TEST_F(MessageBarTest, LinksSendOnlyAllowedMessagesToTheApplication) {
    object *p = patcher();
    Recorder *app = recorder();
    // Links are delivered to whatever object the symbol qor is bound to. The recorder takes that
    // place for the test, and the old binding is put back at the end, before teardown frees the
    // recorder.
    symbol *qor_name = gensym("qor");
    object *bound = qor_name->thing;
    qor_name->thing = &app->ob;
    PostCapture cap;
    // The part after "qor:" is split into a message and its arguments and is passed on only if the
    // message is allowed. A refused, empty or foreign link leaves the log empty.
    const struct {
        const char *link;
        const char *heard; // null: nothing reaches the application
    } cases[] = {
        {"qor:showpreferences", "showpreferences"},
        {"qor:refpage metro", "refpage metro"},
        {"qor:quit", nullptr},
        {"qor:launchbrowser file:///etc/passwd", nullptr},
        {"qor:", nullptr},
        {"https://example.org", nullptr},
    };
    for (const auto &k : cases) {
        heard_.clear();
        jpatcher_obtrusiveerror_linkclicked(p, nullptr, k.link);
        if (k.heard)
            EXPECT_EQ(heard_, (std::vector<std::string>{k.heard})) << k.link;
        else
            EXPECT_TRUE(heard_.empty()) << k.link;
    }
    EXPECT_TRUE(cap.contains("link refused: qor:quit", POST_KIND_ERROR));
    qor_name->thing = bound;
}

// The hook is a lambda without captures, so its counts live in a static. They outlast a test and
// are cleared before each count.
std::map<object *, int> &line_updates() {
    static std::map<object *, int> counts;
    return counts;
}

TEST_F(MessageBarTest, ABulkUpdateRelaysEachLineOnceAtTheEnd) {
    object *p = patcher();
    TestBox *a = box(p), *b = box(p), *c = box(p);
    // The lines form a chain from a over b to c, so b touches both and the outer boxes one each.
    object *ab = line(p, a, 0, b, 0), *bc = line(p, b, 0, c, 0);
    PatchersHooks saved = patchers_hooks();
    patchers_hooks().line_update = [](object *l) { line_updates()[l]++; };
    line_updates().clear();
    jpatcher_beginbulkupdate(p);
    for (TestBox *moved : {a, b, c})
        jpatcher_boxnotify(p, &moved->b.b_ob, gensym("patching_rect"));
    EXPECT_TRUE(line_updates().empty()) << "nothing while the update runs";
    // Three moves touch the lines four times in all, yet the end of the update relays each line
    // just once. Without the bulk update, ab is relayed for a and b, and bc for b and c, which
    // gives 2 each.
    jpatcher_finishbulkupdate(p);
    EXPECT_EQ(line_updates(), (std::map<object *, int>{{ab, 1}, {bc, 1}}));

    line_updates().clear();
    for (TestBox *moved : {a, b, c})
        jpatcher_boxnotify(p, &moved->b.b_ob, gensym("patching_rect"));
    EXPECT_EQ(line_updates(), (std::map<object *, int>{{ab, 2}, {bc, 2}}))
        << "outside a bulk update every move relays its lines";
    patchers_hooks() = saved;
}

TEST_F(MessageBarTest, BoxListenersComeAndGo) {
    object *p = patcher();
    Recorder *one = recorder(), *two = recorder();
    jpatcher_addboxlistener(p, &one->ob);
    jpatcher_addboxlistener(p, &two->ob);
    qlong count = 0;
    object **listeners = jpatcher_boxlisteners(p, &count);
    // Stops the test on a wrong count, as the next lines index the array. Listeners come in the
    // order they were added.
    ASSERT_EQ(count, 2);
    EXPECT_EQ(listeners[0], &one->ob);
    EXPECT_EQ(listeners[1], &two->ob);
    jpatcher_removeboxlistener(p, &one->ob);
    jpatcher_removeboxlistener(p, &two->ob);
    // An emptied list is reported as null with a count of 0, so callers go by the count before
    // they index.
    EXPECT_EQ(jpatcher_boxlisteners(p, &count), nullptr);
    EXPECT_EQ(count, 0);
}

} // namespace
} // namespace qor::test
