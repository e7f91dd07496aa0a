// A document's object boxes make their objects through the loader: classes
// already loaded, abstractions beside the document (one parse for many
// boxes), one error on the box for a name nothing answers; lines join the
// objects, and the document writes back what it read.
#include "core/classes/class_record.h"
#include "files/loading/document_internal.h"
#include "files/loading/loading_hooks.h"
#include "objects/objects_entries.h"
#include "patcher/document/patcher_document.h"
#include "patcher/patcher_entries.h"
#include "patcher/patchers/patcher_object.h"
#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/inout.h"
#include "qor/jbox.h"
#include "qor/loader.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/path.h"
#include "qor/symbol.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"

#include "loading_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qor::test::PostCapture;
using qor::test::TempFolder;

// A number sent to this object as "int" leaves by its one outlet, which lets a test see whether a
// patch line really joins two objects.
struct Sender {
    object ob;
    outlet *out;
};

// What the hearers received, in order. The methods have no access to the fixture, so it is global,
// and SetUp empties it.
std::vector<qlong> g_heard;
qorclass *g_sender = nullptr;
qorclass *g_hearer = nullptr;

// Arguments typed in the box are ignored. The outlet is made only when the allocation succeeded,
// and a null result is passed on to the caller.
void *sender_new(symbol *, qlong, atom *) {
    auto *x = static_cast<Sender *>(object_alloc(g_sender));
    if (x)
        x->out = c_outlet_new(x, nullptr);
    return x;
}
void sender_int(Sender *x, qlong n) { outlet_int(x->out, n); }
void *hearer_new(symbol *, qlong, atom *) { return object_alloc(g_hearer); }
void hearer_int(object *, qlong n) { g_heard.push_back(n); }

// Classes last for the whole process, so they are made for the first test only; a set g_sender
// stands for both.
void make_classes() {
    if (g_sender)
        return;
    g_sender = class_new("db_send", reinterpret_cast<method>(sender_new), nullptr, sizeof(Sender),
                         nullptr, ATOM_GIMME, 0);
    class_addmethod(g_sender, qor::as_method(sender_int), "int", ATOM_LONG, 0);
    // Registered under "box", the name space in which the text of an object box is looked up.
    class_register(gensym("box"), g_sender);
    g_hearer = class_new("db_hear", reinterpret_cast<method>(hearer_new), nullptr, sizeof(object),
                         nullptr, ATOM_GIMME, 0);
    class_addmethod(g_hearer, qor::as_method(hearer_int), "int", ATOM_LONG, 0);
    class_register(gensym("box"), g_hearer);
}

// The id also sets the height on the page: box 3 is "obj-3" at y 90.0. The text is pasted in
// unescaped, so it must hold no quotes or backslashes.
std::string box(int id, const std::string &text) {
    return "{ \"box\" : { \"id\" : \"obj-" + std::to_string(id) +
           "\", \"qorclass\" : \"newobj\", \"patching_rect\" : [ 10.0, " +
           std::to_string(30 * id) + ".0, 80.0, 22.0 ], \"text\" : \"" + text + "\" } }";
}

// line(3, 0, 4, 0) joins outlet 0 of "obj-3" to inlet 0 of "obj-4"; the ids must be those box()
// wrote.
std::string line(int from, int outlet, int to, int inlet) {
    return "{ \"patchline\" : { \"source\" : [ \"obj-" + std::to_string(from) + "\", " +
           std::to_string(outlet) + " ], \"destination\" : [ \"obj-" + std::to_string(to) +
           "\", " + std::to_string(inlet) + " ] } }";
}

// The comma goes before each entry but the first, so an empty list still gives valid JSON.
std::string document(const std::vector<std::string> &boxes, const std::vector<std::string> &lines) {
    std::string out = "{ \"patcher\" : { \"rect\" : [ 10.0, 20.0, 300.0, 200.0 ], \"boxes\" : [ ";
    for (size_t i = 0; i < boxes.size(); i++)
        out += (i ? ", " : "") + boxes[i];
    out += " ], \"lines\" : [ ";
    for (size_t i = 0; i < lines.size(); i++)
        out += (i ? ", " : "") + lines[i];
    return out + " ] } }\n";
}

// Its single box has the id "obj-1", by which a test reaches the object inside a loaded
// abstraction.
const std::string kAbstraction = document({box(1, "thispatcher")}, {});

class DocumentBoxes : public qor::test::WithFormats {
protected:
    void SetUp() override {
        WithFormats::SetUp();
        jpatcher_api_init();
        make_classes();
        // Both the abstraction and the first test's document name this class in a box, so it has
        // to exist before the load.
        thispatcher_initclass();
        g_heard.clear();
        ASSERT_EQ(path_frompathname((folder.dir + "/").c_str(), &path, nullptr), 0);
        // Copied before the change below, so that TearDown can put the hooks back for other tests.
        saved = qor::loading_hooks();
        qor::loading_hooks().loadbang_patcher = nullptr;
        // Written to the folder that load() also writes to, so the abstraction lies beside each
        // document that names it.
        folder.put("db_abs.qorpat", kAbstraction);
    }
    void TearDown() override {
        for (object *x : made)
            object_free(x);
        qor::loading_hooks() = saved;
        WithFormats::TearDown();
    }
    // Writes the text to a file and opens it from there. The patcher is freed by TearDown, so a
    // test must not free it; a failed load returns null and records nothing.
    object *load(const std::string &name, const std::string &text) {
        folder.put(name, text);
        object *p = fileload(name.c_str(), path);
        if (p)
            made.push_back(p);
        return p;
    }
    static object *boxof(object *p, int id) {
        return jpatcher_getboxfromid(p, gensym(("obj-" + std::to_string(id)).c_str()));
    }
    // A box that is not found gives null here, instead of a null box being asked for its object.
    static object *held(object *p, int id) {
        object *b = boxof(p, id);
        return b ? jbox_get_object(b) : nullptr;
    }

    TempFolder folder{"qor_document_boxes"};
    int16_t path = 0;
    qor::LoadingHooks saved{};
    std::vector<object *> made;
};

TEST_F(DocumentBoxes, ObjectBoxesMakeTheirObjectsAndLinesJoinThem) {
    PostCapture posts;
    object *p = load("boxes.qorpat",
                     document({box(1, "thispatcher"), box(2, "db_abs 5"), box(3, "db_send"),
                               box(4, "DB_HEAR"), box(5, "db_absent 1 2")},
                              {line(3, 0, 4, 0), line(3, 0, 5, 0)}));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(object_classname(held(p, 1)), gensym("thispatcher"));
    object *abstraction = held(p, 2);
    // Stops here on failure, because the next lines look inside the abstraction.
    ASSERT_TRUE(jpatcher_is_patcher(abstraction));
    EXPECT_EQ(jpatcher_get_box(abstraction), boxof(p, 2));
    EXPECT_EQ(object_classname(held(abstraction, 1)), gensym("thispatcher"));
    EXPECT_EQ(object_classname(held(p, 3)), gensym("db_send"));
    // The box says "DB_HEAR" and the class is "db_hear": the lookup does not depend on case.
    EXPECT_EQ(object_classname(held(p, 4)), gensym("db_hear"));
    EXPECT_EQ(object_classname(held(p, 5)), gensym("jbogus")); // nothing made, the box stays

    atom n;
    atom_setlong(&n, 11);
    // The sender is joined to the hearer and to the box that made no object. Exactly one 11 must
    // arrive, so the second line neither blocks the first nor adds a number.
    typedmess(held(p, 3), gensym("int"), 1, &n);
    EXPECT_EQ(g_heard, std::vector<qlong>{11});

    // Counts errors from any source, so one extra error fails the test even if the expected one is
    // there.
    size_t errors = 0;
    for (const auto &l : posts.lines())
        if (l.kind == POST_KIND_ERROR) {
            errors++;
            EXPECT_EQ(l.owner, boxof(p, 5)) << l.text;
            EXPECT_NE(l.text.find("db_absent: No such object"), std::string::npos) << l.text;
        }
    EXPECT_EQ(errors, 1u);

    // Written back: every box with its text, both lines.
    dictionary *d = dictionary_new();
    // What is fetched from d below is only borrowed; d alone is freed at the end.
    ASSERT_EQ(jpatcher_appendtodictionary(p, d), 0);
    object *inner = nullptr;
    ASSERT_EQ(dictionary_getdictionary(d, gensym("patcher"), &inner), 0);
    auto *patcher = reinterpret_cast<dictionary *>(inner);
    qlong count = 0;
    atom *boxes = nullptr;
    ASSERT_EQ(dictionary_getatoms(patcher, gensym("boxes"), &count, &boxes), 0);
    std::vector<std::string> texts;
    for (qlong i = 0; i < count; i++) {
        // Each entry of "boxes" is a wrapper dictionary whose "box" key holds the real one, the
        // same nesting box() writes.
        auto *wrapper = static_cast<object *>(atom_getobj(boxes + i));
        object *b = nullptr;
        const char *text = nullptr;
        dictionary_getdictionary(reinterpret_cast<dictionary *>(wrapper), gensym("box"), &b);
        ASSERT_NE(b, nullptr);
        dictionary_getstring(reinterpret_cast<dictionary *>(b), gensym("text"), &text);
        texts.push_back(text ? text : "<none>");
    }
    // Order and spelling must be as read: "DB_HEAR" keeps its capitals, and the box without an
    // object keeps its text and arguments.
    EXPECT_EQ(texts, (std::vector<std::string>{"thispatcher", "db_abs 5", "db_send", "DB_HEAR",
                                               "db_absent 1 2"}));
    atom *lines = nullptr;
    ASSERT_EQ(dictionary_getatoms(patcher, gensym("lines"), &count, &lines), 0);
    // The line to the box that made no object is written back too.
    EXPECT_EQ(count, 2);
    object_free(d);
}

TEST_F(DocumentBoxes, ManyBoxesOfOneAbstractionParseItsFileOnce) {
    std::vector<std::string> boxes;
    for (int i = 1; i <= 200; i++)
        boxes.push_back(box(i, "db_abs " + std::to_string(i)));
    // The counter runs on through the whole process, so only the difference is meaningful.
    const qlong before = qor::loader_parsecount();
    object *p = load("many.qorpat", document(boxes, {}));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(qor::loader_parsecount() - before, 2); // the document and the abstraction
    for (int i : {1, 100, 200})
        EXPECT_TRUE(jpatcher_is_patcher(held(p, i))) << i;
    // Sharing the parsed file must not mean sharing the patcher: each of the two boxes holds its
    // own.
    EXPECT_NE(held(p, 1), held(p, 2));
}

} // namespace
