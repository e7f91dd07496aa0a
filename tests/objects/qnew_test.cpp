// "qnew", the class factory of "box" patchers: a class name it does not
// list for old documents reaches the loader, which reports what nothing
// answers.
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

} // namespace
