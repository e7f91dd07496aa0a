/*
** tests/projects/project/project_document_test.cpp
** The project document: a golden project file read and written back key
** for key; what missing and mistyped keys leave; a search-path slot whose
** folder is missing kept and resolved once the folder exists; and a burst
** of edits written to the project file once, whole.
*/
#include "project_fixture.h"

#include "files/json/json_file.h"
#include "support/golden_documents.h"
#include "support/post_capture.h"
#include "support/test_paths.h"

#include "qor/attr.h"
#include "qor/dictionary.h"
#include "qor/sysmem.h"

#include <string>

namespace {

using namespace qor::test::projects;
using qor::project::ProjectRecord;

// Opens project documents from a temporary folder, then compares the record they leave, the
// messages they post, or the text written back. Machine-dependent paths go through replaced:
// @ROOT@ becomes the temporary folder before reading and is put back before comparing, so one
// golden file serves wherever the folder lies. Serialised text is taken from the live project
// through document_text, whereas the burst test looks at the file on disk, which changes only once
// settle has run the deferred write.
std::string replaced(std::string text, const std::string &from, const std::string &to) {
    // The search resumes behind the inserted text, so a replacement that contains the searched
    // text is not replaced again: "a" to "aa" in "ba" gives "baa", and the next search starts at
    // 3, the end.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Asks the project for its dictionary with "serialize" and turns that into JSON text. Both the
// dictionary and the text handle belong to this function and are freed here.
std::string document_text(object *p) {
    auto *d = static_cast<dictionary *>(object_method(p, gensym("serialize")));
    if (!d)
        return "";
    handle h = qor::json_dictionarytext(d);
    object_free(d);
    // The characters are copied before the handle is freed; without a handle the text is empty.
    std::string text = h ? std::string(*h) : std::string();
    if (h)
        sysmem_freehandle(h);
    return text;
}

class ProjectDocument : public ProjectFixture {};

TEST_F(ProjectDocument, AGoldenProjectFileIsReadAndWrittenBackKeyForKey) {
    const std::string golden = qor::test::golden_bytes(
        std::string(::qor::test::source_path("tests/projects/project/golden")) + "/Beat.qorproj");
    // The folders and files are made before the project opens. "Shared Sounds" lies beside the
    // project folder, not inside it.
    folder("Beat/patchers");
    folder("Beat/media");
    folder("Shared Sounds");
    put("Beat/patchers/main.qorpat", kEmptyPatcher);
    put("Beat/media/kick.wav", "RIFF");
    put("Beat/notes.txt", "notes");
    object *p = open("Beat", "Beat.qorproj", replaced(golden, "@ROOT@", temp.dir));
    ASSERT_NE(p, nullptr);
    // Work deferred by opening is run first, so the text shows the project at rest.
    settle();
    qor::test::expect_golden_document(replaced(document_text(p), temp.dir, "@ROOT@"), golden,
                                      "Beat.qorproj");
}

// Each document is reduced to one line of text, so a single comparison covers the kept values and
// the defaults. A value of the wrong shape is dropped whole: the three-number viewrect leaves 0 0
// 300 500, not 1 2 3 with a default height.
TEST_F(ProjectDocument, MissingAndMistypedKeysLeaveTheDefaults) {
    const struct Case {
        const char *document;
        const char *check;
    } cases[] = {
        {R"({ })", "readonly 1 devpath . browsertext  rect 0 0 300 500 items 0 organize 1"},
        {R"({ "readonly" : 0 })", "readonly 0 devpath . browsertext  rect 0 0 300 500 items 0 organize 1"},
        {R"({ "readonly" : 0, "viewrect" : [ 1, 2, 3 ], "contents" : [ 1, 2 ],
              "autoorganize" : "yes", "browsertext" : [ "a", "b" ] })",
         "readonly 0 devpath . browsertext  rect 0 0 300 500 items 0 organize 1"},
        {R"({ "readonly" : 0, "viewrect" : [ 10, 20, 400, 600 ], "autoorganize" : 0,
              "browsertext" : "drums" })",
         "readonly 0 devpath . browsertext drums rect 10 20 400 600 items 0 organize 0"},
        {R"({ "readonly" : 0, "searchpath" : { "0" : 5, "1" : "x" },
              "contents" : { "data" : [ "notes.txt" ], "media" : 3 } })",
         "readonly 0 devpath . browsertext  rect 0 0 300 500 items 0 organize 1"},
    };
    // Each case has its own folder and file, Song0/Song0.qorproj onwards, so no case meets the
    // project of an earlier one, which stays open until the end of the test.
    int n = 0;
    for (const Case &c : cases) {
        const std::string name = "Song" + std::to_string(n++);
        object *p = open(name, name + ".qorproj", c.document);
        ASSERT_NE(p, nullptr) << c.document;
        ProjectRecord *x = rec(p);
        char text[512];
        // The %g format prints 300.0 as "300", which is how the expected lines spell the
        // rectangle.
        std::snprintf(text, sizeof text,
                      "readonly %d devpath %s browsertext %s rect %g %g %g %g items %ld organize %d",
                      x->readonly, x->devpath->name, x->browsertext->name, x->rect[0], x->rect[1],
                      x->rect[2], x->rect[3], long(qor::project::item_count(x)), x->autoorganize);
        EXPECT_EQ(std::string(text), c.check) << c.document;
        // The last case shows that search path entries which are not dictionaries add no slot.
        EXPECT_EQ(x->slots->size(), 1u) << c.document; // its own folder alone
    }
}

TEST_F(ProjectDocument, ReadingWarnsOfRenamesNewerVersionsAndUnknownCategories) {
    // The capture starts before the project opens, because the messages are posted while the
    // document is read.
    qor::test::PostCapture posts;
    object *p = open("Beat", "Beat.qorproj",
                     R"({ "name" : "Old Beat", "version" : 2,
                          "contents" : { "Patchers" : { "main.qorpat" : { "kind" : "patcher" } },
                                         "sounds" : { "kick.wav" : { "kind" : "audiofile" } } } })");
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(posts.contains("project 'Old Beat' has been renamed to 'Beat'"));
    EXPECT_TRUE(posts.contains("project Old Beat created with a newer version of Qor"));
    EXPECT_TRUE(posts.contains("invalid category sounds in project Beat"));
    // Category names are matched without regard to case, so "Patchers" passes as "patchers".
    EXPECT_FALSE(posts.contains("invalid category Patchers"));
    // Both items are read all the same, the project keeps its name.
    EXPECT_EQ(qor::project::item_count(rec(p)), 2);
    EXPECT_EQ(rec(p)->name, gensym("Beat"));
    // A new project is an audio effect: the stored kind does not change it.
    EXPECT_EQ(object_attr_getlong(p, gensym("qdevtype")), 1);
}

// The stored path is relative to the project folder, so "../Later" from Beat means a folder beside
// Beat, which does not exist yet.
TEST_F(ProjectDocument, ASlotWhoseFolderIsMissingTakesItOnceMade) {
    object *p = open("Beat", "Beat.qorproj",
                     R"({ "searchpath" : { "0" : { "projectrelativepath" : "../Later",
                          "label" : "later", "recursive" : 0, "enabled" : 1,
                          "includeincollective" : 0 } } })");
    ASSERT_NE(p, nullptr);
    ProjectRecord *x = rec(p);
    ASSERT_EQ(x->slots->size(), 2u);
    symbol *path = nullptr;
    // The message counts slots from 1 while the vector counts from 0: slot 2 here is
    // (*x->slots)[1] below, and slot 1 is the project's own folder.
    object_method(p, gensym("pathslot_getpath"), reinterpret_cast<void *>(qlong(2)), &path);
    EXPECT_EQ(path, gensym("<none>"));
    // Not written while it has no folder.
    EXPECT_EQ(document_text(p).find("later"), std::string::npos);
    put("Later/sound.wav", "RIFF");
    // Making the folder is followed by a rebuild of the path cache, after which the slot holds the
    // folder's id.
    qor::project::pathcache_rebuild(x);
    object_method(p, gensym("pathslot_getpath"), reinterpret_cast<void *>(qlong(2)), &path);
    EXPECT_EQ((*x->slots)[1]->folder, folder("Later"));
    EXPECT_NE(std::string(path->name).find("/Later"), std::string::npos) << path->name;
    char name[PATH_CHARS_MAX] = "sound.wav";
    int16_t where = 0;
    // A result of 0 means found, and the file's folder comes back in where.
    EXPECT_EQ(project_object_locatefile(p, name, &where, nullptr, nullptr, 0, 0), 0);
    EXPECT_EQ(where, folder("Later"));
    EXPECT_NE(document_text(p).find("\"../Later\""), std::string::npos);
}

TEST_F(ProjectDocument, ABurstOfEditsIsWrittenOnceAndWhole) {
    // The key readonly is set to 0 explicitly, since a document without it leaves the project at
    // 1.
    object *p = open("Beat", "Beat.qorproj", R"({ "name" : "Beat", "readonly" : 0 })");
    ASSERT_NE(p, nullptr);
    // Writes left over from opening must be done before the text is taken, or they would be
    // mistaken for the edits.
    settle();
    const std::string before = temp.text("Beat/Beat.qorproj");
    for (int i = 0; i < 5; i++)
        object_attr_setsym(p, gensym("browsertext"), gensym(("take " + std::to_string(i)).c_str()));
    EXPECT_EQ(temp.text("Beat/Beat.qorproj"), before); // not yet: one deferred write
    settle();
    const std::string after = temp.text("Beat/Beat.qorproj");
    // The five edits run from "take 0" to "take 4"; the write takes the value at the time it runs,
    // so the last one is in the file.
    EXPECT_NE(after.find("\"take 4\""), std::string::npos);
    dictionary *d = qor::json_readdictionary_file("Beat.qorproj", folder("Beat"));
    ASSERT_NE(d, nullptr); // a whole document
    object_free(d);
    // Nothing else was waiting to be written.
    put("Beat/Beat.qorproj", "marker");
    // A write still queued would replace the marker here.
    settle();
    EXPECT_EQ(temp.text("Beat/Beat.qorproj"), "marker");
    // No temporary file is left beside it.
    size_t files = 0;
    for (const auto &e : std::filesystem::directory_iterator(temp.full("Beat")))
        files += e.is_regular_file() ? 1 : 0;
    // The one regular file is the project file itself.
    EXPECT_EQ(files, 1u);
}

} // namespace
