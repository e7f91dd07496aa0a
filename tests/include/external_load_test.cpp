// An external object built in C against the public headers loads into a
// process linked to libqor and calls back into it.
#include "support/post_capture.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

TEST(ExternalObject, LoadsAndCallsBackIntoTheHost) {
    qor::test::PostCapture capture;
    void *lib = dlopen(QOR_TEST_EXTERNAL, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto entry = reinterpret_cast<int (*)(void *)>(dlsym(lib, "ext_main"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry(nullptr), 0);
    EXPECT_TRUE(capture.contains("hello from an external object 42", POST_KIND_POST));
    dlclose(lib);
}
