// The scriptable file object: attributes and their fallbacks, creating a
// file in a named folder, every write and read message with its answer in
// the return atom, byte orders, line breaks, and a closed object touching
// no file.
#include "core/memory/alloc_failure.h"
#include "files/files_entries.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"

#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/attr.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/stringobj.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

atom L(qlong v) {
    atom a{};
    atom_setlong(&a, v);
    return a;
}
atom F(double v) {
    atom a{};
    atom_setfloat(&a, v);
    return a;
}
atom S(const char *s) {
    atom a{};
    atom_setsym(&a, gensym(s));
    return a;
}
qlong type_of(atom a) { return atom_gettype(&a); }
const char *text_of(atom a) { return atom_getsym(&a)->name; }

// A file object over a file of the test's folder, opened in it by its full
// name, then kept there by its path id.
class Obfile : public ::testing::Test {
public:
    // The class has to exist before make can create an object by its name.
    void SetUp() override { obfile_init(); }
    // Whatever x still holds is freed here, so a test that frees the object itself must set x to
    // null or it would be freed twice.
    void TearDown() override {
        if (x)
            object_free(x);
    }
    // The object exists even when the file cannot be opened, so a non-null result says nothing
    // about the file; "isopen" does. An object already in x must be freed first, as the pointer is
    // simply replaced.
    void *make(const std::string &name, const char *access) {
        std::vector<atom> args{S(temp.full(name).c_str()), S(access)};
        x = object_new_typed(gensym("nobox"), gensym("obfile"), qlong(args.size()), args.data());
        return x;
    }
    // A file with these bytes, opened with the access.
    void open_with(const std::string &bytes, const char *access = "read") {
        // The bytes are on disk before the object is made, so the first opening finds them.
        temp.put("data", bytes);
        ASSERT_TRUE(make("data", "readwrite"));
        ASSERT_EQ(object_attr_getlong(x, gensym("isopen")), 1);
        set("access", access);
        // The object was made with "readwrite"; after the access is changed the file is opened
        // again so the new access applies. An answer of 0 means success.
        ASSERT_EQ(send("open").a_w.w_long, 0);
    }
    atom send(const char *message, std::vector<atom> args = {}) {
        // The atom starts zeroed, so a message that answers nothing reads as the number 0. The
        // error code of the call is dropped; the tests judge by the answer.
        atom rv{};
        object_method_typed(x, gensym(message), qlong(args.size()), args.data(), &rv);
        return rv;
    }
    void set(const char *attr, const char *value) {
        object_attr_setsym(x, gensym(attr), gensym(value));
    }
    // An array answer as numbers, or as text for symbols; the answer is
    // the caller's to free.
    static std::vector<atom> array(atom rv) {
        std::vector<atom> out;
        if (atom_gettype(&rv) != ATOM_OBJ)
            return out;
        auto *a = static_cast<atomarray *>(atom_getobj(&rv));
        qlong n = 0;
        atom *atoms = nullptr;
        atomarray_getatoms(a, &n, &atoms);
        // The atoms are copied out before the array is freed, because the pointer leads into the
        // array's own storage. An answer that is not an object gives an empty vector.
        out.assign(atoms, atoms + n);
        object_free(a);
        return out;
    }
    static std::vector<qlong> longs(atom rv) {
        std::vector<qlong> out;
        for (const atom &a : array(rv))
            out.push_back(atom_getlong(&a));
        return out;
    }
    qor::test::TempFolder temp{"qor_obfile"};
    void *x = nullptr;
};

TEST_F(Obfile, CreatesInTheNamedFolderAndKeepsTheFileNameAlone) {
    ASSERT_TRUE(make("made.bin", "write"));
    EXPECT_EQ(object_attr_getlong(x, gensym("isopen")), 1);
    EXPECT_STREQ(object_attr_getsym(x, gensym("filename"))->name, "made.bin");
    EXPECT_STREQ(object_attr_getsym(x, gensym("filetype"))->name, "TEXT");
    const std::string folder = object_attr_getsym(x, gensym("foldername"))->name;
    // Only the last component of the folder is looked for, since the attribute may spell the path
    // in front of it differently.
    EXPECT_NE(folder.find(temp.dir.substr(temp.dir.rfind('/') + 1)), std::string::npos) << folder;
    EXPECT_EQ(send("writestring", {S("hello")}).a_w.w_long, 5);
    EXPECT_EQ(object_attr_getlong(x, gensym("position")), 5);
    EXPECT_EQ(object_attr_getlong(x, gensym("eof")), 5);
    // Setting the end of the file to 2 cuts "hello" down to "he".
    object_attr_setlong(x, gensym("eof"), 2);
    send("close");
    EXPECT_EQ(temp.text("made.bin"), "he");
}

TEST_F(Obfile, AttributesFallBackToTheirFirstValue) {
    ASSERT_TRUE(make("f", "write"));
    const struct {
        const char *attr, *value, *becomes;
    } cases[] = {
        {"byteorder", "big", "big"},          {"byteorder", "little", "little"},
        {"byteorder", "middle", "native"},    {"linebreak", "dos", "dos"},
        {"linebreak", "mac", "mac"},          {"linebreak", "unix", "unix"},
        {"linebreak", "amiga", "native"},     {"access", "readwrite", "readwrite"},
        {"access", "write", "write"},         {"access", "append", "read"},
    };
    // An unknown value is not refused but replaced: "middle" and "amiga" become "native", and
    // "append" becomes "read".
    for (auto c : cases) {
        set(c.attr, c.value);
        EXPECT_STREQ(object_attr_getsym(x, gensym(c.attr))->name, c.becomes) << c.value;
    }
}

TEST_F(Obfile, IntegersAndFloatsInEachByteOrder) {
    // 258 is 0x0102, so the order of its two bytes is visible; 1.5 is 0x3fc00000 and -2.25 starts
    // with 0xc002. The "native" rows expect the low byte first and so hold on little-endian
    // machines. Lengths are given because the bytes contain zeros, which would end a plain C
    // string.
    const struct {
        const char *order, *write, *read;
        atom value;
        std::string bytes;
    } cases[] = {
        {"big", "writeint16", "readint16", L(258), std::string("\x01\x02", 2)},
        {"little", "writeint16", "readint16", L(258), std::string("\x02\x01", 2)},
        {"native", "writeint16", "readint16", L(-2), std::string("\xfe\xff", 2)},
        {"big", "writeint32", "readint32", L(-2), std::string("\xff\xff\xff\xfe", 4)},
        {"native", "writeint32", "readint32", L(0x01020304), std::string("\x04\x03\x02\x01", 4)},
        {"big", "writefloat32", "readfloat32", F(1.5), std::string("\x3f\xc0\x00\x00", 4)},
        {"little", "writefloat32", "readfloat32", F(1.5), std::string("\x00\x00\xc0\x3f", 4)},
        {"big", "writefloat64", "readfloat64", F(-2.25),
         std::string("\xc0\x02\x00\x00\x00\x00\x00\x00", 8)},
        {"native", "writefloat64", "readfloat64", F(-2.25),
         std::string("\x00\x00\x00\x00\x00\x00\x02\xc0", 8)},
    };
    for (auto c : cases) {
        open_with("", "readwrite");
        set("byteorder", c.order);
        // The answer counts values, not bytes: two 16-bit values give 2 although four bytes are
        // written.
        EXPECT_EQ(send(c.write, {c.value, c.value}).a_w.w_long, 2) << c.write;
        EXPECT_EQ(temp.text("data"), c.bytes + c.bytes) << c.write << " " << c.order;
        // Writing left the position at the end, so it is moved back before reading.
        object_attr_setlong(x, gensym("position"), 0);
        // Five values are asked for but two exist, and the answer holds just those two. The second
        // is compared, which shows that the byte order is applied beyond the first.
        const std::vector<atom> back = array(send(c.read, {L(5)}));
        ASSERT_EQ(back.size(), 2u) << c.read;
        if (atom_gettype(&c.value) == ATOM_LONG)
            EXPECT_EQ(atom_getlong(&back[1]), atom_getlong(&c.value)) << c.read;
        else
            EXPECT_EQ(atom_getfloat(&back[1]), atom_getfloat(&c.value)) << c.read;
        // Each round makes a new object, so the old one is freed here and x cleared for TearDown.
        object_free(x);
        x = nullptr;
    }
}

TEST_F(Obfile, AnswersAsManyValuesAsWholeOnesWereRead) {
    open_with("\x01\x02\x03\x04\x05");
    set("byteorder", "big");
    // Three values need six bytes and the file has five, so two whole values are answered.
    EXPECT_EQ(longs(send("readint16", {L(3)})), (std::vector<qlong>{0x0102, 0x0304}));
    // The odd fifth byte is used up as well, although it appears in no answer. The next read is at
    // the end and answers nothing, not an empty array.
    EXPECT_EQ(object_attr_getlong(x, gensym("position")), 5);
    EXPECT_EQ(type_of(send("readint16", {L(1)})), ATOM_NONE);
}

TEST_F(Obfile, BytesCharactersAndStrings) {
    open_with(std::string("ab\0cd", 5), "readwrite");
    EXPECT_EQ(longs(send("readbytes", {L(3)})), (std::vector<qlong>{'a', 'b', 0}));
    object_attr_setlong(x, gensym("position"), 0);
    std::vector<std::string> chars;
    for (const atom &a : array(send("readchars", {L(3)})))
        chars.push_back(atom_getsym(&a)->name);
    // A zero byte read as a character becomes an empty symbol.
    EXPECT_EQ(chars, (std::vector<std::string>{"a", "b", ""}));
    object_attr_setlong(x, gensym("position"), 0);
    // All five bytes are asked for, but the text ends at the zero byte, so "cd" is not seen.
    EXPECT_STREQ(text_of(send("readstring", {L(5)})), "ab");
    // Cutting the file to nothing and going back to the start lets the writes below begin with an
    // empty file.
    object_attr_setlong(x, gensym("eof"), 0);
    object_attr_setlong(x, gensym("position"), 0);
    // Only the low byte is kept: 0x141 becomes 0x41, which is 'A', and 66 is 'B'.
    EXPECT_EQ(send("writebytes", {L(0x141), L(66)}).a_w.w_long, 2);
    // Each argument gives one byte. "xyz" gives its first letter, while a number and an empty
    // symbol each give a zero byte, so three bytes are written.
    EXPECT_EQ(send("writechars", {S("xyz"), L(7), S("")}).a_w.w_long, 3);
    send("close");
    EXPECT_EQ(temp.text("data"), std::string("AB" "x\0\0", 5));
}

TEST_F(Obfile, WritesLinesWithTheChosenBreak) {
    const struct {
        const char *linebreak, *bytes;
    } cases[] = {{"dos", "text\r\n"}, {"mac", "text\r"}, {"unix", "text\n"}, {"native", "text\n"}};
    for (auto c : cases) {
        open_with("", "write");
        set("linebreak", c.linebreak);
        // The answer counts the text alone and leaves out the break, so it is 4 even when "dos"
        // puts six bytes in the file. The "native" row expects a line feed, as on Unix-like
        // systems.
        EXPECT_EQ(send("writeline", {S("text")}).a_w.w_long, 4);
        send("close");
        EXPECT_EQ(temp.text("data"), c.bytes) << c.linebreak;
        object_free(x);
        x = nullptr;
    }
}

TEST_F(Obfile, ReadsLinesAndSetsThePositionAfterTheBreak) {
    const struct {
        // The second member limits how much one call reads. With 3, the bytes "ab\r\ncd" are first
        // read as "ab\r", giving "ab"; the next call meets the line feed at once and gives an
        // empty line, and the third gives "cd". A limit reached inside a line splits it, as with
        // "abcd" and "ef".
        std::string bytes;
        qlong most;
        std::vector<std::string> lines; // then an empty answer
    } cases[] = {
        {"a\r\nb", 512, {"a", "b"}},
        {"a\n\nb\r", 512, {"a", "", "b"}},
        {"one\rtwo\n", 512, {"one", "two"}},
        // A CR that ends what was read leaves its LF to the next line.
        {"ab\r\ncd", 3, {"ab", "", "cd"}},
        {"abcdef", 4, {"abcd", "ef"}},
    };
    for (const auto &c : cases) {
        open_with(c.bytes);
        std::vector<std::string> got;
        for (;;) {
            atom rv = send("readline", {L(c.most)});
            // An empty line is still a symbol, with an empty name, so it does not end the loop.
            // Only the end of the file answers with something else.
            if (atom_gettype(&rv) != ATOM_SYM)
                break;
            got.push_back(atom_getsym(&rv)->name);
        }
        EXPECT_EQ(got, c.lines) << c.bytes;
        object_free(x);
        x = nullptr;
    }
}

TEST_F(Obfile, ReadsTheRestAsTextWithLineFeeds) {
    open_with("skip\r\nrest\r\nend");
    // Position 6 lies just past "skip" and its two-byte break, so the text starts at "rest".
    object_attr_setlong(x, gensym("position"), 6);
    atom rv = send("readtext");
    ASSERT_EQ(atom_gettype(&rv), ATOM_OBJ);
    auto *text = static_cast<stringobj *>(atom_getobj(&rv));
    EXPECT_STREQ(string_getptr(text), "rest\nend");
    // The string object is the caller's to free.
    object_free(text);
}

TEST_F(Obfile, AClosedObjectTouchesNoFile) {
    open_with("keep", "readwrite");
    send("close");
    EXPECT_EQ(object_attr_getlong(x, gensym("isopen")), 0);
    for (const char *w : {"writebytes", "writeint16", "writeint32", "writefloat64"})
        EXPECT_EQ(send(w, {L(1)}).a_w.w_long, 0) << w;
    EXPECT_EQ(send("writeline", {S("x")}).a_w.w_long, 0);
    for (const char *r : {"readbytes", "readchars", "readstring", "readint16", "readfloat32",
                          "readline", "readtext"}) {
        atom rv = send(r, {L(4)});
        EXPECT_EQ(atom_gettype(&rv), ATOM_NONE) << r;
    }
    EXPECT_EQ(object_attr_getlong(x, gensym("position")), 0);
    EXPECT_EQ(object_attr_getlong(x, gensym("eof")), 0);
    // On an open file this would cut it to nothing; here "keep" must survive.
    object_attr_setlong(x, gensym("eof"), 0);
    EXPECT_EQ(temp.text("data"), "keep");
}

TEST_F(Obfile, NoMemoryForABufferAnswersNothingAndKeepsTheFile) {
    open_with("abcdef", "readwrite");
    // Holds whatever the failed messages post, so it stays out of the test output.
    qor::test::PostCapture quiet;
    for (const char *r : {"readbytes", "readint16", "readline"}) {
        // The failure is armed just before the message and switched off straight after, so that it
        // cannot strike the checks that follow.
        qor::alloc_fail_next(1);
        EXPECT_EQ(type_of(send(r, {L(4)})), ATOM_NONE) << r;
        qor::alloc_fail_next(0);
        // The position has not moved, so a read that gets no buffer uses up none of the file and
        // can be tried again.
        EXPECT_EQ(object_attr_getlong(x, gensym("position")), 0) << r;
    }
    for (const char *w : {"writebytes", "writefloat64"}) {
        qor::alloc_fail_next(1);
        // The writes answer 0 values, and the last check shows that the old bytes were not partly
        // overwritten.
        EXPECT_EQ(send(w, {L(1), L(2)}).a_w.w_long, 0) << w;
        qor::alloc_fail_next(0);
    }
    qor::alloc_fail_next(1);
    EXPECT_EQ(send("writeline", {S("x")}).a_w.w_long, 0);
    qor::alloc_fail_next(0);
    EXPECT_EQ(temp.text("data"), "abcdef");
}

TEST_F(Obfile, AMissingFileOpensNothing) {
    qor::test::PostCapture posts;
    ASSERT_TRUE(make("absent", "read"));
    EXPECT_EQ(object_attr_getlong(x, gensym("isopen")), 0);
    EXPECT_NE(send("open").a_w.w_long, 0);
    // One report comes from making the object and one from the explicit "open", so neither attempt
    // fails silently or reports twice.
    EXPECT_EQ(posts.count("obfile: can't open " + temp.full("absent")), 2u);
    EXPECT_EQ(type_of(send("readbytes", {L(1)})), ATOM_NONE);
}

} // namespace
