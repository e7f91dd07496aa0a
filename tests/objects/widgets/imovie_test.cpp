// The "imovie" box with a movie made at test time, found through the
// search path: its duration, "moviedim", the play state through
// "resume" and "pause", positions after "pos", its newest frame painted
// scaled into the box; a missing or damaged file posts an error naming it
// and answers duration 0.
#include "files/search/path_cache.h"
#include "objects/widgets/widget_fixture.h"
#include "tests/platform/movie/movie_test_file.h"
#include "support/post_capture.h"

#include "qor/attr.h"
#include "qor/jbox.h"
#include "qor/patcherview.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

namespace qor::test::widgets {
namespace {

symbol *sym(const char *text) { return gensym(text); }

class IMovieBox : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        if (test_movie().empty())
            GTEST_SKIP() << "GStreamer cannot make the test movie here";
        const std::string folder = test_movie().substr(0, test_movie().rfind('/'));
        ASSERT_EQ(path_frompathname(folder.c_str(), &path, nullptr), 0);
        // On the search path, as an installation's movies folder is.
        if (!path_getcache())
            path_buildcache();
        ASSERT_EQ(pathcache_fast_addfolder(path_getcache(), path), 0);
    }
    void TearDown() override {
        for (int16_t p : {path, badpath})
            if (p)
                pathcache_fast_removefolder(path_getcache(), p);
        WidgetTest::TearDown();
    }
    double duration(object *m) {
        double ms = -1;
        object_method(m, sym("getdurationms"), &ms);
        return ms;
    }
    std::pair<qlong, double> state(object *m) {
        qlong playing = -1, unused = -1;
        double at = -1;
        object_method(m, sym("getplaystate"), &playing, &at, &unused);
        return {playing, at};
    }
    int16_t path = 0, badpath = 0;
};

TEST_F(IMovieBox, AnswersItsDurationSizeStateAndPositions) {
    object *m = make("@qorclass imovie @patching_rect 0 0 160 120 @name bars.ogg @autofit 1 @border 1");
    ASSERT_NE(m, nullptr);
    EXPECT_NEAR(duration(m), 2000, 34);
    qlong argc = 0;
    atom *argv = nullptr;
    ASSERT_EQ(object_attr_getvalueof(m, sym("moviedim"), &argc, &argv), QERR_NONE);
    ASSERT_EQ(argc, 2);
    EXPECT_EQ(atom_getlong(argv), 320);
    EXPECT_EQ(atom_getlong(argv + 1), 240);
    sysmem_freeptr(argv);
    EXPECT_EQ(state(m).first, 0);
    atom at;
    atom_setfloat(&at, 0.5);
    typedmess(m, sym("pos"), 1, &at);
    EXPECT_NEAR(state(m).second, 0.5, 0.03);
    typedmess(m, sym("resume"), 0, nullptr);
    EXPECT_EQ(state(m).first, 1);
    typedmess(m, sym("pause"), 0, nullptr);
    EXPECT_EQ(state(m).first, 0);
}

TEST_F(IMovieBox, PaintsTheBarsScaledIntoTheBox) {
    object *m = make("@qorclass imovie @patching_rect 0 0 160 120 @name bars.ogg @autofit 1");
    ASSERT_NE(m, nullptr);
    object *view = headless_view(patcher);
    ASSERT_NE(view, nullptr);
    // The box painted alone into a transparent image of its size.
    t_jsurface *surface = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 160, 120);
    t_jgraphics *g = jgraphics_create(surface);
    patcherview_set_jgraphics(view, g);
    object_method(jbox_get_object(m), sym("paint"), view);
    patcherview_set_jgraphics(view, nullptr);
    jgraphics_destroy(g);
    auto at = [surface](int x, int y) {
        jrgba c{};
        jgraphics_image_surface_get_pixel(surface, x, y, &c);
        return juce::Colour::fromFloatRGBA(float(c.red), float(c.green), float(c.blue), float(c.alpha));
    };
    // The second bar (yellow) and the last (blue), halfway down the bars.
    const juce::Colour yellow = at(160 * 3 / 14, 30), blue = at(160 * 13 / 14, 30);
    EXPECT_GT(yellow.getRed(), 200);
    EXPECT_GT(yellow.getGreen(), 200);
    EXPECT_LT(yellow.getBlue(), 60);
    EXPECT_GT(blue.getBlue(), 200);
    EXPECT_LT(blue.getRed(), 60);
    jgraphics_surface_destroy(surface);
    object_free(view);
}

TEST_F(IMovieBox, AMissingOrDamagedFilePostsItsNameAndAnswersNoDuration) {
    TempFolder bad("qor_imovie_bad");
    bad.put("damaged.ogg", std::string(4096, '\x5a'));
    ASSERT_EQ(path_frompathname(bad.dir.c_str(), &badpath, nullptr), 0);
    ASSERT_EQ(pathcache_fast_addfolder(path_getcache(), badpath), 0);
    for (const char *name : {"nowhere.ogg", "damaged.ogg"}) {
        PostCapture cap;
        object *m = make(std::string("@qorclass imovie @patching_rect 0 0 80 60 @name ") + name);
        ASSERT_NE(m, nullptr);
        EXPECT_TRUE(cap.contains(name)) << name;
        EXPECT_EQ(duration(m), 0) << name;
        EXPECT_EQ(state(m).first, 0);
    }
}

} // namespace
} // namespace qor::test::widgets
