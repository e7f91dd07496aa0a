// What clipboard text is taken for, from the text alone: its kinds in
// their fixed order, the boxes it carries, the copied text of the legacy
// form, and the wrapping of bare legacy lines. Each scan is run on a
// view cut out of a longer buffer, so a read past the end would change
// the answer.
#include "patcher/clipboard/clipboard_text.h"

#include "qor/compression.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace qor;

// Used while the case tables are being built. It checks with EXPECT because gtest's ASSERT cannot
// be used in a function that returns a value.
std::string compressed(const std::string &json) {
    handle h = sysmem_newhandle(0);
    EXPECT_EQ(compression_compressjson(json.data(), qlong(json.size()), h), 0);
    std::string text(*h);
    sysmem_freehandle(h);
    return text;
}

// The text followed by bytes that would change every answer if read.
struct Bounded {
    // The view ends where the text does, while the buffer goes on with boxes, marks and a
    // copycount. A scan of "hello world" that ran past its end would meet "boxes" and "#P" there.
    explicit Bounded(const std::string &text)
        : buffer(text + "\"boxes\" #P newex \"box\" : {} #E window clipboard copycount 2"),
          view(buffer.data(), text.size()) {}
    // Must stay declared before view, because members are initialised in this order and view
    // points into this string. A copied Bounded would still look into the first one's buffer.
    std::string buffer;
    std::string_view view;
};

TEST(ClipboardText, KindsFollowTheirOrder) {
    // Legacy text is known by its first non-blank characters and beats the JSON keys; among the
    // keys, boxes beats attributes, so 4 and 16 are not combined. Compressed text is known by its
    // mark, even in the middle of other text and whatever it holds: a packed "{ }" still gives 5.
    const struct {
        const char *what;
        std::string text;
        qlong kinds;
    } cases[] = {
        {"empty text is text", "", 1},
        {"plain words", "hello world", 1},
        {"legacy document", "qor v2;\r#N vpatcher 10 10 200 200;", 3},
        {"legacy after blanks", "  \t\r\n#N vpatcher 1 2 3 4;", 3},
        {"legacy box line", "#P newex 10 10 50 196617 metro 5;", 3},
        {"legacy wins over JSON keys", "#P comment {\"boxes\" \"attributes\"};", 3},
        {"patcher JSON", "{\n\t\"boxes\" : [ ]\n}\n", 5},
        {"boxes wins over attributes", "{ \"attributes\" : {}, \"boxes\" : [ ] }", 5},
        {"attributes JSON", "  {\n\t\"attributes\" : {\n\t}\n}", 17},
        {"keys only count quoted", "{ boxes attributes }", 1},
        {"JSON keys need the brace first", "x { \"boxes\" : [ ] }", 1},
        {"an unquoted legacy mark later", "text then #N", 1},
        {"compressed patcher text", compressed("{ \"patcher\" : { } }"), 5},
        {"compressed text inside other text", "see:\n" + compressed("{ }") + "\nbye", 5},
    };
    for (const auto &c : cases) {
        Bounded b(c.text);
        EXPECT_EQ(clipboard_textkinds(b.view), c.kinds) << c.what;
    }
}

TEST(ClipboardText, CountsTheBoxesItCarries) {
    // The count stops at 2, which stands for more than one: copycount 7 gives 2, and so do the
    // three box lines newex, message and toggle. A copycount is believed over the lines; without
    // one, "#P" lines count unless they begin with a word that makes no box. In JSON each box is
    // skipped as a whole, so a "box" key nested inside another adds nothing.
    const struct {
        const char *what;
        std::string text;
        qlong count;
    } cases[] = {
        {"copycount above 2 counts 2", "#N vpatcher;\r#P window clipboard copycount 7;", 2},
        {"copycount 1", "#P window clipboard copycount 1;", 1},
        {"copycount 0", "#P window clipboard copycount 0;", 0},
        {"a box and a connection", "#P newex 1 2 3 metro;\r#P connect 0 0 1 0;", 1},
        {"two boxes", "#P newex 1 metro;\r#P message 2 bang;\r#P toggle 3;", 2},
        {"only lines that make no box",
         "#P window setfont Arial 12;\r#P connect 1 0 0 0;\r#P pop;\r#P fasten 1 0 0 0;\r"
         "#P objectname foo;\r#P window linecount 1;",
         0},
        {"a mark cut short matches what is left", "#P newex 1;#P win", 1},
        {"a bare mark at the end", "#P newex 1;#P", 1},
        {"one JSON box", "{ \"boxes\" : [ { \"box\" : { \"id\" : \"obj-1\" } } ] }", 1},
        {"two JSON boxes",
         "{ \"boxes\" : [ { \"box\" : { } }, { \"box\" : { \"text\" : \"x\" } } ] }", 2},
        {"a brace in a string does not end the box",
         "{ \"boxes\" : [ { \"box\" : { \"text\" : \"}\", \"in\" : { \"box\" : 1 } } } ] }", 1},
        {"an unclosed box counts 1", "{ \"boxes\" : [ { \"box\" : { \"text\" : 1", 1},
        {"compressed text counts 0",
         compressed("{ \"boxes\" : [ { \"box\" : { } }, { \"box\" : { } } ] }"), 0},
        {"attributes JSON counts 0", "{ \"attributes\" : { \"box\" : { } } }", 0},
        {"plain text counts 0", "\"box\" : { } \"box\" : { }", 0},
    };
    for (const auto &c : cases) {
        // The tail holds both a box line and a JSON box, so reading too far would raise the counts
        // of 0 and 1.
        Bounded b(c.text);
        EXPECT_EQ(clipboard_textobjectcount(b.view), c.count) << c.what;
    }
}

TEST(ClipboardText, TakesTheCopiedText) {
    // The copy runs from after the marker to "#E", less the one character before "#E", normally a
    // space. "abc d #E" thus gives "abc d", and "x#E" gives an empty string that still counts as
    // found. One outer pair of quotes is removed and quotes inside stay.
    const struct {
        const char *what;
        std::string text;
        bool found;
        std::string copied;
    } cases[] = {
        {"quoted", "#P window clipboard copytext \"hello world\" #E;", true, "hello world"},
        {"unquoted", "#P window clipboard copytext abc d #E", true, "abc d"},
        {"quote kept inside", "#P window clipboard copytext \"say \"hi\"\" #E", true,
         "say \"hi\""},
        {"nothing between", "window clipboard copytext x#E", true, ""},
        {"no end mark", "#P window clipboard copytext \"hello\"", false, ""},
        {"end mark only before the text", "#E window clipboard copytext abc", false, ""},
        {"marker at the very end", "#P window clipboard copytext", false, ""},
        {"no marker", "#P newex 1 2 metro #E", false, ""},
    };
    for (const auto &c : cases) {
        Bounded b(c.text);
        // Preset so that a failed search can be seen to leave the caller's string alone; an empty
        // result and no result are different answers.
        std::string out = "unchanged";
        EXPECT_EQ(clipboard_textcopytext(b.view, out), c.found) << c.what;
        EXPECT_EQ(out, c.found ? c.copied : "unchanged") << c.what;
    }
}

TEST(ClipboardText, WrapsBareLinesIntoADocument) {
    // The bare lines are put between a heading with a default window and a closing pop, which is
    // what a complete legacy document consists of.
    EXPECT_EQ(clipboard_textwraplegacy("#P newex 1 metro;\r"),
              "qor v2;\r#N vpatcher 100 100 700 500;\r#P newex 1 metro;\r#P pop;\r");
    // Leading blanks are allowed, but "qor v2" has to come first: found later in the text, as in
    // the next check, it does not make a document.
    EXPECT_TRUE(clipboard_textislegacydocument("  qor v2;\r#N vpatcher;"));
    EXPECT_FALSE(clipboard_textislegacydocument("#N vpatcher; qor v2"));
}

} // namespace
