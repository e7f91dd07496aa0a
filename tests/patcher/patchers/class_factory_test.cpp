// The factory a patcher's boxes make their objects through.
#include "tests/patcher/patcher_fixture.h"

#include "patcher/patchers/class_factory.h"
#include "qor/message.h"

namespace {

using qor::test::PatcherTest;

using ClassFactoryTest = PatcherTest;

TEST_F(ClassFactoryTest, BoxPatchersUseTheLoaderAndOtherNamespacesOneFactoryEach) {
    object *loader = patcher(); // anything stands for the loader's box maker
    symbol *pound_n = gensym("#N");
    // The #N binding is global, so it is kept here and put back before the second half of the
    // test, which compares against it.
    object *was = pound_n->thing;
    pound_n->thing = loader;
    object *a = patcher();
    EXPECT_EQ(jpatcher_getclassfactory(a), loader);
    EXPECT_EQ(jpatcher_getclassfactory(a), loader);
    EXPECT_EQ(jpatcher_getclassfactory(nullptr), loader);
    pound_n->thing = was;

    object *b = patcher();
    object *c = patcher();
    // The namespace picks the factory, not the patcher: b and c share a name and so get the same
    // pointer.
    jpatcher_setclassnamespace(b, gensym("classfactory_test_space"));
    jpatcher_setclassnamespace(c, gensym("classfactory_test_space"));
    object *factory = jpatcher_getclassfactory(b);
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(object_classname(factory), gensym("jpatcher_classfactory"));
    EXPECT_EQ(jpatcher_getclassfactory(c), factory);
    // The factory follows the patcher's current namespace, so c leaves the shared one and answers
    // whatever #N is bound to.
    jpatcher_setclassnamespace(c, gensym(""));
    EXPECT_EQ(jpatcher_getclassfactory(c), pound_n->thing) << "an empty namespace is \"box\"";
}

TEST_F(ClassFactoryTest, AFactoryMakesObjectsByNameInItsNamespaceOrThroughItsFunction) {
    // With no function given, the factory looks the class up by name in its own namespace, and an
    // unknown name gives null. The objects it makes belong to the caller.
    object *nobox = jpatcher_classfactory_new(gensym("nobox"), nullptr);
    auto *made = static_cast<object *>(
        jpatcher_classfactory_anything(nobox, gensym("jpatcher"), 0, nullptr));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(object_classname(made), gensym("jpatcher"));
    object_free(made);
    EXPECT_EQ(jpatcher_classfactory_anything(nobox, gensym("no_such_class_here"), 0, nullptr),
              nullptr);

    // Statics, because a lambda passed as a plain function pointer cannot capture locals.
    static symbol *asked_space = nullptr, *asked_class = nullptr;
    // A given function takes the place of the lookup. It receives the factory's namespace and the
    // requested name, and its null result comes back unchanged.
    object *custom = jpatcher_classfactory_new(
        gensym("custom_space"), +[](symbol *space, symbol *s, qlong, atom *) -> object * {
            asked_space = space;
            asked_class = s;
            return nullptr;
        });
    EXPECT_EQ(jpatcher_classfactory_anything(custom, gensym("thing"), 0, nullptr), nullptr);
    EXPECT_EQ(asked_space, gensym("custom_space"));
    EXPECT_EQ(asked_class, gensym("thing"));
    object_free(custom);
    object_free(nobox);
}

} // namespace
