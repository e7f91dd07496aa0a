/*
 * Posts through the printf-style entries and the literal-string entry while a PostCapture is
 * alive, then checks the captured lines by index, so the order of the calls matters as much as
 * their kinds and texts.
 */
#include "support/post_capture.h"

#include <gtest/gtest.h>
#include <string>

using qor::test::PostCapture;

TEST(Post, EachEntryPostsItsKind) {
    PostCapture capture;
    post("p %d", 1);
    error("e %s", "x");
    warn("w");
    bug("b");
    auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].kind, POST_KIND_POST);
    EXPECT_EQ(lines[0].text, "p 1");
    EXPECT_EQ(lines[1].kind, POST_KIND_ERROR);
    EXPECT_EQ(lines[1].text, "e x");
    EXPECT_EQ(lines[2].kind, POST_KIND_WARNING);
    EXPECT_EQ(lines[3].kind, POST_KIND_BUG);
}

TEST(Post, LinesAreCutToTheLineLimitAndStringsAreNeverFormats) {
    PostCapture capture;
    std::string longline(3000, 'a');
    post("%s", longline.c_str());
    // poststring takes no arguments to fill the conversions with, so the percent signs have to
    // come out as typed.
    poststring("100% %s %n");
    cpost("to the log and the console\n");
    auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text.size(), static_cast<size_t>(POST_LINE_MAX - 1));
    EXPECT_EQ(lines[1].text, "100% %s %n");
    EXPECT_EQ(lines[2].text, "to the log and the console");
}
