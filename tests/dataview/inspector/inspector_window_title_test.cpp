// The inspector window's title is the translated "inspector": a
// translation with blanks and quotes stays the one title it is.
#include "tests/files/preferences/settings_home.h"

#include "dataview/inspector/inspector_window.h"
#include "files/translation/translation.h"
#include "patcher/patchers/patcher_object.h"

#include "qor/attr.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/symbol.h"
#include "qor/translation.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace qor::test {
namespace {

// Makes an inspector window under a translation written below home and checks that its title
// attribute is the whole translated text.
class InspectorWindowTitle : public SettingsHome {
protected:
    void TearDown() override {
        // The translation outlives the window, so it is reset here, before the base teardown, or a
        // later test would still get it.
        qor::translation_reset();
        SettingsHome::TearDown();
    }
};

TEST_F(InspectorWindowTitle, ATranslatedTitleWithBlanksAndQuotesStaysWhole) {
    const std::string languages = home + "/languages";
    std::filesystem::create_directories(languages + "/Deutsch (de)");
    // The temporary stream closes at the end of this statement, so the file is complete before
    // translation_start runs. A doubled quote in a quoted CSV field stands for one quote.
    std::ofstream(languages + "/Deutsch (de)/inspector.csv", std::ios::binary)
        << "inspector,\"Pruef \"\"Fenster\"\" @title eins\"\n";
    put("translation2.qorpref", R"({"current_translation":"de"})");
    int16_t folder = 0;
    ASSERT_EQ(path_frompathname(languages.c_str(), &folder, nullptr), 0);
    qor::translation_start(folder);
    ASSERT_STREQ(str_tr("inspector"), "Pruef \"Fenster\" @title eins");

    jpatcher_initclass();
    const qrect r = {10, 20, 300, 200};
    object *p = inspector_makepatcher(nullptr, &r, gensym("side bar"));
    ASSERT_NE(p, nullptr);
    // Split at blanks, the text would break at "@title", which reads like an attribute.
    EXPECT_EQ(object_attr_getsym(p, gensym("title")), gensym("Pruef \"Fenster\" @title eins"));
    EXPECT_EQ(object_attr_getsym(p, gensym("toolbarid")), gensym("side bar inspector"));
    object_free(p);
}

} // namespace
} // namespace qor::test
