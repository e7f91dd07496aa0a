// Snippets: the information of a patcher's boxes (classes, tags in their
// fixed order, description, kind by name space, the stock picture), which
// patchers take a dragged snippet and the answer kept between questions,
// a drop undone and redone, finding snippets in the index, the read-only
// rule, and a snippet patcher written twice telling the file browser
// twice.
#include "browser/collections/collection_fixture.h"
#include "tests/browser/categories/video_extension_standin.h"

#include "patcher/controller/edit_fixture.h"
#include "files/files_entries.h"

#include "browser/index/content_index.h"
#include "browser/index/qordb.h"
#include "browser/snippets/snippet_internal.h"
#include "browser/snippets/snippets.h"
#include "midiaudio/midiaudio_entries.h"
#include "patcher/document/patcher_document.h"
#include "patcher/dragdrop/dragdrop_hooks.h"
#include "patcherview/dragdrop/drag_items.h"
#include "patcherview/dragdrop/jdrag_record.h"
#include "support/headless_view.h"
#include "support/object_box.h"
#include "support/post_capture.h"
#include "support/scoped_env.h"

#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/attrprops.h"
#include "qor/jbox.h"
#include "qor/obex.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/dictionaryfile.h"
#include "qor/jdrag.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/path.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace qor::test::snippets {
namespace {

using collections::folder_id;

// Plain object classes under the names the rules test.
void *plain_new(symbol *s, qlong, atom *) {
    qorclass *c = class_findbyname(gensym("box"), s);
    return c ? object_alloc(c) : nullptr;
}

void named_classes() {
    // The initialiser of a static local runs once per process, so every fixture may call this
    // function and the classes are still registered a single time.
    static const bool made = [] {
        // This folder's one "wug.movie" is the video tests' stand-in,
        // whichever test runs first: a class name is registered once.
        video::bind();
        for (const char *name : {"metro", "cycle~", "wug.gl.slab", "wug.movie", "jsui", "live.dial",
                                 "wqjnative"}) {
            // A name that is already registered is left alone, since another test in the same
            // program may have brought its own class.
            if (class_findbyname(gensym("box"), gensym(name)))
                continue;
            // The size is that of a bare object: these classes have no fields, because the snippet
            // rules look at their names.
            qorclass *c = class_new(name, M(plain_new), nullptr, sizeof(object), nullptr,
                                    ATOM_GIMME, 0);
            class_register(gensym("box"), c);
        }
        noteout_initclass();
        return true;
    }();
    (void)made;
}

std::string info_text(dictionary *d, const char *key) {
    const char *t = nullptr;
    symbol *s = nullptr;
    if (dictionary_getstring(d, gensym(key), &t) == QERR_NONE && t)
        return t;
    if (dictionary_getsym(d, gensym(key), &s) == QERR_NONE && s)
        return s->name;
    return "<none>";
}

class SnippetInfo : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        named_classes();
    }
    // Makes a patcher with the given boxes and fills its snippet information. A caller may pass a
    // dictionary that already has entries, to see which of them survive; otherwise a new one is
    // made. Either way the caller releases what is returned. The checks are EXPECT because ASSERT
    // cannot be used in a function that returns a value.
    dictionary *info_of(std::initializer_list<const char *> boxes, const char *space = nullptr,
                        dictionary *info = nullptr) {
        object *p = patcher();
        // The name space is set before any box is made and stays untouched when none is given.
        if (space)
            object_attr_setsym(p, gensym("classnamespace"), gensym(space));
        for (const char *text : boxes)
            EXPECT_NE(make_object_box(p, text), nullptr) << text;
        if (!info)
            info = dictionary_new();
        EXPECT_EQ(jpatcher_getsnippetinfo(p, nullptr, info, 0, nullptr), QERR_NONE);
        return info;
    }
};

// Each case makes its boxes in the listed order and reads the information back. Two metro boxes
// give the name once but count as two objects. In the four-box case the tags follow neither the
// order of making nor its reverse, which shows that their order comes from the rules.
TEST_F(SnippetInfo, ClassesTagsAndDescriptionOfTheBoxes) {
    const struct {
        std::vector<const char *> boxes;
        const char *objects, *tags, *count;
    } cases[] = {
        {{"metro"}, "metro", "", "containing 1 object"},
        // Newest first; the tags keep the rules' order whatever the boxes'.
        {{"wug.gl.slab", "cycle~", "noteout"}, "noteout, cycle~, wug.gl.slab", "midi, audio, opengl",
         "containing 3 objects"},
        {{"metro", "metro"}, "metro", "", "containing 2 objects"},
        {{"wug.movie", "jsui", "live.dial", "wqjnative"}, "wqjnative, live.dial, jsui, wug.movie",
         "javascript, java, video, q4l", "containing 4 objects"},
        {{}, "", "", "0 x 0, containing 0 objects"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.objects);
        object *p = patcher();
        for (const char *text : c.boxes)
            ASSERT_NE(make_object_box(p, text), nullptr) << text;
        dictionary *info = dictionary_new();
        ASSERT_EQ(jpatcher_getsnippetinfo(p, nullptr, info, 0, nullptr), QERR_NONE);
        EXPECT_EQ(info_text(info, "objects"), c.objects);
        EXPECT_EQ(info_text(info, "tags"), c.tags);
        EXPECT_NE(info_text(info, "description").find(c.count), std::string::npos)
            << info_text(info, "description");
        // With a start position of 0, rfind can match only at the beginning, so this tests a
        // prefix and leaves the rest of the name open.
        EXPECT_EQ(info_text(info, "name").rfind("Untitled Snippet (from ", 0), 0u);
        // No view: the stock picture, a PNG.
        EXPECT_EQ(info_text(info, "image"), qor::snippets::stock_image());
        object_free(info);
    }
    EXPECT_EQ(qor::snippets::stock_image().rfind("iVBORw0KGgo", 0), 0u);
}

// The "yez" tag comes from an attribute an object has of its own, however
// many objects of its class have none: the last of several boxes, given
// it after the others were made, and gone again once deleted.
TEST_F(SnippetInfo, AnObjectsOwnYezAttributeTagsTheSnippet) {
    // Three boxes of one class, so the class name cannot decide the tag. The loop leaves the last
    // one in "last", the one that will differ.
    object *p = patcher();
    object *last = nullptr;
    for (int i = 0; i < 3; i++)
        ASSERT_NE(last = make_object_box(p, "metro"), nullptr);
    // The attribute goes on the object inside the box, not on the box itself.
    object *held = jbox_get_object(last);
    // Asks for the information anew on every call, into an empty dictionary, so no tag from an
    // earlier question can linger.
    auto tags = [&] {
        dictionary *info = dictionary_new();
        EXPECT_EQ(jpatcher_getsnippetinfo(p, nullptr, info, 0, nullptr), QERR_NONE);
        const std::string out = info_text(info, "tags");
        object_free(info);
        return out;
    };
    // The starting point: without the attribute the three boxes give no tag, so the tag that
    // follows can come only from the attribute.
    EXPECT_EQ(tags(), "");
    ASSERT_EQ(object_addattr_parse(held, gensym("yez"), gensym("long"), 0, "1"), QERR_NONE);
    EXPECT_EQ(tags(), "yez");
    ASSERT_EQ(object_deleteattr(held, gensym("yez")), QERR_NONE);
    EXPECT_EQ(tags(), "");
}

// The name space decides type and tag together. The plain "box" space clears a type that was
// written before, the known others replace it, and an unknown one leaves it alone and posts an
// error.
TEST_F(SnippetInfo, TheKindFollowsTheNameSpaceAndWrittenTextsAreKept) {
    const struct {
        const char *space, *type, *tags;
        bool error;
    } cases[] = {
        {"box", "<none>", "", false},
        {"dsp.yez", "yezaudio", "yezaudio", false},
        {"wug.yez", "yezplivet", "yezplivet", false},
        {"welk", "welk", "welk", false},
        {"elsewhere", "kept", "", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.space);
        dictionary *info = dictionary_new();
        dictionary_appendsym(info, gensym("type"), gensym("kept"));
        // The capture starts before the information is asked for, and anew for each case, so a
        // message from another name space cannot count here.
        PostCapture posts;
        info = info_of({"metro"}, c.space, info);
        EXPECT_EQ(info_text(info, "type"), c.type);
        EXPECT_EQ(info_text(info, "tags"), c.tags);
        EXPECT_EQ(posts.contains("unknown class name space elsewhere"), c.error);
        object_free(info);
    }
    // Name, tags and description written beforehand are respected, though cycle~ would bring the
    // tag audio. The object list is still worked out from the boxes.
    dictionary *written = dictionary_new();
    dictionary_appendstring(written, gensym("name"), "Mine");
    dictionary_appendstring(written, gensym("tags"), "my tags");
    dictionary_appendstring(written, gensym("description"), "my words");
    written = info_of({"cycle~"}, nullptr, written);
    EXPECT_EQ(info_text(written, "name"), "Mine");
    EXPECT_EQ(info_text(written, "tags"), "my tags");
    EXPECT_EQ(info_text(written, "description"), "my words");
    EXPECT_EQ(info_text(written, "objects"), "cycle~");
    object_free(written);
}

// Snippet files and patchers of each name space, with a drag of one file.
class SnippetDrag : public EditTest {
protected:
    // The file format and drag classes have to exist before a test builds a drag descriptor, and
    // the box classes before one pastes metro.
    void SetUp() override {
        EditTest::SetUp();
        fileformat_init();
        jdrag_initclass();
        named_classes();
    }
    // Writes a small snippet file and returns its full path. Without a type the snippet
    // information is present but empty, which is not the same as having none. By default it holds
    // two metro boxes, the number the drop test counts. A second call with the same file name
    // replaces the contents.
    std::string snippet(const char *file, const char *type,
                        const char *boxes = R"([{"box": {"qorclass": "newobj", "text": "metro",
                            "patching_rect": [100.0, 100.0, 50.0, 20.0], "id": "obj-1"}},
                            {"box": {"qorclass": "newobj", "text": "metro",
                            "patching_rect": [100.0, 150.0, 50.0, 20.0], "id": "obj-2"}}])") {
        std::string info = type ? std::string(R"({"type": ")") + type + "\"}" : "{}";
        folder.put(file, std::string(R"({"patcher": {"snippetinfo": )") + info +
                             R"(, "boxes": )" + boxes + R"(, "lines": []}})");
        return folder.full(file);
    }
    // The one shared descriptor, emptied and given one file item.
    object *drag_of(const std::string &path) {
        // The descriptor is shared, so a further call empties what an earlier one returned. The
        // tests therefore use each result within the expression that asked for it and do not
        // release it.
        _jdrag *d = jdrag_new();
        qor::jdrag_append(d, qor::filedrag_new(nullptr, gensym(path.c_str()), gensym("snippetfile")),
                          nullptr, 0);
        return &d->ob;
    }
    // Makes a patcher of the given name space; null leaves the patcher's own setting.
    object *patcher_in(const char *space) {
        object *p = patcher();
        if (space)
            object_attr_setsym(p, gensym("classnamespace"), gensym(space));
        return p;
    }
    MessageThreadForTest message_thread;
    TempFolder folder{"qor_snippet_drag"};
    // Members are built in the order they are declared, and home_env reads home.dir, so the folder
    // must be declared first. In reverse order at the end, the environment entry is undone while
    // the folder still exists.
    TempFolder home{"qor_snippet_home"};
    ScopedEnv home_env{"HOME", home.dir};
};

// Every kind of patcher is asked about every type of snippet. Plain and welk patchers take both
// untyped and welk snippets, the two yez spaces take just their own type, and a type nobody knows
// is refused everywhere.
TEST_F(SnippetDrag, EachKindOfPatcherTakesItsOwnSnippets) {
    const char *types[] = {nullptr, "yezaudio", "yezplivet", "welk", "yezsomething"};
    const char *spaces[] = {"box", "dsp.yez", "wug.yez", "welk"};
    // Rows: the patcher's name space; columns: the snippet's type.
    const qlong taken[4][5] = {
        {1, 0, 0, 1, 0},
        {0, 1, 0, 0, 0},
        {0, 0, 1, 0, 0},
        {1, 0, 0, 1, 0},
    };
    std::vector<std::string> files;
    // The files are numbered like the types, so index t names the same kind in files, in types and
    // in the columns of the table.
    for (int t = 0; t < 5; t++)
        files.push_back(snippet(("s" + std::to_string(t) + ".qorsnip").c_str(), types[t]));
    for (int s = 0; s < 4; s++) {
        object *p = patcher_in(spaces[s]);
        for (int t = 0; t < 5; t++)
            EXPECT_EQ(jpatcher_wantsdrag_snippet(p, drag_of(files[size_t(t)])), taken[s][t])
                << spaces[s] << " with " << (types[t] ? types[t] : "no type");
    }
    // Three files that give no snippet: a patcher without snippet information, a text that is not
    // JSON, and a file that does not exist. Each is answered with 0 and not with an error.
    folder.put("plain.qorsnip", R"({"patcher": {"boxes": []}})");
    folder.put("broken.qorsnip", "{ not json");
    object *p = patcher_in("box");
    for (const char *file : {"plain.qorsnip", "broken.qorsnip", "missing.qorsnip"})
        EXPECT_EQ(jpatcher_wantsdrag_snippet(p, drag_of(folder.full(file))), 0) << file;
}

// The kept answer belongs to a patcher, a file and the file's date together. Each step below
// changes one of them and uses a snippet whose type would give the opposite answer, so it is
// visible whether the file was read again.
TEST_F(SnippetDrag, TheAnswerIsKeptForOnePatcherAndOneUnchangedFile) {
    const std::string file = snippet("kept.qorsnip", nullptr);
    object *p = patcher_in("box");
    ASSERT_EQ(jpatcher_wantsdrag_snippet(p, drag_of(file)), 1);
    // Written as another kind but with its old date: the kept answer,
    // without reading the file again.
    const int16_t where = folder_id(folder.dir);
    // The date is read before the file is rewritten, because writing moves it and the old value
    // could not be recovered afterwards.
    uint64_t date = 0;
    ASSERT_EQ(path_getfilemoddate("kept.qorsnip", where, &date), QERR_NONE);
    snippet("kept.qorsnip", "yezaudio");
    ASSERT_EQ(path_setfilemoddate("kept.qorsnip", where, date), QERR_NONE);
    EXPECT_EQ(jpatcher_wantsdrag_snippet(p, drag_of(file)), 1);
    // Its date moves: read again.
    ASSERT_EQ(path_setfilemoddate("kept.qorsnip", where, date + 10), QERR_NONE);
    EXPECT_EQ(jpatcher_wantsdrag_snippet(p, drag_of(file)), 0);
    // Another patcher, even one made where a freed one was, is asked anew.
    object *audio = patcher_in("dsp.yez");
    EXPECT_EQ(jpatcher_wantsdrag_snippet(audio, drag_of(file)), 1);
    // Releasing this patcher may let the next one take its address. If the address alone
    // identified a patcher, the answer 1 kept for the audio patcher would come back for the plain
    // one, where 0 is expected.
    free_now(audio);
    object *plain = patcher_in("box");
    EXPECT_EQ(jpatcher_wantsdrag_snippet(plain, drag_of(file)), 0);
}

// Dropping the two-box file must add one step to the undo history, not one for each box, so a
// single undo removes both and a single redo brings both back.
TEST_F(SnippetDrag, ADropPastesTheBoxesAsOneEditUndoneAndRedone) {
    const std::string file = snippet("two.qorsnip", nullptr);
    object *p = patcher_in("box");
    object *v = least_view(p);
    // Both counts are taken before the drop, so the checks measure what it added whatever the
    // patcher held already.
    const size_t before = boxcount(p), undo_steps = steps(p);
    jpatcher_snippet_do_drop(p, v, file.c_str(), 40, 60);
    ASSERT_EQ(boxcount(p), before + 2);
    EXPECT_EQ(steps(p), undo_steps + 1);
    object *c = controller_of(p);
    ASSERT_EQ(jpatchercontroller_undo(c), QERR_NONE);
    EXPECT_EQ(boxcount(p), before);
    ASSERT_EQ(jpatchercontroller_redo(c), QERR_NONE);
    EXPECT_EQ(boxcount(p), before + 2);

    // An item without a folder names no file this drop pastes.
    jpatcher_snippet_drop(p, drag_of("two.qorsnip"), 0, v, "two.qorsnip");
    EXPECT_EQ(boxcount(p), before + 2);
    // With the full path the same file is pasted. The redo had left two boxes more than at the
    // start, so the total is now four more.
    jpatcher_snippet_drop(p, drag_of(file), 0, v, file.c_str());
    EXPECT_EQ(boxcount(p), before + 4);
    // The URL handler does not claim a dragged snippet, so the two kinds of drop do not compete
    // for it.
    EXPECT_EQ(jpatcher_wantsdrag_url(p, drag_of(file), 0, nullptr), 0);
}

// Goes through the refusals first, then a save that works, and reads the written file back. The
// refusals come in an order where each has its own cause: nothing selected, an unusable name, and
// no Documents folder.
TEST_F(SnippetDrag, TheSelectionSavedUnderATypedNameInTheUsersFolder) {
    object *p = patcher_in("box");
    object *v = least_view(p);
    object *a = make_object_box(p, "metro"), *b = make_object_box(p, "cycle~");
    make_object_box(p, "noteout"); // not selected
    // The starting value 7 is neither the failure value nor the one for success, so finding -1
    // afterwards proves that the function wrote it.
    qlong id = 7;
    PostCapture posts;
    EXPECT_EQ(patcherview_savesnippetwithname(v, "nothing", 0, &id), QERR_GENERIC);
    EXPECT_EQ(id, -1);
    // The selection is set through the view's attribute as two object atoms. The third box is left
    // out so that the saved file shows whether only selected boxes were written.
    atom selected[2];
    atom_setobj(selected, a);
    atom_setobj(selected + 1, b);
    object_attr_setvalueof(v, gensym("selectedboxes"), 2, selected);
    // A name is refused if it would lead out of the folder or into another one, or if it is empty.
    // The id is reset each time, so an earlier -1 cannot pass for a new one.
    for (const char *refused : {"../up", "a/b", ""}) {
        id = 7;
        EXPECT_EQ(patcherview_savesnippetwithname(v, refused, 0, &id), QERR_GENERIC) << refused;
        EXPECT_EQ(id, -1);
    }
    EXPECT_TRUE(posts.contains("snippet not saved"));
    // Without the user's Documents folder there is nowhere to save.
    EXPECT_EQ(patcherview_savesnippetwithname(v, "two boxes", 0, &id), QERR_GENERIC);
    // Only Documents is made here; the folders below it come from the save itself.
    std::filesystem::create_directories(home.full("Documents"));
    ASSERT_EQ(patcherview_savesnippetwithname(v, "two boxes", 0, &id), QERR_NONE);
    EXPECT_EQ(id, 0); // no index holds it
    const std::string file = home.full(std::string("Documents/") + path_userqorfoldername() +
                                       "/snippets/two boxes.qorsnip");
    ASSERT_TRUE(std::filesystem::exists(file));
    dictionary *d = nullptr;
    // Reading through snippet_getuserfolder also shows that it names the folder the file was just
    // written to.
    ASSERT_EQ(dictionary_read("two boxes.qorsnip", snippet_getuserfolder(), &d), QERR_NONE);
    object *inner = nullptr, *info = nullptr, *boxes = nullptr;
    ASSERT_EQ(dictionary_getdictionary(d, gensym("patcher"), &inner), QERR_NONE);
    auto *patcher_d = reinterpret_cast<dictionary *>(inner);
    ASSERT_EQ(dictionary_getdictionary(patcher_d, gensym("snippetinfo"), &info), QERR_NONE);
    EXPECT_EQ(info_text(reinterpret_cast<dictionary *>(info), "name"), "two boxes");
    // The two selected objects and no noteout. Here metro comes before cycle~, while the list for
    // a whole patcher in the tests above starts with the newest box.
    EXPECT_EQ(info_text(reinterpret_cast<dictionary *>(info), "objects"), "metro, cycle~");
    ASSERT_EQ(dictionary_getatomarray(patcher_d, gensym("boxes"), &boxes), QERR_NONE);
    EXPECT_EQ(atomarray_getsize(reinterpret_cast<atomarray *>(boxes)), 2);
    // Releasing the outer dictionary ends the use of inner, info and boxes as well, which were
    // only looked up in it.
    object_free(d);
    // What was saved is taken back by a patcher of its kind.
    EXPECT_EQ(jpatcher_wantsdrag_snippet(p, drag_of(file)), 1);
}

// The index's rows of snippets and the user's own folder.
class SnippetPlaces : public collections::CollectionPlaces {
protected:
    // The folders are created before a test asks for their ids, and the index is opened in the
    // temporary home so that every test starts with its own.
    void SetUp() override {
        CollectionPlaces::SetUp();
        ASSERT_TRUE(qor::index::open(home.full("contentindex.db")));
        std::filesystem::create_directories(user_snippets());
        std::filesystem::create_directories(home.full("factory/snippets"));
    }
    // The reverse of the set-up: the index is closed before the base class takes its places down.
    void TearDown() override {
        qor::index::close();
        CollectionPlaces::TearDown();
    }
    std::string user_snippets() const {
        return home.full(std::string("Documents/") + path_userqorfoldername() + "/snippets");
    }
    // Adds one snippet to the index. The folder is stored through index_path, the form the lookups
    // compare with, so a path written by hand might not be found.
    void row(const std::string &file, int16_t folder, const std::string &name) {
        ASSERT_EQ(qor::index::query_bound(
                      nullptr,
                      "INSERT INTO _things (_filename, _path, _kind, _name, _status) VALUES (?, ?,"
                      " 'snippetfile', ?, '')",
                      {db::BoundValue::of(file), db::BoundValue::of(qor::snippets::index_path(folder)),
                       db::BoundValue::of(name)}),
                  0);
    }
};

// Lookups by name and by id must lead to the same pair of file name and folder, and the writable
// rule depends on the folder alone.
TEST_F(SnippetPlaces, FoundByIdOrNameWithTheUsersFolderWritable) {
    const int16_t user = folder_id(user_snippets()), factory = folder_id(home.full("factory/snippets"));
    row("metro Example.qorsnip", factory, "metro Example");
    // The name contains both kinds of quotation marks, so it is found only if the lookup treats
    // them as part of the name.
    row("mine.qorsnip", user, "Mine \"quoted\" 'too'");
    row("gone.qorsnip", folder_id(home.dir), "Gone");
    std::filesystem::remove_all(home.full("gone.qorsnip"));

    char name[512];
    int16_t path = 0;
    dictionary *by_name = dictionary_new();
    dictionary_appendstring(by_name, gensym("name"), "Mine \"quoted\" 'too'");
    ASSERT_EQ(snippet_locate(by_name, name, &path), QERR_NONE);
    EXPECT_STREQ(name, "mine.qorsnip");
    EXPECT_EQ(path, user);
    object_free(by_name);
    // The id belongs to file name and folder together: the same file name in the user's folder
    // gives 0, the answer for "not in the index".
    const qlong id = snippet_file_to_dbid("metro Example.qorsnip", factory);
    EXPECT_GT(id, 0);
    EXPECT_EQ(snippet_file_to_dbid("metro Example.qorsnip", user), 0);
    dictionary *by_id = dictionary_new();
    dictionary_appendlong(by_id, gensym("id"), id);
    ASSERT_EQ(snippet_locate(by_id, name, &path), QERR_NONE);
    EXPECT_STREQ(name, "metro Example.qorsnip");
    EXPECT_EQ(path, factory);
    object_free(by_id);
    // Without a name or an id there is nothing to look for. The buffer and the path still hold the
    // previous result, so finding them empty shows that a failed lookup clears both.
    dictionary *nothing = dictionary_new();
    EXPECT_NE(snippet_locate(nothing, name, &path), QERR_NONE);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(path, 0);
    object_free(nothing);

    // The row "metro Example" is what makes metro count as having a snippet. An empty object name
    // must not match every row.
    EXPECT_TRUE(snippet_exists_forobjectname("metro"));
    EXPECT_FALSE(snippet_exists_forobjectname("counter"));
    EXPECT_FALSE(snippet_exists_forobjectname(""));

    // A folder below the user's own is writable as well, while the factory folder is not.
    std::filesystem::create_directories(user_snippets() + "/deeper");
    EXPECT_EQ(snippet_getuserfolder(), user);
    EXPECT_FALSE(snippet_pathisreadonly(user));
    EXPECT_FALSE(snippet_pathisreadonly(folder_id(user_snippets() + "/deeper")));
    EXPECT_TRUE(snippet_pathisreadonly(factory));
}

// The file browser's stand-in: it keeps what "snippet_callback" brings.
struct Browser {
    // The object header has to be the first member, because the object functions treat a pointer
    // to this structure as a pointer to an object.
    object ob;
    // A pointer and not a vector, since object_alloc provides memory without running C++
    // constructors. The vector belongs to the test and must outlive this object.
    std::vector<std::string> *heard;
};
// Notes the message and the object list at once as a string of its own, so nothing depends on the
// dictionary after the call returns.
void *browser_callback(Browser *x, symbol *what, dictionary *info) {
    x->heard->push_back(std::string(what->name) + " " + info_text(info, "objects"));
    return nullptr;
}

// A patcher that has snippet information is written to a dictionary twice, with a box added in
// between. Each writing must refresh the objects, keep the typed tags and send one message.
TEST_F(SnippetInfo, ASnippetPatcherWrittenTwiceRefreshesItsInformationAndTellsEachTime) {
    // Registered once per process through a static local, as a class name cannot be registered
    // again when the test is repeated.
    static qorclass *c = [] {
        qorclass *k = class_new("snippet_test_browser", nullptr, nullptr, sizeof(Browser), nullptr, 0);
        // ATOM_CANT hands the arguments over unchecked, so the function's parameters must match
        // exactly what the sender passes.
        class_addmethod(k, M(browser_callback), "snippet_callback", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    std::vector<std::string> heard;
    auto *browser = static_cast<Browser *>(object_alloc(c));
    browser->heard = &heard;
    symbol *service = gensym("##velmoray_file##");
    object *saved = service->thing;
    service->thing = &browser->ob;

    // The snippet information in this dictionary is what makes the new patcher a snippet patcher.
    // It is passed as an object atom, and the dictionary is released once the patcher has been
    // made.
    dictionary *doc = dictionary_fromjson(R"({"snippetinfo": {"name": "S", "tags": "t"}})");
    atom a;
    atom_setobj(&a, doc);
    object *p = patcher(1, &a);
    object_free(doc);
    ASSERT_NE(p, nullptr);
    make_object_box(p, "metro");
    // The first round writes with metro alone and then adds cycle~, the second writes with both.
    // The empty name only ends the adding. The messages therefore list "metro" and then "cycle~,
    // metro", newest first.
    for (const char *next : {"cycle~", ""}) {
        dictionary *written = dictionary_new();
        ASSERT_EQ(jpatcher_appendtodictionary(p, written), QERR_NONE);
        object *inner = nullptr, *info = nullptr;
        ASSERT_EQ(dictionary_getdictionary(written, gensym("patcher"), &inner), QERR_NONE);
        ASSERT_EQ(dictionary_getdictionary(reinterpret_cast<dictionary *>(inner),
                                           gensym("snippetinfo"), &info),
                  QERR_NONE);
        EXPECT_EQ(info_text(reinterpret_cast<dictionary *>(info), "tags"), "t");
        object_free(written);
        if (next[0])
            make_object_box(p, next);
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"snippet_edited metro", "snippet_edited cycle~, metro"}));
    service->thing = saved;
    object_free(&browser->ob);
}

} // namespace
} // namespace qor::test::snippets
