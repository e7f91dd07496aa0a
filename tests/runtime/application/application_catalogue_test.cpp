// "addobjecttocategory" and "setbadgeforcategory": two names handed to
// whoever keeps the object catalogue, both answering 0; another shape is
// refused with an error and hands nothing on.
#include "application_fixture.h"
#include "support/post_capture.h"

#include <gtest/gtest.h>

namespace {

using namespace qor::test;

std::vector<std::string> g_heard;

void added(symbol *object, symbol *category) {
    g_heard.push_back(std::string("add ") + object->name + " " + category->name);
}
void badged(symbol *category, symbol *badge) {
    g_heard.push_back(std::string("badge ") + category->name + " " + badge->name);
}

class ApplicationCatalogue : public ApplicationTest {};

TEST_F(ApplicationCatalogue, TwoNamesAreHandedOnOtherShapesAreRefusedAndBothAnswerZero) {
    qor::ApplicationHooks &hooks = qor::application_hooks();
    const qor::ApplicationHooks saved = hooks;
    hooks.objdata_addobjecttocategory = added;
    hooks.objdata_setcategorybadge = badged;
    g_heard.clear();
    PostCapture posts;
    for (const char *message : {"addobjecttocategory", "setbadgeforcategory"}) {
        send(message, {S("metro"), S("Timing")});
        send(message, {S("metro")});
        send(message, {L(1), S("Timing")});
        EXPECT_EQ(posts.count(std::string(message) + ": needs two names", POST_KIND_ERROR), 2u);
    }
    EXPECT_EQ(g_heard, (std::vector<std::string>{"add metro Timing", "badge metro Timing"}));
    // With nobody keeping a catalogue the messages are still taken.
    hooks.objdata_addobjecttocategory = nullptr;
    hooks.objdata_setcategorybadge = nullptr;
    send("addobjecttocategory", {S("metro"), S("Timing")});
    send("setbadgeforcategory", {S("Timing"), S("new")});
    hooks = saved;
    EXPECT_EQ(g_heard.size(), 2u);
}

} // namespace
