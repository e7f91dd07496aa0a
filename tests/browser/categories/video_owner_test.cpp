// The video owner with a stand-in video extension: poster frames written
// to the cache once and read back after, one poster each for two movies
// named alike; the size a synchronous open asks for small, wide and tall
// movies; "readpending" held through an asynchronous open; the refresh
// every 33 ms on a driven clock; stop and continue, the end and a restart;
// close. And its statements on a fixture index: movies of lessons and
// rows whose folder is gone never listed.
#include "tests/browser/categories/video_extension_standin.h"
#include "tests/browser/owners/owners_fixture.h"
#include "tests/files/watch/emptied_cache.h"
#include "tests/runtime/runtime_fixture.h"

#include "browser/categories/video_owner.h"
#include "browser/owners/category_registry.h"
#include "browser/owners/owner_family.h"
#include "files/paths/path_internal.h"
#include "files/watch/watch_internal.h"

#include "qor/clock.h"
#include "qor/path.h"
#include "qor/preferences.h"
#include "qor/qorcache.h"

#include <filesystem>
#include <functional>
#include <set>
#include <tuple>

namespace qor::test::video {
namespace {

namespace fs = std::filesystem;

using supply_fn = void (*)(object *, qlong, const char *, qlong, t_jsurface **);
using play_fn = void (*)(object *, object *, qlong, const char *, qlong, qlong);
using basequery_fn = void (*)(object *, qlong, const categoryowner_statement **);
using details_fn = void (*)(object *, dictionary *, const char **, char *);

// The results view as the owner sees it: the attributes it sets and the
// refreshes it asks for.
struct View {
    object ob;
    // The four fields from here to the flags are registered as attributes at their own offsets, so
    // the owner can set them by name. The type name given in view_class must match the field:
    // "long" for this qlong, "char" for the two flags.
    qlong itemsize;
    object *imagesupplier;
    char playpreview, readpending;
    // Not an attribute: only the "refreshpreview" method raises it, so a test reads it as the
    // number of times the owner asked for a refresh.
    int refreshes;
};

// The lambda that fills the static runs on the first call only, so the class is built and
// registered once and later tests get the same pointer.
qorclass *view_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("videotest_view", nullptr, nullptr, sizeof(View), nullptr, 0);
        class_addmethod(k, M(+[](View *x) { ++x->refreshes; }), "refreshpreview", 0);
        class_addattr(k, attr_offset_new(gensym("itemsize"), gensym("long"), 0, nullptr, nullptr,
                                         offsetof(View, itemsize)));
        class_addattr(k, attr_offset_new(gensym("imagesupplier"), gensym("object"), 0, nullptr, nullptr,
                                         offsetof(View, imagesupplier)));
        for (const auto &[name, at] : {std::pair{"playpreview", offsetof(View, playpreview)},
                                       std::pair{"readpending", offsetof(View, readpending)}})
            class_addattr(k, attr_offset_new(gensym(name), gensym("char"), 0, nullptr, nullptr, qlong(at)));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// Compares channel by channel and leaves alpha out. The tolerance is needed because posters pass
// through a JPEG file, which does not keep colours exactly: with 12, a red channel of 243 still
// counts as 255 and 242 does not.
bool near(juce::Colour got, juce::Colour want, int tolerance = 12) {
    return std::abs(got.getRed() - want.getRed()) <= tolerance &&
           std::abs(got.getGreen() - want.getGreen()) <= tolerance &&
           std::abs(got.getBlue() - want.getBlue()) <= tolerance;
}

// The colour in the middle of a surface, which it frees; transparent for none.
juce::Colour middle(t_jsurface *s) {
    // With no surface the result is black in all three channels, 255 away from a wanted red or
    // blue in one of them, so a missing picture fails near() instead of crashing the test.
    if (!s)
        return juce::Colours::transparentBlack;
    // The colour is copied out before the surface is destroyed, since the image goes with it.
    const juce::Colour c = s->image.getPixelAt(s->image.getWidth() / 2, s->image.getHeight() / 2);
    jgraphics_surface_destroy(s);
    return c;
}

class VideoOwnerPlayer : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        bind();
        world() = World{};
        cache_dir = emptied_cache_folder();
        ASSERT_FALSE(cache_dir.empty());
        owners::FakeCollections::install(collections);
        categoryowner_reinitializecollections();
        qor::owners::video_categoryowner_initclass();
        for (const char *sub : {"a", "b"}) {
            fs::create_directory(folder.full(sub));
            ASSERT_EQ(path_frompathname(folder.full(sub).c_str(), sub[0] == 'a' ? &a : &b, nullptr), 0);
        }
        // The number goes up with each test, so the lookup gets a namespace name that no earlier
        // test of this fixture used, and no test meets an owner that another one closed.
        ns = gensym(("video_ns" + std::to_string(++serial)).c_str());
        owner = categoryowner_lookup(gensym("browser_video"), ns);
        ASSERT_NE(owner, nullptr);
        view = static_cast<View *>(object_alloc(view_class()));
        // These starting values differ from what the owner should set. The first test then finds
        // 120, the owner and 1, which can only have come from "results_customize" below.
        view->itemsize = 80;
        view->imagesupplier = nullptr;
        view->playpreview = view->readpending = 0;
        view->refreshes = 0;
        object_method(owner, gensym("results_customize"), view);
    }
    void TearDown() override {
        // The owner is closed before the view is freed, because closing is what unsets the clock
        // that asks the view for refreshes. The null checks matter when SetUp stopped early, or
        // when a test freed the view itself and set the pointer to null.
        if (owner)
            object_method(owner, gensym("close"));
        if (view)
            object_free(view);
        owners::FakeCollections::remove();
        qor::qorcache_reset();
        RuntimeTest::TearDown();
    }

    // A movie file in a folder and what the stand-in shows of it; its
    // full name, as the player is given it.
    std::string movie(int16_t path, const char *file, MovieFile m) {
        folder.put(std::string(path == a ? "a/" : "b/") + file, "not a real movie");
        char full[PATH_CHARS_MAX];
        EXPECT_EQ(path_topathname(path, file, full), 0);
        // The full name is the key, so two files called "clip.mov" in folders a and b are two
        // entries with their own size, length and colour.
        world().movies[full] = m;
        return full;
    }
    t_jsurface *supply(qlong index, const char *file, int16_t path) {
        t_jsurface *s = nullptr;
        // The method is fetched and cast to its full signature so that the arguments go over with
        // their exact types. The surface pointer starts as null, so null comes back when the owner
        // supplies nothing. A surface that does come back belongs to the caller, who destroys it.
        reinterpret_cast<supply_fn>(object_getmethod(owner, gensym("supplyimage")))(owner, index, file, path, &s);
        return s;
    }
    void play(qlong index, const char *file, int16_t path, bool on) {
        reinterpret_cast<play_fn>(object_getmethod(owner, gensym("playpreview")))(owner, &view->ob, index, file, path,
                                                                                  on ? 1 : 0);
    }
    std::set<std::string> posters() const {
        std::set<std::string> names;
        std::error_code ec;
        // With the error code passed in, a folder that cannot be read gives an empty listing
        // instead of an exception, and the test then fails on the count.
        for (const auto &e : fs::directory_iterator(cache_dir, ec))
            if (e.path().extension() == ".jpg")
                names.insert(e.path().filename().string());
        return names;
    }
    // The movie in the owner's player: the one made last, when the test
    // customised the view.
    Movie &player() { return *world().latest; }
    std::vector<std::string> log_since(size_t from) const {
        // Here `from` is the log's size noted before an action, so the copy holds just what that
        // action caused, in order.
        return std::vector<std::string>(world().log.begin() + long(from), world().log.end());
    }
    // Runs the clock and the queue up to `ms` after now.
    void run_for(double ms) {
        // The time is counted from the driven clock's present value, so calls add up: run_for(32)
        // and then run_for(1) reach 33 ms. The queues are drained afterwards so that work the
        // clock put there is done before the test looks. With 0, only what is already due runs.
        poll_at(RuntimeWorld::now.load() + ms);
        drain_queues();
    }

    std::map<std::string, std::vector<std::string>> collections;
    TempFolder folder{"qor_video_owner"};
    std::string cache_dir;
    int16_t a = 0, b = 0;
    symbol *ns = nullptr;
    object *owner = nullptr;
    View *view = nullptr;
    static inline int serial = 0;
};

TEST_F(VideoOwnerPlayer, PostersAreReadOnceKeptInTheCacheAndKeptApartForMoviesNamedAlike) {
    // The four values are width, height, length and colour. The third movie has a length of 0,
    // which stands for a file that opens but has no frame to give.
    movie(a, "clip.mov", {320, 240, 10, juce::Colours::red});
    movie(b, "clip.mov", {320, 240, 10, juce::Colours::blue});
    movie(a, "broken.mov", {320, 240, 0, juce::Colours::green});
    EXPECT_EQ(view->itemsize, 120);
    EXPECT_EQ(view->imagesupplier, owner);
    EXPECT_EQ(view->playpreview, 1);

    EXPECT_TRUE(near(middle(supply(0, "clip.mov", a)), juce::Colours::red));
    ASSERT_EQ(world().frames_read, 1);
    // The poster is asked for at the size that brings the shorter side to the 120 tile: 240 halves
    // to 120, so 320 becomes 160.
    EXPECT_NE(world().log.back().find(" 0.2 160 120"), std::string::npos) << world().log.back();
    const std::set<std::string> first = posters();
    ASSERT_EQ(first.size(), 1u);
    const std::string poster = *first.begin();
    // Only the start of the name is checked. Whatever follows the dash must differ between
    // folders, or the second "clip.mov" below would land on the first one's poster.
    EXPECT_EQ(poster.rfind("clip.mov-", 0), 0u) << poster;

    // Shown again, the poster comes from the cache and the cache knows its movie.
    EXPECT_TRUE(near(middle(supply(0, "clip.mov", a)), juce::Colours::red));
    EXPECT_EQ(world().frames_read, 1) << "the movie is not opened again";
    EXPECT_EQ(qorcache_checkfile(poster.c_str(), a, "clip.mov"), 1);

    // The movie of the same name in another folder has a poster of its own.
    EXPECT_TRUE(near(middle(supply(1, "clip.mov", b)), juce::Colours::blue));
    EXPECT_EQ(world().frames_read, 2);
    EXPECT_EQ(posters().size(), 2u);
    // Asked for after the blue poster was written: had both movies shared one cache file, this
    // would now come out blue.
    EXPECT_TRUE(near(middle(supply(0, "clip.mov", a)), juce::Colours::red)) << "and the first keeps its own";

    // A frame that cannot be read gives no thumbnail and writes nothing.
    EXPECT_EQ(supply(2, "broken.mov", a), nullptr);
    EXPECT_EQ(supply(3, "missing.mov", a), nullptr);
    EXPECT_EQ(posters().size(), 2u);
}

TEST_F(VideoOwnerPlayer, ASynchronousOpenKeepsSmallMoviesAndScalesLargerOnesToTheTile) {
    struct Case {
        const char *what;
        qlong w, h;
        qlong adapt, dim_w, dim_h; // the size asked for when it does not adapt
    };
    // The table shows the rule: a movie with either side at 120 or less adapts and gets no size,
    // which is why 120 by 400 is in the first group. Otherwise the shorter side becomes 120 and
    // the other keeps the proportion: 1000 by 300 is scaled by 0.4 to 400 by 120, and 240 by 480
    // by 0.5 to 120 by 240.
    const Case cases[] = {
        {"small on both sides", 100, 80, 1, 0, 0},
        {"narrow but high", 120, 400, 1, 0, 0},
        {"low but wide", 400, 100, 1, 0, 0},
        {"wide", 320, 240, 0, 160, 120},
        {"very wide", 1000, 300, 0, 400, 120},
        {"tall", 240, 480, 0, 120, 240},
        {"square", 500, 500, 0, 120, 120},
    };
    ASSERT_NE(world().latest, nullptr);
    // One player serves all the cases; opening the next movie replaces the one before it, so the
    // reference stays good through the loop.
    Movie &m = player();
    ASSERT_NE(m.out_name, nullptr);
    EXPECT_EQ(object_findregistered(gensym("plivet"), m.out_name), m.output) << "the output found by its name";
    EXPECT_TRUE(m.autostart == 0 && m.loop == 0 && m.vol == 0 && m.output_texture == 0)
        << "a preview never starts, loops or sounds by itself";
    qlong index = 0;
    for (const Case &c : cases) {
        const std::string file = "m" + std::to_string(index) + ".mov";
        const std::string full = movie(a, file.c_str(), {c.w, c.h, 5, juce::Colours::white});
        // Cleared before each open, so a size left by the case before cannot pass for this one,
        // and an adapting movie shows 0 by 0 only if the owner really set no size.
        m.dim[0] = m.dim[1] = 0;
        const size_t from = world().log.size();
        play(index, file.c_str(), a, true);
        // The order matters: the old movie is let go, the new one is read, and only then does it
        // start. The "dispose" comes even on the first open, when nothing was loaded.
        EXPECT_EQ(log_since(from), (std::vector<std::string>{"dispose", "read " + full, "start"})) << c.what;
        EXPECT_EQ(m.adapt, c.adapt) << c.what;
        EXPECT_EQ(m.dim[0], c.dim_w) << c.what;
        EXPECT_EQ(m.dim[1], c.dim_h) << c.what;
        t_jsurface *frame = supply(index, file.c_str(), a);
        EXPECT_NE(frame, nullptr) << c.what << ": a live frame while it plays";
        jgraphics_surface_destroy(frame);
        ++index;
    }
    // A movie without length shows no preview and stays unloaded.
    const std::string full = movie(a, "empty.mov", {320, 240, 0, juce::Colours::white});
    const size_t from = world().log.size();
    play(index, "empty.mov", a, true);
    // The same open as above but without "start": the length is known only after the read, so the
    // owner has to read the movie before it can turn it down.
    EXPECT_EQ(log_since(from), (std::vector<std::string>{"dispose", "read " + full}));
    EXPECT_EQ(view->readpending, 0);
    // That open unloaded the movie before it: played again, it is opened anew.
    const std::string before = "m" + std::to_string(index - 1) + ".mov";
    const size_t again = world().log.size();
    play(index - 1, before.c_str(), a, true);
    // Three entries mean a full open. Had the movie still been loaded, a single "start" would have
    // been enough, as in the test of stopping and continuing.
    EXPECT_EQ(log_since(again).size(), 3u);
    EXPECT_EQ(log_since(again).front(), "dispose");
    EXPECT_EQ(log_since(again).back(), "start");
}

TEST_F(VideoOwnerPlayer, AnAsynchronousOpenHoldsReadPendingUntilTheFirstFrame) {
    world().engine = gensym("avf");
    // The player reads its engine when it opens: a new owner's player.
    object_method(owner, gensym("close"));
    // The prefix differs from the one in SetUp, so the lookup cannot give back the owner just
    // closed. The fixture's pointer is replaced as well, so TearDown closes this new owner.
    owner = categoryowner_lookup(gensym("browser_video"), gensym(("video_async" + std::to_string(serial)).c_str()));
    ASSERT_NE(owner, nullptr);
    object_method(owner, gensym("results_customize"), view);
    // Taken only after the view was customised again, because that makes the new player; an
    // earlier reference would still point at the closed owner's.
    Movie &m = player();
    const std::string full = movie(a, "clip.mov", {640, 480, 10, juce::Colours::red});
    const size_t from = world().log.size();
    play(0, "clip.mov", a, true);
    // "start" follows at once, before the read has been answered, and no "dispose" comes first as
    // it does in a synchronous open. The size is already set too: 640 by 480 divided by 4 is 160
    // by 120.
    EXPECT_EQ(log_since(from), (std::vector<std::string>{"asyncread " + full, "start"}));
    EXPECT_EQ(m.adapt, 0);
    EXPECT_EQ(m.dim[0], 160);
    EXPECT_EQ(m.dim[1], 120);
    EXPECT_EQ(view->readpending, 1);
    // From here the flag goes through its states: it is 1 after the open, stays 1 after a failed
    // reply and after a good one, and falls to 0 only when supply() hands out a frame. A view can
    // therefore keep waiting without knowing why no picture came.
    EXPECT_EQ(supply(0, "clip.mov", a), nullptr) << "no frame while the read is on its way";
    reply_read(&m, false);
    EXPECT_EQ(supply(0, "clip.mov", a), nullptr) << "a failed read keeps it pending";
    EXPECT_EQ(view->readpending, 1);
    reply_read(&m, true);
    EXPECT_EQ(view->readpending, 1) << "pending until a frame is there";
    EXPECT_TRUE(near(middle(supply(0, "clip.mov", a)), juce::Colours::red));
    EXPECT_EQ(view->readpending, 0);
    EXPECT_EQ(world().frames_read, 0) << "the live frame is not a poster read";
}

TEST_F(VideoOwnerPlayer, RefreshesEvery33MsOnTheDrivenClockWhilePreviewing) {
    movie(a, "clip.mov", {320, 240, 10, juce::Colours::red});
    play(0, "clip.mov", a, true);
    // The first refresh is due immediately, so running the clock by 0 ms is enough to see it.
    run_for(0);
    EXPECT_EQ(view->refreshes, 1) << "at once";
    // 32 ms is one short of the interval and must add nothing; the 1 ms that follows completes 33
    // and gives the second refresh. Three more rounds bring the count from 2 to 5.
    run_for(32);
    EXPECT_EQ(view->refreshes, 1);
    run_for(1);
    EXPECT_EQ(view->refreshes, 2) << "33 ms later";
    for (int i = 0; i < 3; i++)
        run_for(33);
    EXPECT_EQ(view->refreshes, 5);
    // Paused, the clock stops at its next run.
    play(0, "clip.mov", a, false);
    // The time of three intervals passes and the count stays at 5, so not even the run that was
    // already set when the pause came asks for a refresh.
    for (int i = 0; i < 3; i++)
        run_for(33);
    EXPECT_EQ(view->refreshes, 5);
    play(0, "clip.mov", a, true);
    run_for(0);
    EXPECT_EQ(view->refreshes, 6);
    object_method(owner, gensym("close"));
    for (int i = 0; i < 3; i++)
        run_for(33);
    EXPECT_EQ(view->refreshes, 6) << "closing unsets the clock and the queue";
    // A view freed while its preview plays is no longer asked.
    play(0, "clip.mov", a, true);
    run_for(0);
    EXPECT_EQ(view->refreshes, 7);
    object_free(view);
    // Set to null so that TearDown does not free the view a second time. From here on play() must
    // not be called, since it passes the view along; supply() needs only the owner.
    view = nullptr;
    for (int i = 0; i < 3; i++)
        run_for(33);
    EXPECT_TRUE(near(middle(supply(0, "clip.mov", a)), juce::Colours::red)) << "the frame still comes";
}

TEST_F(VideoOwnerPlayer, StopKeepsThePositionAndAnEndedClipStartsAgainFromTheStart) {
    const std::string clip = movie(a, "clip.mov", {320, 240, 10, juce::Colours::red});
    const std::string other = movie(b, "clip.mov", {320, 240, 10, juce::Colours::blue});
    Movie &m = player();
    play(0, "clip.mov", a, true);
    size_t from = world().log.size();
    play(0, "clip.mov", a, false);
    play(0, "clip.mov", a, true);
    // Neither "dispose" nor "time 0" appears: the movie stays loaded and its position is left
    // alone.
    EXPECT_EQ(log_since(from), (std::vector<std::string>{"stop", "start"})) << "continues where it stopped";
    // The clip ends: the next frame asked for ends the preview, and the
    // tile's thumbnail is the poster again.
    m.isplaying = 0;
    EXPECT_EQ(supply(0, "clip.mov", a), nullptr);
    EXPECT_EQ(world().frames_read, 0);
    EXPECT_TRUE(near(middle(supply(0, "clip.mov", a)), juce::Colours::red)) << "its poster";
    EXPECT_EQ(world().frames_read, 1);
    from = world().log.size();
    play(0, "clip.mov", a, true);
    EXPECT_EQ(log_since(from), (std::vector<std::string>{"time 0", "start"})) << "from the start after the end";
    // A stop for a movie that is not loaded changes nothing; the one named
    // alike in another folder is another movie.
    from = world().log.size();
    // Same file name but another folder and tile. If the owner compared names alone, this would
    // stop or restart the movie loaded from folder a.
    play(1, "clip.mov", b, false);
    EXPECT_TRUE(log_since(from).empty());
    play(1, "clip.mov", b, true);
    EXPECT_EQ(log_since(from), (std::vector<std::string>{"dispose", "read " + other, "start"}));
    EXPECT_TRUE(near(middle(supply(1, "clip.mov", b)), juce::Colours::blue));
    EXPECT_TRUE(near(middle(supply(0, "clip.mov", a)), juce::Colours::red)) << "the other tile shows its poster";
    (void)clip;
}

TEST_F(VideoOwnerPlayer, CloseUnloadsTheMovieAndTheNextPlayOpensItAgain) {
    const std::string clip = movie(a, "clip.mov", {320, 240, 10, juce::Colours::red});
    play(0, "clip.mov", a, true);
    size_t from = world().log.size();
    object_method(owner, gensym("close"));
    EXPECT_EQ(log_since(from), (std::vector<std::string>{"stop", "dispose"}));
    EXPECT_TRUE(near(middle(supply(0, "clip.mov", a)), juce::Colours::red)) << "no preview: the poster";
    EXPECT_EQ(world().frames_read, 1);
    from = world().log.size();
    play(0, "clip.mov", a, true);
    // The owner stays usable after a close: playing goes through the whole open again instead of a
    // bare "start", because nothing is loaded any more.
    EXPECT_EQ(log_since(from), (std::vector<std::string>{"dispose", "read " + clip, "start"}));
}

// The statements on a fixture index, with the folders of its rows on disk.
class VideoOwnerIndex : public owners::IndexFixture {
protected:
    void SetUp() override {
        IndexFixture::SetUp();
        // A collection holds file names without folders, so "Mine" takes in both movies called
        // "clip.mov".
        collections = {{"Mine", {"clip.mov"}}};
        owners::FakeCollections::install(collections);
        categoryowner_reinitializecollections();
        // The order counts, because create_directory makes one level only: "lessons" must exist
        // before "lessons/one".
        for (const char *sub : {"a", "b", "lessons", "lessons/one"})
            fs::create_directory(folder.full(sub));
        for (const char *file : {"a/clip.mov", "b/clip.mov", "a/o'brien.mov", "lessons/one/intro.mov", "a/pic.png"})
            folder.put(file, "bytes");
        // The folder names are kept in variables because the rows below hold bare pointers into
        // them, which must stay valid until add() is done.
        const std::string at_a = folder.full("a"), at_b = folder.full("b"), lesson = folder.full("lessons/one");
        add({{"clip.mov", at_a.c_str(), "moviefile"},
             {"clip.mov", at_b.c_str(), "moviefile"},
             {"o'brien.mov", at_a.c_str(), "moviefile"},
             {"intro.mov", lesson.c_str(), "moviefile"},
             {"gone.mov", "/nowhere/at/all", "moviefile"},
             {"pic.png", at_a.c_str(), "imagefile"}});
        qor::owners::video_categoryowner_initclass();
        owner = categoryowner_lookup(gensym("browser_video"), gensym(("video_index" + std::to_string(++serial)).c_str()));
        ASSERT_NE(owner, nullptr);
    }
    // The file names a statement finds.
    std::vector<std::string> rows(const categoryowner_statement *sql) {
        std::vector<std::string> out;
        object *result = nullptr;
        EXPECT_EQ(qor::index::query_bound(&result, sql->text.c_str(), sql->values), 0) << sql->text;
        while (char **r = db_result_nextrecord(result))
            out.push_back(r[0]);
        object_free(result);
        // Sorted because the order in which the database returns rows is not part of what is
        // tested.
        std::sort(out.begin(), out.end());
        return out;
    }
    // What a search lists: "file|display name|folder", the folder by its last name.
    std::vector<std::string> found(const char *text, const char *category) {
        return owners::searched(owner, text, category, [](char **r, const char *name, const char *path, symbol *kind) {
            EXPECT_EQ(kind, gensym("moviefile"));
            return std::string(r[0]) + "|" + name + "|" + fs::path(path).filename().string();
        });
    }

    std::map<std::string, std::vector<std::string>> collections;
    TempFolder folder{"qor_video_index"};
    object *owner = nullptr;
    static inline int serial = 0;
};

TEST_F(VideoOwnerIndex, MoviesOfLessonsAndRowsWhoseFolderIsGoneAreNeverListed) {
    const categoryowner_statement *sql = nullptr;
    auto base = reinterpret_cast<basequery_fn>(object_getmethod(owner, gensym("basequery")));
    for (qlong index : {0, 1}) {
        base(owner, index, &sql);
        ASSERT_NE(sql, nullptr) << index;
        // The base query yields names only: the two clips come out as one "clip.mov", and
        // "gone.mov" is still there because the folder is not looked at yet. The lesson's movie
        // and the image are already left out. The search below drops "gone.mov" and tells the two
        // clips apart by folder.
        EXPECT_EQ(rows(sql), (std::vector<std::string>{"clip.mov", "gone.mov", "o'brien.mov"})) << index;
    }
    // An index past the last statement sets the pointer to null. It still held statement 1 before,
    // so null here proves that the owner wrote it.
    base(owner, 2, &sql);
    EXPECT_EQ(sql, nullptr);
    EXPECT_EQ(found("", nullptr),
              (std::vector<std::string>{"clip.mov|clip|a", "clip.mov|clip|b", "o'brien.mov|o'brien|a"}));
    // The quote in the text would end a string literal if it were pasted into the SQL. Passed as a
    // bound value it is an ordinary character and finds the movie.
    EXPECT_EQ(found("o'b", nullptr), (std::vector<std::string>{"o'brien.mov|o'brien|a"}))
        << "the search text is a value of the statement";
    EXPECT_EQ(found("lesson", nullptr), (std::vector<std::string>{}));
    EXPECT_EQ(found("", "Mine"), (std::vector<std::string>{"clip.mov|clip|a", "clip.mov|clip|b"}));
}

TEST_F(VideoOwnerIndex, TabsDetailsAndTheViewButtons) {
    auto base = reinterpret_cast<basequery_fn>(object_getmethod(owner, gensym("basequery")));
    for (qlong index : {0, 1}) {
        const categoryowner_statement *sql = nullptr;
        base(owner, index, &sql);
        for (const std::string &file : rows(sql)) {
            // A record is an array of column texts, here with one column. It points into `file`,
            // so it holds only while this pass of the loop lasts.
            char *record[] = {const_cast<char *>(file.c_str())};
            object_method(owner, gensym("baseresult"), reinterpret_cast<void *>(index), 0L, 1L, record);
        }
    }
    // Sent once, after the results of both statements were handed over; the tabs are read only
    // then.
    object_method(owner, gensym("finalize"));
    EXPECT_EQ(owners::tab_labels(owner), (std::vector<std::string>{"All", "Mine"}));

    dictionary *result = dictionary_new();
    dictionary_appendsym(result, gensym("filename"), gensym("a<b>.mov"));
    dictionary *meta = dictionary_new();
    dictionary_appendsym(meta, gensym("path"), gensym("/movies"));
    dictionary_appenddictionary(result, gensym("metadata"), reinterpret_cast<object *>(meta));
    const char *text = nullptr;
    // Starts as 1 so that the 0 checked below must have been written by the method. The 0 tells
    // the caller not to free the text.
    char mustfree = 1;
    reinterpret_cast<details_fn>(object_getmethod(owner, gensym("makedetails")))(owner, result, &text, &mustfree);
    EXPECT_EQ(mustfree, 0);
    const std::string name = qor::owners::markup_text("a<b>.mov");
    EXPECT_EQ(name.find('<'), std::string::npos);
    EXPECT_EQ(std::string(text), "<b>" + name + "</b> <br />/movies");
    dictionary_deleteentry(result, gensym("metadata"));
    reinterpret_cast<details_fn>(object_getmethod(owner, gensym("makedetails")))(owner, result, &text, &mustfree);
    // Without metadata the line break and the folder are gone, but the space after the closing tag
    // remains.
    EXPECT_EQ(std::string(text), "<b>" + name + "</b> ");
    object_free(result);

    symbol *first = nullptr, *second = nullptr;
    object_method(owner, gensym("viewcontrol"), &first, &second);
    EXPECT_EQ(first, gensym("View by Preview"));
    EXPECT_EQ(second, gensym("View by Name"));
    EXPECT_EQ(object_attr_getlong(owner, gensym("multiselect")), 1);
    EXPECT_EQ(object_attr_getsym(owner, gensym("kind")), gensym("videofile"));
}

} // namespace
} // namespace qor::test::video
