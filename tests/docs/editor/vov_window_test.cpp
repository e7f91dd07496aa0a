// The text editor object without a window on screen (made hidden): its
// owner's part in syntax, closing, saving, commands and error records
// (every owner method counted), saving into a temporary folder with the
// write cut short or the rename refused, opening text, Mac Roman,
// invalid UTF-8 and binary message-buffer files, and find and
// "selectline" read back through the selection.
#include "docs/editor/vov.h"
#include "docs/editor/vov_record.h"
#include "patcher/clipboard/patcher_clipboard.h"
#include "platform/files/scoped_file_calls.h"
#include "support/class_helpers.h"
#include "support/headless_view.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"
#include "windows/frame/bars/find_component.h"
#include "windows/wind/jwind.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/binbuf.h"
#include "qor/class.h"
#include "qor/clipboard.h"
#include "qor/dictionary.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace qor::test {
namespace {

// Symbols are interned, so equal names give the same pointer and the checks below can compare
// symbols directly.
symbol *sym(const char *s) { return gensym(s); }

// An owner that answers what it is told to and counts every call.
struct Owner {
    // The object header comes first, so a pointer to the Owner and a pointer to its ob are the
    // same address.
    object ob;
    symbol *syntax;       // "getsyntax": null answers nothing
    qlong saves_itself;   // "edsave" answers this
    int16_t close_answer; // "okclose" sets it, unless -1
    qlong handles_cut;    // the "cut" command's result atom
    qlong command_word;   // "updatecommand" writes it, answering 7
};

// Looking up a method that was never called creates its entry with 0, so a check for "not called"
// needs no special case. SetUp empties the map for each test.
std::map<std::string, int> &calls() {
    static std::map<std::string, int> c;
    return c;
}
// Kept outside the owner, so the text handed over on closing can be read after the editor has
// gone.
std::string &closed_text() {
    static std::string t;
    return t;
}

// With no syntax set, the out value is left untouched. The editor must then take the syntax from
// the file's suffix.
void owner_getsyntax(Owner *x, symbol **out, object *) {
    ++calls()["getsyntax"];
    if (x->syntax)
        *out = x->syntax;
}
// A nonzero answer tells the editor that the owner did the saving, and then the editor writes no
// file.
qlong owner_edsave(Owner *x, handle, qlong, const char *, int16_t) {
    ++calls()["edsave"];
    return x->saves_itself;
}
void owner_eddidsave(Owner *, const char *, qlong) { ++calls()["eddidsave"]; }
// The text is taken by its length and not up to a zero byte, and it is copied, so it doesn't
// depend on the handle afterwards.
void owner_edclose(Owner *, handle text, qlong length, object *) {
    ++calls()["edclose"];
    closed_text().assign(*text, size_t(length));
}
// For -1 the result keeps the value the editor put there, which lets a test see the editor's own
// answer.
void owner_okclose(Owner *x, char *, int16_t *result) {
    ++calls()["okclose"];
    if (x->close_answer != -1)
        *result = x->close_answer;
}
// The result atom says whether the owner handled the command: 0 lets the editor go on with its own
// cut.
qerr owner_cut(Owner *x, symbol *, qlong, atom *, atom *rv) {
    ++calls()["cut"];
    if (rv)
        atom_setlong(rv, x->handles_cut);
    return QERR_NONE;
}
// The 7 is neither of the values the editor's own enabler gives in these tests, 0 and 1, so it
// shows whose answer came back.
void *owner_updatecommand(Owner *x, symbol *, qlong *word) {
    ++calls()["updatecommand"];
    *word = x->command_word;
    return reinterpret_cast<void *>(qlong(7));
}

qorclass *owner_class() {
    // Built inside a static initialiser, so the class is registered once however many tests ask
    // for it.
    static qorclass *c = [] {
        qorclass *k = class_new("vov_window_test_owner", nullptr, nullptr, sizeof(Owner), nullptr, 0);
        class_addmethod(k, M(owner_getsyntax), "getsyntax", ATOM_CANT, 0);
        class_addmethod(k, M(owner_edsave), "edsave", ATOM_CANT, 0);
        class_addmethod(k, M(owner_eddidsave), "eddidsave", ATOM_CANT, 0);
        class_addmethod(k, M(owner_edclose), "edclose", ATOM_CANT, 0);
        class_addmethod(k, M(owner_okclose), "okclose", ATOM_CANT, 0);
        // Registered as GIMMEBACK, unlike the others, because the answer to a command travels back
        // through an atom.
        class_addmethod(k, M(owner_cut), "cut", ATOM_GIMMEBACK, 0);
        class_addmethod(k, M(owner_updatecommand), "updatecommand", ATOM_CANT, 0);
        class_register(sym("nobox"), k);
        return k;
    }();
    return c;
}

class TextEditorObject : public ::testing::Test {
protected:
    void SetUp() override {
        // The classes must exist before the first editor or window is made, and every test in this
        // fixture makes one.
        jwind_initclass();
        jclipboard_initclass();
        vov_initclass();
        calls().clear();
        closed_text().clear();
        // Turns the temporary folder's name into the numeric path that the file messages take. A
        // failure stops the test before it could write elsewhere.
        ASSERT_EQ(path_frompathname((folder.dir + "/").c_str(), &path, nullptr), 0);
    }
    Owner *owner(symbol *syntax = nullptr) {
        auto *o = static_cast<Owner *>(object_alloc(owner_class()));
        o->syntax = syntax;
        // Zero would count as an answer to "okclose", so "leave it alone" has to be set
        // explicitly.
        o->close_answer = -1;
        owners.push_back(o);
        return o;
    }
    void TearDown() override {
        // Freeing an editor sends "edclose" to its owner, so owners are released only here, after
        // the test bodies have freed their editors.
        for (Owner *o : owners)
            object_free(o);
    }
    t_vov *editor(Owner *o = nullptr) { return reinterpret_cast<t_vov *>(vov_new(o ? &o->ob : nullptr, 1)); }
    // The "gettext" message hands over a block of its own, which the caller must free. The text is
    // copied into the string first.
    static std::string text_of(t_vov *x) {
        char *text = nullptr;
        object_method(x, sym("gettext"), &text);
        std::string s = text ? text : "";
        if (text)
            sysmem_freeptr(text);
        return s;
    }
    // Saving under a name with another syntax rebuilds the editor's components. Code in the tests
    // therefore asks for the editor on each use and doesn't keep the reference.
    static VovCodeEditorComponent &code(t_vov *x) { return qor::vov_texteditor(x)->getCodeEditor(); }
    static std::string selected(t_vov *x) { return code(x).getTextInRange(code(x).getHighlightedRegion()).toStdString(); }
    // Opened as binary, so line ends arrive byte for byte and the checks for LF text mean
    // something.
    std::string file(const std::string &name) {
        std::ifstream in(folder.full(name), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    MessageThreadForTest toolkit;
    TempFolder folder{"qor_vov_window"};
    int16_t path = 0;
    std::vector<Owner *> owners;
};

TEST_F(TextEditorObject, MadeHiddenOrShownAt640By480) {
    t_vov *x = editor();
    ASSERT_NE(x, nullptr);
    double r[4] = {};
    object_attr_getdouble_array(x, sym("windowrect"), 4, r);
    EXPECT_EQ(r[2], 640);
    EXPECT_EQ(r[3], 480);
    EXPECT_EQ(object_attr_getchar(x, sym("listwindow")), 0);
    // The window object exists already while the editor is hidden.
    EXPECT_NE(x->v_wind, nullptr);
    object_method(x, sym("vis"));
    // The attribute is a char, so a stored 255 may read back as -1 where char is signed. The cast
    // gives the same number on every platform.
    EXPECT_EQ(static_cast<unsigned char>(object_attr_getchar(x, sym("listwindow"))), 255);
    object_method(x, sym("invis"));
    EXPECT_EQ(object_attr_getchar(x, sym("visible")), 0);
    EXPECT_EQ(object_attr_getlong(x, sym("fontpanel_isfixedwidth")), 1);
    object_free(x);
}

TEST_F(TextEditorObject, SyntaxComesFromTheOwnerElseTheSuffix) {
    // ".cp" is taken as ".cpp", and an unknown suffix or none at all gives the empty symbol. In
    // the row with an owner's ".js" for "a.txt", the owner's answer wins over the suffix.
    const struct {
        const char *file;
        const char *owner; // null: no answer
        const char *syntax;
        bool tokeniser;
    } cases[] = {
        {"a.cp", nullptr, ".cpp", true}, {"a.cpp", nullptr, ".cpp", true}, {"a.txt", nullptr, "", false},
        {"a.lua", nullptr, ".lua", true}, {"a.yezexpr", nullptr, ".yezexpr", true}, {"a.txt", ".js", ".js", true},
        {"noext", nullptr, "", false},
    };
    for (const auto &c : cases) {
        // Even in the rows without an answer there is an owner, and it is asked; it just leaves
        // the out value alone.
        Owner *o = owner(c.owner ? sym(c.owner) : nullptr);
        t_vov *x = editor(o);
        // The syntax is settled when the file name arrives, and the title is taken from the same
        // name.
        object_method(x, sym("filename"), c.file, qlong(path));
        EXPECT_EQ(object_attr_getsym(x, sym("syntax")), sym(c.syntax)) << c.file;
        EXPECT_EQ(object_attr_getsym(x, sym("title")), sym(c.file));
        object_free(x);
    }
    EXPECT_GT(calls()["getsyntax"], 0);
}

TEST_F(TextEditorObject, SetTextTakesUtf8OrMacRomanAndRefusesInvalidText) {
    Owner *o = owner();
    t_vov *x = editor(o);
    // No encoding is named here, so valid UTF-8 is taken as it is. The lone byte in the next call
    // isn't valid UTF-8 and is read as Mac Roman instead.
    EXPECT_EQ(qlong(object_method(x, sym("settext"), "caf\xc3\xa9", nullptr)), 0);
    EXPECT_EQ(text_of(x), "caf\xc3\xa9");
    EXPECT_EQ(qlong(object_method(x, sym("settext"), "caf\x8e", nullptr)), 0); // Mac Roman e acute
    EXPECT_EQ(text_of(x), "caf\xc3\xa9");
    EXPECT_EQ(object_attr_getchar(x, sym("dirty")), 0);
    PostCapture posts;
    // Naming UTF-8 rules out the Mac Roman reading. The call fails, and the text that was there
    // stays.
    EXPECT_EQ(qlong(object_method(x, sym("settext"), "bad \xff\xfe", sym("utf-8"))), -1);
    EXPECT_TRUE(posts.contains("invalid text data, could not display in editor window", POST_KIND_ERROR));
    EXPECT_EQ(text_of(x), "caf\xc3\xa9");
    EXPECT_EQ(qlong(object_method(x, sym("settext"), nullptr, nullptr)), -1);
    // Puts the caret between the "f" and the accented letter. The inserted letter lands there,
    // which gives two in a row, and unlike "settext" it makes the text dirty.
    code(x).moveCaretTo(juce::CodeDocument::Position(code(x).getDocument(), 3), false);
    EXPECT_EQ(qlong(object_method(x, sym("inserttext"), "\x8e", sym("macroman"))), 0);
    EXPECT_EQ(text_of(x), "caf\xc3\xa9\xc3\xa9");
    EXPECT_EQ(object_attr_getchar(x, sym("dirty")), 1);
    object_free(x);
    // Freeing the editor closes it, and the owner receives the final text exactly once.
    EXPECT_EQ(calls()["edclose"], 1);
    EXPECT_EQ(closed_text(), "caf\xc3\xa9\xc3\xa9");
}

TEST_F(TextEditorObject, OkCloseIsThreeForScratchAndTheOwnerMayChangeIt) {
    t_vov *alone = editor();
    // Starts as a value the editor doesn't use, so the 0 below must have been written by the call.
    int16_t result = -5;
    char prompt[64] = "Save?";
    object_method(alone, sym("okclose"), prompt, &result);
    EXPECT_EQ(result, 0);
    object_attr_setchar(alone, sym("scratch"), 1);
    object_method(alone, sym("okclose"), prompt, &result);
    EXPECT_EQ(result, 3);
    object_free(alone);
    Owner *o = owner();
    // The editor's 3 for a scratch text is only a proposal: the owner is asked afterwards and its
    // 2 stands.
    o->close_answer = 2;
    t_vov *x = editor(o);
    object_attr_setchar(x, sym("scratch"), 1);
    object_method(x, sym("okclose"), prompt, &result);
    EXPECT_EQ(result, 2);
    EXPECT_EQ(calls()["okclose"], 1);
    object_free(x);
}

// Saving writes LF text; the owner may save instead; a failed write
// keeps the old file, the old name and the dirty state, and tells nobody.
TEST_F(TextEditorObject, SavingWritesAtomicallyAndAFailureLosesNothing) {
    Owner *o = owner();
    t_vov *x = editor(o);
    object_method(x, sym("settext"), "one\r\ntwo\n", sym("utf-8"));
    // Typing at the start makes the text dirty, so the save below has a state to clear.
    code(x).insertTextAtCaret("zero\n");
    EXPECT_EQ(qlong(object_method(x, sym("saveto"), "notes.lua", qlong(path))), 0);
    // The file gets plain LF line ends, while the text in the editor keeps its CR LF, as the check
    // further down shows.
    EXPECT_EQ(file("notes.lua"), "zero\none\ntwo\n");
    EXPECT_EQ(object_attr_getchar(x, sym("dirty")), 0);
    EXPECT_EQ(object_attr_getsym(x, sym("title")), sym("notes.lua"));
    EXPECT_EQ(object_attr_getsym(x, sym("syntax")), sym(".lua"));
    EXPECT_NE(code(x).getTokeniser(), nullptr) << "rebuilt for the new syntax";
    EXPECT_EQ(text_of(x), "zero\none\r\ntwo\n") << "set again as it was";
    EXPECT_EQ(calls()["eddidsave"], 1);
    // The owner was asked first and answered 0, so the editor wrote the file and then told it so.
    EXPECT_EQ(calls()["edsave"], 1);

    // An unsaved change gives the failing saves something to lose.
    code(x).insertTextAtCaret("more ");
    for (const char *failure : {"write", "rename"}) {
        // Starts from the real calls and replaces just one, so each round breaks at a single
        // stage: while the data is written, or when the finished file should take its final name.
        FileCalls broken = system_file_calls();
        // Reports only half of each request as written, and fails at one byte. A request for 10
        // gets 5, then the remaining 5 get 2, 3 get 1, 2 get 1, and the last byte gets -1. A
        // writer that carries on after short writes therefore still meets the failure.
        if (!std::strcmp(failure, "write"))
            broken.write = [](int, const void *, size_t count) -> ssize_t { return count > 1 ? ssize_t(count / 2) : -1; };
        else
            broken.rename = [](const char *, const char *) {
                errno = EACCES;
                return -1;
            };
        // The replaced calls hold until the end of this round, so the next round and the checks
        // after the loop use the real ones.
        ScopedFileCalls scope(broken);
        PostCapture posts;
        EXPECT_EQ(qlong(object_method(x, sym("saveto"), "other.txt", qlong(path))), -1) << failure;
        EXPECT_TRUE(posts.contains("other.txt: error", POST_KIND_ERROR)) << failure;
        // Saving over the existing file matters most: its old content has to survive, which is
        // checked after the loop.
        EXPECT_EQ(qlong(object_method(x, sym("saveto"), "notes.lua", qlong(path))), -1) << failure;
    }
    EXPECT_EQ(file("notes.lua"), "zero\none\ntwo\n");
    // A failed save under a new name must not leave a file of that name behind.
    EXPECT_FALSE(std::ifstream(folder.full("other.txt")).good());
    EXPECT_EQ(object_attr_getsym(x, sym("title")), sym("notes.lua"));
    EXPECT_EQ(object_attr_getchar(x, sym("dirty")), 1);
    // Still the one call from the successful save.
    EXPECT_EQ(calls()["eddidsave"], 1);

    // When the owner saves by itself, the editor writes nothing but finishes as after its own
    // save: it returns 0, sends "eddidsave" and clears the dirty state.
    o->saves_itself = 1;
    EXPECT_EQ(qlong(object_method(x, sym("saveto"), "mine.txt", qlong(path))), 0);
    EXPECT_FALSE(std::ifstream(folder.full("mine.txt")).good()) << "the owner saved";
    EXPECT_EQ(calls()["eddidsave"], 2);
    EXPECT_EQ(object_attr_getchar(x, sym("dirty")), 0);
    object_free(x);
}

std::string clipboard() {
    handle h = sysmem_newhandle(0);
    qlong length = 0;
    systemclip_gettext(&length, h);
    std::string text(*h, size_t(length));
    sysmem_freehandle(h);
    // The reported length may include terminating zeros, which would make the comparisons below
    // fail.
    while (!text.empty() && text.back() == 0)
        text.pop_back();
    return text;
}

// A menu command arrives typed, with the item's id and a result atom.
void run(t_vov *x, const char *command) {
    atom a, rv;
    atom_setlong(&a, 0);
    atom_setlong(&rv, 0);
    object_method_typed(x, gensym(command), 1, &a, &rv);
}

TEST_F(TextEditorObject, CommandsGoToTheOwnerFirst) {
    jclipboard_initclass();
    Owner *o = owner();
    t_vov *x = editor(o);
    object_method(x, sym("settext"), "keep cut", sym("utf-8"));
    // A known clipboard content, which shows later that "clr" deletes without copying.
    systemclip_puttext("before", 6);
    // Everything is selected, so a cut that the editor carried out as well would empty the text.
    code(x).selectAll();
    o->handles_cut = 1;
    run(x, "cut");
    EXPECT_EQ(text_of(x), "keep cut") << "the owner handled it";
    o->handles_cut = 0;
    code(x).moveCaretTo(juce::CodeDocument::Position(code(x).getDocument(), 4), false);
    // The second move extends the selection from 4 to 8, which covers " cut".
    code(x).moveCaretTo(juce::CodeDocument::Position(code(x).getDocument(), 8), true);
    run(x, "clr");
    EXPECT_EQ(text_of(x), "keep");
    EXPECT_EQ(clipboard(), "before");
    code(x).selectAll();
    // This time the owner answers 0, so the editor cuts by itself and the clipboard changes.
    run(x, "cut");
    EXPECT_EQ(text_of(x), "");
    EXPECT_EQ(clipboard(), "keep");
    // The owner heard both cuts, the one it handled and the one it declined.
    EXPECT_EQ(calls()["cut"], 2);

    // The owner's word decides, else the enabler.
    EXPECT_EQ(qlong(object_method(x, sym("updatecommand"), sym("undo"), nullptr)), 1);
    o->command_word = 1;
    EXPECT_EQ(qlong(object_method(x, sym("updatecommand"), sym("undo"), nullptr)), 7);
    object_free(x);
    // With no owner the enabler alone decides. In a new editor nothing is selected to copy and
    // nothing has been undone, but selecting all is still offered.
    t_vov *alone = editor();
    EXPECT_EQ(qlong(object_method(alone, sym("updatecommand"), sym("copy"), nullptr)), 0);
    EXPECT_EQ(qlong(object_method(alone, sym("updatecommand"), sym("selectall"), nullptr)), 1);
    EXPECT_EQ(qlong(object_method(alone, sym("updatecommand"), sym("redo"), nullptr)), 0);
    // A message it does not know is an error, unless a menu offers it
    // for other windows.
    {
        PostCapture posts;
        object_method_typed(alone, sym("no_such_message"), 0, nullptr, nullptr);
        EXPECT_TRUE(posts.contains("doesn't understand \"no_such_message\"", POST_KIND_ERROR));
    }
    object_free(alone);
}

TEST_F(TextEditorObject, FindWrapsBothWaysAndSelectLineSelectsALine) {
    t_vov *x = editor();
    object_method(x, sym("settext"), "Cat dog cat\nbird CAT", sym("utf-8"));
    x->v_frame->getFindBar().setFindText("cat");
    // After a match the caret stands at its end. The three matches, found without regard to case,
    // end at 3, 11 and 20.
    auto caret = [&] { return code(x).getCaretPos().getPosition(); };
    run(x, "findnext");
    EXPECT_EQ(caret(), 3);
    object_method(x, sym("findnextclicked"));
    EXPECT_EQ(caret(), 11);
    run(x, "findnext");
    EXPECT_EQ(caret(), 20);
    run(x, "findnext");
    EXPECT_EQ(caret(), 3) << "wrapped";
    // The caret is at 3, the end of the first match. Taking that match again would leave the
    // search stuck, so it goes round to the last one.
    run(x, "findprev");
    EXPECT_EQ(caret(), 20) << "the match ending at the caret is skipped; wrapped to the last";
    object_method(x, sym("findprevclicked"));
    EXPECT_EQ(caret(), 11);
    EXPECT_EQ(selected(x), "cat");
    code(x).moveCaretTo(juce::CodeDocument::Position(code(x).getDocument(), 0), false);
    run(x, "findprev");
    EXPECT_EQ(caret(), 20) << "from the start the search wraps at once";
    // A text that isn't found leaves the caret where it was.
    x->v_frame->getFindBar().setFindText("absent");
    run(x, "findnext");
    EXPECT_EQ(caret(), 20);

    object_method(x, sym("selectline"), qlong(0));
    EXPECT_EQ(selected(x), "Cat dog cat");
    object_method(x, sym("selectline"), qlong(1));
    EXPECT_EQ(selected(x), "Cat dog cat");
    object_method(x, sym("selectline"), qlong(2));
    EXPECT_EQ(selected(x), "bird CAT");
    // A very long line is selected only up to 1000 characters, here out of 1500.
    object_method(x, sym("settext"), std::string(1500, 'x').c_str(), sym("utf-8"));
    object_method(x, sym("selectline"), qlong(1));
    EXPECT_EQ(selected(x).size(), 1000u);
    // The two numbers run backwards, 5 before 2, and nothing is left selected.
    object_method(x, sym("scroll"), qlong(5), qlong(2));
    EXPECT_EQ(selected(x), "");
    object_free(x);
}

TEST_F(TextEditorObject, ErrorRecordsAreDictionariesOnlyAndSurviveARebuild) {
    Owner *o = owner();
    t_vov *x = editor(o);
    object_method(x, sym("settext"), "a\nb\nc\n", sym("utf-8"));
    // The record holds only a line number; the other keys are left to their defaults.
    dictionary *d = dictionary_new();
    dictionary_appendlong(d, sym("line"), 2);
    atom a, rv;
    atom_setobj(&a, d);
    object_method_typed(x, sym("seterror"), 1, &a, &rv);
    atom other;
    atom_setobj(&other, o); // an object, but no dictionary
    PostCapture posts;
    object_method_typed(x, sym("seterror"), 1, &other, &rv);
    EXPECT_TRUE(posts.contains("seterror: an error record (a dictionary) is expected", POST_KIND_ERROR));
    // Freed before the rebuild below, which has to add the record again. The editor can't rely on
    // the caller to keep it.
    object_free(d);
    // Asks for the annotation component on each call, because the rebuild replaces it.
    auto count = [&] { return qor::vov_texteditor(x)->getAnnotationComponent().getNumAnnotations(); };
    EXPECT_EQ(count(), 1);
    // The new suffix changes the syntax, and that makes the editor rebuild its components.
    object_method(x, sym("saveto"), "rebuilt.js", qlong(path));
    EXPECT_EQ(count(), 1) << "added again to the new components";
    object_method_typed(x, sym("clearerrors"), 0, nullptr, &rv);
    EXPECT_EQ(count(), 0);
    object_free(x);
}

TEST_F(TextEditorObject, OpeningFilesNamesTextAndLeavesBuffersUntitled) {
    folder.put("plain.txt", "two lines\nof text\n");
    // Nothing tells the opener the encoding. The last byte isn't valid UTF-8 on its own, so the
    // file is read as Mac Roman.
    folder.put("roman.txt", "caf\x8e");
    {
        PostCapture posts;
        // A file that isn't there gives -1 and a message in the console.
        EXPECT_EQ(vov_openfile("absent.txt", path), -1);
        EXPECT_TRUE(posts.contains("absent.txt: can't open, error", POST_KIND_ERROR));
    }
    EXPECT_EQ(vov_openfile(nullptr, path), -1);
    binbuf *b = binbuf_new();
    atom atoms[2];
    atom_setsym(atoms, sym("hello"));
    atom_setlong(atoms + 1, 3);
    binbuf_insert(b, nullptr, 2, atoms);
    ASSERT_EQ(binbuf_write(b, "buffer.wqb", path, 1), QERR_NONE);
    object_free(b);
    t_fileinfo info = {};
    // The file's information is read first so that only its type changes when it is written back.
    // The type marks the file as a binary message buffer, and the opener has to turn it into text.
    ASSERT_EQ(path_fileinfo("buffer.wqb", path, &info), QERR_NONE);
    info.type = BINBUF_FILETYPE_BINARY;
    path_setfileinfo("buffer.wqb", path, &info);

    // vov_openfile returns only a status, so new editors are found by comparing the window list
    // with the windows that were there before.
    std::vector<object *> before;
    for (qlong i = 0; i < jwind_getcount(); ++i)
        before.push_back(jwind_getat(i));
    // Looks from the end of the list for a window not seen yet and remembers it, so each call
    // yields the editor of the latest opening. Null means that no window appeared.
    auto newest = [&]() -> t_vov * {
        for (qlong i = jwind_getcount(); --i >= 0;) {
            object *w = jwind_getat(i);
            if (std::find(before.begin(), before.end(), w) == before.end()) {
                before.push_back(w);
                // The list holds windows; "getassoc" leads from a window to the editor object it
                // belongs to.
                return static_cast<t_vov *>(object_method(w, sym("getassoc")));
            }
        }
        return nullptr;
    };
    EXPECT_EQ(vov_openfile("plain.txt", path), 0);
    t_vov *plain = newest();
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(text_of(plain), "two lines\nof text\n");
    EXPECT_EQ(object_attr_getsym(plain, sym("title")), sym("plain.txt"));
    EXPECT_EQ(vov_openfile("roman.txt", path), 0);
    t_vov *roman = newest();
    ASSERT_NE(roman, nullptr);
    EXPECT_EQ(text_of(roman), "caf\xc3\xa9");
    EXPECT_EQ(vov_openfile("buffer.wqb", path), 0);
    t_vov *buffer = newest();
    ASSERT_NE(buffer, nullptr);
    // The buffer's symbol and number show up as readable text.
    EXPECT_NE(text_of(buffer).find("hello 3"), std::string::npos) << text_of(buffer);
    // A search from position 0 that returns 0 means the title starts with "Untitled"; what follows
    // may vary. Together with the empty file name below, it shows that the text isn't tied to the
    // binary file it came from.
    EXPECT_EQ(std::string(object_attr_getsym(buffer, sym("title"))->name).rfind("Untitled", 0), 0u);
    EXPECT_EQ(buffer->v_filename, sym(""));
    // The opened editors have no owner in this test, so they are freed here by hand and their
    // windows don't stay for later tests.
    for (t_vov *x : {plain, roman, buffer})
        object_free(x);
}

} // namespace
} // namespace qor::test
