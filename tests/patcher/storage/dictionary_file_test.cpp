// Dictionaries read from and written to JSON files: a round trip, what
// each kind of bad file gives, and a failed write that leaves the file
// as it was.
#include "platform/files/scoped_file_calls.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"

#include "qor/dictionary.h"
#include "qor/dictionaryfile.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using qor::test::PostCapture;
using qor::test::TempFolder;

// Drives dictionary_write and dictionary_read against real files in a temporary folder. SetUp
// turns that folder's path into the short id in folder, which the reads and writes take together
// with a bare file name, while temp plants or looks at the same files directly. The disk failure
// is made by swapping one entry of the file call table for the length of a block.
class DictionaryFile : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(path_frompathname(temp.dir.c_str(), &folder, nullptr), 0); }
    TempFolder temp{"qor_dictfile"};
    int16_t folder = 0;
};

TEST_F(DictionaryFile, WritesJsonThatReadsBackTheSame) {
    dictionary *d = dictionary_new();
    dictionary_appendlong(d, gensym("count"), 3);
    dictionary_appendfloat(d, gensym("gain"), 0.5);
    dictionary_appendsym(d, gensym("name"), gensym("lead synth"));
    dictionary *inner = dictionary_new();
    dictionary_appendlong(inner, gensym("x"), -7);
    // From here inner belongs to d: the test frees d alone, so a separate free of inner would
    // release it twice.
    dictionary_appenddictionary(d, gensym("inner"), &inner->d_ob);
    ASSERT_EQ(dictionary_write(d, "patch.json", folder), 0);
    object_free(d);

    const std::string text = temp.text("patch.json");
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_NE(text.find("\"name\" : \"lead synth\""), std::string::npos) << text;
    t_fileinfo info{};
    ASSERT_EQ(path_fileinfo("patch.json", folder, &info), 0);
    EXPECT_EQ(info.type, FOURCC('J', 'S', 'O', 'N'));

    // A non-null junk value, so the checks below show that the read itself filled in the pointer.
    dictionary *back = reinterpret_cast<dictionary *>(0x1);
    ASSERT_EQ(dictionary_read("patch.json", folder, &back), 0);
    ASSERT_NE(back, nullptr);
    qlong count = 0, x = 0;
    symbol *name = nullptr;
    object *in = nullptr;
    EXPECT_EQ(dictionary_getlong(back, gensym("count"), &count), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(dictionary_getsym(back, gensym("name"), &name), 0);
    // Symbols are interned, so equal text means the same pointer and no string compare is needed.
    EXPECT_EQ(name, gensym("lead synth"));
    ASSERT_EQ(dictionary_getdictionary(back, gensym("inner"), &in), 0);
    EXPECT_EQ(dictionary_getlong(reinterpret_cast<dictionary *>(in), gensym("x"), &x), 0);
    EXPECT_EQ(x, -7);
    object_free(back);
}

TEST_F(DictionaryFile, BadFilesGiveTheirErrorAndNoDictionary) {
    temp.put("broken.json", "{ \"a\" : ");
    temp.put("list.json", "[ 1, 2, 3 ]");
    temp.put("empty.json", "");
    // The length 5 is needed because the literal starts with a zero byte; without it the string
    // would be empty and repeat the empty.json case.
    temp.put("binary.json", std::string("\0\1\2\3\xff", 5));
    // An answer of 0 does not promise a dictionary: list.json gives 0 and a null pointer, so a
    // caller has to test both. binary.json fails without the logged parse error that broken.json
    // gives.
    struct Case {
        const char *name;
        bool ok;     // 0 answered
        bool logged; // the parse error is in the system log
    } cases[] = {
        {"missing.json", false, false}, {"broken.json", false, true},
        {"list.json", true, false}, // an array is read, and is no dictionary
        {"empty.json", false, true},    {"binary.json", false, false},
    };
    for (const Case &c : cases) {
        PostCapture posts;
        // Preset to junk, so a null afterwards proves that the read cleared it on failure too.
        dictionary *d = reinterpret_cast<dictionary *>(0x1);
        qerr err = dictionary_read(c.name, folder, &d);
        EXPECT_EQ(err == 0, c.ok) << c.name << " gave " << err;
        EXPECT_EQ(d, nullptr) << c.name;
        EXPECT_EQ(posts.contains(std::string("dictionary_read error in ") + c.name,
                                 PostCapture::kSystemLog),
                  c.logged)
            << c.name;
    }
    EXPECT_EQ(dictionary_read("broken.json", folder, nullptr), -1);
    dictionary *d = nullptr;
    EXPECT_NE(dictionary_read(nullptr, folder, &d), 0);
}

TEST_F(DictionaryFile, AFailedWriteLeavesTheOldFile) {
    temp.put("keep.json", "{ \"old\" : 1 }");
    dictionary *d = dictionary_new();
    dictionary_appendlong(d, gensym("new"), 2);
    // A copy of the current calls with write alone replaced, so the other file steps still work
    // and the save fails while its bytes are going out.
    qor::FileCalls full = qor::file_calls();
    full.write = [](int, const void *, size_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
    };
    {
        PostCapture posts;
        qor::ScopedFileCalls fault(full);
        EXPECT_NE(dictionary_write(d, "keep.json", folder), 0);
        EXPECT_TRUE(posts.contains("writing keep.json"));
    }
    EXPECT_EQ(temp.text("keep.json"), "{ \"old\" : 1 }");
    // The old file being alone in the folder shows that the failed write left no partial file
    // beside it.
    EXPECT_EQ(qor::test::folder_tree(temp.dir), std::set<std::string>{"keep.json"});
    EXPECT_NE(dictionary_write(nullptr, "keep.json", folder), 0);
    EXPECT_NE(dictionary_write(d, "", folder), 0);
    object_free(d);
}

} // namespace
