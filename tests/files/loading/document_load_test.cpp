// Loading documents from files: patcher JSON by type and by its first
// bytes, the loader's messages for text that is no patcher, a patcher that
// loads itself, arguments, the JSON cache of a bulk load, load bangs of the
// outermost load only, dropped files by type, and device documents read
// chunk by chunk.
#include "files/loading/document_internal.h"
#include "support/test_paths.h"
#include "files/loading/loading_hooks.h"
#include "objects/objects_entries.h"
#include "patcher/patcher_entries.h"
#include "patcher/patchers/patcher_object.h"
#include "runtime/application/application_hooks.h"
#include "runtime/startup/startup_internal.h"
#include "patcher/patchers/patchers_hooks.h"
#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/dictionaryfile.h"
#include "qor/hashtab.h"
#include "qor/loadargs.h"
#include "qor/eventcontext.h"
#include "qor/jbox.h"
#include "qor/patcher.h"
#include "qor/loader.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/startup.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"

#include "loading_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using qor::test::PostCapture;

// Handed to lowload_type and intload_type by the tests that state the file's type themselves.
constexpr uint32_t kJson = FOURCC('J', 'S', 'O', 'N');

// The smallest document these tests open as a patcher, with "patcher" as its first key and so well
// within the first 256 bytes.
const std::string kPatcher = "{\n\t\"patcher\" : {\n\t\t\"rect\" : [ 10.0, 20.0, 300.0, 200.0 ],\n"
                             "\t\t\"boxes\" : [ ],\n\t\t\"lines\" : [ ]\n\t}\n}\n";

// Patchers given to the load bang hook, in order. It is global because the hook's lambda captures
// nothing, and its size tells how many loads counted as outermost.
std::vector<object *> g_loadbangs;

class DocumentLoad : public qor::test::WithDocumentFolder {
protected:
    DocumentLoad() : WithDocumentFolder("qor_documents") {}
    void SetUp() override {
        WithDocumentFolder::SetUp();
        g_loadbangs.clear();
        // Replaces the real load bang, so a patcher is only noted here and can be checked
        // afterwards.
        qor::loading_hooks().loadbang_patcher = [](object *p) { g_loadbangs.push_back(p); };
    }
    void TearDown() override {
        // Patchers are freed before the base class takes down what it set up for them.
        for (object *x : made)
            object_free(x);
        WithDocumentFolder::TearDown();
    }
    // Passes its argument through, so it can wrap a load inside an expectation. Null is let
    // through unrecorded, which lets it wrap loads meant to fail as well.
    object *keep(object *x) {
        if (x)
            made.push_back(x);
        return x;
    }
    // The arguments the loader wrote into the patcher's document.
    static std::vector<std::string> arguments_of(dictionary *document) {
        object *p = nullptr;
        dictionary_getdictionary(document, gensym("patcher"), &p);
        qlong n = 0;
        atom *argv = nullptr;
        dictionary_getatoms(reinterpret_cast<dictionary *>(p), gensym("arguments"), &n, &argv);
        std::vector<std::string> out;
        // Symbols are listed by name and other atoms as whole numbers, so that both kinds compare
        // as text: gain and 7 become "gain" and "7".
        for (qlong i = 0; i < n; i++)
            out.push_back(argv[i].a_type == ATOM_SYM ? argv[i].a_w.w_sym->name
                                                      : std::to_string(atom_getlong(argv + i)));
        return out;
    }

    std::vector<object *> made;
};

TEST_F(DocumentLoad, APatcherFileOpensAsAPatcherWithItsLoadBang) {
    folder.put("hello.qorpat", kPatcher);
    object *p = keep(fileload("hello.qorpat", path));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(object_classname(p), gensym("jpatcher"));
    ASSERT_EQ(g_loadbangs.size(), 1u);
    EXPECT_EQ(g_loadbangs[0], p);
    // The loader must have left its loading state again once the call returns.
    EXPECT_FALSE(qor::loader_inload());
}

// A load from memory with a prototype table: the patcher it makes takes
// the table's entries, the table stays the caller's, and the slot holds
// again what it held before, also when the text made no patcher.
TEST_F(DocumentLoad, ABufferLoadWithAPrototypeTableGivesItsEntriesToThatPatcherOnly) {
    symbol *slot = gensym("##nextobexprototype##");
    // A real table rather than null, so that putting the former value back can be told from merely
    // clearing the slot.
    object *const before = reinterpret_cast<object *>(hashtab_new(0));
    slot->thing = before;
    hashtab *table = hashtab_new(0);
    int marker = 0;
    // Only the address of marker matters. HASHTAB_DATA stores it as plain data, since it points to
    // a local variable and not to an object.
    hashtab_storeflags(table, gensym("documentloadtest_mark"), &marker, HASHTAB_DATA);

    object *p = keep(lowload_jpatcher_frombuffer_withobexprototype(
        kPatcher.c_str(), qlong(kPatcher.size()), table));
    ASSERT_NE(p, nullptr);
    void *found = nullptr;
    EXPECT_EQ(object_obex_lookup(p, gensym("documentloadtest_mark"), &found), QERR_NONE);
    EXPECT_EQ(found, &marker);
    EXPECT_EQ(slot->thing, before) << "the slot gets its former value back";
    EXPECT_EQ(g_loadbangs.size(), 1u) << "the load bangs of a top-level load";

    // Text that makes no patcher takes the failing way out, and the slot has to be restored there
    // too.
    const std::string junk = "not a patcher";
    EXPECT_EQ(lowload_jpatcher_frombuffer_withobexprototype(junk.c_str(), qlong(junk.size()), table),
              nullptr);
    EXPECT_EQ(slot->thing, before);

    // With no table given, the new patcher must not find the mark, which shows that nothing
    // lingers from the loads before.
    object *q = keep(lowload_jpatcher_frombuffer_withobexprototype(kPatcher.c_str(),
                                                                   qlong(kPatcher.size()), nullptr));
    ASSERT_NE(q, nullptr);
    EXPECT_NE(object_obex_lookup(q, gensym("documentloadtest_mark"), &found), QERR_NONE);
    EXPECT_EQ(slot->thing, before);

    // The slot is emptied before the table it points to is freed, so the symbol never leads to
    // freed memory.
    slot->thing = nullptr;
    object_free(reinterpret_cast<object *>(before));
    // The patchers are freed here, ahead of the table whose entries one of them took. Clearing the
    // list then keeps TearDown from freeing them a second time.
    for (object *x : made)
        object_free(x);
    made.clear();
    object_free(reinterpret_cast<object *>(table));
}

TEST_F(DocumentLoad, APatcherReadFromAFileIsNamedWithoutTheDocumentSuffix) {
    folder.put("named.qorpat", kPatcher);
    object *p = keep(jpatcher_load("named.qorpat", path, 0, nullptr));
    ASSERT_NE(p, nullptr);
    // Only the name and the title drop the suffix: "named.qorpat" is called "named", while the
    // file name and path keep it whole.
    EXPECT_EQ(jpatcher_get_name(p), gensym("named"));
    EXPECT_EQ(jpatcher_get_filename(p), gensym("named.qorpat"));
    EXPECT_EQ(jpatcher_get_windowtitle(p, nullptr), gensym("named")) << "the title shows the name";
    const std::string filepath = jpatcher_get_filepath(p)->name;
    // Takes what follows the last slash, so the check does not depend on where the temporary
    // folder lies.
    EXPECT_EQ(filepath.substr(filepath.rfind('/') + 1), "named.qorpat");
    EXPECT_NE(filepath, "named.qorpat") << "a full path";
}

TEST_F(DocumentLoad, TextThatIsNoPatcherIsToldApart) {
    struct Case {
        const char *name;
        std::string text;
        const char *message; // null: nothing is posted
    };
    // In "other.json" the word is only a value, and in "wrapped.json" it is a key one level too
    // deep. Just the second is taken for a patcher file and reported as lacking its patcher.
    // "broken.json" starts like a patcher but cannot be parsed.
    const Case cases[] = {
        // "patcher" beyond the first 256 bytes: read as message text.
        {"late.json", "{ \"pad\" : \"" + std::string(300, 'x') + "\", \"patcher\" : { } }", nullptr},
        {"broken.json", "{ \"patcher\" : { \"boxes\" : [ }", "error parsing patcher file broken.json"},
        {"other.json", "{ \"notes\" : \"patcher\" }", nullptr},
        {"wrapped.json", "{ \"x\" : { \"patcher\" : 1 } }", "patcher file wrapped.json missing patcher!"},
    };
    for (const Case &c : cases) {
        folder.put(c.name, c.text);
        // Made anew for each case, so a message from one file cannot satisfy the check for the
        // next.
        PostCapture posts;
        EXPECT_EQ(keep(lowload_type(c.name, path, kJson, 0, nullptr, 0)), nullptr) << c.name;
        if (c.message) {
            EXPECT_TRUE(posts.contains(c.message, POST_KIND_ERROR)) << c.name;
        }
        // A failed load must also leave the loading state, or the next load would not count as
        // outermost.
        EXPECT_FALSE(qor::loader_inload()) << c.name;
    }
    EXPECT_EQ(keep(fileload("nothing_here.qorpat", path)), nullptr);
}

TEST_F(DocumentLoad, APatcherLoadingItselfIsRefused) {
    folder.put("self.qorpat", kPatcher);
    loader_startrecursecheck();
    // The first call notes the name and answers 0 for one not yet on the list. The load below then
    // meets its own name, as it would when a patcher contains itself.
    ASSERT_EQ(loader_checkrecurse("self.qorpat"), 0);
    PostCapture posts;
    EXPECT_EQ(lowload_type("self.qorpat", path, kJson, 0, nullptr, 0), nullptr);
    EXPECT_TRUE(posts.contains("patcher attempting to load itself: self.qorpat", POST_KIND_ERROR));
    EXPECT_TRUE(posts.contains("perhaps you have mistakenly named a patcher file the same name as "
                               "an object it contains. this is not permitted."));
    // Takes the name off the list again, which the next check proves by getting 0 once more.
    loader_collapserecurse();
    EXPECT_EQ(loader_checkrecurse("self.qorpat"), 0); // the list shrank again
    // The check above put the name back on the list, so a new list is started for whatever loads
    // next.
    loader_startrecursecheck();
}

TEST_F(DocumentLoad, ABulkLoadParsesAnAbstractionOnceAndGivesEachItsArguments) {
    folder.put("abs.qorpat", kPatcher);
    // A running total for the process; the test looks only at how far it rises.
    const qlong before = qor::loader_parsecount();
    jpatcher_bulk_load_begin();
    // Two hundred patchers come from one file while the bulk load is open, yet the count may rise
    // by one only.
    for (int i = 0; i < 200; i++) {
        atom arg;
        atom_setlong(&arg, i);
        ASSERT_NE(keep(intload_type("abs.qorpat", path, kJson, 0, 1, &arg, 0)), nullptr) << i;
    }
    jpatcher_bulk_load_end();
    EXPECT_EQ(qor::loader_parsecount() - before, 1);
    // Outside a bulk load each load parses again.
    keep(intload_type("abs.qorpat", path, kJson, 0, 0, nullptr, 0));
    // One parse for the whole bulk load and one for the load after it: the kept JSON does not
    // outlive jpatcher_bulk_load_end.
    EXPECT_EQ(qor::loader_parsecount() - before, 2);
}

TEST_F(DocumentLoad, AbstractionArgumentsAreAUniqueNumberThenTheBoxsArgumentsPaddedWithZero) {
    const std::string text = kPatcher;
    atom two[2];
    atom_setsym(two, gensym("gain"));
    atom_setlong(two + 1, 7);
    dictionary *first = nullptr, *second = nullptr;
    // The same load runs twice with equal arguments, so the only difference to expect between the
    // documents is the unique number.
    for (dictionary **out : {&first, &second}) {
        atom padded[10];
        qlong n = 0;
        argpad(2, two, &n, padded);
        folder.put("args.json", text);
        // Read afresh each time because the loader writes the arguments into the dictionary it is
        // given.
        ASSERT_EQ(dictionary_read("args.json", path, out), 0);
        keep(jpatcher_load_fromdictionary("args.json", path, *out, n, padded));
    }
    const auto a = arguments_of(first), b = arguments_of(second);
    // Ten in all: the unique number, "gain", 7 and seven zeros.
    ASSERT_EQ(a.size(), 10u);
    EXPECT_NE(a[0], b[0]);
    EXPECT_EQ(std::vector<std::string>(a.begin() + 1, a.end()),
              (std::vector<std::string>{"gain", "7", "0", "0", "0", "0", "0", "0", "0"}));
    // The dictionaries are still the test's own after the loads, so it can read the arguments from
    // them and must free them.
    object_free(reinterpret_cast<object *>(first));
    object_free(reinterpret_cast<object *>(second));
}

// What a start-up file's messages reach: each message once, whether the
// file begins with "qor", as a document of messages does, or with a
// semicolon, as plain message text does.
struct HeardMessages {
    object ob;
    // Points to the test's own vector and must be set after object_alloc, before the first message
    // arrives.
    std::vector<std::string> *heard;
};

// Registered as "anything", it receives messages by whatever name, with the name in s. The message
// "first 1" is logged as exactly that text; arguments are read as whole numbers.
void *heard_anything(HeardMessages *x, symbol *s, qlong argc, atom *argv) {
    std::string line = s->name;
    for (qlong i = 0; i < argc; i++)
        line += " " + std::to_string(atom_getlong(argv + i));
    x->heard->push_back(line);
    return nullptr;
}

TEST_F(DocumentLoad, AStartupFileRunsEachOfItsMessagesOnce) {
    // Made on the first run and kept in a static. It is not registered under a name, since
    // object_alloc takes the class itself.
    static qorclass *c = [] {
        qorclass *k = class_new("startupfile_test_receiver", nullptr, nullptr,
                                sizeof(HeardMessages), nullptr, 0);
        class_addmethod(k, qor::as_method(heard_anything), "anything", ATOM_GIMME, 0);
        return k;
    }();
    std::vector<std::string> heard;
    auto *receiver = static_cast<HeardMessages *>(object_alloc(c));
    receiver->heard = &heard;
    symbol *qor = gensym("qor"), *other = gensym("startupfile_test_other");
    // The program's own binding of "qor" is set aside, because the messages in the file are to
    // reach the test's receiver instead.
    object *saved = qor->thing;
    qor->thing = &receiver->ob;
    // Both names lead to one receiver, so a single log shows the order of messages across the two.
    other->thing = &receiver->ob;
    const struct {
        const char *name, *text;
    } cases[] = {
        {"document.txt", "qor first 1;\nstartupfile_test_other second 2;\n"},
        {"messages.txt", "; qor first 1;\nstartupfile_test_other second 2;\n"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        heard.clear();
        folder.put(k.name, k.text);
        startupfile(k.name, path, FOURCC('T', 'E', 'X', 'T'));
        // Comparing the whole list catches a message that ran twice, one that was skipped and a
        // wrong order alike.
        EXPECT_EQ(heard, (std::vector<std::string>{"first 1", "second 2"}));
    }
    // Both symbols are unbound from the receiver before it is freed, so no later message can reach
    // a freed object.
    qor->thing = saved;
    other->thing = nullptr;
    object_free(&receiver->ob);
}

TEST_F(DocumentLoad, DroppedFilesOpenByType) {
    // The dropped patcher is shown; this test is about types, not views.
    qor::patchers_hooks().view_new = nullptr; // the fixture gives it back
    folder.put("drop.qorpat", kPatcher);
    folder.put("drop.xyz", "whatever");
    // The answer is 1 when the file was opened, and 0 both for a type it does not open and for a
    // file that does not exist.
    EXPECT_EQ(dropload("drop.qorpat", path), 1);
    ASSERT_EQ(g_loadbangs.size(), 1u);
    // dropload answers with a number only, so the patcher is taken from the load bang log to have
    // it freed in the end.
    keep(g_loadbangs[0]);
    EXPECT_EQ(dropload("drop.xyz", path), 0);
    EXPECT_EQ(dropload("absent.qorpat", path), 0);
}

TEST_F(DocumentLoad, TheCommandLineOpensADocumentThroughTheDropLoader) {
    qor::patchers_hooks().view_new = nullptr; // the fixture gives it back
    // The second file is the abstraction that a box of the first one names, so the two must lie in
    // the same folder.
    for (const char *name : {"hello.qorpat", "hello_inner.qorpat"})
        std::filesystem::copy_file(std::string(QOR_TESTS_FILES_DIR) + "/loading/" + name,
                                   folder.full(name));
    // A box of the copied document needs this class, or it would post the error checked for below.
    thispatcher_initclass();
    PostCapture posts;
    // The second name does not exist: it must post its own message without affecting the document
    // before it.
    qor::process_command_line({folder.full("hello.qorpat"), folder.full("absent.qorpat")});
    // Exactly one, although an abstraction was loaded as well: the inner load gets no load bang of
    // its own.
    ASSERT_EQ(g_loadbangs.size(), 1u);
    keep(g_loadbangs[0]);
    EXPECT_FALSE(posts.contains("unable to open " + folder.full("hello.qorpat")));
    // Its object boxes made their objects: a built-in class and an
    // abstraction beside it.
    EXPECT_FALSE(posts.contains("No such object"));
    object *abstraction = jbox_get_object(jpatcher_getboxfromid(g_loadbangs[0], gensym("obj-2")));
    EXPECT_TRUE(jpatcher_is_patcher(abstraction));
    EXPECT_TRUE(posts.contains("Qor: unable to open " + folder.full("absent.qorpat")));
}

// Writes a four-character tag, the payload's size in four bytes and the payload. chunk("qdpf",
// "aaaa") is twelve bytes: the tag, 04 00 00 00 and "aaaa". The size leaves out the eight bytes
// before the payload, and the tag must have at least four characters.
std::string chunk(const char *tag, const std::string &payload) {
    std::string s(tag, 4);
    const uint32_t n = uint32_t(payload.size());
    // Lowest byte first, whatever the byte order of the machine.
    for (int i = 0; i < 4; i++)
        s += char((n >> (8 * i)) & 0xff);
    return s + payload;
}

TEST_F(DocumentLoad, DeviceDocumentsLoadFromTheirPatcherChunkAfterTheHeader) {
    struct Case {
        const char *name;
        std::string bytes;
        bool loads;
    };
    const std::string header = chunk("qdpf", "aaaa"), patcher = chunk("ptch", kPatcher);
    // The size bytes read as 0x7ffffff0, or 2147483632, with just two bytes behind them. The
    // payload starts at offset 20, so adding that offset to the size would already overflow a
    // signed 32-bit number.
    std::string huge = header + "ptch" + std::string("\xf0\xff\xff\x7f", 4) + "{}";
    // An unrelated chunk between header and patcher is skipped, but a patcher ahead of the header
    // is refused. The truncated file loses its last five bytes, so its patcher chunk claims more
    // than the file holds.
    const Case cases[] = {
        {"ordered.qdev", header + chunk("anno", "notes") + patcher, true},
        {"patcher_first.qdev", patcher + header, false},
        {"truncated.qdev", (header + patcher).substr(0, header.size() + patcher.size() - 5), false},
        {"huge.qdev", huge, false},
        {"no_patcher.qdev", header + chunk("anno", "x"), false},
    };
    for (const Case &c : cases) {
        folder.put(c.name, c.bytes);
        object *p = keep(lowload_type(c.name, path, FOURCC('q', 'd', 'e', 'v'), 0, nullptr, 0));
        EXPECT_EQ(p != nullptr, c.loads) << c.name;
    }
}

TEST_F(DocumentLoad, TheProgramMakesDevicePatchersAndWarnsOfANewerVersionInsideThePatcher) {
    // Has to run before the hook is read, since the test relies on it to put the patcher maker in
    // place.
    ASSERT_NE(qor::application_object_init(), nullptr);
    auto make = qor::application_hooks().lowload_jpatcher_fromqdev_data;
    ASSERT_NE(make, nullptr) << "\"openqdev\" needs the program's own patcher maker";

    // The major version sits in bits 8 to 11. For a version of 0x0812 that is 8, so newer is 9,
    // one above whatever program runs the test.
    const qlong newer = ((static_cast<uint16_t>(get_qorversion()) >> 8) & 15) + 1;
    const std::string version = "{ \"major\" : " + std::to_string(newer) +
                                ", \"minor\" : 0, \"revision\" : 0 }";
    const std::string body = "\"rect\" : [ 10.0, 20.0, 300.0, 200.0 ], \"boxes\" : [ ], "
                             "\"lines\" : [ ]";
    const std::string warning = "created with Qor " + std::to_string(newer) + " in an older";
    // The version counts only inside "patcher"; the same entry beside it must give no warning.
    struct Case {
        const char *what;
        std::string text;
        bool warned;
    } cases[] = {
        {"version inside the patcher", "{ \"patcher\" : { \"appversion\" : " + version + ", " +
                                           body + " } }",
         true},
        {"no version", kPatcher, false},
        {"version beside the patcher", "{ \"appversion\" : " + version + ", \"patcher\" : { " +
                                           body + " } }",
         false},
    };
    for (const Case &c : cases) {
        // A capture for each case, so the warning of the first cannot be mistaken for one in the
        // next two.
        PostCapture posts;
        object *p = keep(make("testdevice", c.text.data(), qlong(c.text.size())));
        ASSERT_NE(p, nullptr) << c.what << ": a warning does not stop the load";
        EXPECT_EQ(object_classname(p), gensym("jpatcher")) << c.what;
        EXPECT_EQ(posts.contains(warning), c.warned) << c.what;
    }
}

TEST_F(DocumentLoad, TheDeviceKindIsRecordedInTheLoadingInformation) {
    // The first header holds a kind the loader knows, the second one it does not. Both files load,
    // but only the known kind is recorded.
    folder.put("midi.qdev", chunk("qdpf", "mmmm") + chunk("ptch", kPatcher));
    folder.put("odd.qdev", chunk("qdpf", "zzzz") + chunk("ptch", kPatcher));
    for (const char *name : {"midi.qdev", "odd.qdev"}) {
        dictionary *info = dictionary_new();
        // The loader is not handed the dictionary; it finds it through this context, which must
        // therefore be open during the load.
        eventcontext_begin(EVENTCONTEXT_LOADING, EVENTCONTEXT_VARIANT_QDEV, info, nullptr);
        EXPECT_EQ(fileutils_get_qdev_info(), info);
        handle payload = nullptr;
        ASSERT_EQ(loader_loadqdev_tohandle(name, path, &payload), 0) << name;
        // The handle holds the patcher chunk's payload alone, with no header and no closing zero,
        // so its size must match the text exactly.
        EXPECT_EQ(std::string(*payload, size_t(sysmem_handlesize(payload))), kPatcher);
        // The handle belongs to the caller once the load has succeeded.
        sysmem_freehandle(payload);
        qlong kind = 0;
        const bool known = dictionary_getlong(info, gensym("qdevtype"), &kind) == 0;
        EXPECT_EQ(known, std::string(name) == "midi.qdev") << name;
        if (known) {
            EXPECT_EQ(kind, qlong(FOURCC('m', 'm', 'm', 'm')));
        }
        // The context is closed before the dictionary it refers to is freed.
        eventcontext_end();
        object_free(reinterpret_cast<object *>(info));
    }
    // With both contexts closed, no loading information may be left to find.
    EXPECT_EQ(fileutils_get_qdev_info(), nullptr);
}

} // namespace
