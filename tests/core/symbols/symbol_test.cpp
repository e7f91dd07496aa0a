// The symbol table: built-in records, interning, lock-free lookup under
// racing creators, "---" context numbering, over-long texts and the symbol
// utilities.
#include "core/symbols/symbol_table.h"
#include "support/post_capture.h"

#include "qor/atom.h"
#include "qor/legacysyms.h"
#include "qor/symbol.h"
#include "support/context_numbering.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <latch>
#include <string>
#include <thread>
#include <vector>

using qor::test::PostCapture;

namespace {

// A text no other test uses, so it is new to the table.
std::string fresh_text(const char *what) {
    // The counter is shared by the whole process and is atomic because the racing test calls this
    // from eight threads at once. Each text ends in its own number, for example symtest_one_0 and
    // then symtest_race_1, so two calls cannot give the same text even for the same word.
    static std::atomic<int> serial{0};
    return std::string("symtest_") + what + "_" + std::to_string(serial++);
}

// Tests membership by address: the built-in records lie in one array, and a record made at run
// time lies outside it.
bool is_builtin(const symbol *s) {
    return s >= qor::builtin_symbols && s < qor::builtin_symbols + qor::builtin_symbol_count;
}

} // namespace

TEST(SymbolTable, BuiltinRecordsKeepTheirOrderAndAreTheOnlyCopies) {
    // A fatal check, because the fixed indexes below rely on it: the last record, with the empty
    // text, is at 532 - 1 = 531.
    ASSERT_EQ(qor::builtin_symbol_count, 532u);
    EXPECT_STREQ(qor::builtin_symbols[0].name, "qor");
    EXPECT_STREQ(qor::builtin_symbols[30].name, "_preset");
    EXPECT_STREQ(qor::builtin_symbols[48].name, "-");
    EXPECT_STREQ(qor::builtin_symbols[530].name, "f");
    EXPECT_STREQ(qor::builtin_symbols[531].name, "");
    // Interning a record's own text must give back that record's address. This would fail if two
    // built-ins shared a text, or if the table made a run-time copy of one of them.
    for (size_t i = 0; i < qor::builtin_symbol_count; i++) {
        symbol *s = &qor::builtin_symbols[i];
        EXPECT_EQ(gensym(s->name), s) << "built-in " << i << " \"" << s->name << "\"";
        EXPECT_EQ(lookupsym(s->name, nullptr), s);
    }
    EXPECT_EQ(gensym(""), &qor::builtin_symbols[531]);
}

TEST(SymbolTable, LegacyPointersNameTheBuiltinRecords) {
    const struct {
        symbol *s;
        const char *text;
    } cases[] = {{ps_int, "int"},       {ps_bang, "bang"},         {ps_float, "float"},
                 {ps_list, "list"},     {ps_set, "set"},           {ps_in1, "in1"},
                 {ps_in2, "in2"},       {ps_ft1, "ft1"},           {ps_ft2, "ft2"},
                 {ps_assist, "assist"}, {ps_anything, "anything"}, {ps_dblclick, "dblclick"},
                 {ps_click, "click"},   {ps_enable, "enable"},     {ps_update, "update"},
                 {ps_symbol, "symbol"}, {ps_monitor, "monitor"},   {ps_, ""}};
    for (const auto &c : cases) {
        ASSERT_NE(c.s, nullptr) << c.text;
        EXPECT_STREQ(c.s->name, c.text);
        EXPECT_TRUE(is_builtin(c.s)) << c.text;
        // Going back through the text ties the pointer to the interned record, which a matching
        // name alone would not show.
        EXPECT_EQ(gensym(c.text), c.s);
    }
}

TEST(SymbolTable, OneSymbolPerTextAndLookupNeverCreates) {
    std::string text = fresh_text("one");
    // Starts at a value no remainder can have, so a lookup that stored nothing would fail the
    // comparison below.
    qlong bucket = -1;
    EXPECT_EQ(lookupsym(text.c_str(), &bucket), nullptr);
    // A lookup that misses still reports the bucket where the text would belong: the hash modulo
    // 32749.
    EXPECT_EQ(static_cast<uint64_t>(bucket), rawhash(text.c_str()) % 32749);
    EXPECT_EQ(lookupsym(text.c_str(), nullptr), nullptr) << "a lookup made the symbol";

    symbol *s = gensym(text.c_str());
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(is_builtin(s));
    // Comparing with a std::string compares the characters. The next check compares two plain
    // pointers, and so the addresses.
    EXPECT_EQ(s->name, std::string(text));
    EXPECT_NE(s->name, text.c_str()) << "the table keeps its own copy";
    EXPECT_EQ(s->thing, nullptr);
    EXPECT_EQ(gensym(text.c_str()), s);
    EXPECT_EQ(lookupsym(text.c_str(), nullptr), s);
    // One more character at the end must lead to a different symbol.
    EXPECT_NE(gensym((text + "x").c_str()), s);
}

TEST(SymbolTable, HashWidensSignedBytesAndReadsOnlyTheHead) {
    EXPECT_EQ(rawhash(""), 1u);
    // The hash starts at 1, and each byte is added before the sum is multiplied by it: (1 + 97) *
    // 97 = 9506.
    EXPECT_EQ(rawhash("a"), (1u + 97u) * 97u);
    EXPECT_EQ(rawhash("\xff"), 0u); // (1 + -1) * -1
    // As a signed byte 0x80 is -128, so the hash is -127 * -128 = 16256. Widened as unsigned it
    // would be 129 * 128 = 16512.
    EXPECT_EQ(rawhash("\x80"), static_cast<uint64_t>((1 - 128) * -128));
    // The longer text has 19 bytes and differs only after the 16th. The pair below differs in the
    // 16th byte itself, which still counts.
    EXPECT_EQ(rawhash("abcdefghijklmnopXYZ"), rawhash("abcdefghijklmnop"));
    EXPECT_NE(rawhash("abcdefghijklmnop"), rawhash("abcdefghijklmnoq"));
}

TEST(SymbolTable, ObjectNamesHashTheirTailAndAreStillToldApart) {
    // Exactly 16 bytes, so the hash of an "obj:" text ending in it ignores the differing heads.
    // That forces two different texts into one bucket.
    const std::string tail = "0123456789abcdef";
    std::string a = "obj:" + fresh_text("head_a") + tail;
    std::string b = "obj:" + fresh_text("head_b_longer") + tail;
    EXPECT_EQ(rawhash(a.c_str()), rawhash(tail.c_str()));
    EXPECT_EQ(rawhash(a.c_str()), rawhash(b.c_str()));
    // The two start values differ, so the buckets cannot compare equal unless the lookups stored
    // them.
    qlong bucket_a = -1, bucket_b = -2;
    ASSERT_EQ(lookupsym(a.c_str(), &bucket_a), nullptr);
    ASSERT_EQ(lookupsym(b.c_str(), &bucket_b), nullptr);
    EXPECT_EQ(bucket_a, bucket_b);

    // Both texts now share a bucket and a full hash, so the table can tell them apart only by
    // comparing whole texts.
    symbol *sa = gensym(a.c_str());
    symbol *sb = gensym(b.c_str());
    ASSERT_NE(sa, sb);
    EXPECT_EQ(sa->name, a);
    EXPECT_EQ(sb->name, b);
    EXPECT_EQ(gensym(a.c_str()), sa);
    EXPECT_EQ(gensym(b.c_str()), sb);
    // Past 16 bytes only the last 16 count; up to 16 the text hashes from its start.
    EXPECT_EQ(rawhash("obj:0123456789abc"), rawhash("bj:0123456789abc"));
    // Here the first text has exactly 16 bytes and hashes from its "o", while the second has 15
    // and hashes from its "b". In the pair above the first had 17 bytes, so its "o" dropped out
    // and the hashes agreed.
    EXPECT_NE(rawhash("obj:0123456789ab"), rawhash("bj:0123456789ab"));
}

TEST(SymbolTable, RacingCreatorsOfOneNewTextGetOneSymbol) {
    constexpr int kThreads = 8;
    constexpr int kRounds = 200;
    std::vector<std::string> texts;
    for (int r = 0; r < kRounds; r++)
        texts.push_back(fresh_text("race"));
    // Sized before the threads start, so each thread writes only to its own row and needs no lock.
    // The rows are read after the joins.
    std::vector<std::vector<symbol *>> got(kThreads, std::vector<symbol *>(kRounds));
    // Holds the threads back until the eighth has arrived. Without it the first thread could
    // finish its rounds before the last one started, and few creations would really compete.
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++)
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            for (int r = 0; r < kRounds; r++) {
                got[t][r] = gensym(texts[r].c_str());
                // Creators of other texts publish into chains this thread walks.
                gensym(fresh_text("noise").c_str());
            }
        });
    // The joins must come before the checks, and before the latch and vectors that the threads use
    // by reference go out of scope.
    for (auto &th : threads)
        th.join();
    // Thread 0's symbol serves as the reference: if two racing creators had each published a
    // record for one text, some thread would hold a different pointer.
    for (int r = 0; r < kRounds; r++) {
        ASSERT_NE(got[0][r], nullptr);
        EXPECT_EQ(got[0][r]->name, texts[r]);
        for (int t = 1; t < kThreads; t++)
            EXPECT_EQ(got[t][r], got[0][r]) << "round " << r << ", thread " << t;
    }
}

TEST(SymbolContext, ThreeHyphensTakeTheContextNumber) {
    // The numbering stays in force while this object lives, so the table of cases below is read
    // with context number 7.
    ContextNumbering numbering(7);
    EXPECT_EQ(utils_contextinuse(), 1);
    EXPECT_EQ(utils_getcontextnumber(), 7);
    // The number is written with three digits and replaces exactly three leading hyphens. A fourth
    // hyphen, fewer than three, or hyphens at the end leave the text as it is.
    const struct {
        const char *text;
        const char *interned;
    } cases[] = {
        {"---x", "007x"},   {"---", "007"},
        {"----x", "----x"}, {"--x", "--x"},
        {"-x", "-x"},       {"x---", "x---"},
        {"----", "----"},   {"---hello world", "007hello world"},
        {"--- ", "007 "},
    };
    // The substituted text is interned like any other, so "---x" and a plainly written "007x" must
    // give the same pointer.
    for (const auto &c : cases) {
        symbol *s = gensym(c.text);
        ASSERT_NE(s, nullptr) << c.text;
        EXPECT_STREQ(s->name, c.interned) << c.text;
        EXPECT_EQ(s, gensym(c.interned)) << c.text;
    }
}

TEST(SymbolContext, SwitchAndNumberFollowTheirSetters) {
    // Numbering must be off at the start, or the literal hyphens on the next line would be
    // replaced.
    EXPECT_EQ(utils_contextinuse(), 0);
    EXPECT_STREQ(gensym("---plain")->name, "---plain");
    {
        ContextNumbering numbering(1);
        EXPECT_STREQ(gensym("---foo")->name, "001foo");
        // The guard has already switched numbering on, so the previous setting is 1.
        EXPECT_EQ(utils_usecontext(1), 1) << "returns the previous setting";
        // The setter keeps the last three decimal digits of the magnitude: 1234 becomes 234, 1000
        // becomes 0 and -42 becomes 42. The name is then padded with zeros to three places.
        const struct {
            qlong number;
            qlong kept;
            const char *interned;
        } numbers[] = {{1234, 234, "234foo"},
                       {1000, 0, "000foo"},
                       {999, 999, "999foo"},
                       {-42, 42, "042foo"},
                       {5, 5, "005foo"}};
        for (const auto &n : numbers) {
            utils_setcontext(nullptr, n.number);
            EXPECT_EQ(utils_getcontextnumber(), n.kept) << n.number;
            EXPECT_STREQ(gensym("---foo")->name, n.interned) << n.number;
        }
    }
    // The block above has ended and its guard is gone, so the setting read back here is already 0.
    EXPECT_EQ(utils_usecontext(0), 0);
    EXPECT_STREQ(gensym("---foo")->name, "---foo");
}

TEST(SymbolContext, ThreadsMakingNumberedNamesAtOnceDoNotMixTheirTexts) {
    // Every thread's substituted text must be its own, however the threads
    // interleave: a shared substitution buffer would hand one thread's tail
    // to another.
    ContextNumbering numbering(42);
    constexpr int kThreads = 8;
    constexpr int kRounds = 300;
    // The threads count mismatches here, and the main thread makes one assertion after the joins.
    std::atomic<int> wrong{0};
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++)
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            for (int r = 0; r < kRounds; r++) {
                // The remainder gives each thread seven tails, so the 8 threads make 56 symbols
                // between them. The other rounds ask for texts that already exist, which mixes
                // creation with finding.
                std::string tail = "ctx_thread" + std::to_string(t) + "_" + std::to_string(r % 7);
                symbol *s = gensym(("---" + tail).c_str());
                // The null check comes first because comparing a null name pointer with a string
                // is undefined.
                if (!s || s->name != "042" + tail)
                    wrong++;
            }
        });
    for (auto &th : threads)
        th.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(SymbolTable, OverLongTextsAreCutAndInternedOnce) {
    const std::string head = fresh_text("long");
    // Pads the unique head to exactly 40,000 bytes, well past the limit.
    std::string text = head + std::string(40000 - head.size(), 'q');
    symbol *s = gensym(text.c_str());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(std::strlen(s->name), size_t{SYMBOL_TEXT_MAX});
    EXPECT_EQ(std::string(s->name), text.substr(0, SYMBOL_TEXT_MAX));
    // This holds only if the cut form is what gets compared: the stored name is shorter than the
    // text passed in, so comparing the full text would miss it and make a second record.
    EXPECT_EQ(gensym(text.c_str()), s) << "the same long text must give the same symbol";
    EXPECT_EQ(lookupsym(text.c_str(), nullptr), s);
    // The cut form and every longer text with that head are the same symbol.
    EXPECT_EQ(gensym(text.substr(0, SYMBOL_TEXT_MAX).c_str()), s);
    EXPECT_EQ(gensym(text.substr(0, SYMBOL_TEXT_MAX + 1).c_str()), s);
    // One byte below the limit nothing is cut, so this is a text of its own.
    EXPECT_NE(gensym(text.substr(0, SYMBOL_TEXT_MAX - 1).c_str()), s);

    // An "obj:" text hashes its tail, which the cut changes.
    std::string obj = "obj:" + fresh_text("long") + std::string(40000, 'r') + "tail";
    symbol *o = gensym(obj.c_str());
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(std::string(o->name), obj.substr(0, SYMBOL_TEXT_MAX));
    // The full text ends in "tail" but the cut one ends in a run of r, so their last 16 bytes hash
    // differently. Creating and finding must hash the same form, or the second call would search
    // another bucket.
    EXPECT_EQ(gensym(obj.c_str()), o);

    ContextNumbering numbering(7);
    std::string numbered = "---" + head + std::string(40000, 'n');
    symbol *c = gensym(numbered.c_str());
    ASSERT_NE(c, nullptr);
    // The number is as wide as the hyphens it replaces, so three digits and the next
    // SYMBOL_TEXT_MAX - 3 bytes fill the limit exactly.
    EXPECT_EQ(std::string(c->name), "007" + numbered.substr(3, SYMBOL_TEXT_MAX - 3));
    EXPECT_EQ(gensym(numbered.c_str()), c);
}

TEST(SymbolTable, TextsAreCarvedFromBlocksNotAllocatedOneByOne) {
    // Earlier tests have allocated blocks too, so only the growth from here on is meaningful.
    uint64_t before = qor::symtab_block_allocations();
    for (int i = 0; i < 1600; i++)
        ASSERT_NE(gensym(fresh_text("carve").c_str()), nullptr);
    // The lower bound holds whatever the current block has left: with 159 free records in it, the
    // remaining 1,441 would still need ten new blocks.
    uint64_t blocks = qor::symtab_block_allocations() - before;
    // 1,600 records fill ten blocks of 160; their short texts fill at most two string blocks.
    EXPECT_GE(blocks, 10u);
    // Ten record blocks and two string blocks make 12, so the bound leaves one to spare.
    // Allocating each text by itself would add about 1,600.
    EXPECT_LE(blocks, 13u);
}

namespace {
// Has the allocator's signature and refuses each request, whatever its size.
void *starved(qlong) { return nullptr; }
} // namespace

TEST(SymbolTable, FailedBlockAllocationLeavesTheTableAsItWas) {
    // A 30,000-byte text cannot share a string block with another one, so the
    // second of them needs a fresh block whatever the table holds now.
    std::string first = fresh_text("big") + std::string(30000, 'b');
    std::string second = fresh_text("big") + std::string(30000, 'c');
    ASSERT_NE(gensym(first.c_str()), nullptr);

    // The failing allocator is in place for one call only. It is taken out before any assertion,
    // since a fatal one would leave the test early and starve the tests that follow.
    auto previous = qor::symtab_set_allocator(starved);
    symbol *failed = gensym(second.c_str());
    qor::symtab_set_allocator(previous);
    EXPECT_EQ(failed, nullptr);
    // The failed creation must not have published a record without a usable text.
    EXPECT_EQ(lookupsym(second.c_str(), nullptr), nullptr);

    // The same text succeeds once memory is available again, so the failure is not remembered.
    symbol *made = gensym(second.c_str());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->name, second);
    EXPECT_EQ(gensym(first.c_str())->name, first);
}

TEST(SymbolTable, TotalCountsBuiltinAndRunTimeSymbols) {
    PostCapture capture;
    // The call also posts a line with the number of static symbols, which the capture must be in
    // place to see.
    qlong before = symtab_total();
    EXPECT_TRUE(capture.contains("532 static symbols", POST_KIND_POST));
    gensym(fresh_text("total").c_str());
    // This text belongs to a built-in record, so it adds nothing. Only the fresh text above raises
    // the total, by one.
    gensym("qor");
    EXPECT_EQ(symtab_total(), before + 1);
}

TEST(SymbolTable, NullTextIsRefusedWithAnError) {
    PostCapture capture;
    // Null falls back to the empty symbol when interning, whereas a lookup of null finds nothing.
    EXPECT_EQ(gensym(nullptr), gensym(""));
    EXPECT_TRUE(capture.contains("gensym", POST_KIND_ERROR));
    EXPECT_EQ(lookupsym(nullptr, nullptr), nullptr);
}

TEST(SymbolUtils, DollarSymbolsTakeTheirArgumentsText) {
    // Element 0 is the caller's own; the arguments start at element 1.
    atom argv[4];
    atom_setsym(&argv[0], gensym("self"));
    atom_setlong(&argv[1], 5);
    atom_setsym(&argv[2], gensym("foo"));
    atom_setlong(&argv[3], -12);
    // The first character must be a digit that names an element below the count, and the rest of
    // the text is kept after that element's text. So "12" means element 1 followed by "2", giving
    // "52", and "3x" with a count of 3 is refused because the last valid digit is 2.
    const struct {
        const char *text;
        qlong argc;
        const char *result; // null: refused
    } cases[] = {
        {"1-name", 4, "5-name"}, {"2bar", 4, "foobar"}, {"3", 4, "-12"},   {"0", 4, "self"},
        {"2", 3, "foo"},         {"3x", 3, nullptr},    {"1", 0, nullptr}, {"-1", 4, nullptr},
        {"", 4, nullptr},        {"12", 4, "52"},       {"9", 4, nullptr},
    };
    for (const auto &c : cases) {
        symbol *s = getdollsym(gensym(c.text), c.argc, argv);
        if (!c.result) {
            EXPECT_EQ(s, nullptr) << c.text << " with " << c.argc;
            continue;
        }
        ASSERT_NE(s, nullptr) << c.text << " with " << c.argc;
        EXPECT_STREQ(s->name, c.result) << c.text << " with " << c.argc;
    }
    // A count of 2 accepts the digits 0 and 1 and refuses 2.
    EXPECT_NE(getdollsym(gensym("0"), 2, argv), nullptr);
    EXPECT_NE(getdollsym(gensym("1"), 2, argv), nullptr);
    EXPECT_EQ(getdollsym(gensym("2"), 2, argv), nullptr);
    EXPECT_EQ(getdollsym(nullptr, 2, argv), nullptr);
    EXPECT_EQ(getdollsym(gensym("1"), 2, nullptr), nullptr);
}

TEST(SymbolUtils, DollarSymbolTextsAreCutTo1023Bytes) {
    // The parts add up to 1,300 bytes, so the result keeps the 900 of the argument and the first
    // 123 of the suffix.
    std::string argtext(900, 'a');
    std::string suffix(400, 's');
    atom argv[2];
    atom_setsym(&argv[0], gensym("self"));
    atom_setsym(&argv[1], gensym(argtext.c_str()));
    symbol *s = getdollsym(gensym(("1" + suffix).c_str()), 2, argv);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(std::string(s->name), (argtext + suffix).substr(0, 1023));
}

TEST(SymbolUtils, StripQuotes) {
    // One outer pair of quotes is removed, and quotes further in stay. A quote at one end only is
    // left alone, but a text that is a single quote becomes empty.
    const struct {
        const char *text;
        const char *result;
    } cases[] = {
        {"\"abc\"", "abc"}, {"\"\"", ""},       {"\"", ""},           {"abc", "abc"},
        {"\"abc", "\"abc"}, {"abc\"", "abc\""}, {"\"a\"b\"", "a\"b"}, {"", ""},
    };
    for (const auto &c : cases) {
        symbol *s = gensym(c.text);
        symbol *r = symbol_stripquotes(s);
        ASSERT_NE(r, nullptr) << c.text;
        EXPECT_STREQ(r->name, c.result) << c.text;
        EXPECT_EQ(r, gensym(c.result)) << c.text;
    }
    EXPECT_EQ(symbol_stripquotes(nullptr), nullptr);
}

TEST(SymbolUtils, CompareAndSortFollowByteOrder) {
    // The result is 1 when the first symbol does not come after the second, which is why equal
    // symbols also give 1.
    EXPECT_EQ(symbol_compare(gensym("a"), gensym("b")), 1);
    EXPECT_EQ(symbol_compare(gensym("a"), gensym("a")), 1);
    EXPECT_EQ(symbol_compare(gensym("b"), gensym("a")), 0);
    EXPECT_EQ(symbol_compare(gensym("Z"), gensym("a")), 1) << "upper case sorts first";
    // The first byte is 195 unsigned, which is above 122 for "z". Read as a signed byte it would
    // be -61 and sort first.
    EXPECT_EQ(symbol_compare(gensym("\xc3\xa9"), gensym("z")), 0) << "bytes compare unsigned";

    std::vector<symbol *> syms;
    for (const char *t : {"pear", "Apple", "apple", "\xc3\xa9t\xc3\xa9", "", "app", "pear", "b"})
        syms.push_back(gensym(t));
    // Sorts in place and keeps duplicates: both entries for "pear" must still be there afterwards.
    ASSERT_EQ(symbolarray_sort(static_cast<qlong>(syms.size()), syms.data()), 0);
    std::vector<std::string> sorted;
    for (symbol *s : syms)
        sorted.push_back(s->name);
    EXPECT_EQ(sorted, (std::vector<std::string>{"", "Apple", "app", "apple", "b", "pear", "pear",
                                                "\xc3\xa9t\xc3\xa9"}));
}

TEST(SymbolUtils, SortRefusesWhatItCannotSort) {
    PostCapture capture;
    // With a count of zero the null array is accepted and posts no error, which is why two errors
    // are expected at the end and not three.
    EXPECT_EQ(symbolarray_sort(0, nullptr), 0);
    EXPECT_EQ(symbolarray_sort(3, nullptr), -1);
    // The entries start out of order with the null between them, so a sort that moved anything
    // before finding the null would show in the first element.
    symbol *holes[] = {gensym("b"), nullptr, gensym("a")};
    EXPECT_EQ(symbolarray_sort(3, holes), -1);
    EXPECT_EQ(holes[0], gensym("b")) << "a refused array is left alone";
    EXPECT_EQ(capture.count("symbolarray_sort", POST_KIND_ERROR), 2u);
}

TEST(SymbolUtils, PostSymPostsTheTextLiterallyForItsObject) {
    PostCapture capture;
    object owner{};
    // The percent signs would be read as conversions if the text were passed on as a format
    // string.
    post_sym(&owner, gensym("100% done %s %n"));
    error_sym(&owner, gensym("failed: %d"));
    std::string longtext(5000, 'w');
    post_sym(nullptr, gensym(longtext.c_str()));
    auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].kind, POST_KIND_POST);
    EXPECT_EQ(lines[0].text, "100% done %s %n");
    EXPECT_EQ(lines[0].owner, &owner);
    EXPECT_EQ(lines[1].kind, POST_KIND_ERROR);
    EXPECT_EQ(lines[1].text, "failed: %d");
    EXPECT_EQ(lines[1].owner, &owner);
    // The 5,000 characters are cut to what one posted line holds.
    EXPECT_EQ(lines[2].text.size(), size_t{POST_LINE_MAX - 1});
}
