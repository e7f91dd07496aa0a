// The console's posting entry in its least form: rows reach the sink with
// their kind and object, the name a row shows for its object, and a
// dictionary posted as its text.
#include "qor/class.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "support/post_capture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using qor::test::PostCapture;

template <class F> method M(F *fn) {
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(fn));
}

struct Named {
    object ob;
    symbol *postname;
};

void named_postname(Named *x, symbol **name) { *name = x->postname; }

qorclass *named_class(const char *classname, bool answers) {
    qorclass *c = class_new(classname, nullptr, nullptr, sizeof(Named), nullptr, 0);
    if (answers)
        class_addmethod(c, M(named_postname), "postname", ATOM_CANT, 0);
    class_register(gensym("nobox"), c);
    return c;
}

TEST(ConsolePost, RowsShowTheirObjectsName) {
    auto *answering = static_cast<Named *>(object_alloc(named_class("console_named", true)));
    auto *silent = static_cast<Named *>(object_alloc(named_class("console_silent", false)));
    answering->postname = gensym("shown as this");
    object bogus{};
    EXPECT_EQ(postrow_refname(answering), gensym("shown as this"));
    EXPECT_EQ(postrow_refname(silent), gensym("console_silent"));
    EXPECT_EQ(postrow_refname(nullptr), gensym(""));
    EXPECT_EQ(postrow_refname(&bogus), gensym(""));

    PostCapture capture;
    object_poststring(answering, POST_KIND_WARNING, POST_FLAGS_FORMATTED, "row");
    object_poststring(nullptr, POST_KIND_POST, POST_FLAGS_FORMATTED, nullptr);
    auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].kind, POST_KIND_WARNING);
    EXPECT_EQ(lines[0].owner, &answering->ob);
    EXPECT_EQ(lines[0].text, "row");
    object_free(answering);
    object_free(silent);
}

// A JSON writer that answers a fixed text, standing in for the real one.
const char *g_written = nullptr;
bool g_no_writer = false; // set: none can be made
struct Writer {
    object ob;
    handle output;
};
void *writer_new() {
    return g_no_writer ? nullptr
                       : object_alloc(class_findbyname(gensym("nobox"), gensym("jsonwriter")));
}
void writer_free(Writer *w) {
    if (w->output)
        sysmem_freehandle(w->output);
}
void *writer_writedictionary(Writer *w, void *) {
    const qlong size = static_cast<qlong>(std::strlen(g_written)) + 1;
    w->output = sysmem_newhandle(size);
    std::memcpy(*w->output, g_written, static_cast<size_t>(size));
    return nullptr;
}
void *writer_getoutput(Writer *w, handle *out) {
    *out = w->output;
    return nullptr;
}
// The caller takes the text, as from the real writer.
void *writer_detachoutput(Writer *w, qlong) {
    w->output = nullptr;
    return nullptr;
}

TEST(ConsolePost, ADictionaryIsPostedAsItsText) {
    auto *d = reinterpret_cast<struct _dictionary *>(&g_written); // the writer never reads it
    // Registered before anything makes the real writer, which it stands in for.
    qorclass *c =
        class_new("jsonwriter", M(writer_new), M(writer_free), sizeof(Writer), nullptr, 0);
    class_addmethod(c, M(writer_writedictionary), "writedictionary", ATOM_CANT, 0);
    class_addmethod(c, M(writer_getoutput), "getoutput", ATOM_CANT, 0);
    class_addmethod(c, M(writer_detachoutput), "detachoutput", ATOM_CANT, 0);
    ASSERT_EQ(class_register(gensym("nobox"), c), QERR_NONE);

    PostCapture capture;
    g_no_writer = true;
    object_postdictionary(nullptr, d);
    g_no_writer = false;
    EXPECT_TRUE(capture.lines().empty()) << "no writer, no text";

    auto *x = static_cast<Named *>(object_alloc(named_class("console_dict_owner", false)));
    g_written = "{\r\t\"a\" : 1\r}\n \t\r";
    object_postdictionary(x, d);
    g_written = " \n ";
    object_postdictionary(x, d);
    auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 1u) << "an empty text posts nothing";
    EXPECT_EQ(lines[0].text, "{\n\t\"a\" : 1\n}");
    EXPECT_EQ(lines[0].kind, POST_KIND_POST);
    EXPECT_EQ(lines[0].owner, &x->ob);
    object_free(x);
}

} // namespace
