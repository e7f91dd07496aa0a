// "qnew", the class factory of "box" patchers: a class name it does not
// list for old documents reaches the loader, which reports what nothing
// answers; "jbogus" answers a fresh placeholder in silence; "comlet" keeps
// an inlet or outlet box's comment for the box line after it.
#include "boxes/objectbox/inout_box.h"
#include "boxes/objectbox/placeholder_object.h"
#include "objects/objects_entries.h"
#include "support/post_capture.h"
#include "qor/atom.h"
#include "qor/dictionary.h"
#include "qor/legacy.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

namespace {

TEST(Qnew, AClassNameGoesThroughTheLoader) {
    object *factory = qnew_make();
    ASSERT_NE(factory, nullptr);
    qor::test::PostCapture posts;
    EXPECT_EQ(typedmess(factory, gensym("qnew_test_absent"), 0, nullptr), nullptr);
    EXPECT_EQ(posts.count("qnew_test_absent: No such object", POST_KIND_ERROR), 1u);
    freeobject(factory);
}

TEST(Qnew, JbogusAnswersANewPlaceholderEachTime) {
    object *factory = qnew_make();
    ASSERT_NE(factory, nullptr);
    qor::test::PostCapture posts;
    auto *a = static_cast<object *>(typedmess(factory, gensym("jbogus"), 0, nullptr));
    auto *b = static_cast<object *>(typedmess(factory, gensym("jbogus"), 0, nullptr));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_TRUE(jbogus_is(a));
    EXPECT_TRUE(jbogus_is(b));
    EXPECT_EQ(posts.lines().size(), 0u);
    freeobject(a);
    freeobject(b);
    freeobject(factory);
}

TEST(Qnew, ACommentLineIsKeptForTheNextInletOrOutletBox) {
    object *factory = qnew_make();
    ASSERT_NE(factory, nullptr);
    atom words[2];
    atom_setsym(words, gensym("signal"));
    atom_setsym(words + 1, gensym("in"));
    qor::test::PostCapture posts;
    EXPECT_EQ(typedmess(factory, gensym("comlet"), 2, words), nullptr);
    EXPECT_EQ(posts.lines().size(), 0u);
    dictionary *d = dictionary_new();
    atom place[3];
    for (int i = 0; i < 3; i++)
        atom_setlong(place + i, 15);
    jinlet_stdargs(d, gensym("outlet"), 3, place);
    const char *comment = nullptr;
    ASSERT_EQ(dictionary_getstring(d, gensym("comment"), &comment), QERR_NONE);
    EXPECT_STREQ(comment, "signal in");
    object_free(d);
    freeobject(factory);
}

} // namespace
