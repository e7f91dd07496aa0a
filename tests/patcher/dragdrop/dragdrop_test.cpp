// Drags over a patcher with a synthetic descriptor: which actions each
// role is offered in which order, a locked patcher's module lists, the
// enter/move/drop messages, and what each drop makes. Box creation is
// recorded at the descriptor, so the text a dropped name reaches a box
// with is checked as it is; file drops paste real boxes.
#include "patcher/dragdrop/dragdrop_hooks.h"
#include "patcher/dragdrop/patcher_dragdrop.h"
#include "patcherview/dragdrop/drag_items.h"
#include "patcherview/dragdrop/jdrag_record.h"
#include "patcherview/view/patcherview_object.h"
#include "support/headless_view.h"
#include "support/temp_folder.h"
#include "tests/patcher/document/light_box.h"
#include "tests/patcher/patcher_fixture.h"

#include "core/legacy/legacy_keystate.h"
#include "files/files_entries.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/dictionary.h"
#include "qor/geometry.h"
#include "qor/jbox.h"
#include "qor/json.h"
#include "qor/message.h"
#include "qor/path.h"
#include "qor/patcher.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qor::test::TempFolder;

// What the drops asked the descriptor to make, one line each.
std::vector<std::string> g_made;

// Writes the dictionary as one line, so it can be compared with a literal. Only newlines and tabs
// are dropped; spaces stay, which is why the expected texts read "key" : value with a space on
// both sides of the colon.
std::string json_line(dictionary *d) {
    object *w = jsonwriter_new();
    jsonwriter_writedictionary(w, d);
    handle h = nullptr;
    jsonwriter_getoutput(w, &h);
    std::string text;
    for (const char *c = *h; *c; ++c)
        if (*c != '\n' && *c != '\t')
            text += *c;
    object_free(w);
    return text;
}

// Returning null means no box is made, so the patcher stays empty while the request is recorded.
object *record_object(object *, object *, dictionary *box, qlong index) {
    g_made.push_back("object " + std::to_string(index) + " " + json_line(box));
    return nullptr;
}

// Class and arguments are kept as the raw text received, so quoting and escaping show in the log.
object *record_newobj(object *, object *, const char *classtext, const char *args, qlong index) {
    g_made.push_back("newobj " + std::to_string(index) + " " + classtext + " " + args);
    return nullptr;
}

// Symbols go in brackets, so a name with spaces is visibly one atom; an atom of another type shows
// as "?". The index is not recorded.
object *record_message(object *, object *, symbol *selector, qlong argc, atom *argv, qlong) {
    std::string line = std::string("message ") + selector->name;
    for (qlong i = 0; i < argc; i++)
        line += std::string(" [") + (atom_gettype(argv + i) == ATOM_SYM ? atom_getsym(argv + i)->name : "?") + "]";
    g_made.push_back(line);
    return nullptr;
}

// The descriptor's box makers replaced by the recorders for one scope.
class Recording {
public:
    // Copies the whole hook set before replacing three of its entries, and empties the log so that
    // each scope sees only its own requests.
    Recording() : saved_(qor::dragdrop_hooks()) {
        g_made.clear();
        auto &h = qor::dragdrop_hooks();
        h.createobject = record_object;
        h.createnewobj = record_newobj;
        h.createmessage = record_message;
    }
    // Restores every hook at once, also when a failed ASSERT leaves the test early.
    ~Recording() { qor::dragdrop_hooks() = saved_; }

private:
    qor::DragDropHooks saved_;
};

class DragDrop : public qor::test::PatcherTest {
protected:
    void SetUp() override {
        PatcherTest::SetUp();
        fileformat_init(); // file types from suffixes
        jdrag_initclass();
        patcherview_initclass();
        // Registers the class that the pasted documents name, so their boxes can be made.
        qor::test::light_box_class();
        p = patcher();
        // An unlocked patcher is the starting point, since a locked one is offered nothing but
        // modules.
        jpatcher_set_locked(p, 0);
    }
    // Valid because the object header is the start of the descriptor, as drag() returns &d->ob.
    static _jdrag *D(object *d) { return reinterpret_cast<_jdrag *>(d); }
    // The shared descriptor holding one file item per (role, name).
    object *drag(std::initializer_list<std::pair<const char *, std::string>> items) {
        // There is one descriptor, so a drag made earlier should not be used once this has been
        // called again.
        _jdrag *d = jdrag_new();
        for (const auto &[role, text] : items)
            qor::jdrag_append(d, qor::filedrag_new(nullptr, gensym(text.c_str()), gensym(role)),
                              nullptr, 0);
        return &d->ob;
    }
    // Lists the message names in the order the actions were offered.
    std::vector<std::string> actions(object *d) {
        std::vector<std::string> out;
        for (_dropaction *a : *D(d)->actions)
            out.push_back(a->message->name);
        return out;
    }
    std::string label(object *d, size_t index) { return (*D(d)->actions)[index]->label; }
    // Leaves only the action at index, so the drop runs it.
    void choose(object *d, size_t index) {
        // The chosen action is taken out of the list first, because jdrag_freeactions releases
        // whatever is still in it. Put back alone, it is run without a menu.
        auto &list = *D(d)->actions;
        _dropaction *kept = list[index];
        list.erase(list.begin() + long(index));
        qor::jdrag_freeactions(&list);
        list.push_back(kept);
    }
    // Offers, chooses the action of that message and drops at (x, y).
    void drop(object *d, const char *message, double x = 40, double y = 60, object *view = nullptr) {
        // A test may drop the same drag twice, so the actions of the earlier offer are removed
        // before the patcher is asked again.
        jdrag_clearactions(D(d));
        // A failed ASSERT leaves only this helper; the calling test goes on to its own checks.
        ASSERT_EQ(jpatcher_acceptsdrag(p, d, view), 1) << message;
        const auto offered = actions(d);
        const auto at = std::find(offered.begin(), offered.end(), message);
        ASSERT_NE(at, offered.end()) << message;
        // Found by message and not by a fixed index, so a change in the order of the list does not
        // break the drop tests.
        choose(d, size_t(at - offered.begin()));
        jpatcher_dropat(p, d, view, nullptr, x, y);
    }
    object *p = nullptr;
};

TEST_F(DragDrop, EachRoleIsOfferedItsListInOrder) {
    const struct {
        const char *role;
        std::vector<std::string> offered;
    } cases[] = {
        {"patcher", {"drag_patcher_abstraction", "drag_patcher_subpatcher", "drag_patcher_insert",
                     "drag_patcher_bpatcher", "drag_patcher_open"}},
        {"helpfile", {"drag_patcher_abstraction", "drag_patcher_subpatcher", "drag_patcher_insert",
                      "drag_patcher_bpatcher", "drag_patcher_open"}},
        {"audiofile", {"drag_audiofile_sound", "drag_audiofile_sfplay", "drag_audiofile_buffer",
                       "drag_file_message"}},
        {"vectorimagefile", {"drag_image_fpic", "drag_image_embedded", "drag_file_message"}},
        {"moviefile", {"drag_movie_playlist", "drag_movie_qtmovie", "drag_movie_imovie",
                       "drag_file_message"}},
        {"qorforlive", {"drag_qorforlive"}},
        {"shader", {"drag_shader_slab", "drag_shader_shader"}},
        {"folder", {"drag_folder_umenu", "drag_folder_folder"}},
        {"color", {"drag_color_bg", "drag_color_editingbg"}},
        {"file", {"drag_file_message"}},
        {"object", {"drag_object_new"}},
        {"attribute", {"drag_attr_attrui", "drag_attr_noargs"}}, // no "getformat" answered
        {"url", {}},          // the browser never wants an address
        {"snippetfile", {}},  // nor a snippet, and nothing else matches
        {"module", {}},       // only a locked patcher takes modules
    };
    for (const auto &c : cases) {
        object *d = drag({{c.role, "/tmp/some thing.ext"}});
        // The answer must agree with the list: 1 exactly when something is offered.
        EXPECT_EQ(jpatcher_acceptsdrag(p, d, nullptr), c.offered.empty() ? 0 : 1) << c.role;
        EXPECT_EQ(actions(d), c.offered) << c.role;
    }
    // A role is every item's: a drag mixing kinds matches none of them,
    // and several items of one kind match it.
    object *both = drag({{"file", "a"}, {"patcher", "b.qorpat"}});
    // One item is a file and the other a patcher, so neither role holds for the whole drag.
    EXPECT_EQ(jpatcher_acceptsdrag(p, both, nullptr), 0);
    object *two = drag({{"patcher", "a.qorpat"}, {"patcher", "b.qorpat"}});
    jpatcher_acceptsdrag(p, two, nullptr);
    // Two patchers give the same five actions as one, not ten.
    EXPECT_EQ(actions(two).size(), 5u);
    // Labels carry the first item's text.
    object *named = drag({{"audiofile", "drum.wav"}});
    jpatcher_acceptsdrag(p, named, nullptr);
    EXPECT_EQ(label(named, 0), "Create a playlist~ object with drum.wav");
    EXPECT_EQ(label(named, 3), "Create a message box with 'open drum.wav'");
}

TEST_F(DragDrop, ALockedPatcherOffersOnlyModules) {
    // The same drags as before meet a locked patcher, where even the "patcher" role is turned
    // away.
    jpatcher_set_locked(p, 1);
    const struct {
        const char *role;
        std::vector<std::string> offered;
    } cases[] = {
        {"patcher", {}},
        {"module", {"drag_module"}},
        {"patchermodule", {"drag_patchermodule"}},
    };
    for (const auto &c : cases) {
        object *d = drag({{c.role, "m.qorpat"}});
        EXPECT_EQ(jpatcher_acceptsdrag(p, d, nullptr), c.offered.empty() ? 0 : 1) << c.role;
        EXPECT_EQ(actions(d), c.offered) << c.role;
    }
    // Both module actions are messages the patcher understands.
    for (const char *m : {"drag_module", "drag_patchermodule", "drag_patcher_insert", "acceptsdrag"})
        EXPECT_NE(zgetfn(p, gensym(m)), nullptr) << m;
}

// The question only makes sense for a locked patcher: would it take the drag if it were unlocked?
// Asking must leave both the lock and the drag's actions as they were.
TEST_F(DragDrop, CouldAcceptAsksWithoutAdding) {
    object *d = drag({{"patcher", "x.qorpat"}});
    EXPECT_EQ(jpatcher_couldacceptdrag(p, d), 0); // unlocked
    jpatcher_set_locked(p, 1);
    EXPECT_EQ(jpatcher_couldacceptdrag(p, d), 1);
    // Finding the answer must not leave offers behind in the drag.
    EXPECT_EQ(jdrag_actioncount(D(d)), 0);
    EXPECT_EQ(jpatcher_get_locked(p), 1);
    object *nothing = drag({{"url", "http://x"}});
    EXPECT_EQ(jpatcher_couldacceptdrag(p, nothing), 0);
    // A patcher that may not be edited cannot be unlocked for the drop, so the same drag that got
    // 1 above now gets 0.
    object_attr_setchar(p, gensym("noedit"), 1);
    EXPECT_EQ(jpatcher_couldacceptdrag(p, d), 0);
}

TEST_F(DragDrop, OtherNamespacesTakeTheirOwnKinds) {
    const struct {
        const char *ns, *role, *text;
        const char *offered; // null: refused
    } cases[] = {
        {"dsp.yez", "object", "metro", nullptr}, // no such class there
        {"dsp.yez", "yezdsp", "a.yezdsp", "drag_yezdsp"},
        {"dsp.yez", "yezwug", "a.yezwug", nullptr},
        {"wug.yez", "yezwug", "a.yezwug", "drag_yezwug"},
        {"wug.yez", "patcher", "a.qorpat", nullptr},
    };
    for (const auto &c : cases) {
        object *q = patcher();
        // Written straight into the record, and before the drag is offered, since the namespace
        // decides which kinds are taken.
        qor::test::PatcherTest::record(q)->classnamespace = gensym(c.ns);
        jpatcher_set_locked(q, 0);
        object *d = drag({{c.role, c.text}});
        EXPECT_EQ(jpatcher_acceptsdrag(q, d, nullptr), c.offered ? 1 : 0) << c.ns << " " << c.role;
        EXPECT_EQ(actions(d), c.offered ? std::vector<std::string>{c.offered} : std::vector<std::string>{})
            << c.ns << " " << c.role;
        Recording made;
        if (c.offered) {
            // Only one action was offered, so the drop runs it without asking.
            jpatcher_dragdrop(q, d, nullptr, nullptr, 0, 0);
            ASSERT_EQ(g_made.size(), 1u);
            // Both namespaces name the box "yez", whereas the default patcher makes a "yez~" from
            // the same kind of file.
            EXPECT_EQ(g_made[0], std::string("newobj 0 yez @yez ") + c.text);
        }
    }
}

// Read by a lambda that cannot capture, so it has to be a global.
bool g_option = false;

TEST_F(DragDrop, EnterMoveAndExitTellTheView) {
    object *view = qor::test::headless_view(p);
    // The patcher itself is unlocked here; locking only the view shows which of the two locks
    // counts.
    object_attr_setchar(view, gensym("locked"), 1);
    object *d = drag({{"patcher", "x.qorpat"}});
    EXPECT_EQ(jpatcher_acceptsdrag(p, d, view), 0); // the view's lock decides
    qlong unlocked = 0;
    // Without Option the move leaves the view locked and the flag at 0.
    jpatcher_dragmove(p, d, view, nullptr, 0, 0, &unlocked);
    EXPECT_EQ(unlocked, 0);
    qor::KeyStateSource keys = qor::keystate_setsource({});
    qor::KeyStateSource option = keys;
    g_option = true;
    option.keydown = [](qlong code) { return g_option && code == qor::KEY_OPTION; };
    qor::keystate_setsource(option);
    // With Option held the move unlocks the view and sets the flag, which tells the caller to
    // offer the drag again.
    jpatcher_dragmove(p, d, view, nullptr, 0, 0, &unlocked);
    // The real keyboard comes back at once, so the rest of the test runs without the false Option.
    qor::keystate_setsource(keys);
    EXPECT_EQ(unlocked, 1);
    EXPECT_EQ(object_attr_getchar(view, gensym("locked")), 0);
    // Unlocked, the view is offered the patcher list.
    EXPECT_EQ(jpatcher_acceptsdrag(p, d, view), 1);
    EXPECT_EQ(jdrag_actioncount(D(d)), 5);
    unlocked = 0;
    // Actions are waiting from the offer above, so this move has nothing to unlock and leaves the
    // flag alone.
    jpatcher_dragmove(p, d, view, nullptr, 0, 0, &unlocked);
    EXPECT_EQ(unlocked, 0) << "offered actions need no second look";
    object *inside = nullptr;
    // No drop is running, so the answer is 0 and the out-pointer stays null.
    EXPECT_EQ(jpatcher_isindrop(p, &inside), 0);
    EXPECT_EQ(inside, nullptr);
    // Enter and exit are called only to show that they run on a real view; nothing is checked
    // after them.
    jpatcher_dragenter(p, d, view, nullptr, 0, 0);
    jpatcher_dragexit(p, d, view, nullptr);
    object_free(view);
}

// In the expected texts a name with a space is quoted where it travels as argument text, as for
// sfplay~, but left plain as a dictionary value, as for the bpatcher's name. A message gets it as
// one atom.
TEST_F(DragDrop, DropsMakeTheirBoxes) {
    const struct {
        const char *role, *item, *message;
        std::vector<std::string> made;
    } cases[] = {
        {"patcher", "sub.qorpat", "drag_patcher_abstraction",
         {"object 0 {\"qorclass\" : \"newobj\",\"text\" : \"sub.qorpat\"}"}},
        {"patcher", "my sub.qorpat", "drag_patcher_bpatcher",
         {"object 0 {\"qorclass\" : \"bpatcher\",\"embed\" : 1,\"name\" : \"my sub.qorpat\"}"}},
        {"imagefile", "/pics/a.png", "drag_image_fpic",
         {"object 0 {\"qorclass\" : \"fpic\",\"autofit\" : 1,\"forceaspect\" : 1,\"pic\" : \"/pics/a.png\"}"}},
        {"imagefile", "/pics/a.png", "drag_file_message", {"message read [/pics/a.png]"}},
        {"audioplugin", "Verb.vst3", "drag_file_message", {"message plug [Verb.vst3]"}},
        {"audiofile", "/snd/a b.wav", "drag_audiofile_sfplay",
         {"newobj 0 sfplay~ 2 @audiofile \"/snd/a b.wav\""}},
        {"audiofile", "k.wav", "drag_audiofile_buffer", {"object 0 {\"qorclass\" : \"newobj\",\"text\" : \"buffer~ k.wav k.wav -1 \"}"}},
        {"pfft_patcher", "fx.qorpat", "drag_patcher_pfft", {"newobj 0 pfft~ fx.qorpat"}},
        {"moviefile", "m.mov", "drag_movie_qtmovie", {"newobj 0 wug.movie @moviefile m.mov"}},
        {"shader", "s.jxs", "drag_shader_shader", {"newobj 0 wug.gl.shader @name new_shader @file s.jxs"}},
        {"yezdsp", "g.yezdsp", "drag_yezdsp", {"newobj 0 yez~ @yez g.yezdsp"}},
        {"folder", "/media", "drag_folder_umenu",
         {"object 0 {\"qorclass\" : \"umenu\",\"autopopulate\" : 1,\"depth\" : 1,\"prefix\" : \"/media\"}"}},
        {"webpage", "page.html", "drag_webpage_jweb", {"object 0 {\"qorclass\" : \"jweb\",\"url\" : \"page.html\"}"}},
        {"object", "metro", "drag_object_new", {"object 0 {\"qorclass\" : \"newobj\"}"}},
    };
    for (const auto &c : cases) {
        // A new recorder for each case empties the log and puts the real makers back at the end of
        // the turn.
        Recording made;
        object *d = drag({{c.role, c.item}});
        drop(d, c.message);
        // The whole log is compared, so a drop that asked for a second box would fail.
        EXPECT_EQ(g_made, c.made) << c.message;
    }
}

TEST_F(DragDrop, DroppedNamesStayOneAtom) {
    // Each name holds something the text parser treats specially: a quote, a semicolon, a dollar
    // argument, a backslash or a space.
    const char *names[] = {"we\"ird.qorpat", "semi;colon.qorpat", "dollar $1.qorpat",
                           "back\\slash.qorpat", "two words.qorpat"};
    for (const char *name : names) {
        Recording made;
        object *d = drag({{"pfft_patcher", name}});
        drop(d, "drag_patcher_pfft");
        ASSERT_EQ(g_made.size(), 1u) << name;
        // Cuts off the recorded prefix, leaving just the argument text that a box would parse.
        const std::string args = g_made[0].substr(std::string("newobj 0 pfft~ ").size());
        qlong count = 0;
        atom *atoms = nullptr;
        // Parsing the text again is the real test: a name such as "two words.qorpat" would come
        // back as two atoms if it were not quoted.
        ASSERT_EQ(atom_setparse(&count, &atoms, args.c_str()), 0) << name;
        ASSERT_EQ(count, 1) << name << ": " << args;
        EXPECT_EQ(atom_gettype(atoms), ATOM_SYM) << name;
        // The check above does not stop the test, so the type is tested again before the atom is
        // read as a symbol.
        if (atom_gettype(atoms) == ATOM_SYM) {
            EXPECT_STREQ(atom_getsym(atoms)->name, name) << args;
        }
        // The parser allocated the atoms, and the caller has to free them.
        sysmem_freeptr(atoms);
    }
}

// Three files make one request, unlike actions that run once per item.
TEST_F(DragDrop, OnePlaylistForAllItems) {
    Recording made;
    object *d = drag({{"audiofile", "/snd/one.wav"}, {"audiofile", "/snd/two words.aif"},
                      {"audiofile", "three.wav"}});
    drop(d, "drag_audiofile_sound");
    ASSERT_EQ(g_made.size(), 1u);
    // Full paths gain the volume name, whose space means they must be quoted even when the file
    // name has none. A bare name passes through as it is.
    EXPECT_EQ(g_made[0], "newobj 0 playlist~ @sources \"Qor HD:/snd/one.wav\" "
                         "\"Qor HD:/snd/two words.aif\" three.wav");
}

TEST_F(DragDrop, InsertedFilesLandFifteenApart) {
    TempFolder files("qor_dragdrop");
    const std::string doc = R"({ "patcher" : { "boxes" : [ { "box" : { "qorclass" : "qortest_lightbox",
        "id" : "obj-1", "text" : "b", "patching_rect" : [ 10.0, 20.0, 50.0, 22.0 ] } } ], "lines" : [ ] } })";
    // Both files hold the same box at (10, 20), so any difference in the result comes from the
    // drop.
    files.put("one.qorpat", doc);
    files.put("two.qorpat", doc);
    object *d = drag({{"patcher", files.full("one.qorpat")}, {"patcher", files.full("two.qorpat")}});
    // No recorder is active here, so the drop pastes real boxes into the patcher.
    drop(d, "drag_patcher_insert", 100, 200);
    ASSERT_EQ(jpatcher_get_count(p), 2);
    std::vector<std::pair<double, double>> at;
    for (object *b = jpatcher_get_firstobject(p); b; b = jbox_get_nextobject(b)) {
        qrect r = {};
        jbox_get_patching_rect(b, &r);
        at.emplace_back(r.x, r.y);
    }
    // Sorted so that the check does not depend on the order in which the patcher lists its boxes.
    std::sort(at.begin(), at.end());
    // The drop point is added to the box's own place: 100 + 10 and 200 + 20 give (110, 220). The
    // second file is shifted by 15 both ways, to (125, 235).
    EXPECT_EQ(at, (std::vector<std::pair<double, double>>{{110, 220}, {125, 235}}));
}

TEST_F(DragDrop, ModulesDropIntoALockedPatcher) {
    TempFolder files("qor_dragdrop");
    files.put("mod.qorpat", R"({ "patcher" : { "boxes" : [ { "box" : { "qorclass" : "qortest_lightbox",
        "id" : "obj-1", "text" : "m", "patching_rect" : [ 0.0, 0.0, 50.0, 22.0 ] } } ] } })");
    // The patcher is locked, and the drop must still go through because the role is a module.
    jpatcher_set_locked(p, 1);
    object *d = drag({{"module", files.full("mod.qorpat")}});
    drop(d, "drag_module");
    EXPECT_EQ(jpatcher_get_count(p), 1);
    // Started only after the first drop, which needed the real makers to paste its box.
    Recording made;
    object *bp = drag({{"patchermodule", "mod.qorpat"}});
    drop(bp, "drag_patchermodule");
    EXPECT_EQ(g_made, std::vector<std::string>{
                          "object 0 {\"qorclass\" : \"bpatcher\",\"embed\" : 1,\"name\" : \"mod.qorpat\"}"});
}

TEST_F(DragDrop, FilesHoldingAnEmbeddedBpatcher) {
    TempFolder files("qor_dragdrop");
    // Wraps a list of boxes in the smallest patcher document.
    const auto doc = [](const std::string &boxes) {
        return "{ \"patcher\" : { \"boxes\" : [ " + boxes + " ] } }";
    };
    const struct {
        const char *name;
        std::string text;
        qlong answer;
    } cases[] = {
        {"embedded.qorpat", doc(R"({ "box" : { "qorclass" : "bpatcher", "embed" : 1 } })"), 1},
        {"linked.qorpat", doc(R"({ "box" : { "qorclass" : "bpatcher", "embed" : 0 } })"), 0},
        {"first.qorpat",
         doc(R"({ "box" : { "qorclass" : "newobj" } }, { "box" : { "qorclass" : "bpatcher" } }, )"
             R"({ "box" : { "qorclass" : "bpatcher", "embed" : 1 } })"),
         0},
        {"none.qorpat", doc(R"({ "box" : { "qorclass" : "newobj" } })"), 0},
        {"broken.qorpat", "{ \"patcher\" : ", 0},
    };
    // In "first.qorpat" a bpatcher without "embed" stands before one that has it, and the answer
    // is 0: the first bpatcher decides. A file that is cut short also gives 0 and no failure.
    for (const auto &c : cases) {
        files.put(c.name, c.text);
        EXPECT_EQ(jpatcher_file_contains_bpatcher(files.full(c.name).c_str()), c.answer) << c.name;
    }
    // A file that does not exist is answered like one without a bpatcher.
    EXPECT_EQ(jpatcher_file_contains_bpatcher(files.full("missing.qorpat").c_str()), 0);
}

// A dragged swatch: its "color" attribute is what a drop applies.
struct Swatch {
    // First member, so the swatch can be handed to the drag as an object.
    object ob;
    // Exposed to the drop as an array attribute of four float64 values.
    jrgba color;
    // Set to "color", which makes the patcher offer its two background actions.
    symbol *dragrole;
};

TEST_F(DragDrop, ColoursSetThePatchersBackgrounds) {
    static qorclass *swatch = [] {
        qorclass *c = class_new("dragdrop_test_swatch", nullptr, nullptr, sizeof(Swatch), nullptr, 0);
        // The drop looks the colour up by attribute name, so the name here has to be "color".
        class_addattr(c, attr_offset_array_new(gensym("color"), gensym("float64"), 4, 0, nullptr,
                                               nullptr, 0, offsetof(Swatch, color)));
        class_addattr(c, attr_offset_new(gensym("dragrole"), gensym("symbol"), 0, nullptr, nullptr,
                                         offsetof(Swatch, dragrole)));
        return c;
    }();
    auto *s = static_cast<Swatch *>(object_alloc(swatch));
    s->color = {0.1, 0.2, 0.3, 1.0};
    s->dragrole = gensym("color");
    _jdrag *dd = jdrag_new();
    // The swatch goes in as a source object and not as a file item, because the drop needs its
    // attribute and not a name.
    jdrag_addsource(dd, &s->ob, nullptr);
    object *d = &dd->ob;
    const struct {
        const char *message, *attribute;
    } cases[] = {{"drag_color_bg", "locked_bgcolor"}, {"drag_color_editingbg", "editing_bgcolor"}};
    for (const auto &c : cases) {
        // The same drag is dropped twice; drop() removes the earlier actions each time.
        drop(d, c.message);
        jrgba got = {};
        object_attr_getcolor(p, gensym(c.attribute), &got);
        // Red, green and blue all differ, so 0.2 in green also shows that the components were not
        // shifted.
        EXPECT_DOUBLE_EQ(got.green, 0.2) << c.message;
    }
    object_free(&s->ob);
}

TEST_F(DragDrop, TheDescriptorPlacesBoxesAtTheDrop) {
    object *d = drag({{"file", "a"}, {"file", "b"}});
    object *view = qor::test::headless_view(p);
    // The action is added by hand, without asking the patcher, and runs once for each of the two
    // items with "read" as its data.
    jdrag_add_iterated(D(d), nullptr, gensym("drag_file_message"), "read", gensym("read"));
    jpatcher_dragdrop(p, d, view, nullptr, 30, 40);
    // Message boxes of an unknown class are placeholders, still placed.
    dictionary *box = dictionary_sprintf("@qorclass qortest_lightbox @text x");
    // Index 2 continues after the two dropped items, so this box lands two steps from the drop
    // point: 30 + 2 * 25 = 80 and 40 + 2 * 25 = 90.
    jdrag_createobject(D(d), view, box, 2);
    // The dictionary still belongs to the test after the box is made.
    object_free(box);
    std::vector<std::pair<double, double>> at;
    for (object *b = jpatcher_get_firstobject(p); b; b = jbox_get_nextobject(b)) {
        qrect r = {};
        jbox_get_patching_rect(b, &r);
        at.emplace_back(r.x, r.y);
    }
    std::sort(at.begin(), at.end());
    // Freed before the ASSERT, which could otherwise leave the test with the view still alive.
    object_free(view);
    ASSERT_EQ(at.size(), 3u);
    // Boxes made through the descriptor step by 25 in both directions, from (30, 40) to (55, 65)
    // to (80, 90); inserted files step by 15.
    EXPECT_EQ(at[0], std::make_pair(30.0, 40.0));
    EXPECT_EQ(at[1], std::make_pair(55.0, 65.0));
    EXPECT_EQ(at[2], std::make_pair(80.0, 90.0));
}

} // namespace
