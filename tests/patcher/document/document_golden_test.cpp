// Golden documents: each hand-written .qorpat file beside this test is
// read into a patcher and written back byte for byte, nested patchers,
// placeholders of missing classes and lines included.
#include "tests/patcher/document/document_fixture.h"
#include "support/test_paths.h"

#include <filesystem>

namespace {

using namespace qor::test;

class DocumentGoldenTest : public DocumentTest {};

TEST_F(DocumentGoldenTest, ReadAndWrittenWithoutEditsIsByteIdentical) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(QOR_TESTS_PATCHER_DIR) / "document" / "golden";
    size_t checked = 0;
    for (const auto &entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".qorpat")
            continue;
        const std::string text = read_file(entry.path().string());
        dictionary *doc = json(text);
        ASSERT_NE(doc, nullptr) << entry.path();
        object *p = load(doc);
        ASSERT_NE(p, nullptr) << entry.path();
        const std::string again = to_json(write(p));
        if (again != text) {
            const fs::path out = fs::path(::testing::TempDir()) / entry.path().filename();
            std::ofstream(out, std::ios::binary) << again;
            ADD_FAILURE() << entry.path() << " differs; written: " << out;
        }
        checked++;
    }
    EXPECT_GE(checked, 2u);
}

} // namespace
