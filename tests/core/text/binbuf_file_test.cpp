// Message-buffer files: the exact bytes of the binary "qorb" form (written
// by hand from its format tables), reading them back, refusing older and
// broken files, message text files, the fast loader, and replacing an
// existing file only once the new one is completely written.
#include "core/memory/alloc_failure.h"
#include "core/text/binbuf_file.h"
#include "core/classes/class_record.h"
#include "platform/files/file_calls.h"
#include "platform/files/scoped_file_calls.h"
#include "qor/atom.h"
#include "qor/binbuf.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "tests/core/binbuf_fixtures.h"
#include "support/atom_builders.h"
#include "support/post_capture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using qor::test::F;
using qor::test::L;
using qor::test::S;

using qor::test::PostCapture;
using Bytes = std::vector<unsigned char>;

using qor::test::BinbufPtr;

atom typed(int type, qlong w = 0) { return qor::test::W(static_cast<int16_t>(type), w); }
atom DS(const char *t) { return qor::test::TS(t, ATOM_DOLLSYM); }

// Dollar-symbols get "$$" so that they cannot be mistaken for a dollar number. Nine significant
// digits are enough to tell any two single-precision values apart.
std::string token(const atom &a) {
    char t[64];
    switch (a.a_type) {
    case ATOM_LONG:
        return std::to_string(a.a_w.w_long);
    case ATOM_FLOAT:
        snprintf(t, sizeof t, "%.9gf", a.a_w.w_float);
        return t;
    case ATOM_SYM:
        return a.a_w.w_sym->name;
    case ATOM_SEMI:
        return ";";
    case ATOM_COMMA:
        return ",";
    case ATOM_DOLLAR:
        return "$" + std::to_string(a.a_w.w_long);
    case ATOM_DOLLSYM:
        return std::string("$$") + a.a_w.w_sym->name;
    default:
        return "?";
    }
}

// ti and vo are the cursors of binbuf_getatom: both start at 0 and move on from call to call, and
// a nonzero result ends the walk.
std::string tokens(binbuf *b) {
    std::string out;
    qlong ti = 0, vo = 0;
    atom a;
    while (binbuf_getatom(b, &ti, &vo, &a) == 0)
        out += (out.empty() ? "" : " ") + token(a);
    return out;
}

BinbufPtr buffer_of(std::vector<atom> atoms) {
    BinbufPtr b(binbuf_new());
    binbuf_insq(b.get(), qlong(atoms.size()), atoms.data(), 1, 0);
    return b;
}

// The binary form starts with four bytes, the first of which is the version number, here 2; the
// records follow at once.
Bytes header_and(Bytes rest) {
    Bytes all = {0x02, 0x00, 0x00, 0x00};
    all.insert(all.end(), rest.begin(), rest.end());
    return all;
}

// A folder of its own for each test, with its path id.
class BinbufFile : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes over the six X's, so the name must be an array and not a pointer to a
        // literal.
        char name[] = "/tmp/qor_binbuf_file_XXXXXX";
        ASSERT_TRUE(mkdtemp(name));
        dir = name;
        ASSERT_EQ(path_frompathname(dir.c_str(), &path, nullptr), 0);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::string full(const std::string &name) const { return dir + "/" + name; }
    void put(const std::string &name, const Bytes &bytes) const {
        // The stream is a temporary that closes at the end of the statement, so the bytes are in
        // the file before the code under test opens it.
        std::ofstream(full(name), std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    }
    void put(const std::string &name, const std::string &text) const {
        std::ofstream(full(name), std::ios::binary) << text;
    }
    Bytes get(const std::string &name) const {
        std::ifstream in(full(name), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    std::string text(const std::string &name) const {
        Bytes b = get(name);
        return std::string(b.begin(), b.end());
    }
    // Entries come in no fixed order, so compare the whole list only when a single file is
    // expected.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto &e : std::filesystem::directory_iterator(dir))
            out.push_back(e.path().filename().string());
        return out;
    }
    // The bytes the writer makes of these atoms.
    Bytes written(std::vector<atom> atoms) {
        BinbufPtr b = buffer_of(std::move(atoms));
        EXPECT_EQ(binbuf_write(b.get(), "out.qorb", path, 1), 0);
        return get("out.qorb");
    }
    // What the reader makes of these bytes.
    std::string read(const Bytes &bytes, qerr expected = 0) {
        // The atoms are returned even when the read is expected to fail, so a case can also check
        // what was kept.
        put("in.qorb", bytes);
        BinbufPtr b(binbuf_new());
        EXPECT_EQ(binbuf_read(b.get(), "in.qorb", path, 1), expected);
        return tokens(b.get());
    }

    std::string dir;
    int16_t path = 0;
};

// The high half of a record's first byte is its kind, the low half a small value, an index or a
// size. "foo" is written once with its text after 0x70 and then by that byte alone. 0x53 holds 3
// in itself; 0x12 0x2C 0x01 is 300 (0x012C) in two bytes, low byte first; -2 is FE FF in two's
// complement; 0x24 leads the four bytes of 0.5.
TEST_F(BinbufFile, TheWriterMakesTheDocumentedBytes) {
    EXPECT_EQ(written({S("foo"), L(3), F(0.5), typed(ATOM_SEMI), S("foo"), L(300), L(-2)}),
              header_and({0x70, 'f', 'o', 'o', 0x00, 0x53, 0x24, 0x00, 0x00, 0x00, 0x3F, 0xA0, 0x70,
                          0x12, 0x2C, 0x01, 0x12, 0xFE, 0xFF}));
    EXPECT_EQ(written({}), header_and({}));
}

// 0 to 15 fit in the kind byte and 16 to 255 take one unsigned byte; beyond that come two and then
// four signed bytes. The one-byte form has no sign, so -1 already takes two. 0x100000005 is cut to
// its low 32 bits, 5, and then takes the shortest form, 0x55.
TEST_F(BinbufFile, IntegersTakeTheSmallestForm) {
    struct Case {
        qlong value;
        Bytes bytes;
        bool warns;
    } cases[] = {
        {0, {0x50}, false},
        {15, {0x5F}, false},
        {16, {0x11, 0x10}, false},
        {255, {0x11, 0xFF}, false},
        {256, {0x12, 0x00, 0x01}, false},
        {32767, {0x12, 0xFF, 0x7F}, false},
        {32768, {0x14, 0x00, 0x80, 0x00, 0x00}, false},
        {-1, {0x12, 0xFF, 0xFF}, false},
        {-32768, {0x12, 0x00, 0x80}, false},
        {-32769, {0x14, 0xFF, 0x7F, 0xFF, 0xFF}, false},
        {INT32_MIN, {0x14, 0x00, 0x00, 0x00, 0x80}, false},
        {INT32_MAX, {0x14, 0xFF, 0xFF, 0xFF, 0x7F}, false},
        // Outside 32 bits either way: reported, and the low 32 bits kept.
        {qlong(INT32_MAX) + 1, {0x14, 0x00, 0x00, 0x00, 0x80}, true},
        {qlong(INT32_MIN) - 1, {0x14, 0xFF, 0xFF, 0xFF, 0x7F}, true},
        {0x100000005LL, {0x55}, true},
    };
    for (const Case &c : cases) {
        PostCapture cap;
        EXPECT_EQ(written({L(c.value)}), header_and(c.bytes)) << c.value;
        EXPECT_EQ(
            cap.contains("bf_putatom: atom contains value too big for binbuf!", POST_KIND_WARNING),
            c.warns)
            << c.value;
    }
}

// 0x90 gives the dollar-symbol index 0 and 0x71 then gives "a" index 1, since both kinds draw from
// one table. Their second use repeats the byte without the text. 0xC3 carries the 3 of "$3" in its
// low half.
TEST_F(BinbufFile, SeparatorsArgumentsAndTheSymbolTable) {
    EXPECT_EQ(
        written({typed(ATOM_SEMI), typed(ATOM_COMMA), typed(ATOM_DOLLAR, 3), DS("1-x"), S("a"),
                 DS("1-x"), S("a")}),
        header_and({0xA0, 0xB0, 0xC3, 0x90, '1', '-', 'x', 0x00, 0x71, 'a', 0x00, 0x90, 0x71}));

    // Symbol 16 is the first that needs a size field; dollar-symbols share
    // the table and use kind 13 there.
    std::vector<atom> atoms;
    std::vector<std::string> names;
    // These take indexes 0 to 15, the last that fit in half a byte, so "sixteen" gets index 16 and
    // is written as 0x31 0x10.
    for (int i = 0; i < 16; ++i)
        names.push_back("s" + std::to_string(i));
    for (const auto &n : names)
        atoms.push_back(S(n.c_str()));
    atoms.push_back(S("sixteen"));
    atoms.push_back(DS("1-y"));
    atoms.push_back(S("sixteen"));
    Bytes bytes = written(atoms);
    Bytes tail = {0x31, 0x10, 's',  'i', 'x', 't', 'e',  'e',  'n',
                  0x00, 0xD1, 0x11, '1', '-', 'y', 0x00, 0x31, 0x10};
    ASSERT_GE(bytes.size(), tail.size());
    EXPECT_EQ(Bytes(bytes.end() - qlong(tail.size()), bytes.end()), tail);
    EXPECT_EQ(read(bytes), [&] {
        std::string t;
        for (const auto &n : names)
            t += n + " ";
        return t + "sixteen $$1-y sixteen";
    }());
}

// The atoms on either side are still written, so the file stays readable with the object left out.
TEST_F(BinbufFile, ObjectAtomsAreNotWritten) {
    PostCapture cap;
    atom obj{};
    atom_setobj(&obj, nullptr);
    EXPECT_EQ(written({L(1), obj, L(2)}), header_and({0x51, 0x52}));
    EXPECT_TRUE(cap.contains("bf_putatom", POST_KIND_BUG));
}

TEST_F(BinbufFile, WhatIsWrittenReadsBackWithFloatsAtSinglePrecision) {
    BinbufPtr b = buffer_of({S("foo"), L(3), F(0.1), typed(ATOM_SEMI), S("x y"), L(-70000),
                             typed(ATOM_COMMA), typed(ATOM_DOLLAR, 2), DS("1-z"), F(-2.5)});
    ASSERT_EQ(binbuf_write(b.get(), "round.qorb", path, 1), 0);
    BinbufPtr back(binbuf_new());
    ASSERT_EQ(binbuf_read(back.get(), "round.qorb", path, 1), 0);
    char single[64];
    snprintf(single, sizeof single, "%.9gf", double(0.1f));
    EXPECT_EQ(tokens(back.get()),
              std::string("foo 3 ") + single + " ; x y -70000 , $2 $$1-z -2.5f");
    EXPECT_EQ(qor::binbuf_last_format(), qor::kFormatBinary);
}

// A result of 0 does not mean that all bytes were understood: an unknown kind such as 0x40 posts
// an error and ends the read, with the atoms so far kept. The refusals in this table happen at the
// header, with 1 for the older format and -1 for the others. An unknown float size still yields 1,
// and long size 3 yields 0 without taking any bytes, so the 0x51 after it is read as a record of
// its own.
TEST_F(BinbufFile, TheReaderRefusesOrStopsAtBadBytes) {
    struct Case {
        const char *what;
        Bytes bytes;
        qerr result;
        const char *atoms;
        // Null means that no error at all may be posted. That includes 0x75 after a single symbol,
        // which yields that symbol again.
        const char *posted;
    } cases[] = {
        {"header only", header_and({}), 0, "", nullptr},
        {"older format",
         {0x00, 0x00, 0x00, 0x01, 0x51},
         1,
         "",
         "in.qorb: can't read old format files"},
        {"bad version", {0x04, 0x00, 0x00, 0x00, 0x51}, -1, "", "in.qorb: bad magic number"},
        {"version 3", {0x03, 0x00, 0x00, 0x00, 0x51}, 0, "1", nullptr},
        {"too short", {0x02, 0x00}, -1, "", "in.qorb: error -39 reading file"},
        {"kind 4", header_and({0x51, 0x40, 0x52}), 0, "1", "bad file byte 64"},
        {"kind 15", header_and({0xF0}), 0, "", "bad file byte 240"},
        {"index before any symbol", header_and({0x75, 0x51}), 0, "", "bad symbol index 5"},
        {"index past the table", header_and({0x70, 'a', 0, 0x75}), 0, "a a", nullptr},
        {"record cut short", header_and({0x51, 0x12, 0x01}), 0, "1", "ends inside a record"},
        {"float size", header_and({0x21, 0x00, 0x00, 0x80, 0x3F}), 0, "1f",
         "unknown floating-point size"},
        {"long size", header_and({0x13, 0x51}), 0, "0 1", "bf_getlong: data size error 3"},
        {"text to the end", header_and({0x70, 'a', 'b'}), 0, "ab", nullptr},
        {"dollar and sign", header_and({0xCF, 0x12, 0x00, 0x80}), 0, "$15 -32768", nullptr},
    };
    for (const Case &c : cases) {
        PostCapture cap;
        EXPECT_EQ(read(c.bytes, c.result), c.atoms) << c.what;
        if (c.posted)
            EXPECT_TRUE(cap.contains(c.posted, POST_KIND_ERROR)) << c.what;
        else
            EXPECT_EQ(cap.count("", POST_KIND_ERROR), 0u) << c.what;
    }
}

// The reader keeps 4095 characters but must go on to the terminator: each leftover "q" is byte
// 0x71, which would otherwise be taken for a symbol record. The closing 0x70 shows that the table
// holds the cut text.
TEST_F(BinbufFile, LongSymbolTextsAreCut) {
    std::string longtext(5000, 'q');
    Bytes bytes = header_and({0x70});
    bytes.insert(bytes.end(), longtext.begin(), longtext.end());
    bytes.push_back(0);
    bytes.push_back(0x70);
    EXPECT_EQ(read(bytes), std::string(4095, 'q') + " " + std::string(4095, 'q'));
}

TEST_F(BinbufFile, KindOfFileAndOpeningErrors) {
    PostCapture cap;
    put("new.qorb", header_and({}));
    put("old.qorb", Bytes{0, 0, 0, 1});
    qlong isnew = -1;
    EXPECT_EQ(bf_newformat("new.qorb", path, &isnew), 0);
    EXPECT_EQ(isnew, 1);
    EXPECT_EQ(bf_newformat("old.qorb", path, &isnew), 0);
    EXPECT_EQ(isnew, 0);
    EXPECT_EQ(bf_newformat("missing.qorb", path, &isnew), 1);
    EXPECT_TRUE(cap.contains("missing.qorb: error -43 opening file", POST_KIND_ERROR));

    BinbufPtr b(binbuf_new());
    EXPECT_NE(binbuf_read(b.get(), "missing.qorb", path, 1), 0);
    EXPECT_EQ(binbuf_read(b.get(), "old.qorb", path, 1), 1);
    // The refused file still sets the last format, so a caller can tell an older file from a
    // broken one.
    EXPECT_EQ(qor::binbuf_last_format(), qor::kFormatOldBinary);
}

TEST_F(BinbufFile, MessageTextFiles) {
    BinbufPtr b = buffer_of({S("set"), L(1), typed(ATOM_SEMI), S("bang"), typed(ATOM_COMMA), L(2)});
    ASSERT_EQ(binbuf_write(b.get(), "msg.txt", path, 0), 0);
    // A newline follows the semicolon, and nothing is added after the last atom.
    EXPECT_EQ(text("msg.txt"), "set 1;\nbang, 2");

    BinbufPtr back(binbuf_new());
    ASSERT_EQ(binbuf_read(back.get(), "msg.txt", path, 0), 0);
    EXPECT_EQ(tokens(back.get()), "set 1 ; bang , 2");
    EXPECT_EQ(qor::binbuf_last_format(), qor::kFormatText);

    // The literal is split after the byte-order mark because "\xBFa" would be read as one longer
    // hex escape. CR LF and a lone CR both count as white space, and the mark does not become part
    // of "a".
    put("crlf.txt", "\xEF\xBB\xBF"
                    "a 1;\r\nb\r2");
    ASSERT_EQ(binbuf_read(back.get(), "crlf.txt", path, 0), 0);
    EXPECT_EQ(tokens(back.get()), "a 1 ; b 2");

    PostCapture cap;
    EXPECT_EQ(binbuf_read(back.get(), "missing.txt", path, 0), -1);
    EXPECT_TRUE(cap.contains("missing.txt: can't load, error -43", POST_KIND_ERROR));
    // The buffer held five atoms from the read before; a failed read leaves it empty rather than
    // with its old contents.
    EXPECT_EQ(binbuf_countatoms(back.get()), 0);

    handle h = nullptr;
    qlong size = 0;
    ASSERT_EQ(readtohandle("msg.txt", path, &h, &size), 0);
    EXPECT_EQ(std::string(*h, size_t(size)), "set 1;\nbang, 2");
    sysmem_freehandle(h);
    EXPECT_EQ(readtohandle("missing.txt", path, &h, &size), 1);
    EXPECT_TRUE(cap.contains("missing.txt: can't open", POST_KIND_ERROR));
}

TEST_F(BinbufFile, WritingIntoAMissingFolderFails) {
    PostCapture cap;
    BinbufPtr b = buffer_of({L(1)});
    EXPECT_EQ(binbuf_write(b.get(), "nofolder/x.qorb", path, 1), 1);
    EXPECT_TRUE(cap.contains("nofolder/x.qorb: error -43 creating file", POST_KIND_ERROR));
    EXPECT_EQ(binbuf_write(b.get(), "nofolder/x.txt", path, 0), 1);
    EXPECT_TRUE(cap.contains("nofolder/x.txt: error -43 creating file", POST_KIND_ERROR));
}

// Writes past this many bytes fail, as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        // Going over the limit raises SIGXFSZ, which ends the process by default; when it is
        // ignored, write fails with EFBIG instead. So this must be in place before the limit
        // drops.
        previous_handler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous);
        rlimit limit = previous;
        // Only the soft limit is lowered: an unprivileged process cannot raise its hard limit
        // again, and the destructor has to restore the old value.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        // Undone in reverse order, so the signal stays ignored until the low limit is gone.
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previous_handler);
    }

private:
    rlimit previous{};
    void (*previous_handler)(int) = nullptr;
};

TEST_F(BinbufFile, AFailedWriteLeavesTheExistingFileAlone) {
    std::vector<atom> many;
    for (int i = 0; i < 400; ++i)
        many.push_back(L(1000 + i));
    BinbufPtr b = buffer_of(many);
    for (qlong binary : {1, 0}) {
        const std::string name = binary ? "keep.qorb" : "keep.txt";
        put(name, "the old contents");
        PostCapture cap;
        {
            // The limit holds for the whole process, so it is confined to the write; the checks
            // below run without it.
            FileSizeLimit limit(100);
            EXPECT_EQ(binbuf_write(b.get(), name.c_str(), path, binary), 1);
        }
        EXPECT_EQ(text(name), "the old contents");
        EXPECT_EQ(names(), std::vector<std::string>{name}) << "no temporary file stays";
        EXPECT_TRUE(
            cap.contains(name + (binary ? ": error -34 writing file" : ": error 1 creating file"),
                         POST_KIND_ERROR));
        std::filesystem::remove(full(name));
    }
}

TEST_F(BinbufFile, AReplacedFileKeepsItsPermissionsAndNoTemporaryFileStays) {
    put("perm.qorb", "x");
    put("perm.qorb1", "a file that happens to have a temporary-looking name");
    // The file is replaced rather than rewritten, so its mode survives only if the writer gives it
    // to the new file.
    chmod(full("perm.qorb").c_str(), 0640);
    BinbufPtr b = buffer_of({L(1)});
    ASSERT_EQ(binbuf_write(b.get(), "perm.qorb", path, 1), 0);
    struct stat st;
    ASSERT_EQ(stat(full("perm.qorb").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(get("perm.qorb"), header_and({0x51}));
    EXPECT_EQ(text("perm.qorb1"), "a file that happens to have a temporary-looking name");
    EXPECT_EQ(names().size(), 2u);
}

// Renaming over a file needs write permission on the folder, not on the file, so the writer has to
// look at the read-only mode itself.
TEST_F(BinbufFile, AReadOnlyFileIsNotReplaced) {
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    put("ro.qorb", "old");
    chmod(full("ro.qorb").c_str(), 0444);
    PostCapture cap;
    BinbufPtr b = buffer_of({L(1)});
    EXPECT_EQ(binbuf_write(b.get(), "ro.qorb", path, 1), 1);
    EXPECT_TRUE(cap.contains("ro.qorb: file is read-only", POST_KIND_ERROR));
    EXPECT_EQ(text("ro.qorb"), "old");
    EXPECT_EQ(names().size(), 1u);
}

TEST_F(BinbufFile, TemporaryNamesStayNextToTheFileAndNeverReplaceOne) {
    std::string t = qor::binbuf_tempname("doc.qorb", path);
    EXPECT_EQ(t.rfind("doc.qorb", 0), 0u);
    EXPECT_FALSE(path_exists(path, t.c_str()));
    // With that name taken, asking again must give another one.
    put(t, "taken");
    std::string next = qor::binbuf_tempname("doc.qorb", path);
    EXPECT_NE(next, t);

    // The folder part is kept although "sub" does not exist: a temporary file in the target's own
    // folder can be renamed over it without crossing file systems.
    std::string sub = qor::binbuf_tempname("sub/doc.qorb", path);
    EXPECT_EQ(sub.rfind("sub/doc.qorb", 0), 0u);
    // 250 characters leave five for a suffix; 255 bytes is the longest file name on the usual
    // Linux file systems, so a longer suffix has to cut into the name.
    std::string longname(250, 'n');
    std::string shortened = qor::binbuf_tempname(longname.c_str(), path);
    EXPECT_LE(shortened.size(), 255u);
}

// The fast loader evaluates what it reads; a recorder stands in for the
// objects a legacy document talks to.
struct Recorder {
    // Must stay first, since name->thing points at ob while the loader's result is compared with
    // the Recorder pointer.
    object ob;
    std::vector<std::string> *log;
};

void *recorder_anything(Recorder *x, symbol *s, qlong argc, atom *argv) {
    std::string line = s->name;
    for (qlong i = 0; i < argc; ++i)
        line += " " + token(argv[i]);
    x->log->push_back(line);
    return x;
}

struct Bound {
    std::vector<std::string> log;
    Recorder *x;
    symbol *name;
    explicit Bound(const char *n) {
        static qorclass *c = [] {
            qorclass *k =
                class_new("binbuf_file_recorder", nullptr, nullptr, sizeof(Recorder), nullptr, 0);
            class_addmethod(k, qor::as_method(recorder_anything), "anything", ATOM_GIMME, 0);
            return k;
        }();
        x = static_cast<Recorder *>(object_alloc(c));
        x->log = &log;
        name = gensym(n);
        name->thing = &x->ob;
    }
    ~Bound() {
        name->thing = nullptr;
        freeobject(x);
    }
};

TEST_F(BinbufFile, TheFastLoaderEvaluatesTheFile) {
    Bound doc("binbuf_file_doc");
    // binbuf_file_doc hello caf(e-acute in Mac Roman) $1 ; and the same in UTF-8.
    Bytes bytes = header_and({0x70});
    for (char c : std::string("binbuf_file_doc"))
        bytes.push_back(static_cast<unsigned char>(c));
    // The leading 0x00 ends the receiver's name. Bytes 0x71 to 0x73 add symbols 1 to 3, 0xC1 is
    // "$1", and 0xA0 ends the message.
    Bytes rest = {0x00, 0x71, 'h',  'e', 'l', 'l', 'o',  0x00, 0x72, 'c',  'a', 'f',
                  0x8E, 0x00, 0x73, 'c', 'a', 'f', 0xC3, 0xA9, 0x00, 0xC1, 0xA0};
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    put("doc.qorb", bytes);
    // args[0] is $0, so "$1" becomes "arg".
    atom args[2] = {L(0), S("arg")};
    void *made = bf_fastload("doc.qorb", path, 1, 2, args);
    EXPECT_EQ(made, doc.x);
    ASSERT_EQ(doc.log.size(), 1u);
    // 0x8E is turned into C3 A9, while the text that is already UTF-8 is left alone, so both come
    // out equal.
    EXPECT_EQ(doc.log[0], "hello caf\xC3\xA9 caf\xC3\xA9 arg");
    EXPECT_EQ(qor::binbuf_last_format(), qor::kFormatBinary);

    // From memory, without the conversion; the handle is the loader's.
    handle h = sysmem_newhandle(qlong(bytes.size()));
    memcpy(*h, bytes.data(), bytes.size());
    EXPECT_EQ(bf_singlefast(h, qlong(bytes.size()), 2, args), doc.x);
    EXPECT_EQ(doc.log.back(), "hello caf\x8E caf\xC3\xA9 arg");
}

TEST_F(BinbufFile, TheFastLoaderRefusesWhatItCannotRead) {
    PostCapture cap;
    EXPECT_EQ(bf_fastload("missing.qorb", path, 1, 0, nullptr), nullptr);
    EXPECT_TRUE(cap.contains("missing.qorb: can't open, error -43", POST_KIND_ERROR));
    put("bad.qorb", Bytes{9, 9, 9, 9});
    EXPECT_EQ(bf_fastload("bad.qorb", path, 1, 0, nullptr), nullptr);
    EXPECT_TRUE(cap.contains("bad.qorb: can't open, bad header.", POST_KIND_ERROR));
    // This file passes the header check but holds no message, so there is no object to return.
    put("empty.qorb", header_and({}));
    EXPECT_EQ(bf_fastload("empty.qorb", path, 1, 0, nullptr), nullptr);
    // A table goes to the table hook, which makes nothing yet.
    put("table.qorb", header_and({0x70, 't', 'a', 'b', 'l', 'e', 0, 0x51, 0x52}));
    EXPECT_EQ(bf_fastload("table.qorb", path, 1, 0, nullptr), nullptr);

    handle h = sysmem_newhandle(4);
    // A first byte of 1 is not a version the loader accepts. It owns the handle even when it
    // refuses, so the test does not free it.
    memcpy(*h, "\x01\x00\x00\x00", 4);
    EXPECT_EQ(bf_singlefast(h, 4, 0, nullptr), nullptr);
    // A size beyond the handle reads only the handle.
    h = sysmem_newhandle(5);
    memcpy(*h, "\x02\x00\x00\x00\x51", 5);
    EXPECT_EQ(bf_singlefast(h, 500, 0, nullptr), nullptr);
}

// The file calls the writers make, failing the way a full disk, a failing
// device or a refused rename fails them.
namespace faults {

std::vector<std::string> g_calls_seen;

const qor::FileCalls &system_calls() { return qor::system_file_calls(); }

// Writes half of what is asked until one byte is left. For 10 bytes it takes 5, 2, 1 and 1 and
// then fails, so the caller must go on with the rest after each short count and still notice the
// final error.
ssize_t write_short_then_full(int fd, const void *bytes, size_t count) {
    if (count > 1)
        return system_calls().write(fd, bytes, count / 2);
    errno = ENOSPC;
    return -1;
}
ssize_t write_full(int, const void *, size_t) {
    errno = ENOSPC;
    return -1;
}
int fsync_fails(int) {
    errno = EIO;
    return -1;
}
// The descriptor really is closed, as it is on Linux when close reports an error, so the caller
// must not close it again. Without this call the descriptor count in the test would show a leak.
int close_fails(int fd) {
    system_calls().close(fd);
    errno = EIO;
    return -1;
}
int rename_fails(const char *, const char *) {
    errno = EXDEV;
    return -1;
}
int fsync_seen(int fd) {
    g_calls_seen.push_back("fsync");
    return system_calls().fsync(fd);
}
int rename_seen(const char *from, const char *to) {
    g_calls_seen.push_back("rename");
    return system_calls().rename(from, to);
}

// The iterator's own descriptor is counted too, but in both measurements, so comparing them still
// works. Reading /proc ties this to Linux.
size_t open_descriptors() {
    return size_t(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                std::filesystem::directory_iterator()));
}

} // namespace faults

TEST_F(BinbufFile, ASaveThatFailsAtAnyStepLeavesTheOldFileAndNoTemporary) {
    struct Case {
        const char *fault;
        void (*inject)(qor::FileCalls &);
    };
    const Case cases[] = {
        {"short writes, then a full disk", [](qor::FileCalls &c) { c.write = faults::write_short_then_full; }},
        {"a full disk at once", [](qor::FileCalls &c) { c.write = faults::write_full; }},
        {"the sync fails", [](qor::FileCalls &c) { c.fsync = faults::fsync_fails; }},
        {"the close fails", [](qor::FileCalls &c) { c.close = faults::close_fails; }},
        {"the rename fails", [](qor::FileCalls &c) { c.rename = faults::rename_fails; }},
    };
    std::vector<atom> many;
    for (int i = 0; i < 400; ++i)
        many.push_back(i % 2 ? L(1000 + i) : S(("sym" + std::to_string(i)).c_str()));
    BinbufPtr b = buffer_of(many);
    for (const Case &c : cases) {
        for (qlong binary : {1, 0}) {
            SCOPED_TRACE(std::string(c.fault) + (binary ? ", binary" : ", text"));
            const std::string name = binary ? "keep.qorb" : "keep.txt";
            put(name, "the old contents");
            const size_t descriptors = faults::open_descriptors();
            PostCapture cap;
            {
                // Starts from the system's calls so that one step fails and the rest work; the
                // faulty set is in force until the end of this block.
                qor::FileCalls calls = qor::system_file_calls();
                c.inject(calls);
                qor::ScopedFileCalls faulty(calls);
                EXPECT_EQ(binbuf_write(b.get(), name.c_str(), path, binary), 1);
            }
            EXPECT_EQ(text(name), "the old contents");
            EXPECT_EQ(names(), std::vector<std::string>{name}) << "no temporary file stays";
            EXPECT_TRUE(cap.contains(name + ": error", POST_KIND_ERROR));
            EXPECT_EQ(faults::open_descriptors(), descriptors);
            std::filesystem::remove(full(name));
        }
    }
}

// Renaming before the data is synced could leave the name on an empty or partial file after a
// crash, with the old contents lost too. So one fsync must come before the one rename, in both
// formats.
TEST_F(BinbufFile, ASavedFileIsOnTheDiskBeforeItReplacesTheOldOne) {
    BinbufPtr b = buffer_of({S("durable"), L(7)});
    for (qlong binary : {1, 0}) {
        const std::string name = binary ? "sync.qorb" : "sync.txt";
        put(name, "old");
        qor::FileCalls calls = qor::system_file_calls();
        calls.fsync = faults::fsync_seen;
        calls.rename = faults::rename_seen;
        // The list is global and still holds the calls of the earlier pass.
        faults::g_calls_seen.clear();
        {
            qor::ScopedFileCalls watched(calls);
            ASSERT_EQ(binbuf_write(b.get(), name.c_str(), path, binary), 0);
        }
        EXPECT_EQ(faults::g_calls_seen, (std::vector<std::string>{"fsync", "rename"})) << name;
        EXPECT_NE(text(name), "old");
    }
}

// Every allocation of reading, writing and fast loading a file with more
// symbols than the readers' first tables hold fails in turn: the
// operation then completes whole or fails with an error posted, a failed
// write keeps the old file, and nothing is freed twice or leaked.
TEST_F(BinbufFile, RunningOutOfMemoryAtAnyAllocationLosesNothing) {
    std::vector<atom> atoms;
    for (int i = 0; i < 1100; ++i)
        atoms.push_back(S(("many" + std::to_string(i)).c_str()));
    BinbufPtr source = buffer_of(atoms);
    const std::string expected = tokens(source.get());
    enum class Op { read, write, fastload };
    struct Case {
        const char *name;
        bool binary;
        Op op;
    };
    const Case cases[] = {
        {"read.qorb", true, Op::read},     {"read.txt", false, Op::read},
        {"write.qorb", true, Op::write},   {"write.txt", false, Op::write},
        {"fast.qorb", true, Op::fastload},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const bool writing = c.op == Op::write;
        if (writing)
            put(c.name, "the old contents");
        else
            ASSERT_EQ(binbuf_write(source.get(), c.name, path, c.binary), 0);
        bool every_allocation_reached = false;
        // k is the number of allocations let through before one fails. If the failure is still
        // pending afterwards, the operation made no more than k allocations and ran undisturbed,
        // which ends the loop; 100000 is a stop in case that point is not reached.
        for (qlong k = 0; k < 100000 && !every_allocation_reached; ++k) {
            // The buffer and the capture are made before the failure is armed, so it strikes
            // inside the operation and not in the set-up.
            BinbufPtr b(binbuf_new());
            PostCapture cap;
            qor::alloc_fail_next(1, k);
            qerr err = 0;
            if (c.op == Op::fastload) // unbound symbols: what it evaluates only posts
                bf_fastload(c.name, path, 1, 0, nullptr);
            else
                err = writing ? binbuf_write(source.get(), c.name, path, c.binary)
                              : binbuf_read(b.get(), c.name, path, c.binary);
            // Must be read before the next call, which disarms whatever failure is still pending.
            every_allocation_reached = qor::alloc_failures_left() > 0;
            qor::alloc_fail_next(0);
            EXPECT_FALSE(cap.contains("trying to free bad ptr")) << "allocation " << k;
            // A posted error proves nothing for the fast loader, since a good run posts some too;
            // the check on freeing is the one that applies to it.
            if (c.op == Op::fastload)
                continue;
            const bool posted = cap.count("", POST_KIND_ERROR) > 0;
            if (every_allocation_reached) {
                EXPECT_EQ(err, 0) << "nothing failed";
                EXPECT_FALSE(posted);
            }
            if (err != 0) {
                EXPECT_TRUE(posted) << "a failure says why; allocation " << k;
            }
            if (writing) {
                if (err != 0) {
                    EXPECT_EQ(text(c.name), "the old contents") << "allocation " << k;
                }
                EXPECT_EQ(names().size(), 1u) << "no temporary file; allocation " << k;
                // A successful write has replaced the file, so the old contents go back for the
                // next round.
                put(c.name, "the old contents");
            } else if (err == 0 && !posted) {
                // A read stops at what it cannot read, and says so.
                EXPECT_TRUE(tokens(b.get()) == expected) << "nothing is lost unsaid; allocation " << k;
            }
        }
        // Fails if the loop ended at its upper bound with allocations still untried.
        EXPECT_TRUE(every_allocation_reached);
        std::filesystem::remove(full(c.name));
    }
}

} // namespace
