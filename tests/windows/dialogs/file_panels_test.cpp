// The open, choose-folder and save panels without a person: the patterns
// and filters made of the listed types' suffixes (with no length limit),
// the save panel's type choice and its order, and the answers of each
// panel when a responder confirms or cancels it in the user's place:
// folder ids, file names, types, "fold" records, and outputs kept on a
// cancel. Suppressed dialogs answer at once and show nothing.
#include "tests/windows/dialogs/dialog_driver.h"

#include "files/files_entries.h"
#include "qor/fileformat.h"
#include "qor/filedialog.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "runtime/application/application_record.h"
#include "support/temp_folder.h"
#include "windows/dialogs/alert_utils.h"
#include "windows/dialogs/dialog_modal.h"
#include "windows/dialogs/file_panel_component.h"
#include "windows/dialogs/file_panel_patterns.h"
#include "windows/dialogs/file_panel_types.h"
#include "windows/dialogs/file_panels.h"
#include "windows/dialogs/jdialog.h"
#include "windows/dialogs/text_dialog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

// The tests register a few file types, open a panel through the public calls and compare the codes
// and outputs that come back. PanelResponder takes the user's place: it is handed the panel's
// component, the test's function picks files on it, and the returned number confirms with 1 or
// cancels with 0. A responder must therefore exist before the call it is to answer. These four
// codes have to spell the same characters as the names registered in SetUp. The last test stays
// outside the fixture because it needs a process in which the toolkit has not started.
constexpr uint32_t kPatch = FOURCC('T', 'q', 'p', 'a');
constexpr uint32_t kTable = FOURCC('T', 'q', 't', 'b');
constexpr uint32_t kBare = FOURCC('T', 'q', 'b', 'r');
constexpr uint32_t kFold = FOURCC('f', 'o', 'l', 'd');

// Answers every panel with what the test's function does to it.
struct PanelResponder {
    std::function<int(qor::FilePanelComponent &)> answer;
    int asked = 0;
    std::string kind;
    // The responder that was in place before this one. Putting it back in the destructor lets
    // responders nest, as in the save panel test, provided they are destroyed in reverse order.
    qor::DialogResponderSlot previous;
    explicit PanelResponder(std::function<int(qor::FilePanelComponent &)> a)
        : answer(std::move(a)) {
        // Registers this object's own address, so it must not be moved or copied while it is in
        // use.
        previous = qor::dialog_setresponder(&respond, this);
    }
    ~PanelResponder() { qor::dialog_setresponder(previous.responder, previous.context); }
    static int respond(void *self, const char *kind, juce::Component &content) {
        auto *me = static_cast<PanelResponder *>(self);
        // Counted before the content is examined, so a dialog that is not a file panel is still
        // recorded as asked.
        me->asked++;
        me->kind = kind;
        // Content of another kind gives null here and is answered with 0, a cancel.
        auto *panel = dynamic_cast<qor::FilePanelComponent *>(&content);
        return panel ? me->answer(*panel) : 0;
    }
};

// Gives each test a running toolkit, a fresh table of file types and a temporary folder with two
// files and a subfolder.
class FilePanels : public ::testing::Test {
protected:
    void SetUp() override {
        fileformat_init();
        // "Tqpa" gets two suffixes on purpose: the first registered is its main extension, while
        // patterns list both.
        fileformat_add(gensym(".qtpatch"), gensym("Tqpa"), 0, gensym("Test Patcher"), gensym(""));
        fileformat_add(gensym(".qtpat2"), gensym("Tqpa"), 0, gensym("Test Patcher"), gensym(""));
        fileformat_add(gensym(".qttable"), gensym("Tqtb"), 0, gensym("Test Table"), gensym(""));
        // No description, so that the tests can see the type fall back to its four characters.
        fileformat_add(gensym(".qtbare"), gensym("Tqbr"), 0, nullptr, gensym(""));
        temp.put("one.qtpatch", "x");
        temp.put("two.qttable", "x");
        juce::File(juce::String(temp.dir) + "/sub").createDirectory();
        // The folder's id, which the panels take as their starting place and give back as the path
        // of a chosen file.
        ASSERT_EQ(path_frompathname((temp.dir + "/").c_str(), &folder, nullptr), 0);
    }
    // Pairs with fileformat_init, so each test registers its types anew.
    void TearDown() override { fileformat_shutdown(); }
    juce::File file(const char *name) {
        return juce::File(juce::String(temp.dir)).getChildFile(name);
    }

    juce::ScopedJuceInitialiser_GUI ui;
    qor::test::TempFolder temp{"qor_panels"};
    int16_t folder = 0;
};

TEST_F(FilePanels, PatternsJoinEverySuffixAndSplitIntoTrimmedFilters) {
    const uint32_t two[] = {kPatch, kTable};
    // Patterns follow the order of the listed types and, within a type, the order of registration.
    EXPECT_EQ(cocoa_utils_typestopatterns(two, 2), "*.qtpatch,*.qtpat2,*.qttable");
    // A count of -1 means no list of types, whatever the pointer holds, and gives an empty text.
    EXPECT_EQ(cocoa_utils_typestopatterns(two, -1), "");
    // Semicolon, comma and colon all separate. The doubled comma and the colons around a blank
    // leave empty pieces, which are dropped, so four filters remain.
    const juce::StringArray filters = cocoa_utils_patternfilters(" *.a ; *.b,,*.c: :*.d ");
    EXPECT_EQ(filters.joinIntoString("|"), "*.a|*.b|*.c|*.d");

    qor::PatternFileFilter filter(cocoa_utils_patternfilters("*.qtpatch,*.qttable"));
    EXPECT_TRUE(filter.matches("ONE.QTPATCH")) << "case is ignored";
    EXPECT_FALSE(filter.matches("one.txt"));
    // With no patterns the filter accepts every name instead of none.
    EXPECT_TRUE(qor::PatternFileFilter({}).matches("anything.at.all"));
}

TEST_F(FilePanels, NothingIsCutFromALongPatternTextOrManyTypes) {
    // Once limited to 1,023 characters and 64 offered names.
    std::vector<uint32_t> types;
    for (int i = 0; i < 70; i++) {
        // Gives 70 distinct codes: i = 0 is "LgAa", i = 27 is "LgBb" and i = 69 is "LgCr".
        const uint32_t type = FOURCC('L', 'g', char('A' + i / 26), char('a' + i % 26));
        // Four characters and the terminating zero.
        char four[5];
        fileformat_typetostring(type, four);
        const std::string suffix = ".long_suffix_for_type_" + std::to_string(i);
        fileformat_add(gensym(suffix.c_str()), gensym(four), 0,
                       gensym(("Long Type " + std::to_string(i)).c_str()), gensym(""));
        types.push_back(type);
    }
    const juce::String text = cocoa_utils_typestopatterns(types.data(), qlong(types.size()));
    // Ten patterns of 24 characters, sixty of 25 and 69 commas make 1,809.
    EXPECT_GT(text.length(), 1023);
    const juce::StringArray filters = cocoa_utils_patternfilters(text);
    ASSERT_EQ(filters.size(), 70);
    EXPECT_EQ(filters[69], "*.long_suffix_for_type_69");
    const juce::StringArray names =
        qor::save_panel_type_names(types.data(), qlong(types.size()), nullptr);
    // One name for each type, in the order listed, as there is no default name to move one to the
    // front.
    ASSERT_EQ(names.size(), 70);
    EXPECT_EQ(names[69], "Long Type 69");
}

TEST_F(FilePanels, TheSaveChoiceOffersDescribedTypesInOrder) {
    struct Case {
        std::vector<uint32_t> types;
        const char *defaultname;
        const char *names;
    };
    const Case cases[] = {
        {{kPatch, kTable}, "x.qtpatch", "Test Patcher|Test Table"},
        // The default name's suffix is the second name's first extension.
        {{kPatch, kTable}, "x.qttable", "Test Table|Test Patcher"},
        {{kPatch, kTable}, "noextension", "Test Patcher|Test Table"},
        {{kPatch, kTable}, "x.qtpat2", "Test Patcher|Test Table"},
        // Without a described row a type shows its four characters.
        {{kTable, kBare}, nullptr, "Test Table|Tqbr"},
        // No choice: the single "TEXT", a first type 0, no types.
        {{FOURCC('T', 'E', 'X', 'T')}, "x.txt", ""},
        {{0, kPatch}, nullptr, ""},
        {{}, nullptr, ""},
    };
    // The names are joined with a bar so that one comparison covers both their number and their
    // order; an empty text means that no choice is offered.
    for (const Case &c : cases)
        EXPECT_EQ(qor::save_panel_type_names(c.types.data(), qlong(c.types.size()), c.defaultname)
                      .joinIntoString("|"),
                  c.names)
            << c.names;
    const uint32_t two[] = {kPatch, kBare};
    // The way back from a shown name to its type: a description or the bare four characters both
    // work, and an unknown name gives 0.
    EXPECT_EQ(cocoa_utils_cfbundletype_to_ostype("Tqbr", two, 2), kBare);
    EXPECT_EQ(cocoa_utils_cfbundletype_to_ostype("Test Patcher", two, 2), kPatch);
    EXPECT_EQ(cocoa_utils_cfbundletype_to_ostype("Unknown", two, 2), 0u);
    // The type's first suffix, without its dot; "qtpat2" is not considered.
    EXPECT_EQ(cocoa_utils_cfbundletype_extension("Test Patcher", two, 2), "qtpatch");
}

TEST_F(FilePanels, TheOpenPanelAnswersTheChosenFilesFolderNameAndType) {
    const uint32_t types[] = {kPatch, kTable};
    // Collects the panel's root folder, not its filters.
    juce::StringArray shown_filters;
    PanelResponder responder([&](qor::FilePanelComponent &panel) {
        shown_filters.add(panel.browser().getRoot().getFullPathName());
        // Stands in for the user's selection; the 1 returned next confirms it.
        panel.choose({file("two.qttable")});
        return 1;
    });
    char name[PATH_FILENAME_MAX] = "keep";
    int16_t path = 0;
    uint32_t type = 0;
    ASSERT_EQ(jdialog_getfile(name, &path, &type, types, 2, folder, nullptr, "Open it"), 0);
    EXPECT_STREQ(name, "two.qttable");
    EXPECT_EQ(path, folder);
    // The type is derived from the chosen file's suffix, here the second of the two listed types.
    EXPECT_EQ(type, kTable);
    EXPECT_EQ(responder.kind, "open");
    EXPECT_EQ(shown_filters[0], juce::String(temp.dir)) << "the panel starts in the folder";
}

TEST_F(FilePanels, ACancelledPanelLeavesEveryOutput) {
    PanelResponder responder([](qor::FilePanelComponent &) { return 0; });
    char name[PATH_FILENAME_MAX] = "keep";
    int16_t path = 7;
    uint32_t type = 9;
    // Starts as a pointer that is not null and must not be followed, so the null checked at the
    // end proves that the multiple panel clears its list on a cancel, while the other outputs keep
    // their values.
    linklist *list = reinterpret_cast<linklist *>(&type);
    EXPECT_EQ(jdialog_getfile(name, &path, &type, nullptr, -1, 0, nullptr, nullptr), 1);
    EXPECT_NE(jdialog_savefile(name, &path, &type, nullptr, 0, 0, "x.qtpatch"), 0);
    EXPECT_EQ(jdialog_choosefolder(&path, 0), 1);
    EXPECT_EQ(jdialog_open_dialog_multi(&list, 0, nullptr, 0), 1);
    // The lower call reports a cancel as -1, where the jdialog calls above it that are checked
    // exactly report 1.
    EXPECT_EQ(cocoa_utils_savedialog(nullptr, name, &path, &type, nullptr, 0, 0, nullptr), -1);
    // Each of the five calls reached the responder, so none of them answered early.
    EXPECT_EQ(responder.asked, 5);
    EXPECT_STREQ(name, "keep");
    EXPECT_EQ(path, 7);
    EXPECT_EQ(type, 9u);
    EXPECT_EQ(list, nullptr);
}

TEST_F(FilePanels, TheMultiplePanelRecordsFilesAndFolders) {
    PanelResponder responder([&](qor::FilePanelComponent &panel) {
        // One file and one folder in the same selection, to get both sorts of record.
        panel.choose({file("one.qtpatch"), file("sub")});
        return 1;
    });
    linklist *list = nullptr;
    ASSERT_EQ(jdialog_open_dialog_multi(&list, folder, nullptr, 0), 0);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(linklist_getsize(list), 2);
    auto *first = static_cast<_chosenfile *>(linklist_getindex(list, 0));
    auto *second = static_cast<_chosenfile *>(linklist_getindex(list, 1));
    EXPECT_STREQ(first->filename, "one.qtpatch");
    EXPECT_EQ(first->path, folder);
    EXPECT_EQ(first->type, kPatch);
    // A folder's record has an empty file name and the type "fold"; its path is the id of the
    // folder itself, not of the one that holds it.
    EXPECT_STREQ(second->filename, "");
    EXPECT_EQ(second->type, kFold);
    int16_t sub = 0;
    ASSERT_EQ(path_frompathname((temp.dir + "/sub/").c_str(), &sub, nullptr), 0);
    EXPECT_EQ(second->path, sub);
    // On success the list belongs to the caller.
    object_free(list);
}

TEST_F(FilePanels, TheChooseFolderPanelAnswersTheFoldersOwnId) {
    bool folders_only = false;
    PanelResponder responder([&](qor::FilePanelComponent &panel) {
        // Tells only that the browser is not in save mode.
        folders_only = !panel.browser().isSaveMode();
        panel.choose({file("sub")});
        return 1;
    });
    int16_t path = 0;
    ASSERT_EQ(jdialog_choosefolder(&path, folder), 0);
    int16_t sub = 0;
    ASSERT_EQ(path_frompathname((temp.dir + "/sub/").c_str(), &sub, nullptr), 0);
    // The id is that of the chosen subfolder, although the panel was opened on its parent.
    EXPECT_EQ(path, sub);
    EXPECT_TRUE(folders_only);
}

TEST_F(FilePanels, TheSavePanelAnswersTheChosenTypeAndANameThatNeedNotExist) {
    const uint32_t types[] = {kPatch, kTable};
    juce::String offered, proposed;
    PanelResponder responder([&](qor::FilePanelComponent &panel) {
        auto *choice = panel.typeChoice();
        // A panel without a type choice is cancelled; the second half of the test relies on this.
        if (!choice)
            return 0;
        for (int i = 0; i < choice->getNumItems(); i++)
            offered << choice->getItemText(i) << "|";
        // Read before choose, while the selection is still the name the panel proposed.
        proposed = panel.browser().getSelectedFile(0).getFileName();
        // Index 1 is "Test Table", since the default name's ".qtpatch" keeps "Test Patcher" first.
        choice->setSelectedItemIndex(1);
        panel.choose({file("new.qttable")});
        return 1;
    });
    char name[PATH_FILENAME_MAX] = "untitled.qtpatch";
    int16_t path = 0;
    uint32_t type = 0;
    // The same buffer proposes the name and receives the chosen one.
    ASSERT_EQ(jdialog_savefile(name, &path, &type, types, 2, folder, name), 0);
    EXPECT_EQ(offered, "Test Patcher|Test Table|");
    EXPECT_EQ(proposed, "untitled.qtpatch");
    EXPECT_STREQ(name, "new.qttable");
    EXPECT_EQ(path, folder);
    EXPECT_EQ(type, kTable);

    // No choice offered: the first listed type comes back.
    const uint32_t text[] = {FOURCC('T', 'E', 'X', 'T')};
    ASSERT_EQ(cocoa_utils_savedialog(nullptr, name, &path, &type, text, 1, folder, "a.txt"), -1)
        << "this responder refuses a panel without a choice";
    // Takes over from the first responder until the test ends, then hands back to it.
    PanelResponder plain([&](qor::FilePanelComponent &panel) {
        EXPECT_EQ(panel.typeChoice(), nullptr);
        panel.choose({file("a.txt")});
        return 1;
    });
    ASSERT_EQ(cocoa_utils_savedialog(nullptr, name, &path, &type, text, 1, folder, "a.txt"), 0);
    // The type held kTable from the earlier save, so this shows it was written again.
    EXPECT_EQ(type, text[0]);
    EXPECT_STREQ(name, "a.txt");
}

TEST_F(FilePanels, SuppressedDialogsAnswerAtOnceAndShowNothing) {
    PanelResponder responder([](qor::FilePanelComponent &) { return 0; });
    // Compared at the end to show that no window was left on the desktop.
    const int windows_before = juce::Desktop::getInstance().getNumComponents();
    // A global flag that outlives the test, so it is set back to 0 below; otherwise later tests
    // would have their dialogs suppressed too.
    g_qor_testing_dialogsuppress = 1;
    char name[PATH_FILENAME_MAX] = "keep";
    int16_t path = 3;
    uint32_t type = 0;
    char *text = nullptr;
    // The text question answers 0 when suppressed, the file panels -1; the -1 also differs from
    // the 1 that jdialog_getfile gives for a panel the user cancelled.
    EXPECT_EQ(jdialog_showtext("Name?", "x", 0, &text), 0);
    EXPECT_EQ(jdialog_getfile(name, &path, &type, nullptr, -1, 0, nullptr, nullptr), -1);
    EXPECT_EQ(jdialog_savefile(name, &path, &type, nullptr, 0, 0, nullptr), -1);
    EXPECT_EQ(jdialog_choosefolder(&path, 0), -1);
    EXPECT_EQ(jdialog_boxeditorwindow(nullptr, nullptr, "t", "x", 0, &text), -1);
    EXPECT_EQ(responder.asked, 0);
    // The multiple open dialog is not suppressed.
    linklist *list = nullptr;
    // The 1 is the responder's cancel, which is why asked goes from 0 to 1.
    EXPECT_EQ(jdialog_open_dialog_multi(&list, 0, nullptr, 0), 1);
    EXPECT_EQ(responder.asked, 1);
    g_qor_testing_dialogsuppress = 0;
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(path, 3);
    EXPECT_EQ(juce::Desktop::getInstance().getNumComponents(), windows_before);
}

// A plain TEST, because the FilePanels fixture starts the toolkit through its ui member.
TEST(DialogsWithoutTheToolkit, EveryDialogAnswersCancelledAndNothingIsWritten) {
    if (juce::MessageManager::getInstanceWithoutCreating())
        GTEST_SKIP() << "the toolkit runs in this process";
    char name[PATH_FILENAME_MAX] = "keep", password[512] = "pw";
    int16_t path = 7;
    uint32_t type = 9;
    char *text = nullptr;
    linklist *list = nullptr;
    // What counts as cancelled differs by call: 0 for the text question and the name and password,
    // 1 for the open and folder panels, -1 for the box's editor window.
    EXPECT_EQ(cocoa_utils_textdialog("Name?", "x", 0, &text), 0);
    EXPECT_EQ(jdialog_getfile(name, &path, &type, nullptr, -1, 0, nullptr, nullptr), 1);
    EXPECT_NE(jdialog_savefile(name, &path, &type, nullptr, 0, 0, "x.txt"), 0);
    EXPECT_EQ(jdialog_choosefolder(&path, 0), 1);
    EXPECT_EQ(jdialog_open_dialog_multi(&list, 0, nullptr, 0), 1);
    EXPECT_EQ(jdialog_getnameandpassword(name, password), 0);
    // Any address that is not null serves as the object here; type is checked below to be
    // unchanged.
    EXPECT_EQ(
        jdialog_boxeditorwindow(reinterpret_cast<object *>(&type), nullptr, "t", "x", 0, &text),
        -1);
    // An alert goes to the standard error stream; its default button answers.
    EXPECT_EQ(cocoa_utils_advise(nullptr, "Plain", nullptr, "OK", nullptr, nullptr, 1, 0, 0), 1);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(list, nullptr);
    EXPECT_STREQ(name, "keep");
    EXPECT_STREQ(password, "pw");
    EXPECT_EQ(path, 7);
    EXPECT_EQ(type, 9u);
    // The calls must not have created the message manager themselves while finding out that there
    // was none.
    EXPECT_EQ(juce::MessageManager::getInstanceWithoutCreating(), nullptr);
}

} // namespace
