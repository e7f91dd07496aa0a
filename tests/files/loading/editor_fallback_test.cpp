// A file opened as a document that is none is what the user asked to see:
// with the editor fallback the text editor opens it (a binary message
// buffer as its text) and nothing is made; without it, nothing is shown.
// A documentation page goes to the application's documentation viewer
// instead, never to the text editor.
#include "core/classes/class_record.h"
#include "files/loading/loading_hooks.h"
#include "patcher/patcher_entries.h"
#include "files/files_entries.h"
#include "qor/atom.h"
#include "qor/binbuf.h"
#include "qor/class.h"
#include "qor/loader.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"

#include "loading_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qor::test::PostCapture;
using qor::test::TempFolder;

constexpr uint32_t kJson = FOURCC('J', 'S', 'O', 'N');
constexpr uint32_t kText = FOURCC('T', 'E', 'X', 'T');
constexpr uint32_t kBinary = FOURCC('q', 'o', 'r', 'b');

// What the text editor was handed: "file <name>" or "buffer <name>: <text>".
std::vector<std::string> g_shown;

qlong open_file(const char *name, int16_t) {
    g_shown.push_back(std::string("file ") + name);
    return 0;
}

void show_buffer(binbuf *b, const char *name) {
    handle h = sysmem_newhandle(0);
    qlong size = 0;
    std::string text;
    if (h && binbuf_totext(b, h, &size) == QERR_NONE && size > 0)
        text.assign(*h, size_t(size));
    sysmem_freehandle(h);
    // The message's end, however the buffer writes it, is not the point.
    while (!text.empty() && std::string(";\r\n ").find(text.back()) != std::string::npos)
        text.pop_back();
    g_shown.push_back(std::string("buffer ") + name + ": " + text);
}

// Stands for the application object: notes the pages it is asked to show.
std::vector<std::string> g_pages;
qorclass *g_app_class = nullptr;

void app_showdoc(object *, symbol *, qlong argc, atom *argv) {
    if (argc > 0 && argv[0].a_type == ATOM_SYM)
        g_pages.push_back(argv[0].a_w.w_sym->name);
}

class EditorFallback : public qor::test::WithFormats {
protected:
    void SetUp() override {
        WithFormats::SetUp();
        jpatcher_api_init();
        ASSERT_EQ(path_frompathname((folder.dir + "/").c_str(), &path, nullptr), 0);
        saved = qor::loading_hooks();
        qor::loading_hooks().loadbang_patcher = nullptr;
        qor::loading_hooks().texteditor_openfile = open_file;
        qor::loading_hooks().texteditor_showbinbuf = show_buffer;
        g_shown.clear();
        g_pages.clear();
        if (!g_app_class) {
            g_app_class = class_new("ef_application", nullptr, nullptr, sizeof(object), nullptr, 0);
            class_addmethod(g_app_class, qor::as_method(app_showdoc), "showdoc",
                            ATOM_GIMME, 0);
        }
        app = static_cast<object *>(object_alloc(g_app_class));
        saved_app = gensym("qor")->thing;
        gensym("qor")->thing = app;
    }
    void TearDown() override {
        gensym("qor")->thing = saved_app;
        object_free(app);
        qor::loading_hooks() = saved;
        WithFormats::TearDown();
    }
    TempFolder folder{"qor_editor_fallback"};
    int16_t path = 0;
    qor::LoadingHooks saved{};
    object *app = nullptr;
    object *saved_app = nullptr;
};

TEST_F(EditorFallback, WhatIsNoDocumentOpensInTheTextEditorOnlyWhenAsked) {
    folder.put("notes.json", "{ \"notes\" : \"no document here\" }");
    folder.put("late.json", "{ \"pad\" : \"" + std::string(300, 'x') + "\", \"patcher\" : { } }");
    folder.put("plain.txt", "just some words 1 2 3\n");
    folder.put("empty.txt", "");
    binbuf *words = binbuf_new();
    ASSERT_NE(words, nullptr);
    atom a[3];
    atom_setsym(a, gensym("hello"));
    atom_setlong(a + 1, 1);
    atom_setlong(a + 2, 2);
    binbuf_insert(words, nullptr, 3, a);
    ASSERT_EQ(binbuf_write(words, "words.qorb", path, 1), QERR_NONE);
    freeobject(reinterpret_cast<object *>(words));

    struct Case {
        const char *name;
        uint32_t type;
        qlong editor;
        const char *shown; // what the text editor got; null: nothing
    };
    const Case cases[] = {
        {"notes.json", kJson, 1, "file notes.json"},
        {"late.json", kJson, 1, "file late.json"},
        {"plain.txt", kText, 1, "file plain.txt"},
        {"empty.txt", kText, 1, "file empty.txt"},
        {"words.qorb", kBinary, 1, "buffer words.qorb: hello 1 2"},
        {"notes.json", kJson, 0, nullptr},
        {"plain.txt", kText, 0, nullptr},
        {"words.qorb", kBinary, 0, nullptr},
        {"absent.txt", kText, 1, nullptr}, // nothing to read: nothing to show
    };
    for (const Case &c : cases) {
        g_shown.clear();
        PostCapture quiet;
        EXPECT_EQ(lowload_type(c.name, path, c.type, 0, nullptr, c.editor), nullptr) << c.name;
        const std::vector<std::string> expected =
            c.shown ? std::vector<std::string>{c.shown} : std::vector<std::string>{};
        EXPECT_EQ(g_shown, expected) << c.name << " editor " << c.editor;
    }
}

TEST_F(EditorFallback, OpeningAFileAsADocumentFallsBackButLoadingOneByNameDoesNot) {
    folder.put("readme.txt", "read me first\n");
    EXPECT_EQ(fileload("readme.txt", path), nullptr);
    EXPECT_EQ(g_shown, std::vector<std::string>{"file readme.txt"});
    g_shown.clear();
    EXPECT_EQ(primload("readme.txt", path), nullptr);
    EXPECT_TRUE(g_shown.empty());
    // A drop (the command line's opening) shown as text has opened the
    // file; one the editor could not show has not.
    g_shown.clear();
    EXPECT_EQ(dropload("readme.txt", path), 1);
    EXPECT_EQ(g_shown, std::vector<std::string>{"file readme.txt"});
    qor::loading_hooks().texteditor_openfile = [](const char *, int16_t) -> qlong { return -1; };
    EXPECT_EQ(dropload("readme.txt", path), 0);
    // Without a text editor the file is simply not shown.
    g_shown.clear();
    qor::loading_hooks().texteditor_openfile = nullptr;
    EXPECT_EQ(fileload("readme.txt", path), nullptr);
    EXPECT_TRUE(g_shown.empty());
}

TEST_F(EditorFallback, ADocumentationPageGoesToTheViewerNeverToTheEditor) {
    struct Case {
        const char *name;
        bool page;
    };
    const Case cases[] = {
        {"intro.qorref.xml", true},
        {"Lesson.QorTut.XML", true},
        {"tour.qorvig.xml", true},
        {"settings.xml", false},
        {"data.other.xml", false},
    };
    for (const Case &c : cases) {
        folder.put(c.name, "<page>words</page>\n");
        g_shown.clear();
        g_pages.clear();
        PostCapture quiet;
        EXPECT_EQ(lowload_type(c.name, path, kText, 0, nullptr, 1), nullptr) << c.name;
        if (c.page) {
            EXPECT_TRUE(g_shown.empty()) << c.name;
            // Named by its full path, in the program's own path style.
            ASSERT_EQ(g_pages.size(), 1u) << c.name;
            const std::string tail = folder.full(c.name);
            EXPECT_TRUE(g_pages[0].size() >= tail.size() &&
                        g_pages[0].compare(g_pages[0].size() - tail.size(), tail.size(), tail) == 0)
                << g_pages[0];
        } else {
            EXPECT_EQ(g_shown, std::vector<std::string>{std::string("file ") + c.name}) << c.name;
            EXPECT_TRUE(g_pages.empty()) << c.name;
        }
    }
}

} // namespace
