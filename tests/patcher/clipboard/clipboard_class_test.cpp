// The "clipboard" class over the system clipboard (X11 under Xvfb): the
// kinds with and without an image another client offers, answers cached
// by the change count, legacy text parsed with only its patcher-building
// lines, JSON read and written plain and compressed, and "New From
// Clipboard" opening a patcher or a text window.
#include "patcher/clipboard/patcher_clipboard.h"

#include "files/loading/loading_hooks.h"
#include "patcher/clipboard/clipboard_hooks.h"
#include "patcher/controller/controller_edits.h"
#include "patcher/controller/controller_record.h"
#include "patcher/document/patcher_document.h"
#include "patcher/editing/patcher_editing.h"
#include "patcher/patchers/patcher_object.h"
#include "platform/x11/system_clipboard.h"
#include "support/post_capture.h"
#include "tests/patcher/document/light_box.h"

#include "qor/attr.h"
#include "qor/atom.h"
#include "qor/binbuf.h"
#include "qor/clipboard.h"
#include "qor/dictionary.h"
#include "qor/json.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

// Last: Xlib's macros would clash with the headers above.
#include "tests/patcher/clipboard/foreign_clipboard_owner.h"

namespace {

using qor::test::ForeignClipboardOwner;
using qor::test::PostCapture;

// The length goes along explicitly, so the text is bounded by its size and not by a terminator.
void put(const std::string &text) { systemclip_puttext(text.data(), qlong(text.size())); }

// The handle is read as a C string, so the result ends at the first zero byte. It is copied before
// the handle is freed.
std::string clipboard_string() {
    handle h = sysmem_newhandle(0);
    systemclip_gettext(nullptr, h);
    std::string text(*h);
    sysmem_freehandle(h);
    return text;
}

// Encodes a 3 by 2 image, cleared to transparent with one red pixel, as PNG. The bytes are copied
// into the vector because the stream's buffer goes away on return.
std::vector<uint8_t> tiny_png() {
    juce::Image image(juce::Image::ARGB, 3, 2, true);
    image.setPixelAt(1, 1, juce::Colours::red);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream(image, out);
    const auto *bytes = static_cast<const uint8_t *>(out.getData());
    return {bytes, bytes + out.getDataSize()};
}

// Gives tests a way to compare dictionaries: two count as equal when the writer produces the same
// text for both. The text is copied out before the writer is freed.
std::string json_of(dictionary *d) {
    object *w = jsonwriter_new();
    jsonwriter_writedictionary(w, d);
    handle h = nullptr;
    jsonwriter_getoutput(w, &h);
    std::string text(*h);
    object_free(w);
    return text;
}

// Another client's copy reaches us as a notice that comes in its own time.
void await_change(qlong before) {
    // Polls up to 200 times at 5 ms, about one second, and returns quietly on a timeout, leaving
    // the caller's next checks to fail. The number in before must be read ahead of the foreign
    // copy; read later, it could already include the change and the loop would wait out the full
    // second.
    for (int i = 0; i < 200 && systemclip_changenumber() == before; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// A DISPLAY that is set but empty counts as no display.
bool have_display() {
    const char *d = std::getenv("DISPLAY");
    return d && *d;
}

class Clipboard : public ::testing::Test {
protected:
    // These tests are of the display's clipboard (ctest runs them one at a
    // time); the rest of the binary keeps a clipboard of its own.
    void SetUp() override {
        // Comes before the clipboard object is made, so that the object and the calls after it see
        // the display's clipboard.
        unsetenv("QOR_PRIVATE_CLIPBOARD");
        clip = jclipboard_new();
        ASSERT_NE(clip, nullptr);
    }
    void TearDown() override {
        object_free(clip);
        // The environment belongs to the whole process and outlives the fixture, so the variable
        // is put back for the tests that follow.
        setenv("QOR_PRIVATE_CLIPBOARD", "1", 1);
    }
    // As a member it is built before SetUp and destroyed after TearDown, so clip is made and freed
    // while the library is running.
    juce::ScopedJuceInitialiser_GUI ui; // the UI library's clipboard lives as long
    object *clip = nullptr;
};

TEST_F(Clipboard, TextRoundTripsWithItsLength) {
    // The two accented letters take two bytes each in UTF-8, so the text has 18 characters but 20
    // bytes, and the length checked below is the byte count.
    const std::string text = "gr\xc3\xbc\xc3\x9f dich\nline two";
    put(text);
    qlong length = -1;
    // The call reports -1 because there is nowhere to put the text, yet it still fills in the
    // length.
    EXPECT_EQ(systemclip_gettext(&length, nullptr), -1); // no handle
    EXPECT_EQ(length, qlong(text.size()));
    EXPECT_EQ(clipboard_string(), text);
    // Only the given bytes go, not what follows them.
    systemclip_puttext("abcdef", 3);
    EXPECT_EQ(clipboard_string(), "abc");
    // A null pointer is taken as empty text whatever the count says, and it replaces the "abc" put
    // before.
    systemclip_puttext(nullptr, 5);
    EXPECT_EQ(clipboard_string(), "");
    // Clearing is refused and changes nothing.
    put("kept");
    EXPECT_EQ(systemclip_clear(), -1);
    EXPECT_EQ(object_method(clip, gensym("clear")), nullptr);
    EXPECT_EQ(clipboard_string(), "kept");
}

TEST_F(Clipboard, DatatypesAndObjectCountOfEachForm) {
    // The kinds are bits added together. Each form has 1 for text; legacy lines add 2 (3), JSON
    // with boxes adds 4 (5) and JSON with attributes adds 16 (17). In the first row the connect
    // line makes no box, so the count is 1.
    const struct {
        const char *text;
        qlong kinds, count;
    } cases[] = {
        {"  #N vpatcher 1 1 2 2;\r#P newex 1 metro;\r#P connect 0 0 1 0;", 3, 1},
        {"{ \"boxes\" : [ { \"box\" : { } }, { \"box\" : { } } ] }", 5, 2},
        {"{ \"attributes\" : { \"bgcolor\" : [ 1, 0, 0, 1 ] } }", 17, 0},
        {"just words", 1, 0},
        {"", 1, 0},
    };
    for (const auto &c : cases) {
        put(c.text);
        EXPECT_EQ(clipboard_datatypes(clip), c.kinds) << c.text;
        EXPECT_EQ(jclipboard_datatypes(), c.kinds) << c.text;
        EXPECT_EQ(clipboard_objectcount(clip), c.count) << c.text;
        // The mask asks for either kind, so one matching bit is enough: 3 & 6 is 2 and gives true,
        // while 17 & 6 is 0 and gives false.
        EXPECT_EQ(clipboard_hasdatatype(clip, 2 | 4), (c.kinds & 6) != 0) << c.text;
        EXPECT_EQ(clipboard_getdatasize(clip, 1), qlong(std::strlen(c.text))) << c.text;
    }
}

TEST_F(Clipboard, CachedAnswersReadNothingUntilTheClipboardChanges) {
    put("#P window clipboard copycount 7;");
    const qlong kinds = clipboard_datatypes(clip);
    const qlong count = clipboard_objectcount(clip);
    // Taken after both questions have been asked once, so the first real reads are already counted
    // and the 20 rounds below must add none.
    const int64_t reads = qor::platform::clipboard_reads();
    for (int i = 0; i < 20; i++) {
        EXPECT_EQ(clipboard_datatypes(clip), kinds);
        EXPECT_EQ(clipboard_objectcount(clip), count);
    }
    EXPECT_EQ(qor::platform::clipboard_reads(), reads);
    const qlong before = systemclip_changenumber();
    // Our own put moves the change number at once, so no wait is needed here, unlike with a copy
    // made by another client.
    put("{ \"attributes\" : { } }");
    EXPECT_NE(systemclip_changenumber(), before);
    EXPECT_EQ(clipboard_datatypes(clip), 17);
    EXPECT_EQ(clipboard_objectcount(clip), 0);
    EXPECT_GT(qor::platform::clipboard_reads(), reads);
}

TEST_F(Clipboard, AnImageAnotherClientOffersAddsItsBit) {
    // The image has to come from a second X client, which needs a server to connect to.
    if (!have_display())
        GTEST_SKIP() << "no X display";
    const std::vector<uint8_t> png = tiny_png();
    {
        const qlong before = systemclip_changenumber();
        // Under X the owning client hands over the data when asked, so the owner has to stay in
        // scope until the last read of what it offers.
        ForeignClipboardOwner owner(png, "{ \"boxes\" : [ ] }");
        ASSERT_TRUE(owner.owns());
        await_change(before);
        // The text gives 5 as it would alone, and the image adds 8 for a total of 13.
        EXPECT_EQ(clipboard_datatypes(clip), 5 | 8);
        // Without a place for the image the call works as a question: 0 when an image is offered,
        // -1 when there is none, as in the second block.
        EXPECT_EQ(systemclip_getimage(nullptr), 0);
        // The size of the image kind is that of the encoded PNG, not of its pixels.
        EXPECT_EQ(clipboard_getdatasize(clip, 8), qlong(png.size()));
        // Without graphics to make surfaces, the image cannot be taken.
        auto saved = qor::clipboard_hooks().surface_from_encoded;
        // The hook is shared by the whole process. It is put back before the next ASSERT, which
        // could otherwise leave the test with the hook still null.
        qor::clipboard_hooks().surface_from_encoded = nullptr;
        t_jsurface *surface = nullptr;
        EXPECT_EQ(clipboard_getimage(clip, &surface), -1);
        qor::clipboard_hooks().surface_from_encoded = saved;
        ASSERT_EQ(clipboard_getdata(clip, &surface, 8), 0);
        ASSERT_NE(surface, nullptr);
        // The surface that clipboard_getdata hands out belongs to the caller, who has to destroy
        // it.
        jgraphics_surface_destroy(surface);
        // Images are never put.
        EXPECT_EQ(clipboard_setdata(clip, 4, 8, "abcd"), -1);
    }
    {
        const qlong before = systemclip_changenumber();
        // An owner with no PNG bytes offers text alone, so the image bit, its size and the probe
        // all have to fall back.
        ForeignClipboardOwner owner({}, "plain");
        ASSERT_TRUE(owner.owns());
        await_change(before);
        EXPECT_EQ(clipboard_datatypes(clip), 1);
        EXPECT_EQ(clipboard_getdatasize(clip, 8), 0);
        EXPECT_EQ(systemclip_getimage(nullptr), -1);
        EXPECT_EQ(clipboard_string(), "plain");
    }
}

TEST_F(Clipboard, LegacyTextKeepsOnlyPatcherBuildingLines) {
    // wrap_in asks for bare lines to be wrapped; wrap_out tells whether the text was already a
    // whole document, whatever was asked. In the last row "qor quit", "foo bar 1" and "5" are
    // skipped and posted, which makes 3, while the "qor v2" heading is dropped without being
    // counted.
    const struct {
        const char *what;
        const char *text;
        short wrap_in, wrap_out;
        const char *parsed;
        size_t skipped;
    } cases[] = {
        {"bare lines wrapped", "#P newex 1 2 metro;\r", 1, 0,
         "#N vpatcher 100 100 700 500;\r#P newex 1 2 metro;\r#P pop;\r", 0},
        {"bare lines unwrapped", "#P newex 1 2 metro;\r", 0, 0, "#P newex 1 2 metro;\r", 0},
        {"a whole document", "qor v2;\r#N vpatcher 1 2 3 4;\r#P pop;\r", 1, 1,
         "#N vpatcher 1 2 3 4;\r#P pop;\r", 0},
        {"other receivers skipped",
         "qor v2;\r#N vpatcher 1 2 3 4;\rqor quit;\r#P newex 1;\rfoo bar 1;\r; 5;\r#P pop;", 0, 1,
         "#N vpatcher 1 2 3 4;\r#P newex 1;\r#P pop;\r", 3},
    };
    for (const auto &c : cases) {
        put(c.text);
        // Made anew for each row and before the parse, so the count below covers this row's posts.
        PostCapture posts;
        binbuf *b = binbuf_new();
        // Goes in as the request and comes back as the answer, so each row needs its own copy.
        short wrap = c.wrap_in;
        EXPECT_EQ(clipboard_tobinbuf(clip, b, &wrap), 0) << c.what;
        EXPECT_EQ(wrap, c.wrap_out) << c.what;
        handle h = sysmem_newhandle(0);
        qlong size = 0;
        binbuf_totext(b, h, &size);
        // binbuf_totext reports the length, and the string is built from that instead of from a
        // terminator.
        std::string text(*h, size_t(size));
        sysmem_freehandle(h);
        freeobject(reinterpret_cast<object *>(b));
        EXPECT_EQ(text, c.parsed) << c.what;
        EXPECT_EQ(posts.count("pasted patcher text: skipped a line"), c.skipped) << c.what;
    }
}

TEST_F(Clipboard, BinbufTextGoesOnTheClipboard) {
    binbuf *b = binbuf_new();
    // The two atoms carry no semicolon. The check below needs just the leading "#P" in the text
    // for the clipboard to be seen as legacy, 1 + 2.
    atom a[2];
    atom_setsym(a, gensym("#P"));
    atom_setsym(a + 1, gensym("pop"));
    binbuf_insert(b, nullptr, 2, a);
    EXPECT_EQ(clipboard_frombinbuf(clip, b), 0);
    freeobject(reinterpret_cast<object *>(b));
    EXPECT_EQ(clipboard_datatypes(clip), 3);
}

TEST_F(Clipboard, DictionariesRoundTripPlainAndCompressed) {
    dictionary *d = dictionary_new();
    // Quotes have to be escaped in JSON, and a semicolon ends a message in legacy text, so this
    // value would suffer if either were handled wrongly.
    dictionary_appendsym(d, gensym("name"), gensym("with \"quotes\" and ;"));
    dictionary_appendlong(d, gensym("count"), 3);
    const std::string expected = json_of(d);
    for (qlong compress : {0, 1}) {
        ASSERT_EQ(clipboard_fromdictionary_compress(clip, d, compress), 0);
        // The compressed form is known by its begin mark, which must be absent from the plain
        // form.
        EXPECT_EQ(clipboard_string().find("begin_qor5_patcher") != std::string::npos,
                  compress != 0);
        dictionary *back = nullptr;
        // The reader is not told which form was written and has to find out from the text. It
        // hands back a new dictionary that the caller frees.
        ASSERT_EQ(clipboard_todictionary(clip, &back), 0);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(json_of(back), expected) << compress;
        object_free(back);
    }
    object_free(d);
}

TEST_F(Clipboard, BadJsonIsPostedAndReturned) {
    const struct {
        const char *text;
        bool posted;
    } cases[] = {
        {"{ \"boxes\" : [ 1, 2 ", true},
        {"not json at all", true},
        {"[ 1, 2, 3 ]", false}, // JSON, but not a dictionary
    };
    for (const auto &c : cases) {
        put(c.text);
        PostCapture posts;
        // A non-null address that is compared but not used as a dictionary: with null, a failure
        // that cleared the pointer would look the same as one that left it alone.
        dictionary *d = reinterpret_cast<dictionary *>(&posts); // must stay untouched
        dictionary *const before = d;
        EXPECT_NE(clipboard_todictionary(clip, &d), 0) << c.text;
        EXPECT_EQ(d, before) << c.text;
        EXPECT_EQ(posts.contains("clipboard JSON conversion"), c.posted) << c.text;
        if (c.posted) {
            // A parse failure posts more than its heading, so at least two lines are expected.
            EXPECT_GE(posts.lines().size(), 2u) << c.text;
        }
    }
}

TEST_F(Clipboard, CopiedTextOfTheLegacyFormOnly) {
    // The third row has the marker inside a JSON string. The text does not begin as legacy text,
    // so nothing is taken from it.
    const struct {
        const char *text;
        const char *result;
    } cases[] = {
        {"#P window clipboard copytext \"a b c\" #E;", "a b c"},
        {"#P newex 1;", "unchanged"},
        {"{ \"x\" : \"window clipboard copytext \\\"j\\\" #E\" }", "unchanged"},
    };
    for (const auto &c : cases) {
        put(c.text);
        // Ten bytes hold the nine letters of "unchanged" and the terminator. When no copied text
        // is found, the handle must keep this content.
        handle h = sysmem_newhandle(10);
        std::strcpy(*h, "unchanged");
        clipboard_getcopytext(clip, h);
        EXPECT_STREQ(*h, c.result) << c.text;
        sysmem_freehandle(h);
    }
}

// The patcher "New From Clipboard" opens, caught as it gets its load bang.
object *g_banged = nullptr;
// The hook is a plain function pointer and can carry no state, so the patcher is passed on through
// a global. Nothing is banged while this stands in.
void catch_loadbang(object *p) { g_banged = p; }

TEST_F(Clipboard, NewFromClipboardOpensAPatcherFromPatcherText) {
    const std::string doc =
        "{ \"boxes\" : [ { \"box\" : { \"qorclass\" : \"qortest_lightbox\", \"text\" : \"x\", "
        "\"patching_rect\" : [ 10.0, 10.0, 50.0, 22.0 ], \"id\" : \"obj-1\" } } ] }";
    // The box in the document names this class, so the class has to exist before the text is
    // opened.
    qor::test::light_box_class();
    auto &loading = qor::loading_hooks();
    auto saved = loading.loadbang_patcher;
    loading.loadbang_patcher = catch_loadbang;
    g_banged = nullptr;
    put(doc);
    object_method(clip, gensym("newfrom"));
    loading.loadbang_patcher = saved;
    ASSERT_NE(g_banged, nullptr);
    EXPECT_EQ(jpatcher_get_locked(g_banged), 0);
    EXPECT_EQ(jpatcher_get_dirty(g_banged), 1);
    // rfind with position 0 is a prefix test: the name may go on after "Untitled", for example
    // with a number.
    EXPECT_EQ(std::string(jpatcher_get_name(g_banged)->name).rfind("Untitled", 0), 0u);
    EXPECT_EQ(jpatcher_get_count(g_banged), 1);
    // It was shown: the view its window holds goes with it.
    while (object *view = jpatcher_get_firstview(g_banged))
        object_free(view);
    object_free(g_banged);
}

// A patcher (none is loading) with one light box at (10, 10).
object *patcher_with_box() {
    // The symbol's thing is cleared while the patcher is made, so the new one is not taken as part
    // of a patcher being loaded, and then the old value is put back.
    symbol *pound_p = gensym("#P");
    object *loading = pound_p->thing;
    pound_p->thing = nullptr;
    jpatcher_initclass();
    qor::test::light_box_class();
    auto *p = static_cast<object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr));
    pound_p->thing = loading;
    dictionary *box = dictionary_sprintf(
        "@qorclass qortest_lightbox @text copied @patching_rect 10. 10. 50. 22.");
    atom a, made;
    atom_setobj(&a, box);
    jpatcher_newobject(p, gensym("newobject"), 1, &a, &made);
    // The description is still ours after the box has been made from it, so it is freed here. The
    // patcher goes to the caller, who frees it.
    object_free(box);
    return p;
}

TEST_F(Clipboard, CopyAndPasteThroughTheController) {
    // Copying from one patcher and pasting into another makes the result plain: the target goes
    // from one box to two.
    for (qlong compressed : {0, 1}) {
        object *from = patcher_with_box();
        object *to = patcher_with_box();
        atom box;
        atom_setobj(&box, jpatcher_get_firstobject(from));
        ASSERT_EQ(jpatchercontroller_copyboxes(jpatcher_get_controller(from), 1, &box, compressed), 0);
        EXPECT_EQ(clipboard_datatypes(clip), 5) << compressed;
        // Compressed text is recognised as patcher text but not unpacked for counting, so its
        // count is 0 although it holds one box.
        EXPECT_EQ(clipboard_objectcount(clip), compressed ? 0 : 1) << compressed;
        EXPECT_EQ(jpatchercontroller_paste(jpatcher_get_controller(to)), 0) << compressed;
        EXPECT_EQ(jpatcher_get_count(to), 2) << compressed;
        object_free(to);
        object_free(from);
    }
}

// Legacy patcher lines on the clipboard paste through the controller as
// they do through the patcher's own message-buffer paste, in one step.
TEST_F(Clipboard, LegacyTextPastesThroughTheController) {
    const std::string text =
        "#P newex 300 400 60 196617 metro 100;\n#P comment 300 450 60 196617 hi;";
    object *p = patcher_with_box();
    object *c = jpatcher_get_controller(p);
    put(text);
    EXPECT_EQ(clipboard_datatypes(clip), 3);
    EXPECT_EQ(jpatchercontroller_paste(c), 0);
    EXPECT_EQ(jpatcher_get_count(p), 3) << "both lines made boxes";
    EXPECT_EQ(jpatchercontroller_canundo(c), 1);
    // Both boxes arrived in one step, so a single undo takes the count from 3 back to 1.
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(jpatcher_get_count(p), 1) << "one undo removes the pasted boxes";
    object_free(p);
    // The patcher's own road gives the same boxes.
    object *q = patcher_with_box();
    binbuf *b = binbuf_new();
    short mode = 0;
    // The text put above is still on the clipboard. mode goes in as 0, asking for no wrapping, and
    // what comes back is passed on to the paste.
    ASSERT_EQ(clipboard_tobinbuf(clip, b, &mode), 0);
    jpatcher_pastefrombinbuf(q, b, mode);
    EXPECT_EQ(jpatcher_get_count(q), 3);
    freeobject(b);
    object_free(q);
}

// The text window "New From Clipboard" opens, caught as it is made.
object *(*g_make_editor)(object *, qlong) = nullptr;
object *g_editor = nullptr;
object *catch_editor(object *owner, qlong flags) { return g_editor = g_make_editor(owner, flags); }

TEST_F(Clipboard, NewFromClipboardOpensPlainTextInATextWindow) {
    auto &hooks = qor::clipboard_hooks();
    // The maker is an optional hook, and without it there is no window to check.
    if (!hooks.texteditor_new)
        GTEST_SKIP() << "no text editor";
    juce::ScopedJuceInitialiser_GUI toolkit; // the editor's components
    g_make_editor = hooks.texteditor_new;
    hooks.texteditor_new = catch_editor;
    g_editor = nullptr;
    put("some notes, not a patcher");
    object_method(clip, gensym("newfrom"));
    hooks.texteditor_new = g_make_editor;
    ASSERT_NE(g_editor, nullptr);
    EXPECT_EQ(std::string(object_attr_getsym(g_editor, gensym("title"))->name).rfind("Untitled", 0),
              0u);
    char *text = nullptr;
    // The editor allocates the text and hands over the pointer, so the test frees it with
    // sysmem_freeptr.
    object_method(g_editor, gensym("gettext"), &text);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "some notes, not a patcher");
    sysmem_freeptr(text);
    EXPECT_EQ(object_attr_getchar(g_editor, gensym("dirty")), 1) << "pasted text is unsaved";
    object_free(g_editor);
}

} // namespace
