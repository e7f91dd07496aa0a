// Closing and saving a document window through its owner: the owner may
// refuse, answer the question itself or leave it to the user; a
// referenced window hides; dirty subpatcher windows are asked first and a
// cancel there cancels the whole close; saving goes through the owner's
// own save, its file path, or the save dialog.
#include "tests/patcher/patcher_fixture.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"

#include "core/classes/class_record.h"
#include "files/loading/loading_hooks.h"
#include "windows/dialogs/alert_utils.h"
#include "windows/wind/jwind.h"

#include "qor/attr.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/path.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace qor::test {
namespace {

// A document as a window sees it. Every answer is what the test sets.
struct DocOwner {
    // Must stay first, so that the object and the DocOwner share one address; owner_new casts the
    // allocated object straight to DocOwner.
    object ob;
    // Also reached through the "dirty" attribute. The tests read it back to see whether a close
    // cleared it.
    qlong dirty;
    symbol *filename, *name, *title, *filepath, *savefilepath;
    qlong okclose_answer;     // 0: leave it to the user
    // Nonzero refuses the close: jwind_close then answers -1 and the owner hears nothing more.
    qlong forbid;
    // Nonzero lets a window that still has references close instead of being hidden.
    qlong override_refcount;
    qlong rawsave_handles;    // nonzero: "rawsave" saves, answering rawsave_result
    qlong rawsave_result;
    // 0 means saved; anything else sends jwind_save on to the dialog.
    qlong saveto_result;
    object *patcher;          // the patcher the document shows, for subpatcher walks
    // Belongs to the fixture, which sets it right after the object is made; note skips a null one.
    std::vector<std::string> *log;
};

// Set once by owner_class and kept, so the class is registered a single time however many tests
// run.
qorclass *s_owner = nullptr;

// Owners and the alert responder write to the same log, so the order of its entries shows who was
// asked first.
void note(DocOwner *x, const std::string &what) {
    if (x->log)
        x->log->push_back(what);
}

// Gives all five text fields a symbol, so that none is null if it is read before a test sets it.
void *owner_new(symbol *, qlong, atom *) {
    auto *x = static_cast<DocOwner *>(object_alloc(s_owner));
    x->filename = x->name = x->title = x->filepath = x->savefilepath = gensym("");
    return x;
}

// Logs the whole prompt so that tests can compare the exact question. The decision goes back
// through the answer pointer; the return value carries nothing.
void *owner_okclose(DocOwner *x, char *prompt, int16_t *answer) {
    note(x, std::string("okclose ") + prompt);
    *answer = int16_t(x->okclose_answer);
    return nullptr;
}
// A method's result is pointer-sized, so numbers are cast into it; -1 comes back the same way from
// a refused close.
void *owner_forbidclose(DocOwner *x) { return reinterpret_cast<void *>(x->forbid); }
void *owner_refcountoverride(DocOwner *x) { return reinterpret_cast<void *>(x->override_refcount); }
// Only logs and frees nothing. The window stays in the fixture's list, and TearDown frees it.
void owner_close(DocOwner *x) { note(x, "close"); }
void owner_hidewindow(DocOwner *x) { note(x, "hidewindow"); }
// Leaves handled untouched when the owner does not save by itself, which sends jwind_save on to
// the owner's file path.
void *owner_rawsave(DocOwner *x, qlong *handled) {
    if (!x->rawsave_handles)
        return nullptr;
    *handled = 1;
    note(x, "rawsave");
    return reinterpret_cast<void *>(x->rawsave_result);
}
// The last number is 1 when the target came from the owner's save path and 0 when it came from the
// dialog.
void *owner_saveto(DocOwner *x, char *name, qlong path, qlong from_savefilepath) {
    note(x, "saveto " + std::string(name) + " " + std::to_string(path) + " " +
                std::to_string(from_savefilepath));
    return reinterpret_cast<void *>(x->saveto_result);
}
void owner_getdeftype(DocOwner *, uint32_t *type) { *type = FOURCC('J', 'S', 'O', 'N'); }
// Writes eight bytes with the terminator, so the caller's buffer must hold at least that many.
void owner_getdefext(DocOwner *, char *ext) { std::strcpy(ext, ".qorpat"); }

// The attribute works on the field at this offset, so the type name has to match the member:
// "long" for a qlong, "symbol" or "object" for those pointers.
void add(qorclass *c, const char *name, const char *type, size_t offset) {
    if (object *attr = attr_offset_new(gensym(name), gensym(type), 0, nullptr, nullptr, qlong(offset)))
        class_addattr(c, attr);
}

void owner_class() {
    if (s_owner)
        return;
    qorclass *c = class_new("qortest_docowner", as_method(owner_new), nullptr, sizeof(DocOwner),
                            nullptr, ATOM_GIMME, 0);
    // The methods that take raw C arguments or hand back a value are registered ATOM_CANT; "close"
    // and "hidewindow" do neither.
    class_addmethod(c, as_method(owner_okclose), "okclose", ATOM_CANT, 0);
    class_addmethod(c, as_method(owner_forbidclose), "forbidclose", ATOM_CANT, 0);
    class_addmethod(c, as_method(owner_refcountoverride), "refcountoverride", ATOM_CANT, 0);
    class_addmethod(c, as_method(owner_close), "close", 0);
    class_addmethod(c, as_method(owner_hidewindow), "hidewindow", 0);
    class_addmethod(c, as_method(owner_rawsave), "rawsave", ATOM_CANT, 0);
    class_addmethod(c, as_method(owner_saveto), "saveto", ATOM_CANT, 0);
    class_addmethod(c, as_method(owner_getdeftype), "getdeftype", ATOM_CANT, 0);
    class_addmethod(c, as_method(owner_getdefext), "getdefext", ATOM_CANT, 0);
    add(c, "dirty", "long", offsetof(DocOwner, dirty));
    add(c, "filename", "symbol", offsetof(DocOwner, filename));
    add(c, "name", "symbol", offsetof(DocOwner, name));
    add(c, "title", "symbol", offsetof(DocOwner, title));
    add(c, "filepath", "symbol", offsetof(DocOwner, filepath));
    add(c, "savefilepath", "symbol", offsetof(DocOwner, savefilepath));
    add(c, "patcher", "object", offsetof(DocOwner, patcher));
    class_register(gensym("nobox"), c);
    // owner() looks the class up by name while owner_new allocates from this pointer, so both must
    // be in place before the first owner is made.
    s_owner = c;
}

// The alert's answer by the button's text, and the questions asked.
struct Asked {
    const char *press = "Cancel";
    std::vector<std::string> *log = nullptr;
};

// Picks the button by its text, so the tests do not depend on the order of the buttons. Empty
// slots are skipped, and 0, the first button, is the answer when no text matches.
int respond(void *context, const AlertRequest &request) {
    auto *asked = static_cast<Asked *>(context);
    if (asked->log)
        asked->log->push_back(std::string("alert ") + request.message);
    for (int i = 0; i < 3; i++)
        if (request.buttons[i] && std::strcmp(request.buttons[i], asked->press) == 0)
            return i;
    return 0;
}

// The save dialog: cancelled unless a folder is chosen.
struct SaveDialog {
    int calls = 0;
    std::string proposed;
    int16_t chosen = 0;
};
SaveDialog g_dialog;

// Stands in for the save dialog: 1 is a cancel, 0 an accepted folder handed back through path. The
// name is left as proposed, so an accepted "piece.qorpat" is also the name that reaches saveto.
qerr savefile(char *name, int16_t *path, uint32_t *, const uint32_t *, qlong, int16_t,
              const char *, const char *, const char *, qlong) {
    g_dialog.calls++;
    g_dialog.proposed = name;
    if (!g_dialog.chosen)
        return 1;
    *path = g_dialog.chosen;
    return 0;
}

class JWindClose : public PatcherTest {
protected:
    void SetUp() override {
        PatcherTest::SetUp();
        jwind_initclass();
        // Done before the responder and log are set, so closing leftover windows adds nothing to
        // this test's log.
        jwind_closeall();
        owner_class();
        previous = alert_setresponder(respond, &asked);
        asked.log = &log;
        // The whole table is copied before one hook is replaced, so TearDown can put it back in
        // one assignment.
        saved = loading_hooks();
        loading_hooks().jdialog_savefile = savefile;
        g_dialog = SaveDialog{};
    }
    void TearDown() override {
        // Windows go before the owners they show, and the hooks are restored only when both are
        // gone.
        for (object *w : windows)
            if (w)
                object_free(w);
        for (object *o : owners)
            object_free(o);
        loading_hooks() = saved;
        // The responder's context points into this fixture, so it has to be replaced before the
        // fixture is destroyed.
        alert_setresponder(previous.responder, previous.context);
        PatcherTest::TearDown();
    }
    DocOwner *owner(object *patcher = nullptr) {
        auto *o = static_cast<DocOwner *>(object_new(gensym("nobox"), gensym("qortest_docowner")));
        o->log = &log;
        o->patcher = patcher;
        owners.push_back(&o->ob);
        return o;
    }
    object *window_for(DocOwner *o) {
        t_jwind *w = jwind_new(&o->ob); // the owner's "patcher" is the window's
        windows.push_back(&w->w_ob);
        return &w->w_ob;
    }
    // The owner frees its window when told to close, as a document does.
    void forget(object *w) {
        for (object *&k : windows)
            if (k == w)
                k = nullptr;
    }

    // Declared ahead of document, whose initialiser writes a file into it; members are initialised
    // in declaration order.
    TempFolder folder{"qor_close"};
    // A saved document of the owner's.
    const std::string document = [this] {
        folder.put("doc.qorpat", "{}");
        return folder.full("doc.qorpat");
    }();
    std::vector<std::string> log;
    std::vector<object *> windows, owners;
    Asked asked;
    AlertResponderSlot previous{};
    LoadingHooks saved{};
};

TEST_F(JWindClose, ACleanWindowClosesWithoutAQuestion) {
    DocOwner *o = owner();
    object *w = window_for(o);
    EXPECT_EQ(jwind_close(w), 0);
    EXPECT_EQ(log, std::vector<std::string>{"close"});
}

// The menu bar sends its commands as messages with the item's id, scripts
// with nothing, C code calls the method: each closes, and each answers the
// close's result.
TEST_F(JWindClose, CloseIsAMessageAsWellAsACall) {
    atom item;
    atom_setlong(&item, 7);
    const struct {
        const char *why;
        qlong forbid;
        bool typed;
        short argc;
        void *answer;
        std::vector<std::string> heard;
    } cases[] = {
        {"a message without atoms", 0, true, 0, nullptr, {"close"}},
        {"a menu's message with its item", 0, true, 1, nullptr, {"close"}},
        {"a direct call", 0, false, 0, nullptr, {"close"}},
        {"a refused message", 1, true, 0, reinterpret_cast<void *>(qlong(-1)), {}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.why);
        log.clear();
        DocOwner *o = owner();
        o->forbid = k.forbid;
        object *w = window_for(o);
        // Made after the window, so it holds only what is posted during the close. It must stay
        // empty even for the refusal.
        PostCapture posted;
        void *answer = k.typed ? typedmess(w, gensym("close"), k.argc, k.argc ? &item : nullptr)
                               : object_method(w, gensym("close"));
        EXPECT_EQ(answer, k.answer);
        EXPECT_EQ(log, k.heard);
        // The streamed text is evaluated only when the check fails, so front() is not reached on
        // an empty list.
        EXPECT_TRUE(posted.lines().empty()) << posted.lines().front().text;
    }
}

TEST_F(JWindClose, TheQuestionNamesTheFileElseTheNameElseTheTitleAsData) {
    // The %s in the first file name must arrive unchanged in both the owner's prompt and the
    // alert, which shows that the name is not used as a format.
    const struct {
        const char *filename, *name, *title, *expected;
    } cases[] = {
        {"50%s.qorpat", "n", "t", "Save changes to 50%s.qorpat before closing?"},
        {"", "named", "t", "Save changes to named before closing?"},
        {"", "", "Titled", "Save changes to Titled before closing?"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.expected);
        log.clear();
        DocOwner *o = owner();
        o->dirty = 1;
        o->filename = gensym(k.filename);
        o->name = gensym(k.name);
        o->title = gensym(k.title);
        asked.press = "Cancel";
        EXPECT_EQ(jwind_close(window_for(o)), -1);
        ASSERT_EQ(log.size(), 2u);
        EXPECT_EQ(log[0], std::string("okclose ") + k.expected);
        EXPECT_EQ(log[1], std::string("alert ") + k.expected);
        EXPECT_EQ(o->dirty, 1);
    }
}

TEST_F(JWindClose, TheOwnersAnswerOrTheUsersDecides) {
    // In the rows the owner decides, the button is one that would end differently: "Save" where
    // the owner cancels, "Cancel" where it closes. An alert shown by mistake would therefore be
    // noticed. After a save dirty stays 1, because this owner's saveto only logs.
    const struct {
        const char *why;
        qlong okclose;
        const char *press;
        qlong answer, dirty_after;
        std::vector<std::string> heard;
    } cases[] = {
        {"the owner cancels", 4, "Save", -1, 1, {"okclose"}},
        {"the owner closes as it is", 3, "Cancel", 0, 1, {"okclose", "close"}},
        {"the owner discards", 2, "Cancel", 0, 0, {"okclose", "close"}},
        {"the user cancels", 0, "Cancel", -1, 1, {"okclose", "alert"}},
        {"the user discards", 0, "Don't Save", 0, 0, {"okclose", "alert", "close"}},
        {"the user saves", 0, "Save", 0, 1, {"okclose", "alert", "saveto", "close"}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.why);
        log.clear();
        DocOwner *o = owner();
        o->dirty = 1;
        o->okclose_answer = k.okclose;
        // Gives the saving row a file to write to; the test's dialog cancels while no folder is
        // chosen, so saveto could not be reached through it.
        o->filepath = gensym(document.c_str());
        asked.press = k.press;
        EXPECT_EQ(jwind_close(window_for(o)), k.answer);
        EXPECT_EQ(o->dirty, k.dirty_after);
        // Keeps the word before the first space. "close" has no space, so find returns npos and
        // substr keeps the whole line.
        std::vector<std::string> heads;
        for (const std::string &line : log)
            heads.push_back(line.substr(0, line.find(' ')));
        EXPECT_EQ(heads, k.heard);
    }
}

TEST_F(JWindClose, ARefusalOrAReferenceKeepsTheWindow) {
    DocOwner *o = owner();
    object *w = window_for(o);
    o->forbid = 1;
    EXPECT_EQ(jwind_close(w), -1);
    o->forbid = 0;
    // With one reference held, the close still answers 0 but the owner hears "hidewindow" in place
    // of "close".
    object_method(w, gensym("retain"));
    EXPECT_EQ(object_attr_getlong(w, gensym("refcount")), 1);
    EXPECT_EQ(jwind_close(w), 0);
    EXPECT_EQ(log, std::vector<std::string>{"hidewindow"});
    // The reference is still held, so only the override explains why the second close goes
    // through. The log is not cleared, hence both entries.
    o->override_refcount = 1;
    EXPECT_EQ(jwind_close(w), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"hidewindow", "close"}));
}

TEST_F(JWindClose, DirtySubpatcherWindowsAreAskedFirstAndACancelThereCancelsAll) {
    object *top = patcher();
    object *sub = subpatcher(top);
    box(top, sub); // the box frees the subpatcher with the top-level one
    ASSERT_EQ(jpatcher_get_parentpatcher(sub), top);
    DocOwner *outer = owner(top);
    DocOwner *inner = owner(sub);
    object *outer_window = window_for(outer);
    window_for(inner);
    // Only the inner document is dirty, so the alert raised by closing the outer window must be
    // about the inner one.
    inner->dirty = 1;
    asked.press = "Cancel";
    EXPECT_EQ(jwind_close(outer_window), -1);
    // rfind at position 0 is a prefix test: the alert is the last thing heard, so nothing went on
    // after the cancel.
    EXPECT_EQ(log.back().rfind("alert ", 0), 0u);
    EXPECT_EQ(std::count(log.begin(), log.end(), "close"), 0);
    log.clear();
    asked.press = "Don't Save";
    EXPECT_EQ(jwind_close(outer_window), 0);
    // One "close" for the subpatcher's owner and one for the top-level owner.
    EXPECT_EQ(std::count(log.begin(), log.end(), "close"), 2);
}

TEST_F(JWindClose, SavingTakesTheOwnersSaveThenItsFileThenTheDialog) {
    char folder_name[PATH_FILENAME_MAX];
    int16_t tmp = 0;
    // Splits the document's path into a folder id and a file name; the id is what saveto is
    // expected to receive.
    ASSERT_EQ(path_frompathname(document.c_str(), &tmp, folder_name), 0);
    const std::string into = " " + std::to_string(tmp);

    DocOwner *o = owner();
    object *w = window_for(o);
    o->rawsave_handles = 1;
    o->rawsave_result = 7;
    // The owner's own result comes back unchanged, and neither saveto nor the dialog is tried.
    EXPECT_EQ(jwind_save(w), 7);
    EXPECT_EQ(log, std::vector<std::string>{"rawsave"});

    log.clear();
    o->rawsave_handles = 0;
    o->savefilepath = gensym(document.c_str());
    EXPECT_EQ(jwind_save(w), 0);
    EXPECT_EQ(log, std::vector<std::string>{"saveto doc.qorpat" + into + " 1"});
    EXPECT_EQ(g_dialog.calls, 0);

    // A failed save, or no file at all, goes to the dialog; a cancel there
    // is the answer.
    log.clear();
    // The save path is still set, so saveto is tried and fails first; the dialog then cancels
    // because no folder is chosen yet.
    o->saveto_result = 1;
    EXPECT_EQ(jwind_save(w), -1);
    EXPECT_EQ(g_dialog.calls, 1);
    o->savefilepath = gensym("");
    o->name = gensym("piece");
    o->saveto_result = 0;
    // From here on the dialog accepts, and the choice stays in force for jwind_saveas below. The
    // proposed name is the owner's name with the extension from getdefext: "piece" gives
    // "piece.qorpat".
    g_dialog.chosen = tmp;
    log.clear();
    EXPECT_EQ(jwind_save(w), 0);
    EXPECT_EQ(g_dialog.proposed, "piece.qorpat");
    EXPECT_EQ(log, std::vector<std::string>{"saveto piece.qorpat" + into + " 0"});
    o->name = gensym("");
    EXPECT_EQ(jwind_saveas(w), 0);
    EXPECT_EQ(g_dialog.proposed, "Untitled.qorpat");
}

} // namespace
} // namespace qor::test
