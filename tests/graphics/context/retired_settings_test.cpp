/*
** tests/graphics/context/retired_settings_test.cpp
** Retired drawing settings: three say they are gone, two pass in silence,
** whatever they are given.
*/
#include "graphics/context/retired_settings.h"
#include "support/post_capture.h"
#include "qor/post.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Runs the setters from a table that pairs each call with the exact error text it must post, or
// with null for silence, and captures the posts row by row.
TEST(RetiredSettings, ThreeSayTheyAreGoneTwoPassQuietly) {
    struct Row {
        const char *name;
        std::function<void()> call;
        const char *error; // null: nothing posted
    } rows[] = {
        {"debugrepaints", [] { jgraphics_setdebugrepaints(1); },
         "debugrepaints message is no longer supported!"},
        {"coalescerepaintrectangles", [] { jgraphics_setcoalescerepaintrectangles(0); },
         "coalescerepaintrectangles message is no longer supported!"},
        {"triggerrepaintsfrommainthread", [] { jgraphics_settriggerrepaintsfrommainthread(-3); },
         "triggerrepaintsfrommainthread message is no longer supported!"},
        {"scrollmultiplier", [] { jgraphics_setscrollmultiplier(2.5); }, nullptr},
        {"windowrefreshperiod", [] { jgraphics_setwindowrefreshperiod(16.0); }, nullptr},
    };
    for (const Row &row : rows) {
        // Made anew for each row and before the call, so a line posted by one setter is not
        // counted against the next.
        qor::test::PostCapture posts;
        row.call();
        const auto lines = posts.lines();
        if (!row.error) {
            EXPECT_TRUE(lines.empty()) << row.name;
            // A silent row has no first line to look at, so it must leave before the checks below.
            continue;
        }
        // Stops the test unless there is exactly one line, which makes reading lines[0] valid.
        ASSERT_EQ(lines.size(), 1u) << row.name;
        EXPECT_EQ(lines[0].text, row.error) << row.name;
        EXPECT_EQ(lines[0].kind, POST_KIND_ERROR) << row.name;
    }
}

} // namespace
