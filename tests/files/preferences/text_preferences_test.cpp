// Text preference files: the exact bytes each kind of line writes, the
// messages to the application object that reading runs (a failing line
// posted, the rest still run), what is and is not read, and writes that
// leave the previous file whole when they fail.
#include "tests/files/preferences/settings_home.h"

#include "qor/binbuf.h"
#include "qor/preferences.h"
#include "qor/symbol.h"
#include "support/post_capture.h"

namespace {

using qor::test::PostCapture;

// The fixture adds one lookup to SettingsHome, the id of the folder that the tests pass to
// textpreferences_close when they write.
class TextPreferences : public qor::test::SettingsHome {
protected:
    // EXPECT_EQ is used because ASSERT_EQ cannot return from a method with a value. After a failed
    // lookup the caller still gets whatever path holds, 0 unless the call changed it.
    int16_t folder() const {
        int16_t path = 0;
        EXPECT_EQ(preferences_path(nullptr, 1, &path), 0);
        return path;
    }
};

TEST_F(TextPreferences, EachKindOfLineWritesItsOwnBytes) {
    struct Case {
        const char *name;
        void (*add)(binbuf *);
        const char *bytes;
    };
    // Each lambda captures nothing, so it converts to the plain function pointer in add. The
    // letters in the format string must match the values that follow: "ssl" takes two symbols and
    // a long, and the casts to qlong give the long its full width. The expected bytes show that a
    // symbol with a space is quoted and that a raw line gets no leading "qor".
    const Case cases[] = {
        {"add", [](binbuf *b) { textpreferences_add(b, "ssl", gensym("tpt_sel"), gensym("a b"), qlong(3)); },
         "qor tpt_sel \"a b\" 3;\r"},
        {"option", [](binbuf *b) { textpreferences_addoption(b, "sl", gensym("tpt_opt"), qlong(1)); },
         "qor setoption tpt_opt 1;\r"},
        {"raw", [](binbuf *b) { textpreferences_addraw(b, "sf", gensym("#SM"), 0.5); },
         "#SM 0.5;\r"},
        {"rect", [](binbuf *b) { textpreferences_addrect(b, "tpt_rect", 10, -20, 300, 400); },
         "qor tpt_rect 10 -20 300 400;\r"},
        {"two lines", [](binbuf *b) {
             textpreferences_add(b, "s", gensym("one"));
             textpreferences_add(b, "s", gensym("two"));
         },
         "qor one;\rqor two;\r"},
        {"empty", [](binbuf *) {}, ""},
    };
    // The cases share one file name, so each write must replace the text of the case before. The
    // empty case comes last and would show anything left over from "two lines".
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        binbuf *b = textpreferences_open();
        ASSERT_NE(b, nullptr);
        c.add(b);
        ASSERT_EQ(textpreferences_close(b, "tpt_lines.txt", folder()), 0);
        EXPECT_EQ(text("tpt_lines.txt"), c.bytes);
    }
}

TEST_F(TextPreferences, ReadingSendsEachLineToTheApplicationAndSurvivesABadOne) {
    preferences_define("tpt_first", "long", nullptr, nullptr, nullptr, 0, nullptr, nullptr, 0);
    preferences_define("tpt_last", "symbol", nullptr, nullptr, nullptr, 0, nullptr, nullptr, 0);
    // The failing line sits between two good ones, so the value of tpt_last proves that reading
    // went on after it.
    put("tpt_read.txt", "qor tpt_first 7;\rqor tpt_never_defined 1;\rqor tpt_last done;\r");
    PostCapture posts;
    // The result is 0 although one line failed; that failure shows only in the captured posts.
    EXPECT_EQ(textpreferences_read("tpt_read.txt", 0, 0), 0);
    EXPECT_EQ(preferences_getlong("tpt_first"), 7);
    EXPECT_STREQ(preferences_getsym("tpt_last")->name, "done");
    EXPECT_TRUE(posts.contains("tpt_never_defined"));
}

TEST_F(TextPreferences, OnlyAnExistingFileOfThePreferencesFolderIsRead) {
    preferences_define("tpt_untouched", "long", nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                       0);
    // The value starts at 1 and the file would set it to 9, so a 1 later on means that the line
    // did not run.
    preferences_setlong("tpt_untouched", 1);
    put("tpt_other.txt", "qor tpt_untouched 9;\r");

    // Another folder: nothing read, and no error.
    EXPECT_EQ(textpreferences_read("tpt_other.txt", folder(), 0), 0);
    EXPECT_EQ(preferences_getlong("tpt_untouched"), 1);

    // A missing file is an error for the caller, not for the console,
    // unless it asks for the defaults that no longer exist.
    {
        PostCapture posts;
        EXPECT_NE(textpreferences_read("tpt_missing.txt", 0, 0), 0);
        EXPECT_TRUE(posts.lines().empty());
    }
    {
        // A second capture in its own scope keeps this message apart from the silent case above.
        PostCapture posts;
        EXPECT_EQ(textpreferences_read("tpt_missing.txt", 0, 1), -1);
        EXPECT_TRUE(posts.contains("not longer supported"));
    }
    EXPECT_EQ(preferences_getlong("tpt_untouched"), 1);
}

TEST_F(TextPreferences, AFailedWriteKeepsThePreviousFile) {
    binbuf *first = textpreferences_open();
    textpreferences_add(first, "sl", gensym("tpt_kept"), qlong(1));
    ASSERT_EQ(textpreferences_close(first, "tpt_kept.txt", folder()), 0);
    const std::string before = text("tpt_kept.txt");

    for (const auto &fault : qor::test::kWriteFaults) {
        SCOPED_TRACE(fault.name);
        binbuf *b = textpreferences_open();
        // The new value 2 differs from the kept 1, so a write that got through would change the
        // text.
        textpreferences_add(b, "sl", gensym("tpt_kept"), qlong(2));
        {
            // The fault lasts only for this block, so the checks after it read the folder with
            // writing back to normal.
            qor::test::ScopedWriteFault failing(fault);
            EXPECT_NE(textpreferences_close(b, "tpt_kept.txt", folder()), 0);
        }
        EXPECT_EQ(text("tpt_kept.txt"), before);
        // The folder must hold this one name, so a failed write may not leave a temporary file
        // behind either.
        EXPECT_EQ(names(), std::vector<std::string>{"tpt_kept.txt"});
    }
}

} // namespace
