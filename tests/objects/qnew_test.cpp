// "qnew", the class factory of "box" patchers: a class name it does not
// list for old documents reaches the loader, which reports what nothing
// answers; "jbogus" answers a fresh placeholder in silence.
#include "boxes/objectbox/placeholder_object.h"
#include "objects/objects_entries.h"
#include "support/post_capture.h"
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

} // namespace
