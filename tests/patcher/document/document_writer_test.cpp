// The document writer: the rows of the "patcher" dictionary in order with
// their conditions, "appversion", boxes oldest first and lines newest
// first, "dependency_cache" at top level only, and partial writes of
// marked boxes and lines.
#include "tests/patcher/document/document_fixture.h"

#include "patcher/editing/patcher_editing.h"
#include "patcher/lines/patcher_lines.h"
#include "patcher/patchers/patcher_extra.h"
#include "qor/attr.h"
#include "qor/class.h"

#include <algorithm>

namespace {

using namespace qor::test;

// Builds patchers in memory or from JSON, writes them, and compares the keys, their order and
// their values with what the document format expects. box_with makes boxes from a dictionary, as
// reading a document does, so the tests can join them with lines or pick some for a partial write.
// Where a row depends on a field, the test sets that field in the patcher's record and writes
// again. Several tests also load the written text and write it a second time, or put their own
// class in the place of one the writer calls.
class DocumentWriterTest : public DocumentTest {
protected:
    // A light box with that text, made by the document path.
    object *box_with(object *p, const char *text, const char *cls = "qortest_lightbox") {
        dictionary *d = keep(dictionary_sprintf("@qorclass %s @text %s", cls, text));
        atom a, made;
        atom_setobj(&a, d);
        // Starts as a null object, so the read below has a defined result even if newobject stores
        // nothing.
        atom_setobj(&made, nullptr);
        jpatcher_newobject(p, gensym("newobject"), 1, &a, &made);
        return static_cast<object *>(atom_getobj(&made));
    }
    static std::string id_of(object *box) { return reinterpret_cast<jbox *>(box)->b_id->name; }
};

TEST_F(DocumentWriterTest, EmptyPatcherWritesTheAlwaysRowsInOrder) {
    object *p = patcher();
    dictionary *doc = write(p);
    EXPECT_EQ(keys_of(doc), std::vector<std::string>{"patcher"});
    std::vector<std::string> expected = {
        "fileversion", "appversion", "classnamespace", "rect", "bglocked", "openinpresentation",
        "default_fontsize", "default_fontface", "default_fontname", "gridonopen", "gridsize",
        "gridsnaponopen", "objectsnaponopen", "statusbarvisible", "toolbarvisible",
        "lefttoolbarpinned", "toptoolbarpinned", "righttoolbarpinned", "bottomtoolbarpinned",
        "toolbars_unpinned_last_save", "tallnewobj", "boxanimatetime", "imprint",
        "enablehscroll", "enablevscroll", "devicewidth", "description", "digest", "tags",
        "subpatcher_template", "boxes", "lines", "dependency_cache", "autosave"};
    // The "style" row is expected just where the patcher has that attribute, and then directly
    // before "subpatcher_template".
    if (object_attr_get(p, gensym("style")))
        expected.insert(std::find(expected.begin(), expected.end(), "subpatcher_template"),
                        "style");
    dictionary *d = sub(doc, "patcher");
    EXPECT_EQ(keys_of(d), expected);
    // These rows are present even with nothing to list, as arrays of size 0.
    for (const char *key : {"boxes", "lines", "dependency_cache"}) {
        object *array = nullptr;
        ASSERT_EQ(dictionary_getatomarray(d, gensym(key), &array), QERR_NONE) << key;
        EXPECT_EQ(atomarray_getsize(reinterpret_cast<atomarray *>(array)), 0) << key;
    }
    EXPECT_EQ(jpatcher_appendtodictionary(p, nullptr), QERR_GENERIC);
}

TEST_F(DocumentWriterTest, AppversionComesFromThePackedVersion) {
    dictionary *d = keep(dictionary_new());
    ASSERT_EQ(jpatcher_appendappversiontodictionary(d), QERR_NONE);
    // Compared as text, so the order of the keys and the layout count as well as the numbers.
    EXPECT_EQ(to_json(sub(d, "appversion")),
              "{\n\t\"major\" : 8,\n\t\"minor\" : 1,\n\t\"revision\" : 2,\n"
              "\t\"architecture\" : \"x64\",\n\t\"modernui\" : 1\n}\n");
}

TEST_F(DocumentWriterTest, ConditionalRowsFollowTheirFields) {
    // "rect" is left out when "openrect" has both a position and a size, and "openrect" is left
    // out when it has neither. With one half set, as in {0, 0, 800, 600}, both rows are written,
    // because the reader takes the zero numbers from "rect".
    struct Case {
        double openrect[4];
        bool rect, open;
    } cases[] = {
        {{0, 0, 0, 0}, true, false},
        {{10, 20, 800, 600}, false, true},
        {{0, 0, 800, 600}, true, true},
        {{10, 20, 0, 0}, true, true},
    };
    for (const Case &c : cases) {
        object *p = patcher();
        std::copy(c.openrect, c.openrect + 4, record(p)->openrect);
        dictionary *d = sub(write(p), "patcher");
        EXPECT_EQ(dictionary_hasentry(d, gensym("rect")) != 0, c.rect) << c.openrect[0];
        EXPECT_EQ(dictionary_hasentry(d, gensym("openrect")) != 0, c.open) << c.openrect[0];
    }
    object *p = patcher();
    dictionary *d = sub(write(p), "patcher");
    // The start value is one the writer does not produce here, so a missing entry cannot pass for
    // a real one.
    qlong v = -1;
    dictionary_getlong(d, gensym("gridonopen"), &v);
    EXPECT_EQ(v, 1);
    EXPECT_FALSE(dictionary_hasentry(d, gensym("showrootpatcherontab")));
    for (const char *key : {"helpsidebarclosed", "workspacedisabled", "isolateaudio", "title",
                            "globalpatchername", "visible", "dependencies"})
        EXPECT_FALSE(dictionary_hasentry(d, gensym(key))) << key;
    // Now the fields are moved off their defaults. The two grid switches go from 1 to 2 in the
    // document, and "showrootpatcherontab", absent while it has its default, appears once it is 0.
    jpatcher *x = record(p);
    x->gridonopen = x->gridsnaponopen = 1;
    x->showrootpatcherontab = 0;
    x->workspacedisabled = 1;
    x->title = gensym("Mine");
    d = sub(write(p), "patcher");
    for (const char *key : {"gridonopen", "gridsnaponopen"}) {
        dictionary_getlong(d, gensym(key), &v);
        EXPECT_EQ(v, 2) << key;
    }
    // v still holds 2 from the loop, so it is reset before the next lookup.
    v = -1;
    dictionary_getlong(d, gensym("showrootpatcherontab"), &v);
    EXPECT_EQ(v, 0);
    EXPECT_TRUE(dictionary_hasentry(d, gensym("workspacedisabled")));
    EXPECT_EQ(sym_of(d, "title"), "Mine");
}

// Snippet tags fill the empty row of their own key, which keeps its place,
// so a second save writes the same text.
TEST_F(DocumentWriterTest, SnippetTextFillsItsRowInPlace) {
    object *p = load(json(R"({"patcher": {"snippetinfo": {"tags": "t", "description": ""}}})"));
    dictionary *d = sub(write(p), "patcher");
    EXPECT_EQ(sym_of(d, "tags"), "t");
    EXPECT_EQ(sym_of(d, "description"), "");
    std::vector<std::string> keys = keys_of(d);
    // The empty "tags" row exists before the snippet text is written. Filling it keeps it ahead of
    // "boxes", whereas deleting and appending it would move it to the end.
    EXPECT_LT(std::find(keys.begin(), keys.end(), "tags") - keys.begin(),
              std::find(keys.begin(), keys.end(), "boxes") - keys.begin());
    ASSERT_GE(keys.size(), 2u);
    EXPECT_EQ(keys[keys.size() - 2], "snippetinfo") << "last but the snapshot list's row";
    EXPECT_EQ(keys.back(), "autosave");
    const std::string once = to_json(write(p));
    EXPECT_EQ(to_json(write(load(json(once)))), once);
}

TEST_F(DocumentWriterTest, BoxesOldestFirstLinesNewestFirst) {
    object *p = patcher();
    object *a = box_with(p, "A"), *b = box_with(p, "B"), *c = box_with(p, "C");
    jpatchline_new(p, a, 0, b, 0);
    jpatchline_new(p, b, 0, c, 0);
    dictionary *d = sub(write(p), "patcher");
    std::vector<std::string> texts;
    for (dictionary *box : items(d, "boxes", "box"))
        texts.push_back(sym_of(box, "text"));
    EXPECT_EQ(texts, (std::vector<std::string>{"A", "B", "C"}));
    std::vector<std::string> sources;
    for (dictionary *line : items(d, "lines", "patchline")) {
        qlong n = 0;
        atom *v = nullptr;
        dictionary_getatoms(line, gensym("source"), &n, &v);
        // The first atom of "source" is the box's id and the outlet follows it. With no atoms v is
        // still null and must not be read.
        sources.push_back(n ? atom_getsym(v)->name : "");
    }
    // The line from B was made last and is written first.
    EXPECT_EQ(sources, (std::vector<std::string>{id_of(b), id_of(a)}));
}

TEST_F(DocumentWriterTest, PartialWritesTakeOnlyTheGivenItemsAndKeepOuterMarks) {
    object *p = patcher();
    object *a = box_with(p, "A"), *b = box_with(p, "B"), *c = box_with(p, "C");
    object *ab = jpatchline_new(p, a, 0, b, 0);
    jpatchline_new(p, b, 0, c, 0);
    // An outer marking level stays as it was.
    jpatcher_box_pushtemp(p);
    atom outer;
    atom_setobj(&outer, b);
    jpatcher_box_marktemp(p, 1, &outer);
    atom chosen[2];
    // Given as C, A but expected back as A, C: the arguments choose the boxes, while the patcher's
    // own order decides how they are written.
    atom_setobj(chosen, c);
    atom_setobj(chosen + 1, a);
    dictionary *d = keep(dictionary_new());
    ASSERT_EQ(jpatcher_appendboxestodictionary(p, d, 2, chosen), QERR_NONE);
    EXPECT_TRUE(jpatcher_box_checktemp(p, b));
    EXPECT_FALSE(jpatcher_box_checktemp(p, a));
    // Undoes the outer level, so the patcher is left without marks before the lines are written.
    jpatcher_box_cleartemp(p);
    jpatcher_box_poptemp(p);
    std::vector<std::string> texts;
    for (dictionary *box : items(d, "boxes", "box"))
        texts.push_back(sym_of(box, "text"));
    EXPECT_EQ(texts, (std::vector<std::string>{"A", "C"}));
    atom line;
    atom_setobj(&line, ab);
    // B is not among the boxes in d, yet the line from A to B is written with B's id: choosing
    // lines does not depend on which boxes were chosen.
    ASSERT_EQ(jpatcher_appendlinestodictionary(p, d, 1, &line), QERR_NONE);
    auto lines = items(d, "lines", "patchline");
    ASSERT_EQ(lines.size(), 1u);
    qlong n = 0;
    atom *v = nullptr;
    dictionary_getatoms(lines[0], gensym("destination"), &n, &v);
    EXPECT_EQ(atom_getsym(v)->name, id_of(b));
}

TEST_F(DocumentWriterTest, DependencyCacheListsEachExternalClassOnceAtTopLevelOnly) {
    // A separate class name, because light_box_class keeps its classes for the whole process and
    // the path set below stays with the class. The plain light box must remain without one.
    qorclass *ext = light_box_class("qortest_externalbox");
    ASSERT_NE(ext, nullptr);
    class_setpath(ext, -7); // as if loaded from a file
    dictionary *doc = json(R"({"patcher": {"boxes": [
        {"box": {"qorclass": "qortest_externalbox", "text": "one"}},
        {"box": {"qorclass": "qortest_lightbox", "text": "inner", "patcher": {"boxes": [
            {"box": {"qorclass": "qortest_externalbox", "text": "two"}}]}}}]}})");
    object *p = load(doc);
    dictionary *d = sub(write(p), "patcher");
    qlong n = 0;
    atom *v = nullptr;
    ASSERT_EQ(dictionary_getatoms(d, gensym("dependency_cache"), &n, &v), QERR_NONE);
    // The class occurs twice, at top level and inside the subpatcher, so one entry shows both that
    // nested boxes are searched and that repeats are dropped.
    ASSERT_EQ(n, 1);
    auto *entry = static_cast<dictionary *>(atom_getobj(v));
    EXPECT_EQ(keys_of(entry), (std::vector<std::string>{"name", "type"}));
    // The file name is made from the class name with ".wqo" added.
    EXPECT_EQ(sym_of(entry, "name"), "qortest_externalbox.wqo");
    EXPECT_EQ(sym_of(entry, "type"), "iLaX");
    dictionary *inner = sub(items(d, "boxes", "box")[1], "patcher");
    ASSERT_NE(inner, nullptr);
    EXPECT_FALSE(dictionary_hasentry(inner, gensym("dependency_cache")));
    EXPECT_EQ(items(inner, "boxes", "box").size(), 1u);
}

} // namespace

// The snapshot list writes its own entries, after the top-level rows and
// before the styles.
namespace {

// Adds two entries, so the test can see that they stay together and where in the document they
// land.
void *snapshots_append(object *, dictionary *d) {
    dictionary_appendlong(d, gensym("autosave"), 1);
    dictionary_appendsym(d, gensym("snapshot"), gensym("kept"));
    return nullptr;
}

} // namespace

TEST_F(DocumentWriterTest, SnapshotListWritesItsEntriesInTheirRow) {
    static qorclass *c = [] {
        qorclass *k = class_new("qortest_snapshots", nullptr, nullptr, sizeof(object), nullptr, 0);
        class_addmethod(k, reinterpret_cast<method>(snapshots_append), "appendtodictionary",
                        ATOM_CANT, 0);
        return k;
    }();
    object *p = patcher();
    EXPECT_EQ(keys_of(sub(write(p), "patcher")).back(), "autosave")
        << "the patcher's own list writes its switch";
    auto *list = static_cast<object *>(object_alloc(c));
    jpatcher_extra *extra = record(p)->p_extra;
    ASSERT_NE(extra, nullptr);
    object *own = extra->snapshotlist;
    extra->snapshotlist = list;
    std::vector<std::string> keys = keys_of(sub(write(p), "patcher"));
    // The patcher gets its own list back before the substitute is freed. Otherwise it would go on
    // pointing at freed memory.
    extra->snapshotlist = own;
    object_free(list);
    auto at = [&](const char *key) {
        return std::find(keys.begin(), keys.end(), key) - keys.begin();
    };
    // The substitute's two entries stand side by side in the order it wrote them, and after the
    // dependency row.
    EXPECT_EQ(at("autosave") + 1, at("snapshot"));
    EXPECT_GT(at("autosave"), at("dependency_cache"));
}
