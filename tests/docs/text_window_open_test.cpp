// The text editor as the loader's fallback: a file's text (made UTF-8) or
// a message buffer's atoms in a new text window titled with the file's
// name; what cannot be read as text opens nothing and says so.
#include "docs/text_window.h"
#include "docs/text_window_open.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/binbuf.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using qor::test::PostCapture;
using qor::test::TempFolder;

// Opens text windows from files and from a message buffer, then reads back their text, title and
// dirty flag. The fixture turns the temporary folder into a path number, which the tests pass to
// vov_openfile with a bare file name, while vov_binbuf takes its buffer directly. text_of asks a
// window for its text and treats a null reply as empty. Each test frees the windows it gets.
std::string text_of(object *w) {
    auto *text = reinterpret_cast<const char *>(object_method(w, gensym("gettext")));
    return text ? text : "";
}

class TextWindowOpen : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running with path still at 0.
        ASSERT_EQ(path_frompathname((folder.dir + "/").c_str(), &path, nullptr), 0);
    }
    TempFolder folder{"qor_text_window_open"};
    int16_t path = 0;
};

TEST_F(TextWindowOpen, AFileOpensAsItsTextUnderItsName) {
    struct Case {
        const char *name;
        std::string bytes;
        const char *text; // null: nothing opens, and an error names the file
    };
    // The three leading bytes of bom.txt are a UTF-8 byte order mark and must not reach the text.
    // An empty file still opens a window. binary.dat is built with an explicit length because its
    // first byte is zero, where a plain C string would end.
    const Case cases[] = {
        {"plain.txt", "two lines\nof text\n", "two lines\nof text\n"},
        {"notes.json", "{ \"notes\" : \"caf\xc3\xa9\" }", "{ \"notes\" : \"caf\xc3\xa9\" }"},
        {"bom.txt", "\xef\xbb\xbfmarked", "marked"},
        {"empty.txt", "", ""},
        {"binary.dat", std::string("\x00\x01\x02\xff\x00 binary", 11), nullptr},
    };
    for (const Case &c : cases) {
        folder.put(c.name, c.bytes);
        // A new capture for each case keeps an earlier file's error from satisfying this one's
        // check.
        PostCapture posts;
        object *w = vov_openfile(c.name, path);
        if (!c.text) {
            EXPECT_EQ(w, nullptr) << c.name;
            EXPECT_TRUE(posts.contains(std::string(c.name) + ": can't open as text",
                                       POST_KIND_ERROR))
                << c.name;
            continue;
        }
        ASSERT_NE(w, nullptr) << c.name;
        EXPECT_EQ(text_of(w), c.text) << c.name;
        EXPECT_EQ(object_attr_getsym(w, gensym("title")), gensym(c.name)) << c.name;
        // Filling the window from the file must not count as an edit.
        EXPECT_EQ(object_attr_getchar(w, gensym("dirty")), 0) << c.name;
        object_free(w);
    }
    PostCapture posts;
    EXPECT_EQ(vov_openfile("absent.txt", path), nullptr);
    EXPECT_TRUE(posts.contains("absent.txt: can't open as text", POST_KIND_ERROR));
    EXPECT_EQ(vov_openfile(nullptr, path), nullptr);
    EXPECT_EQ(vov_openfile("", path), nullptr);
}

TEST_F(TextWindowOpen, ABufferShowsItsAtomsAsText) {
    binbuf *b = binbuf_new();
    ASSERT_NE(b, nullptr);
    atom a[3];
    atom_setsym(a, gensym("hello"));
    atom_setlong(a + 1, 1);
    atom_setfloat(a + 2, 2.5);
    binbuf_insert(b, nullptr, 3, a);
    object *w = vov_binbuf(b, "words.qorb");
    ASSERT_NE(w, nullptr);
    // A search rather than an equality, so text around the three atoms doesn't matter.
    EXPECT_NE(text_of(w).find("hello 1 2.5"), std::string::npos) << text_of(w);
    EXPECT_EQ(object_attr_getsym(w, gensym("title")), gensym("words.qorb"));
    object_free(w);
    // The buffer still belongs to the test after vov_binbuf, so it is freed separately from the
    // window.
    freeobject(reinterpret_cast<object *>(b));
    EXPECT_EQ(vov_binbuf(nullptr, "none"), nullptr);
}

} // namespace
