// Load, close and free bangs: subpatchers first, the three passes of one
// patcher, once per event, suspension while a box is made, "closebang"
// only in the closing patcher, "freebang" innermost first and once.
#include "tests/patcher/document/document_fixture.h"

#include "objects/events/loadbang_queue.h"
#include "patcher/editing/patcher_editing.h"
#include "qor/eventcontext.h"
#include "qor/message.h"
#include "qor/scheduler.h"

namespace {

using namespace qor::test;

// Document order matters to the expected logs: "outer" is the older box and "holder" the newer,
// with "inner" one level down inside "holder". Boxes bang newest first, so one level reads
// "holder", then "outer", the reverse of the text here.
const char *kNested = R"({"patcher": {"boxes": [
    {"box": {"qorclass": "qortest_lightbox", "text": "outer"}},
    {"box": {"qorclass": "qortest_lightbox", "text": "holder", "patcher": {"boxes": [
        {"box": {"qorclass": "qortest_lightbox", "text": "inner"}}]}}}]}})";

class PatcherBangsTest : public DocumentTest {};

// loadbang_patcher goes down into subpatchers before it bangs the patcher's own boxes, so "inner"
// comes first although its holder is the newer box outside.
TEST_F(PatcherBangsTest, SubpatchersFirstThenNewestBoxFirst) {
    object *p = load(json(kNested));
    light_log().clear();
    loadbang_patcher(p);
    EXPECT_EQ(light_log(),
              (std::vector<std::string>{"loadbang inner", "loadbang holder", "loadbang outer"}));
    // The direct call must leave nothing queued, or the patcher would bang a second time later.
    EXPECT_FALSE(qor::loadbang_isqueued(p));
}

TEST_F(PatcherBangsTest, PresetObjectsFirstAndLoadbangObjectsLast) {
    if (!light_box_class("preset") || !light_box_class("loadbang"))
        GTEST_SKIP() << "the pass classes exist already";
    object *p = load(json(R"({"patcher": {"boxes": [
        {"box": {"qorclass": "loadbang", "text": "lb"}},
        {"box": {"qorclass": "qortest_lightbox", "text": "plain"}},
        {"box": {"qorclass": "preset", "text": "pr"}}]}})"));
    light_log().clear();
    loadbang_patcher(p);
    EXPECT_EQ(light_log(),
              (std::vector<std::string>{"loadbang pr", "loadbang plain", "loadbang lb"}));
}

TEST_F(PatcherBangsTest, OncePerEvent) {
    object *p = load(json(kNested));
    light_log().clear();
    // Both messages fall inside one event, so the second adds nothing to the log. "inner" is
    // missing because the message, unlike loadbang_patcher, reaches only the boxes of the patcher
    // it is sent to.
    eventcontext_begin(EVENTCONTEXT_LOADING, EVENTCONTEXT_VARIANT_LOADBANG, nullptr, nullptr);
    object_method(p, gensym("loadbang"));
    object_method(p, gensym("loadbang"));
    eventcontext_end();
    EXPECT_EQ(light_log(), (std::vector<std::string>{"loadbang holder", "loadbang outer"}));
}

TEST_F(PatcherBangsTest, ABoxMadeOutsideALoadBangsWhatItLoadedWhenItIsComplete) {
    object *p = patcher();
    light_log().clear();
    dictionary *box = json(R"({"box": {"qorclass": "qortest_lightbox", "text": "holder",
        "patcher": {"boxes": [{"box": {"qorclass": "qortest_lightbox", "text": "inner"}}]}}})");
    atom a, made;
    atom_setobj(&a, box);
    EXPECT_EQ(jpatcher_newobject(p, gensym("newobject"), 1, &a, &made), QERR_NONE);
    EXPECT_EQ(light_log(), std::vector<std::string>{"loadbang inner"});
    // An answer of 1 shows that no suspension was left over from making the box; the resume then
    // balances this one.
    EXPECT_EQ(loadbang_suspend(), 1);
    loadbang_resume();
}

TEST_F(PatcherBangsTest, ClosebangStaysInThePatcherFreebangGoesInnermostFirstOnce) {
    object *p = load(json(kNested));
    light_log().clear();
    object_method(p, gensym("closebang"));
    EXPECT_EQ(light_log(), (std::vector<std::string>{"closebang holder", "closebang outer"}));
    light_log().clear();
    // The whole list is compared, so a box that heard "freebang" both from its own patcher and
    // from the outer one would fail here.
    free_now(p);
    EXPECT_EQ(light_log(),
              (std::vector<std::string>{"freebang inner", "freebang holder", "freebang outer"}));
}

} // namespace

namespace {

using namespace qor::test;

TEST_F(PatcherBangsTest, ALaterPassOfTheMainQueueBangsAgain) {
    object *p = load(json(kNested));
    light_log().clear();
    object_method(p, gensym("loadbang"));
    object_method(p, gensym("loadbang"));
    EXPECT_EQ(light_log(), (std::vector<std::string>{"loadbang holder", "loadbang outer"}))
        << "once in one pass";
    // No event is open in this test, so the pass of the main queue is what limits the bangs.
    // Without this call the third message would be swallowed like the second.
    sched_dequeue(); // the next pass of the main queue
    light_log().clear();
    object_method(p, gensym("loadbang"));
    EXPECT_EQ(light_log(), (std::vector<std::string>{"loadbang holder", "loadbang outer"}));
}

} // namespace
