// Device documents: the chunks "makeqdev" writes for each form of its
// arguments, the output name, sources it refuses, writes that fail, and
// "openqdev" making the patcher "testdevice" from the document it reads.
#include "tests/runtime/application/application_fixture.h"

#include "files/files_entries.h"
#include "platform/files/scoped_file_calls.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"
#include "qor/path.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace {

using namespace qor::test;
namespace fs = std::filesystem;

// Builds the expected bytes of one chunk: the four tag bytes, the length of the data as 32 bits
// with the low byte first, then the data. The length leaves out the 8 header bytes, and no padding
// follows odd data. For 300 bytes of data the length is written as 2C 01 00 00.
std::string chunk(const char *tag, const std::string &data) {
    std::string out(tag, 4);
    const auto n = static_cast<uint32_t>(data.size());
    for (int shift = 0; shift < 32; shift += 8)
        out += static_cast<char>(n >> shift);
    return out + data;
}

// Runs each test in a temporary folder of its own that is also the default path, so a bare name
// such as "synth.json" is found there. The hooks are saved because tests put their own dialog and
// patcher functions into them.
class DeviceDocument : public ApplicationTest {
protected:
    void SetUp() override {
        ApplicationTest::SetUp();
        fileformat_init(); // documents are found by the type their suffix gives
        ASSERT_EQ(path_frompathname(temp.dir.c_str(), &folder, nullptr), 0);
        // The old default has to be read before the next line replaces it, as TearDown puts it
        // back.
        saved_default = path_getdefault();
        path_setdefault(folder, 0);
        saved_hooks = qor::application_hooks();
    }
    void TearDown() override {
        path_setdefault(saved_default, 0);
        qor::application_hooks() = saved_hooks;
    }

    // Sorted because a directory iterator promises no order. Comparing the whole list also reveals
    // files a test did not expect, such as a half-written document.
    std::vector<std::string> listing() const {
        std::vector<std::string> names;
        for (const auto &entry : fs::directory_iterator(temp.dir))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TempFolder temp{"qor_qdev"};
    int16_t folder = 0;
    int16_t saved_default = 0;
    qor::ApplicationHooks saved_hooks{};
};

// 22 bytes with tabs, odd spacing and a final newline, so a writer that parsed and reformatted the
// source would not give the same bytes.
const std::string patch = "{\n\t\"patcher\" : {\n\t}\n}\n";

TEST_F(DeviceDocument, KindWordAndNameWriteTheKindAndTheSourceUnchanged) {
    temp.put("synth.json", patch);
    send("makeqdev", {S("midi"), S("synth.json")});
    EXPECT_EQ(temp.text("synth.qdev"), chunk("qdpf", "mmmm") + chunk("ptch", patch));
    // 8 bytes of header and 4 of kind, then 8 of header before the source: 20 + 22 = 42 bytes.
    EXPECT_EQ(temp.text("synth.qdev").size(), 20 + patch.size());
}

TEST_F(DeviceDocument, EachArgumentFormChoosesKindAndSource) {
    struct Case {
        std::vector<atom> atoms;
        const char *output;
        std::string expected;
    };
    // The three sources hold the same bytes, so only the name of the output tells which atom was
    // taken as the source. "device.v2.json" also shows that just the last suffix is replaced.
    temp.put("reverb", patch);
    temp.put("device.v2.json", patch);
    temp.put("plain", patch);
    const Case cases[] = {
        // A word that is no kind is the file name; the kind is then audio.
        {{S("reverb"), S("device.v2.json")},
         "reverb.qdev",
         chunk("qdpf", "aaaa") + chunk("ptch", patch)},
        {{S("i"), S("device.v2.json")},
         "device.v2.qdev",
         chunk("qdpf", "iiii") + chunk("ptch", patch)},
        {{S("instrument"), S("plain"), L(0), S("warm pad")},
         "plain.qdev",
         chunk("qdpf", "iiii") + chunk("anno", std::string("warm pad") + '\0') +
             chunk("ptch", patch)},
        {{L(3), S("plain"), L(0), L(7)},
         "plain.qdev",
         chunk("qdpf", "aaaa") + chunk("anno", std::string(1, '\0')) + chunk("ptch", patch)},
    };
    for (const Case &c : cases) {
        // The table is const and holds L(0) where the folder belongs, so the real id goes into a
        // copy.
        std::vector<atom> atoms = c.atoms;
        // Three or more atoms name the folder by its id.
        if (atoms.size() >= 3)
            atoms[2] = L(folder);
        // Two cases write "plain.qdev". Removing it first means the text read below was written by
        // this case's own message.
        fs::remove(temp.full(c.output));
        send("makeqdev", atoms);
        EXPECT_EQ(temp.text(c.output), c.expected) << c.output;
    }
    // The file left by the last case, whose annotation is a number and so becomes an empty string
    // with its closing zero. Three headers of 8 bytes and the kind make 28, the zero byte makes
    // 29, and the source brings it to 51.
    const std::string annotated = temp.text("plain.qdev");
    EXPECT_EQ(annotated.size(), 28 + 1 + patch.size());
}

TEST_F(DeviceDocument, NothingIsWrittenForAMissingOrEmptySourceOrACancelledDialog) {
    PostCapture posts;
    temp.put("empty.json", "");
    send("makeqdev", {S("midi"), S("empty.json")});
    send("makeqdev", {S("midi"), S("missing.json")});
    // With just a kind given, the source would have to come from the dialog; here there is no
    // dialog function to call.
    qor::application_hooks().open_dialog = nullptr;
    send("makeqdev", {S("midi")});
    // A result other than 0 means that no file was chosen, so the name and path arguments are left
    // untouched.
    qor::application_hooks().open_dialog = [](char *, int16_t *, uint32_t *, const uint32_t *,
                                              int16_t) -> qerr { return 1; };
    send("makeqdev");
    // The one file left is the source made above: neither a document nor a temporary file was
    // created. The next check adds that these cases are passed over without a message.
    EXPECT_EQ(listing(), (std::vector<std::string>{"empty.json"}));
    EXPECT_TRUE(posts.lines().empty());
}

TEST_F(DeviceDocument, TheDialogChoosesTheSourceWhenNoneIsNamed) {
    temp.put("chosen.json", patch);
    // The hook is a plain function pointer, so its lambda can capture nothing and reads the folder
    // from a static. The assignment is separate because a static initializer runs only once.
    static int16_t chosen_folder = 0;
    chosen_folder = folder;
    qor::application_hooks().open_dialog = [](char *name, int16_t *path, uint32_t *,
                                              const uint32_t *, int16_t count) -> qerr {
        EXPECT_EQ(count, 3);
        std::strcpy(name, "chosen.json");
        *path = chosen_folder;
        return 0;
    };
    // A kind on its own names no source, so the dialog is asked, and the output takes its name
    // from the file chosen there.
    send("makeqdev", {S("m")});
    EXPECT_EQ(temp.text("chosen.qdev"), chunk("qdpf", "mmmm") + chunk("ptch", patch));
}

// A source of 4 GiB does not fit the length field: refused, with an error,
// before any memory is taken for it.
TEST_F(DeviceDocument, SourcesOfFourGigabytesAreRefused) {
    PostCapture posts;
    const std::string huge = temp.full("huge.json");
    {
        const int fd = ::open(huge.c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        // The size is 4294967296, one more than 32 bits can hold, so a length cut to 32 bits would
        // read 0. The cast comes before the shift because shifting a 32-bit int by 32 is
        // undefined.
        ASSERT_EQ(::ftruncate(fd, off_t(1) << 32), 0) << "a sparse file takes no room";
        ::close(fd);
    }
    // Sent with and without a folder id, so both ways of finding the source meet the limit; this
    // is why two errors are counted below.
    send("makeqdev", {S("a"), S("huge.json"), L(folder)});
    send("makeqdev", {S("a"), S("huge.json")});
    EXPECT_FALSE(fs::exists(temp.full("huge.qdev")));
    EXPECT_EQ(posts.count("too large", POST_KIND_ERROR), 2u);
}

// Stands in for write() on a full disk: it fails as the real call does, with -1 and the reason in
// errno.
ssize_t fail_writes(int, const void *, size_t) {
    errno = ENOSPC;
    return -1;
}

// Refuses only opens that may create a file. The others go to the system, so the source can still
// be read and the failure falls on the output.
int refuse_new_files(const char *name, int flags, mode_t mode) {
    if (flags & O_CREAT) {
        errno = EACCES;
        return -1;
    }
    return qor::system_file_calls().open(name, flags, mode);
}

int refuse_rename(const char *, const char *) {
    errno = EXDEV;
    return -1;
}

// Makes the write, the rename and the creation of the output fail in turn, each through a copy of
// the system calls with one entry replaced. The old document must survive each of them.
TEST_F(DeviceDocument, AFailedWriteLeavesTheOldDocumentWhole) {
    PostCapture posts;
    temp.put("synth.json", patch);
    // Differs from the new document in both kind and data, so even a partial overwrite would show.
    const std::string old = chunk("qdpf", "aaaa") + chunk("ptch", "old");
    temp.put("synth.qdev", old);

    qor::FileCalls calls = qor::system_file_calls();
    calls.write = fail_writes;
    {
        qor::ScopedFileCalls failing(calls);
        send("makeqdev", {S("midi"), S("synth.json")});
    }
    // Starting again from the system's calls makes writing work once more, so this time the
    // failure comes at the rename.
    calls = qor::system_file_calls();
    calls.rename = refuse_rename;
    {
        qor::ScopedFileCalls failing(calls);
        send("makeqdev", {S("midi"), S("synth.json")});
    }
    EXPECT_EQ(temp.text("synth.qdev"), old);
    // Exactly the two files from the start: neither failure leaves a temporary file behind.
    EXPECT_EQ(listing(), (std::vector<std::string>{"synth.json", "synth.qdev"}));
    EXPECT_EQ(posts.count("Could not write synth.qdev", POST_KIND_ERROR), 2u);

    calls = qor::system_file_calls();
    calls.open = refuse_new_files;
    {
        qor::ScopedFileCalls failing(calls);
        // Drops the two earlier errors, so the message found below belongs to this attempt.
        posts.clear();
        send("makeqdev", {S("midi"), S("synth.json")});
    }
    EXPECT_TRUE(posts.contains("Could not open synth.qdev for writing", POST_KIND_ERROR));
    EXPECT_EQ(temp.text("synth.qdev"), old);
}

// What "openqdev" made, and what the patcher it made was sent.
struct Opened {
    // Static because make_patcher is called through a plain function pointer and has no other way
    // to reach the test. The values outlast a test, so the test clears them first.
    static inline std::vector<std::string> names, data;
    static inline BoundListener *patcher = nullptr;
};

// Takes the place of the patcher loader. It copies exactly size bytes and does not look for a
// closing zero, then returns the listener's object, which is how the test hears what is sent to
// the new patcher.
object *make_patcher(const char *name, const char *bytes, qlong size) {
    Opened::names.push_back(name);
    Opened::data.emplace_back(bytes, static_cast<size_t>(size));
    return Opened::patcher->ob();
}

TEST_F(DeviceDocument, OpenMakesTheTestDeviceFromThePatcherChunkAndShowsIt) {
    BoundListener patcher("device_document_patcher");
    Opened::patcher = &patcher;
    Opened::names.clear();
    Opened::data.clear();
    qor::application_hooks().lowload_jpatcher_fromqdev_data = make_patcher;
    static int16_t chosen_folder = 0;
    // Read by the dialog when it is called, so setting it in the loop below changes which file is
    // chosen.
    static const char *chosen = nullptr;
    chosen_folder = folder;
    qor::application_hooks().open_dialog = [](char *name, int16_t *path, uint32_t *,
                                              const uint32_t *, int16_t) -> qerr {
        std::strcpy(name, chosen);
        *path = chosen_folder;
        return 0;
    };
    struct Case {
        const char *file;
        std::string bytes;
        bool opens;
    };
    // An unknown chunk between the two is skipped, but the kind has to come first. The cut file
    // keeps 30 of 42 bytes: its patcher chunk announces 22 bytes and only 10 are there.
    const Case cases[] = {
        {"plain.qdev", chunk("qdpf", "aaaa") + chunk("ptch", patch), true},
        {"extra.qdev", chunk("qdpf", "mmmm") + chunk("xtra", "skip me") + chunk("ptch", patch),
         true},
        {"reversed.qdev", chunk("ptch", patch) + chunk("qdpf", "aaaa"), false},
        {"cut.qdev", (chunk("qdpf", "aaaa") + chunk("ptch", patch)).substr(0, 30), false},
    };
    for (const Case &c : cases) {
        temp.put(c.file, c.bytes);
        chosen = c.file;
        // The names pile up over the loop, so each case is judged by how far the count moved.
        const size_t before = Opened::names.size();
        send("openqdev");
        EXPECT_EQ(Opened::names.size(), before + (c.opens ? 1 : 0)) << c.file;
    }
    EXPECT_EQ(Opened::names, (std::vector<std::string>{"testdevice", "testdevice"}));
    EXPECT_EQ(Opened::data, (std::vector<std::string>{patch, patch}));
    // One "vis" for each of the two documents that opened, and nothing for those refused.
    EXPECT_EQ(patcher.heard, (std::vector<std::string>{"vis", "vis"}));

    // What "makeqdev" writes, "openqdev" opens by name.
    temp.put("round.json", patch);
    send("makeqdev", {S("a"), S("round.json")});
    send("openqdev", {S("round.qdev")});
    EXPECT_EQ(Opened::names.size(), 3u);
    send("openqdev", {S("absent.qdev")});
    EXPECT_EQ(Opened::names.size(), 3u);
}

} // namespace
