// The tour guide without a window: the tour file's keys and defaults, bad
// stops passed over with an error naming the file, stops reached through
// their ids (the later of equal ids), the direction of each move, the
// selectors that need no window, and the enabling of the window's commands.
#include "docs/tours/tour_guide.h"
#include "files/paths/path_internal.h"
#include "support/boot.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"

#include "qor/object.h"
#include "qor/path.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qor::test::PostCapture;
using qor::test::TempFolder;

// Each test writes its tour files into a temporary folder that SetUp makes the default path, so a
// guide can be made from a bare file name. Guides made through guide() are collected and freed in
// TearDown, while the temp member is still alive.
class TourGuide : public ::testing::Test {
protected:
    static void SetUpTestSuite() { qor::test::boot(); }
    void SetUp() override {
        tourguide_initclass();
        previous_default = path_getdefault();
        int16_t path = 0;
        // A fatal failure here skips the test body but TearDown still runs, so previous_default
        // has to be set before this line.
        ASSERT_EQ(path_frompathname((temp.dir + "/").c_str(), &path, nullptr), QERR_NONE);
        path_setdefault(path, 0);
    }
    void TearDown() override {
        for (_tourguide *g : guides)
            object_free(g);
        // Only a negative value is handed back as a path to restore; zero or above clears the
        // default instead, so the temporary folder does not stay the default for later tests.
        if (previous_default < 0)
            path_restoredefault(previous_default);
        else
            qor::path_cleardefault();
    }
    _tourguide *guide(const std::string &name, const std::string &json) {
        // The file has to be on disk before the guide is made, since making it reads the tour; the
        // guide gets only the name, which the default path resolves.
        temp.put(name, json);
        _tourguide *g = qor::tourguide_new(gensym(name.c_str()));
        if (g)
            guides.push_back(g);
        return g;
    }
    TempFolder temp{"qor_tours"};
    int16_t previous_default = 0;
    std::vector<_tourguide *> guides;
};

struct FileCase {
    const char *what;
    const char *json;
    qlong width, height;
    double overlay[4];
    qlong stops;
    qlong locked;
};

TEST_F(TourGuide, TheTourFileIsReadWithItsDefaults) {
    const FileCase cases[] = {
        {"two size values are taken", R"({"size": [640, 480], "stops": [{"id": "a"}]})", 640, 480,
         {0, 0, 0, 0.4}, 1, 1},
        {"three size values are not", R"({"size": [640, 480, 3], "stops": [{"id": "a"}]})", 800, 600,
         {0, 0, 0, 0.4}, 1, 1},
        {"one size value is not", R"({"size": [640], "stops": [{"id": "a"}]})", 800, 600,
         {0, 0, 0, 0.4}, 1, 1},
        {"a window of no size is not", R"({"size": [0, -5], "stops": [{"id": "a"}]})", 800, 600,
         {0, 0, 0, 0.4}, 1, 1},
        {"an overlay colour of the file",
         R"({"overlaycolor": [1, 0.5, 0.25, 0.8], "locked": 0, "stops": [{"id": "a"}]})", 800, 600,
         {1, 0.5, 0.25, 0.8}, 1, 0},
        {"a colour of three numbers is not one",
         R"({"overlaycolor": [1, 0.5, 0.25], "stops": [{"id": "a"}]})", 800, 600, {0, 0, 0, 0.4}, 1, 1},
        {"no stops", R"({"size": [640, 480]})", 640, 480, {0, 0, 0, 0.4}, 0, 1},
        {"empty stops", R"({"stops": []})", 800, 600, {0, 0, 0, 0.4}, 0, 1},
        {"not JSON", R"({"stops": [)", 800, 600, {0, 0, 0, 0.4}, 0, 0},
    };
    int n = 0;
    for (const FileCase &c : cases) {
        SCOPED_TRACE(c.what);
        // The running number gives each row a file and symbol of its own, case0.qortour onwards,
        // so no row reads another's JSON.
        _tourguide *g = guide("case" + std::to_string(n++) + ".qortour", c.json);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->width, c.width);
        EXPECT_EQ(g->height, c.height);
        EXPECT_DOUBLE_EQ(g->overlaycolor.red, c.overlay[0]);
        EXPECT_DOUBLE_EQ(g->overlaycolor.green, c.overlay[1]);
        EXPECT_DOUBLE_EQ(g->overlaycolor.blue, c.overlay[2]);
        EXPECT_DOUBLE_EQ(g->overlaycolor.alpha, c.overlay[3]);
        EXPECT_EQ(g->stopcount, c.stops);
        // Text that does not parse leaves locked at 0, whereas a parsed file lacking the key gets
        // 1, even with no stops.
        EXPECT_EQ(g->locked, c.locked);
        EXPECT_DOUBLE_EQ(g->bgcolor.red, 0.33);
        EXPECT_DOUBLE_EQ(g->bgcolor.alpha, 1.0);
    }
}

TEST_F(TourGuide, AMissingFileLeavesAGuideWithoutStops) {
    // Made directly, because guide() would write the file first; the push below hands the object
    // to TearDown for freeing.
    _tourguide *g = qor::tourguide_new(gensym("no such tour.qortour"));
    ASSERT_NE(g, nullptr);
    guides.push_back(g);
    EXPECT_EQ(g->stopcount, 0);
    EXPECT_STREQ(g->title->name, "Welcome");
}

TEST_F(TourGuide, StopsAreReadInOrderAndBadOnesPassedOverWithAnError) {
    PostCapture posts;
    _tourguide *g = guide("bad.qortour", R"({"title": "A Walk", "stops": [
        {"id": "one", "patcher": "one.qorpat", "opaque": 1, "locked": 0, "lockedit": 1},
        "not a stop",
        {"patcher": "noid.qorpat"},
        {"id": "two"}]})");
    ASSERT_NE(g, nullptr);
    EXPECT_STREQ(g->title->name, "A Walk");
    // Four entries give two stops: the string and the dictionary without an id take no slot, so
    // the fourth entry lands at index 1.
    ASSERT_EQ(g->stopcount, 2);
    EXPECT_STREQ(g->stops[0].patcher->name, "one.qorpat");
    // The file's "opaque" is stored inverted: 1 gives notopaque 0, and an absent key gives 1, as
    // the second stop shows.
    EXPECT_EQ(g->stops[0].notopaque, 0);
    EXPECT_EQ(g->stops[0].locked, 0);
    EXPECT_EQ(g->stops[0].lockedit, 1);
    EXPECT_STREQ(g->stops[1].id->name, "two");
    EXPECT_EQ(g->stops[1].patcher, nullptr);
    EXPECT_EQ(g->stops[1].notopaque, 1);
    EXPECT_EQ(g->stops[1].locked, 1);
    EXPECT_EQ(g->stops[1].lockedit, 0);
    // The errors count entries from 1 in the file's list, so the string at index 1 is reported as
    // stop 2.
    EXPECT_TRUE(posts.contains("bad.qortour: tour stop 2 is not a dictionary"));
    EXPECT_TRUE(posts.contains("bad.qortour: tour stop 3 has no id"));
}

TEST_F(TourGuide, MovesGoThroughTheIdsAndRecordTheirDirection) {
    PostCapture posts;
    _tourguide *g = guide("walk.qortour", R"({"stops": [
        {"id": "a"}, {"id": "b"}, {"id": "a"}, {"id": "c"}]})");
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->stopcount, 4);
    // The rows run in order on one guide, each starting where the last ended. Direction equals the
    // old index minus the new: "next" from 2 to 3 records -1. The third "prev" steps from 1 to
    // index 0, whose id "a" resolves to 2, so it ends up going forward and records -1. The final
    // "next" and the unknown id move nothing and keep the previous direction.
    struct Move {
        const char *selector;
        qlong current, direction;
    };
    // "a" is the third stop wherever it is named from.
    const Move moves[] = {
        {"a", 2, -2},   {"next", 3, -1}, {"prev", 2, 1},  {"prev", 1, 1}, {"prev", 2, -1},
        {"b", 1, 1},    {"c", 3, -2},    {"next", 3, -2}, {"nowhere", 3, -2},
    };
    for (const Move &m : moves) {
        SCOPED_TRACE(m.selector);
        qor::tourguide_doselector(g, gensym(m.selector));
        EXPECT_EQ(g->current, m.current);
        EXPECT_EQ(g->direction, m.direction);
    }
    EXPECT_TRUE(posts.contains("no tour stop nowhere"));
}

TEST_F(TourGuide, PrevAtTheFirstStopDoesNothing) {
    _tourguide *g = guide("first.qortour", R"({"stops": [{"id": "a"}, {"id": "b"}]})");
    ASSERT_NE(g, nullptr);
    qor::tourguide_gotostop(g, gensym("a"));
    EXPECT_EQ(g->direction, 0);
    // Stepping back from index 0 must neither wrap round to "b" nor disturb the recorded
    // direction.
    qor::tourguide_doselector(g, gensym("prev"));
    EXPECT_EQ(g->current, 0);
    EXPECT_EQ(g->direction, 0);
}

TEST_F(TourGuide, TheWindowsCommandsAreDisabledSaveThoseTheStopOffers) {
    _tourguide *g = guide("enable.qortour", R"({"stops": [{"id": "a"}]})");
    ASSERT_NE(g, nullptr);
    auto decides = [g](const char *command) {
        // Starts at -1, which is neither answer, so a call that left the flag untouched would fail
        // the checks.
        qlong flag = -1;
        qor::tourguide_updatecommand(g, gensym(command), &flag);
        return flag;
    };
    EXPECT_EQ(decides("zoomin"), 1) << "no stop: every command disabled";
    g->buttoncommands = hashtab_new(0);
    hashtab_flags(g->buttoncommands, HASHTAB_REFERENCE);
    hashtab_store(g->buttoncommands, gensym("zoomin"), gensym("zoomin"));
    EXPECT_EQ(decides("zoomin"), 0);
    EXPECT_EQ(decides("zoomout"), 1);
    // A command in either table is enabled: "zoomout" turns from 1 to 0 once it is stored here,
    // while "zoomin" keeps its 0 through buttoncommands.
    g->maskedcommands = hashtab_new(0);
    hashtab_flags(g->maskedcommands, HASHTAB_REFERENCE);
    hashtab_store(g->maskedcommands, gensym("zoomout"), gensym("zoomout"));
    const std::pair<const char *, qlong> table[] = {
        {"zoomin", 0}, {"zoomout", 0}, {"lock", 1}, {"", 1}};
    for (auto [command, flag] : table)
        EXPECT_EQ(decides(command), flag) << command;
}

} // namespace
