// A language's own folders in place of the installation's on the search
// path: help and content subfolder by subfolder, docs, tours and extras
// whole, interface files found beneath its "interfaces" folder first;
// English changes nothing. And translated text as a toolkit string.
#include "tests/files/preferences/settings_home.h"

#include "files/paths/path_internal.h"
#include "files/translation/translation.h"
#include "files/translation/translation_string.h"

#include "qor/path.h"
#include "qor/pathlist.h"
#include "qor/symbol.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace {

class TranslatedFolders : public qor::test::SettingsHome {
protected:
    void SetUp() override {
        SettingsHome::SetUp();
        // Only this test's folders: earlier tests in the same process may
        // have left folders on the search path (the build tree's own
        // "help" folders among them) that a language would swap first.
        saved_searchlist = *path_searchlist();
        *path_searchlist() = nullptr;
        for (const char *f : {"install/help/ref/deep", "install/help/tutorials", "install/content/c1",
                              "install/docs/pages", "install/tours/t", "install/extras/e",
                              "install/interfaces", "languages/de/help/ref/deep",
                              "languages/de/content/c1", "languages/de/docs",
                              "languages/de/tours/t", "languages/de/extras/e",
                              "languages/de/interfaces/more", "languages/fr"})
            std::filesystem::create_directories(home + "/" + f);
        std::ofstream(home + "/languages/de/interfaces/more/menus.json") << "{}";
        std::ofstream(home + "/languages/de/a.csv") << "Open,\xC3\x96" "ffnen\n";
        for (const char *f : {"help", "content", "docs", "tours", "extras", "interfaces"})
            path_build(path_searchlist(), id("install/" + std::string(f)), 1);
    }
    void TearDown() override {
        for (const std::string &name : searched_below())
            if (int16_t at = 0; path_frompathname((home + "/" + name).c_str(), &at, nullptr) == 0)
                path_remove(path_searchlist(), at, 0);
        EXPECT_EQ(*path_searchlist(), nullptr) << "a folder outside the test was searched";
        *path_searchlist() = saved_searchlist;
        qor::translation_reset();
        SettingsHome::TearDown();
    }
    t_pathlink *saved_searchlist = nullptr;
    int16_t id(const std::string &name) const {
        int16_t at = 0;
        EXPECT_EQ(path_frompathname((home + "/" + name).c_str(), &at, nullptr), 0) << name;
        return at;
    }
    // The searched folders under the temporary home, relative to it.
    std::set<std::string> searched_below() const {
        std::set<std::string> out;
        int16_t at = 0;
        while (path_getnext(*path_searchlist(), &at) == 0) {
            std::string full;
            if (qor::path_resolve(at, "", full) && full.rfind(home + "/", 0) == 0) {
                std::string rel = full.substr(home.size() + 1);
                while (!rel.empty() && rel.back() == '/')
                    rel.pop_back();
                out.insert(rel);
            }
        }
        return out;
    }
    void start(const char *language) {
        put("translation2.qorpref",
            std::string(R"({"current_translation":")") + language + "\"}");
        qor::translation_start(id("languages"));
        translation_initpaths();
    }
};

TEST_F(TranslatedFolders, TheLanguagesFoldersTakeThePlaceOfTheInstallations) {
    start("de");
    const std::set<std::string> searched = searched_below();
    const struct {
        const char *folder;
        bool searched;
    } cases[] = {
        // help and content: each subfolder the language has, and below it
        {"languages/de/help/ref", true},
        {"languages/de/help/ref/deep", true},
        {"install/help/ref", false},
        {"install/help/ref/deep", false},
        {"install/help/tutorials", true}, // the language has none of its own
        {"install/help", true},
        {"languages/de/content/c1", true},
        {"install/content/c1", false},
        // docs, tours and extras: whole
        {"languages/de/docs", true},
        {"install/docs", false},
        {"install/docs/pages", false},
        {"languages/de/tours", true},
        {"install/tours", false},
        {"languages/de/extras/e", true},
        {"install/extras", false},
        {"install/extras/e", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(searched.count(c.folder) == 1, c.searched) << c.folder;
    EXPECT_EQ(qor::translation_extraspath(), id("languages/de/extras"));

    int16_t at = 0;
    ASSERT_EQ(translation_getinterfacepath("menus.json", &at), 0);
    EXPECT_EQ(at, id("languages/de/interfaces"));
    ASSERT_EQ(translation_getinterfacepath("qorinterface.json", &at), 0);
    EXPECT_EQ(at, id("install/interfaces"));
}

TEST_F(TranslatedFolders, EnglishOrALanguageWithoutFoldersChangesNothing) {
    for (const char *language : {"en", "fr"}) {
        const std::set<std::string> before = searched_below();
        start(language);
        EXPECT_EQ(searched_below(), before) << language;
        EXPECT_EQ(qor::translation_extraspath(), 0) << language;
        int16_t at = 0;
        ASSERT_EQ(translation_getinterfacepath("menus.json", &at), 0);
        EXPECT_EQ(at, id("install/interfaces")) << language;
    }
}

TEST_F(TranslatedFolders, TranslatedTextAsAToolkitString) {
    EXPECT_EQ(String_tr("Open"), juce::String("Open"));
    start("de");
    EXPECT_EQ(String_tr("Open"), juce::String::fromUTF8("\xC3\x96" "ffnen"));
    EXPECT_EQ(String_tr("Close"), juce::String("Close"));
    EXPECT_EQ(String_tr(nullptr), juce::String());
}

} // namespace
