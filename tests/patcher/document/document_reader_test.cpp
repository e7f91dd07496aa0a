// The document reader and paste: settings applied in order, the version
// a document without "appversion" is read as, "gridonopen", the
// "openrect" overlay, pasting with renamed ids, lines whose ends are
// missing, the placeholder keeping a missing class's box, and legacy
// message text evaluated with "#P" bound.
#include "tests/patcher/document/document_fixture.h"

#include "patcher/patchers/patchers_hooks.h"
#include "support/post_capture.h"
#include "qor/patchline.h"
#include "qor/binbuf.h"
#include "qor/class.h"
#include "qor/linklist.h"

namespace {

using namespace qor::test;

// Checks what loading or pasting a document leaves behind. A test builds a dictionary from JSON
// text, loads or pastes it, then looks at the patcher's record, at the text the console received,
// or at what the writer makes of the patcher afterwards. Light boxes and the small classes defined
// here note what reaches them, because the document's version and the "#P" binding have to be seen
// while reading is under way. The light box log, the hooks, g_hub and symbol bindings are shared
// by the whole process, so tests that replace a hook or bind a symbol put it back before they end.
class DocumentReaderTest : public DocumentTest {};

TEST_F(DocumentReaderTest, WithoutAppversionTheDocumentReadsAsVersionFive) {
    // A light box whose text is "probe" logs the version and modernui values while it is being
    // made, which is how the test sees what holds during the load.
    dictionary *doc = json(R"({"patcher": {"boxes": [
        {"box": {"qorclass": "qortest_lightbox", "text": "probe"}}]}})");
    load(doc);
    EXPECT_EQ(light_log(), std::vector<std::string>{"version 5 modernui 0"});
    // Loading leaves the assumed "appversion" in the caller's own dictionary: the JSON above has
    // none, yet doc holds one afterwards.
    dictionary *v = sub(sub(doc, "patcher"), "appversion");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(sym_of(v, "architecture"), "x86");
    // The log keeps growing for the life of the process, so without this the next comparison would
    // find the version 5 entry in front of the new one.
    light_log().clear();
    load(json(R"({"patcher": {"appversion": {"major": 8, "modernui": 1}, "boxes": [
        {"box": {"qorclass": "qortest_lightbox", "text": "probe"}}]}})"));
    EXPECT_EQ(light_log(), std::vector<std::string>{"version 8 modernui 1"});
    // Outside a paste the program's own version answers.
    EXPECT_EQ(jpatcher_dictionary_version(), 8);
}

TEST_F(DocumentReaderTest, SettingsAreApplied) {
    struct Case {
        const char *grid;
        char on;
    } cases[] = {{"", 0}, {R"("gridonopen": 1, "gridsnaponopen": 1,)", 0},
                 {R"("gridonopen": 2, "gridsnaponopen": 2,)", 1}};
    // The document codes these switches as 1 for off and 2 for on, so a 1 must leave the field at
    // 0 and a 2 must set it to 1. The writer uses the same coding.
    for (const Case &c : cases) {
        object *p = load(json(std::string(R"({"patcher": {)") + c.grid + R"("fileversion": 1}})"));
        EXPECT_EQ(record(p)->gridonopen, c.on) << c.grid;
        EXPECT_EQ(record(p)->gridsnaponopen, c.on) << c.grid;
    }
    object *p = load(json(R"({"patcher": {"fileversion": 1, "classnamespace": "",
        "rect": [100.0, 50.0, 640.0, 480.0], "openrect": [0.0, 0.0, 800.0, 600.0],
        "default_fontname": "Courier", "default_fontsize": 10.0, "bglocked": 1,
        "gridsize": [8.0, 9.0], "title": "T", "showrootpatcherontab": 0,
        "toolbaradditions": ["a", "b"], "dependencies": [{"name": "x.txt", "type": "TEXT"}, 3]}})"));
    jpatcher *x = record(p);
    // "openrect" is laid over "rect" number by number, and a zero leaves the number below it: the
    // position stays 100, 50 from "rect", while the size becomes 800 by 600 instead of 640 by 480.
    EXPECT_EQ(std::vector<double>(x->defrect, x->defrect + 4),
              (std::vector<double>{100, 50, 800, 600}));
    EXPECT_EQ(x->classnamespace, gensym("box"));
    EXPECT_EQ(x->fontname, gensym("Courier"));
    EXPECT_EQ(x->fontsize, 10.0);
    EXPECT_EQ(x->bglocked, 1);
    EXPECT_EQ(x->gridsize[1], 9.0);
    EXPECT_EQ(x->title, gensym("T"));
    EXPECT_EQ(x->showrootpatcherontab, 0);
    ASSERT_NE(x->p_toolbaradditions, nullptr);
    EXPECT_EQ(linklist_getsize(x->p_toolbaradditions), 2);
    ASSERT_NE(x->p_dependencies, nullptr);
    // The list in the document has two elements, but the bare 3 is not a dictionary and is
    // skipped, which leaves one dependency.
    EXPECT_EQ(linklist_getsize(x->p_dependencies), 1);
    // What was read is written back.
    dictionary *d = sub(write(p), "patcher");
    EXPECT_EQ(sym_of(d, "title"), "T");
    EXPECT_TRUE(dictionary_hasentry(d, gensym("dependencies")));
    EXPECT_TRUE(dictionary_hasentry(d, gensym("toolbaradditions")));
}

// Stands in for the font lookup with fixed answers, so the expected sizes do not depend on the
// fonts installed. The 0.0 for other names means no ratio is known.
double half_ratio(symbol *name, double) { return name == gensym("Courier") ? 2.0 : 0.0; }

TEST_F(DocumentReaderTest, VersionZeroFontSizesAreConverted) {
    auto &hooks = qor::patchers_hooks();
    auto saved = hooks.font_heightratio;
    hooks.font_heightratio = half_ratio;
    // Without "fileversion" the document counts as version 0, and its size is multiplied by
    // 1.333333333333 and divided by the font's ratio: 9 becomes 12 / 2, about 6. With
    // "fileversion" 1 the 9 stays, and so it does for a font whose ratio is 0, which cannot be
    // divided by.
    struct Case {
        const char *document;
        double size;
    } cases[] = {
        {R"({"patcher": {"default_fontname": "Courier", "default_fontsize": 9}})",
         9 * 1.333333333333 / 2},
        {R"({"patcher": {"fileversion": 1, "default_fontname": "Courier",
             "default_fontsize": 9}})", 9},
        {R"({"patcher": {"default_fontname": "Nowhere", "default_fontsize": 9}})", 9},
    };
    // EXPECT rather than ASSERT, so a mismatch does not leave the test before the hook is restored
    // below.
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(record(load(json(c.document)))->fontsize, c.size) << c.document;
    hooks.font_heightratio = saved;
}

// A parameter hub that notes what the document gave it and gives back.
struct Hub {
    // First member, so that the pointer from object_alloc and the address hub_for returns are the
    // same.
    object ob;
    std::vector<std::string> restored;
};
Hub *g_hub = nullptr;

void hub_restore(Hub *x, dictionary *d) { x->restored.push_back(sym_of(d, "name")); }
// Writes a name that the loaded document does not contain, so finding "saved" in the output proves
// the writer asked the hub and did not copy what was read.
void hub_append(Hub *, dictionary *d) {
    dictionary *saved = dictionary_new();
    dictionary_appendsym(saved, gensym("name"), gensym("saved"));
    dictionary_appenddictionary(d, gensym("parameters"), &saved->d_ob);
}
// Gives the same hub whichever object asks. Keeping the subpatcher's parameters away from it is
// therefore up to the reader, and a reader that failed to do so would add "inner" to the list.
object *hub_for(object *, qlong) { return g_hub ? &g_hub->ob : nullptr; }

TEST_F(DocumentReaderTest, ParametersAreRestoredOnlyByTheHubHolder) {
    static qorclass *c = [] {
        qorclass *k = class_new("qortest_hub", nullptr, nullptr, sizeof(Hub), nullptr, 0);
        class_addmethod(k, M(hub_restore), "restorefromdictionary", ATOM_CANT, 0);
        class_addmethod(k, M(hub_append), "appendtodictionary", ATOM_CANT, 0);
        return k;
    }();
    auto *hub = static_cast<Hub *>(object_alloc(c));
    // object_alloc runs no C++ constructors, so the vector has to be constructed in place before
    // its first use. For the same reason it is destroyed by hand before object_free.
    new (&hub->restored) std::vector<std::string>();
    g_hub = hub;
    auto &hooks = qor::patchers_hooks();
    auto saved = hooks.parameter_hub;
    hooks.parameter_hub = hub_for;
    object *p = load(json(R"({"patcher": {"parameters": {"name": "outer"}, "boxes": [
        {"box": {"qorclass": "qortest_lightbox", "patcher": {"parameters": {"name": "inner"}}}}]}})"));
    EXPECT_EQ(hub->restored, std::vector<std::string>{"outer"});
    dictionary *d = sub(write(p), "patcher");
    EXPECT_EQ(sym_of(sub(d, "parameters"), "name"), "saved");
    // The hook and g_hub are reset before the hub is freed, so that later calls cannot reach the
    // freed object.
    hooks.parameter_hub = saved;
    g_hub = nullptr;
    hub->restored.~vector();
    object_free(hub);
}

TEST_F(DocumentReaderTest, PastingTwiceRenamesIdsAndLinesFollowTheNewBoxes) {
    const char *text = R"({"boxes": [
        {"box": {"id": "obj-1", "qorclass": "qortest_lightbox", "text": "a"}},
        {"box": {"id": "obj-2", "qorclass": "qortest_lightbox", "text": "b"}}],
        "lines": [{"patchline": {"source": ["obj-1", 0], "destination": ["obj-2", 0]}}, 7,
                  {"other": 1}]})";
    object *p = patcher();
    // The first paste finds no ids in use and keeps obj-1 and obj-2. The second must rename its
    // boxes to obj-3 and obj-4, and its line has to follow the new names instead of joining the
    // first pair again.
    jpatcher_pastefromdictionary(p, json(text));
    jpatcher_pastefromdictionary(p, json(text));
    jpatcher *x = record(p);
    EXPECT_EQ(linklist_getsize(x->p_boxes), 4);
    // One line per paste: the 7 and the dictionary without "patchline" are passed over.
    ASSERT_EQ(linklist_getsize(x->p_lines), 2);
    // The table of renamed ids belongs to a single paste. If it stayed, its names would leak into
    // the next one.
    EXPECT_EQ(x->p_pasterename, nullptr);
    std::vector<std::string> ends;
    for (qlong i = 0; i < 2; i++) {
        auto *line = static_cast<jpatchline *>(linklist_getindex(x->p_lines, i));
        ends.push_back(std::string(reinterpret_cast<jbox *>(line->l_box1)->b_id->name) + ">" +
                       reinterpret_cast<jbox *>(line->l_box2)->b_id->name);
    }
    // The newest line stands at the head of p_lines, so the second paste's line comes first.
    EXPECT_EQ(ends, (std::vector<std::string>{"obj-3>obj-4", "obj-1>obj-2"}));
}

TEST_F(DocumentReaderTest, LinesWithMissingEndsAreReportedOncePerLoad) {
    PostCapture posted;
    object *p = load(json(R"({"patcher": {"boxes": [
        {"box": {"id": "obj-1", "qorclass": "qortest_lightbox"}}],
        "lines": [{"patchline": {"source": ["obj-1", 0], "destination": ["obj-9", 0]}},
                  {"patchline": {"source": ["obj-7", 1], "destination": ["obj-1", 0]}},
                  {"patchline": {"source": ["obj-1"], "destination": ["obj-1", 0]}}]}})"));
    EXPECT_EQ(linklist_getsize(record(p)->p_lines), 0);
    EXPECT_EQ(posted.count("not made"), 1u);
    // One message covers the three lines, named from the last in the document to the first. The
    // "?" is the source that gives an id but no outlet number, which is not accepted as an end.
    EXPECT_TRUE(posted.contains("3 patch lines not made, box not found: ? -> obj-1, "
                                "obj-7 -> obj-1, obj-1 -> obj-9"));
}

TEST_F(DocumentReaderTest, EachBrokenLineIsReportedOnceAndTheGoodOnesStay) {
    struct Case {
        const char *line;
        // Ends that cannot be read are named by their ids, with "?" where the id itself is not a
        // symbol. The two numbers too large for 32 bits get messages of their own instead of being
        // cut down to some valid index.
        const char *said; // what the console names, once
    } cases[] = {
        {R"({"source": ["obj-1", -1], "destination": ["obj-2", 0]})", "obj-1 -> obj-2"},
        {R"({"source": ["obj-1", 0], "destination": ["obj-2", -5]})", "obj-1 -> obj-2"},
        {R"({"source": ["obj-1", "x"], "destination": ["obj-2", 0]})", "obj-1 -> obj-2"},
        {R"({"source": [3, 0], "destination": ["obj-2", 0]})", "? -> obj-2"},
        {R"({"source": ["obj-1", 99999999999], "destination": ["obj-2", 0]})",
         "patchcord outlet out of range"},
        {R"({"source": ["obj-1", 0], "destination": ["obj-2", 4000000000]})",
         "patchcord inlet out of range"},
    };
    for (const Case &c : cases) {
        // Made anew for each case, so the counts below cover one load.
        PostCapture posted;
        object *p = load(json(std::string(R"({"patcher": {"boxes": [
            {"box": {"id": "obj-1", "qorclass": "qortest_lightbox"}},
            {"box": {"id": "obj-2", "qorclass": "qortest_lightbox"}}],
            "lines": [{"patchline": )") + c.line + R"(},
                {"patchline": {"source": ["obj-1", 0], "destination": ["obj-2", 0],
                               "midpoints": [1, 2, 3]}}]}})"));
        ASSERT_NE(p, nullptr) << c.line;
        EXPECT_EQ(linklist_getsize(record(p)->p_lines), 1) << c.line;
        EXPECT_EQ(posted.count(c.said, POST_KIND_ERROR), 1u) << c.line;
        EXPECT_EQ(posted.count("", POST_KIND_ERROR), 1u) << c.line;
        auto *kept = static_cast<object *>(linklist_getindex(record(p)->p_lines, 0));
        EXPECT_EQ(jpatchline_get_nummidpoints(kept), 1) << c.line; // whole pairs only
    }
}

TEST_F(DocumentReaderTest, MidpointsThatAreNoPlaceAreDropped) {
    // The numbers are taken in pairs. 1e400 is beyond the range of a double, so (1e400, 5) and
    // (30, -1e400) are no places and go, the 7 has no partner, and (10, 20) is the one midpoint
    // left.
    object *p = load(json(R"({"patcher": {"boxes": [
        {"box": {"id": "obj-1", "qorclass": "qortest_lightbox"}},
        {"box": {"id": "obj-2", "qorclass": "qortest_lightbox"}}],
        "lines": [{"patchline": {"source": ["obj-1", 0], "destination": ["obj-2", 0],
                   "midpoints": [1e400, 5, 10, 20, 30, -1e400, 7]}}]}})"));
    auto *line = static_cast<object *>(linklist_getindex(record(p)->p_lines, 0));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(jpatchline_get_nummidpoints(line), 1);
}

TEST_F(DocumentReaderTest, MissingClassKeepsAndWritesBackTheWholeBox) {
    PostCapture posted;
    const std::string text = R"({"patcher": {"boxes": [{"box": {"id": "obj-1",
        "qorclass": "qortest_nosuchclass", "patching_rect": [10.0, 20.0, 30.0, 40.0],
        "numinlets": 2, "nested": {"k": [1, "two"]}, "text": "keep me"}}]}})";
    object *p = load(json(text));
    ASSERT_EQ(linklist_getsize(record(p)->p_boxes), 1);
    EXPECT_TRUE(posted.contains("qortest_nosuchclass: no such object"));
    auto boxes = items(sub(write(p), "patcher"), "boxes", "box");
    ASSERT_EQ(boxes.size(), 1u);
    // Every entry comes back in order; the class it stands for may follow.
    dictionary *original = items(sub(json(text), "patcher"), "boxes", "box")[0];
    // "realclass" is an addition the original text does not have, so it is checked and then
    // removed. Otherwise the comparison below would fail on it.
    if (dictionary_hasentry(boxes[0], gensym("realclass"))) {
        EXPECT_EQ(sym_of(boxes[0], "realclass"), "qortest_nosuchclass");
        dictionary_deleteentry(boxes[0], gensym("realclass"));
    }
    EXPECT_EQ(to_json(boxes[0]), to_json(original));
}

// A receiver of legacy messages that notes what it saw.
struct Probe {
    object ob;
    // Points at the test's own vector. Being a plain pointer, it needs no constructor after
    // object_alloc, unlike the vector in Hub.
    std::vector<std::string> *seen;
};

// Symbols are noted by name and other atoms as a bare "#", so "#1" and "#0" in the result show
// that they arrived as symbols and were not replaced by values. "#P" is looked up here because the
// binding has to hold at the moment the message is delivered.
void probe_anything(Probe *x, symbol *s, qlong argc, atom *argv) {
    std::string line = s->name;
    for (qlong i = 0; i < argc; i++)
        line += std::string(" ") + (argv[i].a_type == ATOM_SYM ? argv[i].a_w.w_sym->name : "#");
    line += qor::patcher_record(gensym("#P")->thing) ? " bound" : " unbound";
    x->seen->push_back(line);
}

TEST_F(DocumentReaderTest, LegacyTextRunsWithThePatcherBoundAndArgumentsKept) {
    static qorclass *c = [] {
        qorclass *k = class_new("qortest_legacyprobe", nullptr, nullptr, sizeof(Probe), nullptr, 0);
        class_addmethod(k, M(probe_anything), "anything", ATOM_GIMME, 0);
        return k;
    }();
    std::vector<std::string> seen;
    auto *probe = static_cast<Probe *>(object_alloc(c));
    probe->seen = &seen;
    symbol *target = gensym("qortest_legacy_target");
    // Text that starts with this symbol is sent to whatever its thing points at, which makes the
    // probe the receiver.
    target->thing = &probe->ob;
    object *p = patcher();
    binbuf *b = binbuf_new();
    const char text[] = "qortest_legacy_target hello #1 #0;";
    char *h = const_cast<char *>(text);
    binbuf_text(b, &h, qlong(sizeof(text) - 1));
    object *before = gensym("#P")->thing;
    EXPECT_EQ(jpatcher_pastefrombinbuf(p, b, 0), QERR_NONE);
    EXPECT_EQ(gensym("#P")->thing, before);
    EXPECT_EQ(seen, std::vector<std::string>{"hello #1 #0 bound"});
    // The symbol outlives the test, so it must let go of the probe before the probe is freed.
    target->thing = nullptr;
    object_free(b);
    object_free(probe);
}

} // namespace

// A document read and written twice gives the same text: the first style
// of a name is kept, and the writer's one-atom arrays read back as the
// values they hold.
TEST_F(DocumentReaderTest, NamedStylesReadBackAsTheyWereWritten) {
    const char *documents[] = {
        R"({"patcher": {"styles": [{"name": "warm", "multi": 0}, {"name": "warm", "multi": 1}]}})",
        R"({"patcher": {"styles": [{"name": "warm", "multi": 1}, {"name": "warm", "multi": 0}]}})",
        R"({"patcher": {"styles": [{"name": "warm", "multi": 2, "parentstyle": "cool"}]}})",
        R"({"patcher": {"styles": [{"name": ["warm"], "multi": [3]}]}})",
    };
    for (const char *text : documents) {
        // The first write may differ from the hand-written text, for instance where a repeated
        // name is dropped, so the second write is compared with the first and not with the source.
        const std::string once = to_json(write(load(json(text))));
        EXPECT_EQ(to_json(write(load(json(once)))), once) << text;
    }
    dictionary *d = sub(write(load(json(documents[1]))), "patcher");
    EXPECT_NE(to_json(d).find("\"multi\" : 1"), std::string::npos) << "the first one is kept";
}
