// The file layer's dialogs answered by a responder standing in for the
// platform's: folders remembered under dialog keys (and the do-not-save
// mark of a cancelled one), one-shot settings, the binary flag of the save
// dialog, the application's one "testing_dialogsuppress" flag, and the
// empty recent list.
#include "files/loading/loading_hooks.h"
#include "files/loading/loading_internal.h"
#include "qor/class.h"
#include "patcher/patcher_entries.h"
#include "patcher/patchers/patchers_hooks.h"
#include "qor/atom.h"
#include "qor/fileformat.h"
#include "qor/loader.h"
#include "support/temp_folder.h"
#include "files/files_entries.h"
#include "qor/filedialog.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/path.h"
#include "runtime/application/application_record.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Swaps the platform's three dialog hooks for functions that note what they were asked and answer
// from g_r. A test prepares g_r, calls a public dialog entry, then reads the outputs and the
// folder or type that reached the platform side. A key or save folder must be set just before the
// dialog meant to use it, since one dialog uses it up. Remembered folders belong to the process
// and not to the fixture, so the tests keep to different keys.
constexpr uint32_t kKey = FOURCC('a', 'b', 'c', 'd');
constexpr uint32_t kBinary = FOURCC('q', 'o', 'r', 'b');

// What the responder answers, and what it was asked.
struct Responder {
    // 0 means that the user chose something; other values mean a cancelled dialog, and the
    // responders then leave the outputs untouched.
    qerr answer = 0;
    // An invented id: the dialog code passes it along without opening the folder. It differs from
    // 0, which is what a dialog is asked with when no folder was set.
    int16_t chosen_folder = -7;
    // For the save dialog 0 means that the user keeps the type that was offered; the open dialog
    // hands it back as it is.
    uint32_t chosen_type = 0;
    int16_t asked_folder = 0;
    uint32_t asked_type = 0;
    int calls = 0;
};
Responder g_r;

qerr getfile(char *name, int16_t *path, uint32_t *type, const uint32_t *, qlong, int16_t folder,
             const char *, const char *) {
    g_r.calls++;
    g_r.asked_folder = folder;
    if (g_r.answer == 0) {
        // The name is fixed, so a test that really opens the choice must put a file of this name
        // in the chosen folder. The caller's buffer must have room for it.
        std::strcpy(name, "chosen.qorpat");
        *path = g_r.chosen_folder;
        *type = g_r.chosen_type;
    }
    return g_r.answer;
}

qerr savefile(char *, int16_t *path, uint32_t *type, const uint32_t *, qlong, int16_t folder,
              const char *, const char *, const char *, qlong) {
    g_r.calls++;
    g_r.asked_folder = folder;
    // The type goes both ways: on entry it holds the preselected type, so it is noted before the
    // answer can overwrite it.
    g_r.asked_type = *type;
    if (g_r.answer == 0) {
        *path = g_r.chosen_folder;
        if (g_r.chosen_type)
            *type = g_r.chosen_type;
    }
    return g_r.answer;
}

qerr choosefolder(int16_t *path, int16_t folder) {
    g_r.calls++;
    g_r.asked_folder = folder;
    if (g_r.answer == 0)
        *path = g_r.chosen_folder;
    return g_r.answer;
}

class FileDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        // The whole table is kept, so TearDown can undo any hook that a test changes, not just the
        // three set here.
        saved = qor::loading_hooks();
        qor::loading_hooks().jdialog_getfile = getfile;
        qor::loading_hooks().jdialog_savefile = savefile;
        qor::loading_hooks().jdialog_choosefolder = choosefolder;
        g_r = Responder{};
    }
    void TearDown() override { qor::loading_hooks() = saved; }
    qor::LoadingHooks saved{};
    char name[PATH_FILENAME_MAX] = "untitled";
    int16_t path = 0;
    uint32_t type = 0;
};

TEST_F(FileDialogs, AKeyRemembersTheChosenFolderForTheNextDialog) {
    dialog_setkey(kKey);
    ASSERT_EQ(open_dialog(name, &path, &type, nullptr, 0), 0);
    int16_t remembered = 0;
    ASSERT_EQ(fileutils_getdialogpath(kKey, &remembered), 0);
    EXPECT_EQ(remembered, -7);
    // The first dialog used the key up, so it is set again; the folder -7 stored under it is then
    // what the second dialog starts in.
    dialog_setkey(kKey);
    open_dialog(name, &path, &type, nullptr, 0);
    EXPECT_EQ(g_r.asked_folder, -7);
    // The key was for one dialog only.
    open_dialog(name, &path, &type, nullptr, 0);
    EXPECT_EQ(g_r.asked_folder, 0);
}

TEST_F(FileDialogs, ACancelledSaveWithAKeyForgetsTheFolder) {
    const uint32_t key = FOURCC('s', 'a', 'v', 'k');
    // Stores -9 beforehand, so that the 0 read at the end must come from the cancelled dialog and
    // not from a key that was never used.
    fileutils_savedialogpath(key, -9, 0);
    g_r.answer = 1;
    dialog_setkey(key);
    uint32_t types[1] = {FOURCC('J', 'S', 'O', 'N')};
    EXPECT_NE(saveasdialog_extended(name, &path, &type, types, 1), 0);
    // Starts at a value other than the expected 0, so the check proves that the call wrote it.
    int16_t remembered = -1;
    ASSERT_EQ(fileutils_getdialogpath(key, &remembered), 0);
    EXPECT_EQ(remembered, 0);
}

TEST_F(FileDialogs, TheSaveFolderIsTakenOnlyWhenForcedOrSetToTheFilesFolder) {
    uint32_t types[1] = {FOURCC('J', 'S', 'O', 'N')};
    saveasdialog_pathset(-3, 0); // "setdlgtofilepath" is 0: ignored
    saveasdialog_extended(name, &path, &type, types, 1);
    EXPECT_EQ(g_r.asked_folder, 0);
    // The same folder as before, now with the forcing flag: the next dialog is asked with -3, and
    // the one after it with 0 again.
    saveasdialog_pathset(-3, 1);
    saveasdialog_extended(name, &path, &type, types, 1);
    EXPECT_EQ(g_r.asked_folder, -3);
    saveasdialog_extended(name, &path, &type, types, 1); // one shot
    EXPECT_EQ(g_r.asked_folder, 0);
}

TEST_F(FileDialogs, TheBinaryFlagPreselectsQorbAndAnswersTwoWhenKept) {
    // In: 1 asks for the binary type to be preselected. Out: 2 says that the user kept it, which
    // happens here because chosen_type is 0. With 0 going in, text is preselected and 0 comes
    // back.
    qlong binary = 1;
    ASSERT_EQ(saveas_dialog(name, &path, &binary), 0);
    EXPECT_EQ(g_r.asked_type, kBinary);
    EXPECT_EQ(binary, 2);
    binary = 0;
    ASSERT_EQ(saveas_dialog(name, &path, &binary), 0);
    EXPECT_EQ(g_r.asked_type, uint32_t(FOURCC('T', 'E', 'X', 'T')));
    EXPECT_EQ(binary, 0);
}

TEST_F(FileDialogs, GetfolderRemembersUnderFold) {
    g_r.chosen_folder = -11;
    int16_t folder = 0;
    ASSERT_EQ(getfolder(&folder), 0);
    EXPECT_EQ(folder, -11);
    // No dialog_setkey is needed here: getfolder stored -11 by itself in the first call and starts
    // the second one there.
    getfolder(&folder);
    EXPECT_EQ(g_r.asked_folder, -11);
}

// An object answering the application's dialog messages.
object *dialog_messages_receiver() {
    // The static initialiser builds and registers the class once per process, however often a
    // receiver is asked for.
    static qorclass *c = [] {
        qorclass *k = class_new("filedialog_test_app", nullptr, nullptr, sizeof(object), nullptr, 0);
        qor::dialog_addappmessages(k);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return static_cast<object *>(object_alloc(c));
}

TEST_F(FileDialogs, SuppressedDialogsAnswerOneAtOnceAndNoneShowsWithoutAPlatform) {
    qor::loading_hooks() = qor::LoadingHooks{}; // no window layer: cancelled
    EXPECT_NE(open_dialog(name, &path, &type, nullptr, 0), 0);
    // The original table has to be back before SetUp runs again, because SetUp saves whatever is
    // installed. Otherwise TearDown would restore the empty table. SetUp also resets g_r, so the
    // count of calls starts from 0.
    qor::loading_hooks() = saved;
    SetUp();

    // The file layer's messages no longer carry a suppression flag of their
    // own, which shadowed the application's and so was the only one set.
    object *app = dialog_messages_receiver();
    EXPECT_EQ(zgetfn(app, gensym("testing_dialogsuppress")), nullptr);
    object_free(app);

    g_qor_testing_dialogsuppress = 1;
    uint32_t types[1] = {FOURCC('J', 'S', 'O', 'N')};
    int16_t folder = 0;
    EXPECT_EQ(open_dialog(name, &path, &type, nullptr, 0), 1);
    EXPECT_EQ(saveasdialog_extended(name, &path, &type, types, 1), 1);
    EXPECT_EQ(getfolder(&folder), 1);
    // The suppressed dialogs answered 1, as if cancelled, without reaching the platform hooks.
    EXPECT_EQ(g_r.calls, 0);
    // The flag belongs to the whole process; left at 1 it would suppress the dialogs of later
    // tests.
    g_qor_testing_dialogsuppress = 0;
    EXPECT_EQ(open_dialog(name, &path, &type, nullptr, 0), 0);
}

TEST_F(FileDialogs, TheOpenCommandOpensTheChosenFileAndRemembersItsFolderUnderQopn) {
    qor::test::TempFolder temp{"qor_menuload"};
    temp.put("chosen.qorpat", "{ \"patcher\" : { \"boxes\" : [ ], \"lines\" : [ ] } }");
    int16_t folder = 0;
    ASSERT_EQ(path_frompathname((temp.dir + "/").c_str(), &folder, nullptr), 0);
    // The file formats and the patcher class must be set up before menuload, which has to
    // recognise the chosen file and build a patcher from it.
    fileformat_init();
    jpatcher_api_init();
    auto &view_new = qor::patchers_hooks().view_new;
    const auto saved_view_new = view_new;
    view_new = nullptr; // shown without a window
    object *opened = nullptr;
    auto saved_loadbang = qor::loading_hooks().loadbang_patcher;
    // The hook is a plain function pointer and cannot capture opened, so it reaches that local
    // through this static pointer. The saved hook is put back before the local goes away.
    static object **out = nullptr;
    out = &opened;
    qor::loading_hooks().loadbang_patcher = [](object *p) { *out = p; };
    g_r.chosen_folder = folder;
    menuload();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(object_classname(opened), gensym("jpatcher"));
    // The test received the patcher through the hook and has to free it itself.
    object_free(opened);
    int16_t remembered = 0;
    ASSERT_EQ(fileutils_getdialogpath(FOURCC('q', 'o', 'p', 'n'), &remembered), 0);
    EXPECT_EQ(remembered, folder);
    qor::loading_hooks().loadbang_patcher = saved_loadbang;
    view_new = saved_view_new;
    fileformat_shutdown();
}

TEST(RecentItems, StayEmptyAndTheExamplesFilterKeepsDocuments) {
    qlong count = 5;
    // A non-null pointer and a count of 5 go in, so the checks show that both are overwritten. The
    // pointer is a mere marker and is not read through here.
    atom *atoms = reinterpret_cast<atom *>(&count);
    recent_getlist(&count, &atoms);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(atoms, nullptr);
    struct Case {
        qlong type;
        const char *name;
        qlong out;
    };
    // An answer of 0 keeps the entry and 1 leaves it out. With type 0 the extension decides:
    // a.qorpat is kept and notes.txt is not. With type 1 the name itself does: lib is left out and
    // synths stays.
    const Case cases[] = {{1, "lib", 1},          {1, "synths", 0},       {0, "a.qorpat", 0},
                          {0, "a.qorhelp", 0},    {0, "dev.qdev", 0},     {0, "notes.txt", 1}};
    for (const Case &c : cases)
        EXPECT_EQ(examples_filter(c.type, c.name), c.out) << c.name;
}

} // namespace
