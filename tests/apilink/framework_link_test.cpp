// The API framework link in this process, with recording stand-ins of the
// framework in temporary frameworks folders: what a full framework is
// handed and in which order, frameworks offering part of it, where the
// framework is looked for, the rules its files must pass, and unlinking.
#include "apilink/apilink_entries.h"
#include "apilink/framework_link.h"
#include "platform/processes/framework_bundle.h"
#include "platform/processes/stderr_capture.h"
#include "runtime/startup/startup_internal.h"
#include "qor/startup.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"
#include "support/test_paths.h"
#include "apilink/slot_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <dlfcn.h>
#include <map>
#include <filesystem>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using qor::test::slot_names;
using qor::test::TempFolder;

// The variant picks a folder of the build tree, so "some" gives
// tests/apilink/frameworks/some/QorAPI.so below the build path.
std::string recorder_file(const std::string &variant) {
    return std::string(qor::test::build_path("tests/apilink/frameworks")) + "/" + variant +
           "/QorAPI.so";
}

struct Record {
    std::string name;
    void *pointer;
};

// What the loaded stand-in kept, read through its own functions.
struct Recorder {
    // Keeps the bundle without owning it, so a Recorder must be read before machoglue_close()
    // releases that bundle.
    explicit Recorder(const qor::platform::Bundle *bundle) : bundle(bundle) {}

    // The cast is unchecked: Fn has to match the signature the function has in
    // recording_framework.c.
    template <typename Fn> Fn get(const char *name) const {
        return reinterpret_cast<Fn>(qor::platform::bundle_function(bundle, name));
    }
    std::vector<Record> records() const {
        std::vector<Record> out;
        auto count = get<int (*)()>("recorder_count");
        auto name = get<const char *(*)(int)>("recorder_name");
        auto pointer = get<void *(*)(int)>("recorder_pointer");
        if (!count || !name || !pointer)
            return out;
        for (int i = 0; i < count(); i++)
            out.push_back({name(i), pointer(i)});
        return out;
    }
    int abi(const char *what) const {
        auto fn = get<int (*)()>(what);
        return fn ? fn() : -100;
    }

    const qor::platform::Bundle *bundle;
};

class FrameworkLink : public ::testing::Test {
protected:
    // The order matters: the program's own folder is first and the system-wide one second. The
    // call returns the folders set until now, which TearDown puts back.
    void SetUp() override {
        previous = qor::platform::frameworks_set_folders({own.dir, system.dir});
    }
    // Unlinks even when a test stopped at a failed assertion. The temporary folders are members,
    // destroyed only after this, so the library is unloaded before its file is removed.
    void TearDown() override {
        machoglue_close();
        qor::platform::frameworks_set_folders(previous);
    }

    // A framework in a folder with the modes an installation gives it; its
    // executable a copy of the stand-in, or of the given text.
    static std::string install(const TempFolder &folder, const std::string &variant,
                               const std::string &text = "") {
        const std::string bundle = folder.full(QOR_API_FRAMEWORK);
        const std::string linux = bundle + "/Contents/Linux";
        fs::create_directories(linux);
        // The modes are set outright because those of new folders depend on the umask. A umask of
        // 002 would leave 0775, which the link refuses as writable by the group.
        for (const std::string &dir : {folder.dir, bundle, bundle + "/Contents", linux})
            fs::permissions(dir, fs::perms(0755));
        const std::string file = linux + "/QorAPI.so";
        // With a text given, the variant is ignored and the text becomes the executable. copy_file
        // throws if the file exists already, so a folder takes one installation.
        if (text.empty())
            fs::copy_file(recorder_file(variant), file);
        else
            folder.put(QOR_API_FRAMEWORK "/Contents/Linux/QorAPI.so", text);
        fs::permissions(file, fs::perms(0755));
        return bundle;
    }
    // RTLD_NOLOAD yields a handle only if the library is in the process already, so asking never
    // loads it. A successful answer adds a reference, which dlclose gives back; otherwise the
    // question itself would keep the library loaded and the unloading tests would fail.
    static bool loaded(const std::string &bundle) {
        void *library = dlopen((bundle + "/Contents/Linux/QorAPI.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (library)
            dlclose(library);
        return library != nullptr;
    }
    // Links with standard error captured; its lines.
    static std::vector<std::string> link() {
        qor::platform::StderrCapture capture;
        // EXPECT rather than ASSERT, since a fatal assertion can't be used in a function that
        // returns a value.
        EXPECT_TRUE(capture.open());
        machoglue_init();
        capture.close();
        return capture.take_lines();
    }

    // Each test gets a new fixture and with it two new, empty folders, so no installation carries
    // over from one test to the next.
    TempFolder own{"qor_frameworks_own"};
    TempFolder system{"qor_frameworks_system"};
    qor::platform::FrameworkFolders previous;
};

TEST_F(FrameworkLink, AFullFrameworkGetsAbiOneFirstThenEverySlotInOrderWithTheExportedFunction) {
    install(own, "full");
    qor::test::PostCapture posted;
    EXPECT_TRUE(link().empty());
    EXPECT_TRUE(posted.lines().empty());

    const Recorder recorder(qor::framework_handle());
    EXPECT_EQ(recorder.abi("recorder_abi_calls"), 1);
    EXPECT_EQ(recorder.abi("recorder_abi_argument"), 1);
    EXPECT_EQ(recorder.abi("recorder_abi_setters_before"), 0);

    const std::vector<std::string> names = slot_names();
    const std::vector<Record> records = recorder.records();
    // Fatal, because the loop below indexes names by the position of each record.
    ASSERT_EQ(records.size(), 1939u);
    std::map<std::string, std::set<void *>> handed;
    for (size_t i = 0; i < records.size(); i++) {
        ASSERT_EQ(records[i].name, names[i]) << "slot " << i;
        // RTLD_DEFAULT searches the symbols visible in the whole process, so the functions must be
        // exported dynamically by what this test is linked with.
        void *exported = dlsym(RTLD_DEFAULT, names[i].c_str());
        EXPECT_NE(exported, nullptr) << names[i] << " is not exported";
        EXPECT_EQ(records[i].pointer, exported) << names[i];
        // Gathers the distinct pointers by name. A name handed over twice with one function leaves
        // a set of one, with two different functions a set of two.
        handed[names[i]].insert(records[i].pointer);
    }
    // The 1939 slots less the five repeats checked below.
    EXPECT_EQ(handed.size(), 1934u);
    // A name handed over twice goes with the same function both times.
    for (const char *twice :
         {"outlet_int", "outlet_anything", "force_install", "atom_getfloat", "hashtab_store_safe"})
        EXPECT_EQ(handed[twice].size(), 1u) << twice;
}

TEST_F(FrameworkLink, FrameworksOfferingPartOfTheSettersGetExactlyThose) {
    struct Case {
        const char *variant;
        std::vector<std::string> records;
        int abi_calls;
    };
    const Case cases[] = {
        {"some", {"outlet_int", "post", "outlet_int", "syntax_addtoken", "eventcontext_get"}, 1},
        {"none", {}, 1},
        {"noabi", slot_names(), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.variant);
        // A folder for each round, as install() can't replace an executable that is already there.
        TempFolder folder{"qor_frameworks_part"};
        qor::platform::frameworks_set_folders({folder.dir, system.dir});
        install(folder, c.variant);
        EXPECT_TRUE(link().empty());
        const Recorder recorder(qor::framework_handle());
        std::vector<std::string> names;
        for (const Record &r : recorder.records()) {
            names.push_back(r.name);
            EXPECT_EQ(r.pointer, dlsym(RTLD_DEFAULT, r.name.c_str())) << r.name;
        }
        EXPECT_EQ(names, c.records);
        EXPECT_EQ(recorder.abi("recorder_abi_calls"), c.abi_calls);
        if (c.abi_calls > 0)
            EXPECT_EQ(recorder.abi("recorder_abi_setters_before"), 0);
        // Unlinks while this round's folder still exists and before the next round links another
        // variant.
        machoglue_close();
    }
}

TEST_F(FrameworkLink, WithoutAnyFrameworkNothingHappensAndNothingIsSaid) {
    qor::test::PostCapture posted;
    EXPECT_TRUE(link().empty());
    EXPECT_EQ(qor::framework_handle(), nullptr);
    EXPECT_TRUE(posted.lines().empty());
    // Closing must be harmless with nothing linked, and TearDown closes once more after these two.
    machoglue_close();
    machoglue_close();
}

TEST_F(FrameworkLink, TheProgramsOwnCopyWinsAndTheSystemWideOneServesOnlyWhenThereIsNone) {
    const std::string wide = install(system, "full");
    EXPECT_TRUE(link().empty());
    ASSERT_NE(qor::framework_handle(), nullptr);
    EXPECT_EQ(qor::framework_handle()->path, wide);
    EXPECT_EQ(Recorder(qor::framework_handle()).records().size(), 1939u);
    machoglue_close();
    // Checked before the second link, so that the same check at the end can only fail if the
    // system-wide copy was loaded again.
    EXPECT_FALSE(loaded(wide));

    const std::string mine = install(own, "some");
    EXPECT_TRUE(link().empty());
    ASSERT_NE(qor::framework_handle(), nullptr);
    EXPECT_EQ(qor::framework_handle()->path, mine);
    // The two copies are different variants to tell them apart: 5 records come from "some", where
    // the system-wide "full" would have 1939.
    EXPECT_EQ(Recorder(qor::framework_handle()).records().size(), 5u);
    EXPECT_FALSE(loaded(wide));
}

TEST_F(FrameworkLink, AnOwnCopyThatDoesNotLoadIsPassedOverSilentlyAndTheSystemWideOneIsNotTried) {
    const std::string wide = install(system, "full");
    // A regular file with the right modes, so it gets past the rules for files and fails only when
    // it is loaded.
    const std::string mine = install(own, "", "not a shared object\n");
    qor::test::PostCapture posted;
    EXPECT_TRUE(link().empty());
    EXPECT_TRUE(posted.lines().empty());
    // The handle stays, so that unlinking releases it.
    ASSERT_NE(qor::framework_handle(), nullptr);
    EXPECT_EQ(qor::framework_handle()->path, mine);
    EXPECT_EQ(qor::framework_handle()->library, nullptr);
    EXPECT_FALSE(loaded(wide));
    machoglue_close();
    EXPECT_EQ(qor::framework_handle(), nullptr);
}

TEST_F(FrameworkLink, ARefusedOwnCopyIsPassedOverWithOneLineSayingWhy) {
    struct Case {
        const char *what;
        std::string item; // relative to the frameworks folder; "" for the folder itself
        // Gets the full path of the item and breaks one rule on it. An ASSERT in one of these
        // functions leaves only that function, not the test.
        void (*spoil)(const std::string &path);
        const char *reason;
    };
    const char *exe = QOR_API_FRAMEWORK "/Contents/Linux/QorAPI.so";
    const Case cases[] = {
        {"executable writable by the group", exe,
         [](const std::string &p) { fs::permissions(p, fs::perms(0775)); },
         "writable by the group or by others"},
        {"executable writable by others", exe,
         [](const std::string &p) { fs::permissions(p, fs::perms(0757)); },
         "writable by the group or by others"},
        {"executable folder writable by others", QOR_API_FRAMEWORK "/Contents/Linux",
         [](const std::string &p) { fs::permissions(p, fs::perms(0777)); },
         "writable by the group or by others"},
        {"bundle writable by the group", QOR_API_FRAMEWORK,
         [](const std::string &p) { fs::permissions(p, fs::perms(0775)); },
         "writable by the group or by others"},
        {"frameworks folder writable by others", "",
         [](const std::string &p) { fs::permissions(p, fs::perms(0777)); },
         "writable by the group or by others"},
        {"executable owned by another user", exe,
         [](const std::string &p) { ASSERT_EQ(chown(p.c_str(), 54321, 54321), 0); },
         "owned by another user"},
        {"bundle owned by another user", QOR_API_FRAMEWORK,
         [](const std::string &p) { ASSERT_EQ(chown(p.c_str(), 54321, -1), 0); },
         "owned by another user"},
        {"executable a folder", exe,
         [](const std::string &p) {
             // The folder put in the file's place gets mode 0755, so that its kind is the only
             // thing wrong with it.
             fs::remove(p);
             fs::create_directory(p);
             fs::permissions(p, fs::perms(0755));
         },
         "not a regular file"},
        {"bundle with a download mark", QOR_API_FRAMEWORK,
         [](const std::string &p) {
             ASSERT_EQ(setxattr(p.c_str(), "user.qor.quarantine", "1", 1, 0), 0);
         },
         "carries a download mark"},
    };
    const std::string wide = install(system, "full");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Giving a file to another user takes root, so the two cases with chown are left out for
        // anyone else.
        const bool needs_root = std::string(c.reason) == "owned by another user";
        if (needs_root && geteuid() != 0)
            continue;
        TempFolder folder{"qor_frameworks_refused"};
        qor::platform::frameworks_set_folders({folder.dir, system.dir});
        install(folder, "full");
        const std::string spoiled = c.item.empty() ? folder.dir : folder.full(c.item);
        c.spoil(spoiled);
        const std::vector<std::string> lines = link();
        ASSERT_EQ(lines.size(), 1u);
        // The line must name the very item that was spoiled, directly followed by the reason, and
        // not just the bundle it belongs to.
        EXPECT_NE(lines[0].find(spoiled + " " + c.reason), std::string::npos) << lines[0];
        // A refused copy leaves a handle without a library, unlike a missing one, which leaves no
        // handle. That is what keeps the system-wide copy from being tried.
        ASSERT_NE(qor::framework_handle(), nullptr);
        EXPECT_EQ(qor::framework_handle()->library, nullptr);
        EXPECT_FALSE(loaded(folder.full(QOR_API_FRAMEWORK)));
        EXPECT_FALSE(loaded(wide));
        machoglue_close();
        fs::permissions(folder.dir, fs::perms(0700));
    }
}

TEST_F(FrameworkLink, ClosingUnloadsTheFrameworkOnceAndASecondCloseDoesNothing) {
    const std::string mine = install(own, "full");
    link();
    EXPECT_TRUE(loaded(mine));
    machoglue_close();
    EXPECT_EQ(qor::framework_handle(), nullptr);
    EXPECT_FALSE(loaded(mine));
    machoglue_close();
    EXPECT_EQ(qor::framework_handle(), nullptr);
}

// How many setters the stand-in had seen when each step began.
std::vector<std::pair<std::string, int>> g_seen;

TEST_F(FrameworkLink, EarlyStartUpLinksEverySlotBeforeAnyOtherSubsystemStarts) {
    install(own, "full");
    g_seen.clear();
    // The trace is called with a step's name before the step, and its answer decides whether the
    // step runs. It captures nothing, hence the global list.
    const qor::StepTrace previous_trace = qor::startup_set_trace([](const char *step) {
        const Recorder recorder(qor::framework_handle());
        g_seen.push_back({step, static_cast<int>(recorder.records().size())});
        // Only the link runs: the order is read from the other steps' names.
        return std::string(step) == "machoglue_init";
    });
    qor_early_startup();
    // Put back before the first assertion, so that a failure can't leave this trace set for later
    // tests.
    qor::startup_set_trace(previous_trace);
    bool linked = false;
    for (const auto &[step, setters] : g_seen) {
        if (step == "machoglue_init") {
            // The trace sees the link's own step before it has run, so no setter has been called
            // yet.
            EXPECT_EQ(setters, 0);
            linked = true;
        } else {
            EXPECT_EQ(setters, linked ? 1939 : 0) << step;
        }
    }
    // Without this, a start-up that never reached the link would pass the loop with 0 at every
    // step.
    EXPECT_TRUE(linked);
    // The object system's first steps come after the link.
    for (const char *first : {"sysinfo_acquire", "systhread_init", "mess_init", "obex_init"}) {
        auto it = std::find_if(g_seen.begin(), g_seen.end(),
                               [&](const auto &seen) { return seen.first == first; });
        ASSERT_NE(it, g_seen.end()) << first;
        EXPECT_EQ(it->second, 1939) << first;
    }
}

} // namespace
