#pragma once
// Where the tests find the files kept beside them in the source tree, and
// what the build made for them (helpers, externals). The places are found
// when the test runs, from the build tree the test program stands in, and
// never written into its compile commands: a path there differs in every
// clone, and the compiler cache then finds nothing a clone in another
// folder built.

namespace qor::test {

// The path of a file or folder below the top of the source tree, or of the
// build tree. The text lives as long as the program.
const char *source_path(const char *relative);
const char *build_path(const char *relative);

} // namespace qor::test

#define QOR_RESOURCES_DIR (::qor::test::source_path("app/resources"))
#define QOR_TESTS_BOXES_DIR (::qor::test::source_path("tests/boxes"))
#define QOR_TESTS_FILES_DIR (::qor::test::source_path("tests/files"))
#define QOR_TESTS_PATCHER_DIR (::qor::test::source_path("tests/patcher"))
#define QOR_TESTS_PATCHERVIEW_DIR (::qor::test::source_path("tests/patcherview"))
#define QOR_COLORWIDGETS_DIR (::qor::test::build_path("externals"))
#define QOR_TEST_EXTERNALS_DIR (::qor::test::build_path("tests/files/externals"))
#define QOR_RELAUNCH_HELPER (::qor::test::build_path("app/qor-relaunch"))
#define QOR_TEST_VISUALIZERS (::qor::test::build_path("tests/patcherview/qor_test_visualizers.so"))
#define QOR_REMOTE_PEER (::qor::test::build_path("tests/runtime/qor_remote_peer"))
