/*
** tests/objects/dictionary/dict_files_test.cpp
** A dict object's files in a temporary folder: the suffix rule, JSON and
** YAML written and read back, "readagain" reading the remembered file,
** missing and unreadable files, and a change on disk read again through
** the real watcher.
*/
#include "objects/dictionary/dictobj_record.h"
#include "objects/dictionary/dictobj_test_support.h"
#include "platform/files/folder_notify.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"
#include "tests/runtime/runtime_fixture.h"

#include "qor/atom.h"
#include "qor/dictionary.h"
#include "qor/dictobj.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

namespace {

using namespace qor::test::dictionaries;
using qor::test::PostCapture;
using qor::test::RuntimeTest;
using qor::test::TempFolder;

// Sends file messages to dict objects built directly with object_new_typed, without a patcher, and
// compares the dictionary each one holds with the files in a folder of the test's own. The
// fixture's make builds an object and listens to its outlets, message sends to it and then drains
// the queues, and held and json_of read the result from inside the object. That drain matters
// because a read may wait for the main thread, so a dictionary is looked at only after it. The
// suffix table needs no runtime and calls enforce_filesuffix directly.
constexpr uint32_t kJson = FOURCC('J', 'S', 'O', 'N');
constexpr uint32_t kYaml = FOURCC('Y', 'A', 'M', 'L');
constexpr uint32_t kText = FOURCC('T', 'E', 'X', 'T');

// Type 0 means the caller did not choose: a known suffix then decides the type, and any other name
// gets ".json". A chosen JSON or YAML type appends its suffix unless the name already ends in one
// of its own, so "data.json" asked as YAML becomes "data.json.yaml". Text leaves the name alone,
// and the dot in "/a.b/data" belongs to a folder and is no suffix.
TEST(DictFiles, TheSuffixRule) {
    struct Case {
        const char *name;
        uint32_t type;
        const char *becomes;
        uint32_t type_after;
    };
    const Case cases[] = {
        {"data", 0, "data.json", kJson},          {"data", kJson, "data.json", kJson},
        {"data", kYaml, "data.yaml", kYaml},      {"data", kText, "data", kText},
        {"data.json", kYaml, "data.json.yaml", kYaml}, {"data.json", 0, "data.json", kJson},
        {"data.json", kJson, "data.json", kJson}, {"data.yaml", kJson, "data.yaml.json", kJson},
        {"data.yml", 0, "data.yml", kYaml},       {"data.yaml", kYaml, "data.yaml", kYaml},
        {"data.txt", 0, "data.txt.json", kJson},  {"data.txt", kYaml, "data.txt.yaml", kYaml},
        {"data.txt", kText, "data.txt", kText},   {"/a.b/data", 0, "/a.b/data.json", kJson},
    };
    for (const Case &c : cases) {
        // The suffix is appended in place, so the buffer needs room beyond the name itself.
        char name[PATH_CHARS_MAX];
        std::strcpy(name, c.name);
        uint32_t type = c.type;
        // Both arguments are read and written: a type of 0 comes back as the type settled on.
        qor::dictobj::enforce_filesuffix(name, &type);
        EXPECT_STREQ(name, c.becomes) << c.name;
        EXPECT_EQ(type, c.type_after) << c.name;
    }
}

class DictFilesTest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        ASSERT_EQ(path_frompathname(temp.dir.c_str(), &folder, nullptr), 0);
        x = make("dict_files_test");
    }
    // The objects go before the base tears the runtime down. A test that frees an object itself
    // must keep it out of made, or it would be freed twice here.
    void TearDown() override {
        for (object *o : made)
            object_free(o);
        RuntimeTest::TearDown();
    }

    // The one argument is the dictionary's name. Objects given the same name would share contents,
    // so tests comparing two objects need two names.
    object *make(const char *name) {
        atom a;
        atom_setsym(&a, gensym(name));
        auto *o = static_cast<object *>(object_new_typed(gensym("box"), gensym("dict"), 1, &a));
        EXPECT_NE(o, nullptr);
        if (o) {
            made.push_back(o);
            listeners.listen(o);
        }
        return o;
    }

    // An empty arg sends the bare selector: the atom is filled in either way, but the count of 0
    // keeps it from being passed.
    void message(object *o, const char *selector, const std::string &arg = "") {
        atom a;
        atom_setsym(&a, gensym(arg.c_str()));
        typedmess(o, gensym(selector), arg.empty() ? 0 : 1, &a);
        // Work the message put off to a queue is finished before the caller checks anything.
        qor::test::drain_queues();
    }

    // The pointer is borrowed and not retained. Ask again for each use instead of keeping it,
    // since the object can come to hold another dictionary.
    dictionary *held(object *o) { return qor::dictobj::as_dict_object(o)->dict; }

    // Comparing serialized text compares nested values and their order at once. A handle left null
    // gives an empty string.
    std::string json_of(object *o) {
        handle h = nullptr;
        dictionary_serializeblob(held(o), &h);
        std::string s = h ? *h : "";
        sysmem_freehandle(h);
        return s;
    }

    TempFolder temp{"qor_dict_files"};
    int16_t folder = 0;
    object *x = nullptr;
    std::vector<object *> made;
    std::vector<std::string> heard;
    // Declared after heard because it keeps a pointer to it, so it is also destroyed first.
    Listeners listeners{&heard};
};

TEST_F(DictFilesTest, JsonAndYamlWrittenAndReadBackEqual) {
    dictionary *sample = dictionary_fromjson(R"({"a": 1, "b": [1, 2.5, "x"], "c": {"d": "e"}})");
    // Filled in place, so x keeps its own dictionary and the sample can be freed right away.
    dictionary_clone_to_existing(sample, held(x));
    object_free(sample);
    const std::string before = json_of(x);
    for (const char *name : {"out", "out.yaml"}) {
        SCOPED_TRACE(name);
        message(x, "write", temp.full(name));
        // "out" carries no suffix and is written as "out.json", while "out.yaml" keeps its name
        // and selects YAML.
        const std::string written = std::string(name) == "out" ? "out.json" : "out.yaml";
        ASSERT_TRUE(std::filesystem::exists(temp.full(written)));
        if (written == "out.yaml")
            EXPECT_EQ(temp.text(written).find('{'), std::string::npos) << "YAML, not JSON";
        // Each reader gets a name of its own. Under x's name it would share x's dictionary and
        // compare equal without reading a file.
        object *y = make((std::string("dict_files_back_") + name).c_str());
        message(y, "read", temp.full(written));
        EXPECT_EQ(json_of(y), before);
    }
}

TEST_F(DictFilesTest, ReadagainReadsTheRememberedFileAndWriteagainWrites) {
    // Three values tell the outcomes apart: 1 is the first read, 2 exists only in memory and 3
    // only on disk. After "readagain" a 1 would mean stale contents and a 2 that nothing was read.
    temp.put("state.json", R"({"v": 1})");
    message(x, "read", temp.full("state"));
    ASSERT_TRUE(dictionary_hasentry(held(x), gensym("v"))) << "state found as state.json";
    dictionary_appendlong(held(x), gensym("v"), 2); // changed here, not saved
    temp.put("state.json", R"({"v": 3})");
    message(x, "readagain");
    qlong v = 0;
    dictionary_getlong(held(x), gensym("v"), &v);
    EXPECT_EQ(v, 3) << "read, not written over";
    EXPECT_EQ(temp.text("state.json"), R"({"v": 3})");
    // No earlier text of the file contains a 4, so finding one there shows that "writeagain" wrote
    // to the remembered file without being given a name.
    dictionary_appendlong(held(x), gensym("v"), 4);
    message(x, "writeagain");
    EXPECT_NE(temp.text("state.json").find('4'), std::string::npos);
}

TEST_F(DictFilesTest, MissingAndUnreadableFilesChangeNothing) {
    // The entry stands for contents already there. It has to outlive both failures, so a failed
    // read must not clear the dictionary first.
    dictionary_appendlong(held(x), gensym("keep"), 1);
    PostCapture posts;
    message(x, "read", temp.full("absent"));
    EXPECT_TRUE(posts.contains("file not found: ")) << "the name as asked";
    // The file exists but its JSON breaks off after the colon, so it is found and then fails in
    // parsing, which posts a different message from a missing file.
    temp.put("broken.json", "{ \"a\" : ");
    message(x, "read", temp.full("broken.json"));
    EXPECT_TRUE(posts.contains("cannot read dictionary: "));
    EXPECT_TRUE(dictionary_hasentry(held(x), gensym("keep")));
    // readany takes the name as it is: data.txt read as JSON.
    temp.put("data.txt", R"({"t": 1})");
    message(x, "readany", temp.full("data.txt"));
    EXPECT_TRUE(dictionary_hasentry(held(x), gensym("t")));
}

TEST_F(DictFilesTest, AFileArgumentIsReadOnceTheMainThreadRuns) {
    temp.put("start.json", R"({"s": 1})");
    atom args[2];
    atom_setsym(args, gensym("dict_files_argument"));
    // The second argument is the file to read, given without a suffix and found as "start.json".
    atom_setsym(args + 1, gensym(temp.full("start").c_str()));
    auto *o = static_cast<object *>(object_new_typed(gensym("box"), gensym("dict"), 2, args));
    ASSERT_NE(o, nullptr);
    // Added by hand because make passes only the name, and TearDown frees what is in this list.
    made.push_back(o);
    qor::test::drain_queues();
    EXPECT_TRUE(dictionary_hasentry(held(o), gensym("s")));
}

TEST_F(DictFilesTest, ADictFreedBeforeItsReadRunsIsNotTouchedByIt) {
    temp.put("late.json", R"({"l": 1})");
    atom args[2];
    atom_setsym(args, gensym("dict_files_freed"));
    atom_setsym(args + 1, gensym(temp.full("late").c_str()));
    // Made on another thread, so that its read waits for the main thread.
    object *o = nullptr;
    // The thread borrows args and o by reference, which holds because join returns before either
    // is used again.
    std::thread([&] {
        o = static_cast<object *>(object_new_typed(gensym("box"), gensym("dict"), 2, args));
    }).join();
    ASSERT_NE(o, nullptr);
    // Freed while its read is still queued, and left out of made so that TearDown does not free it
    // a second time.
    object_free(o); // AddressSanitizer tells a read that ran on it after this
    qor::test::drain_queues();
    // Neither the freed object nor the late read may leave the name registered.
    EXPECT_EQ(dictobj_findregistered_retain(gensym("dict_files_freed")), nullptr);
}

// The watcher's notice comes a second after the last change; the test's
// clock is moved there and the main queue run.
TEST_F(DictFilesTest, AChangeOnDiskIsReadAgain) {
    temp.put("watched.json", R"({"w": 1})");
    message(x, "read", temp.full("watched.json"));
    qlong w = 0;
    dictionary_getlong(held(x), gensym("w"), &w);
    ASSERT_EQ(w, 1);
    // Taken before the file changes, so any later difference in the count comes from a notice
    // delivered after this point.
    const uint64_t before = qor::folder_notify_delivered();
    temp.put("watched.json", R"({"w": 2})");
    // A fixed time far from that of the first write makes the change visible even where both
    // writes would get the same timestamp.
    std::filesystem::last_write_time(temp.full("watched.json"),
                                     std::filesystem::file_time_type(std::chrono::seconds(1800000000)));
    using namespace std::chrono;
    const auto give_up = steady_clock::now() + seconds(5);
    // This wait runs in real time, because the notice comes from the system and not from the
    // test's clock. It looks every 2 ms and gives up after 5 seconds.
    while (qor::folder_notify_delivered() == before && steady_clock::now() < give_up)
        std::this_thread::sleep_for(milliseconds(2));
    ASSERT_NE(qor::folder_notify_delivered(), before) << "the folder told nothing";
    // The test's clock moves on in steps of 100 and the loop ends as soon as the new value is in,
    // so 3000 is only reached when the file is never read again.
    for (double t = 100; t <= 3000 && w != 2; t += 100) {
        poll_at(t0 + t);
        qor::test::drain_queues();
        dictionary_getlong(held(x), gensym("w"), &w);
    }
    EXPECT_EQ(w, 2);
}

} // namespace
