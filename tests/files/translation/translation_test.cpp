// Translation of interface text: the CSV and quoted-pair forms, formats
// from a translation used only when they ask for the English arguments,
// language names that match by their code, a language folder loaded with
// later files overriding earlier ones, the choice written for the next
// run, and the language the environment named.
#include "tests/files/preferences/settings_home.h"

#include "core/posting/posting_hooks.h"
#include "files/files_entries.h"
#include "files/translation/translation.h"
#include "files/translation/translation_parse.h"
#include "platform/system/user_locale.h"
#include "qor/atom.h"
#include "qor/path.h"
#include "qor/preferences.h"
#include "qor/symbol.h"
#include "runtime/application/application_hooks.h"
#include "support/post_capture.h"

#include <cstdlib>
#include <map>

namespace {

// English in the language the process's first locale asked for: a test
// before may have named another in the environment.
std::string english() { return qor::platform::language_display_name("en") + " (en)"; }

using Entries = std::map<std::string, std::string>;

// Gathers the callback's pairs in a map, so a key reported twice keeps its last text and the order
// of lines does not count. A test can then compare the whole result at once.
Entries csv(const std::string &text) {
    Entries out;
    qor::translation_parsecsv(text, [&](const std::string &s, const std::string &t) { out[s] = t; });
    return out;
}

// The same gathering for the quoted-pair parser; an input that yields no pair gives an empty map,
// not an error.
Entries pairs(const std::string &text) {
    Entries out;
    qor::translation_parsepairs(text, [&](const std::string &s, const std::string &t) { out[s] = t; });
    return out;
}

// The parser is given one line at a time and leaves its ending alone: a carriage return stays in
// the last field. An empty line is one empty field, not none. A quoted field that is never closed
// is dropped, and the fields before it stay.
TEST(TranslationFiles, CsvLines) {
    struct Case {
        const char *line;
        std::vector<std::string> fields;
    };
    const Case cases[] = {
        {"Open,\"\xc3\x96" "ffnen\"", {"Open", "\xc3\x96" "ffnen"}},
        {"\"Save, as\",Speichern unter", {"Save, as", "Speichern unter"}},
        {"key,first,second", {"key", "first", "second"}},
        {"\"a \"\"quoted\"\" word\",x", {"a \"quoted\" word", "x"}},
        {"size\"\"s,y", {"size\"s", "y"}},        // doubled after field text
        {"\"a\\\"b\\\\c\\d\",z", {"a\"b\\cd", "z"}}, // escapes; other backslashes dropped
        {"say \"hi\" now,x", {"say \"hi\" now", "x"}}, // mid-text quotes kept
        {"one,\"never closed", {"one"}},
        {"last,field\r", {"last", "field\r"}},
        {"", {""}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(qor::translation_parsecsvline(c.line), c.fields) << c.line;
}

// Shows which field becomes the translation: "key" has two and takes "second", while "k2" ends in
// empty fields and so goes back to "first". "lonely" has no second field and is not reported. The
// last line counts without a line feed.
TEST(TranslationFiles, CsvEntriesTakeTheLastNonEmptyTranslation) {
    EXPECT_EQ(csv("key,first,second\nk2,first,,\nk3,,third\nlonely\nlast,no line feed"),
              (Entries{{"key", "second"}, {"k2", "first"}, {"k3", "third"},
                       {"last", "no line feed"}}));
}

// Unlike the CSV form, a text still open at the end of the input is kept as far as it goes. A
// quoted text with no partner reports nothing.
TEST(TranslationFiles, QuotedPairs) {
    struct Case {
        const char *text;
        Entries entries;
    };
    const Case cases[] = {
        {R"("Open" = "Oeffnen"; "Close" = "Schliessen")",
         {{"Open", "Oeffnen"}, {"Close", "Schliessen"}}},
        {R"("say \"hi\"" = "sag \\ hallo")", {{"say \"hi\"", "sag \\ hallo"}}},
        {R"("%ld items" = "%ld Dinge")", {{"%ld items", "%ld Dinge"}}},
        {R"("at%  ld" = "100%")", {{"at %ld", "100%"}}}, // a space before "%", none after
        {R"("dangling" = "never closed)", {{"dangling", "never closed"}}},
        {R"("no translation")", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(pairs(c.text), c.entries) << c.text;
}

// A format that reads other arguments than the caller passed would make printf take a number for a
// pointer, or the reverse. Flags, width and precision may therefore differ, but the conversions
// must agree in number, order and size.
TEST(TranslationFormats, OnlyTheEnglishArgumentsAreAskedFor) {
    struct Case {
        const char *english, *translated;
        bool used;
    };
    // "%5.2f%%" and "%.1f %%" both read one double, as "%%" reads nothing. "%*d" and "%-*d" both
    // read two ints, since the star takes its width from the arguments.
    const Case cases[] = {
        {"%ld items in %s", "%ld Dinge in %s", true},
        {"%5.2f%%", "%.1f %%", true},
        {"%*d", "%-*d", true},
        {"%ld items in %s", "%s: %ld", false},  // order
        {"%ld items", "%ld items %s", false},   // number
        {"%d", "%ld", false},                   // size
        {"%s", "%n", false},                    // a write
        {"%s", "%1$s", false},                  // numbered
        {"%d", "%5", false},                    // cut short
        {"plain", "schlicht", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(qor::translation_formatsmatch(c.english, c.translated), c.used)
            << c.english << " / " << c.translated;
}

// The code is the part in parentheses, or the whole name when there is none, so "German (de)" and
// "Deutsch (de)" match though their names differ. Codes are compared whole: "d" does not match
// "de".
TEST(TranslationNames, LanguagesMatchByTheirCode) {
    struct Case {
        const char *a, *b;
        bool match;
    };
    const Case cases[] = {
        {"de", "Deutsch (de)", true}, {"German (de)", "Deutsch (de)", true},
        {"English (en)", "en", true}, {"fr", "Deutsch (de)", false},
        {"d", "d", true},             {"d", "de", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(translation_matchsym(gensym(c.a), gensym(c.b)), c.match) << c.a << " " << c.b;
}

// Only text that needs quotes gets them: a space calls for them, but text already in quotes comes
// back as it was, even with a space inside.
TEST(TranslationText, QuotingForMessages) {
    EXPECT_STREQ(mayquote("plain"), "plain");
    EXPECT_STREQ(mayquote("\"already quoted\""), "\"already quoted\"");
    EXPECT_STREQ(mayquote("two words"), "\"two words\"");
}

// A settings home with two language folders, one named with a language name and code and one with
// the bare code. They start empty; a test adds its files and any saved choice before it calls
// translation_start.
class Translation : public qor::test::SettingsHome {
protected:
    void SetUp() override {
        SettingsHome::SetUp();
        languages = home + "/languages";
        std::filesystem::create_directories(languages + "/Deutsch (de)");
        std::filesystem::create_directories(languages + "/fr");
    }
    // Resets the translation first, before the base class takes down the home that its folders
    // were made in.
    void TearDown() override {
        qor::translation_reset();
        SettingsHome::TearDown();
    }
    // The stream is a temporary, so the file is closed and complete when this returns. It does not
    // create folders: the language must be one that SetUp made. Binary mode keeps line feeds as
    // given.
    void language_file(const std::string &language, const std::string &file,
                       const std::string &bytes) {
        std::ofstream(languages + "/" + language + "/" + file, std::ios::binary) << bytes;
    }
    // EXPECT_EQ is used because ASSERT_EQ works only in functions that return void. A failed
    // lookup is recorded and the test goes on.
    int16_t folder() {
        int16_t id = 0;
        EXPECT_EQ(path_frompathname(languages.c_str(), &id, nullptr), 0);
        return id;
    }
    std::string languages;
};

TEST_F(Translation, EnglishLeavesTextAlone) {
    qor::translation_start(folder());
    const char *text = "Open";
    // Compares addresses, not characters: untranslated text comes back as the very pointer passed
    // in, not as a copy.
    EXPECT_EQ(str_tr(text), text);
    EXPECT_STREQ(gensym_tr("Open")->name, "Open");
    char out[64];
    sprintf_tr(out, "%ld items", 3L);
    EXPECT_STREQ(out, "3 items");
}

// Both CSV files translate "Close", and b.csv, the later name, wins over the "Zu" of a.csv. The
// JSON file beside them does no harm, and the "fr" folder is not mixed in: "Open" gives "Oeffnen",
// not "Ouvrir".
TEST_F(Translation, TheChosenLanguageIsLoadedWithLaterFilesWinning) {
    language_file("Deutsch (de)", "a.csv", "Open,Oeffnen\nClose,Zu\n%ld items,%s Dinge\n");
    language_file("Deutsch (de)", "b.csv", "Close,Schliessen\n%ld files,%ld Dateien\n");
    language_file("Deutsch (de)", "versioninfo.json", R"({"version": 3})");
    language_file("fr", "a.csv", "Open,Ouvrir\n");
    // The choice is the bare code "de", which has to find the folder "Deutsch (de)". It must be on
    // disk before translation_start for this run to use it.
    put("translation2.qorpref", R"({"current_translation":"de"})");
    qor::translation_start(folder());

    const char *open = "Open";
    EXPECT_STREQ(str_tr(open), "Oeffnen");
    EXPECT_STREQ(gensym_tr("Close")->name, "Schliessen");
    // A symbol without a translation comes back as itself, and null stays null, so callers can
    // pass either through unchecked.
    EXPECT_EQ(symbol_tr(gensym("Unknown")), gensym("Unknown"));
    EXPECT_EQ(symbol_tr(nullptr), nullptr);
    char out[64];
    sprintf_tr(out, "%ld files", 4L);
    EXPECT_STREQ(out, "4 Dateien");
    // A format asking for other arguments than given falls back to English.
    sprintf_tr(out, "%ld items", 2L);
    EXPECT_STREQ(out, "2 items");
}

TEST_F(Translation, AChoiceIsWrittenForTheNextRunAndAnUnknownOneRefused) {
    qor::translation_start(folder());
    ASSERT_EQ(translation_set(gensym("fr")), 0);
    // The search includes the spaces around the colon, so it depends on how the preferences writer
    // lays out its JSON.
    EXPECT_NE(text("translation2.qorpref").find("\"current_translation\" : \"fr\""),
              std::string::npos)
        << text("translation2.qorpref");
    // Kept to show that a refused choice leaves the file the same to the last character, with "fr"
    // still chosen.
    const std::string before = text("translation2.qorpref");
    {
        qor::test::PostCapture posts;
        EXPECT_NE(translation_set(gensym("xx")), 0);
        EXPECT_TRUE(posts.contains("xx: no such translation"));
    }
    EXPECT_EQ(text("translation2.qorpref"), before);
    // "en" is accepted although the fixture has no folder for it. It is saved as the display name
    // with its code, which is why the next check looks for english() and not for a bare "en".
    ASSERT_EQ(translation_set(gensym("en")), 0);
    EXPECT_NE(text("translation2.qorpref").find(english()), std::string::npos);
    // Still English for this run: the choice takes effect at the next.
    EXPECT_STREQ(gensym_tr("Open")->name, "Open");
}

// LANGUAGE comes before the others and may list several names: "de_AT:fr" gives the part before
// the colon. "fr_FR.UTF-8@euro" loses its encoding and modifier. "C" and "POSIX" name no language,
// so the search moves on to the next variable and ends at "en".
TEST(PreferredLanguage, TheFirstOfTheEnvironmentsNames) {
    struct Case {
        const char *language, *lc_all, *lang;
        const char *code;
    };
    const Case cases[] = {
        {"de_AT:fr", "fr_FR.UTF-8", "it_IT", "de_AT"},
        {nullptr, "fr_FR.UTF-8@euro", "it_IT", "fr_FR"},
        {nullptr, "C", "it_IT.UTF-8", "it_IT"},
        {nullptr, nullptr, "POSIX", "en"},
        {nullptr, nullptr, nullptr, "en"},
    };
    for (const Case &c : cases) {
        // All four variables are set in every pass, so nothing in the environment the tests run in
        // can decide a row. The objects end with the pass, in reverse order.
        std::optional<ScopedEnv> language, all, messages, lang;
        language.emplace("LANGUAGE", c.language ? c.language : "");
        all.emplace("LC_ALL", c.lc_all ? c.lc_all : "");
        messages.emplace("LC_MESSAGES", "");
        lang.emplace("LANG", c.lang ? c.lang : "");
        // The language is worked out from the captured names, so the capture has to come after the
        // variables are set.
        qor::translation_captureenvironment();
        char *code = nullptr, *name = nullptr;
        translation_getpreferredlanguage(&code, &name);
        if (c.code) {
            ASSERT_NE(code, nullptr);
            EXPECT_STREQ(code, c.code);
            EXPECT_NE(name, nullptr) << c.code;
        } else {
            EXPECT_EQ(code, nullptr);
            EXPECT_EQ(name, nullptr);
        }
        // Both strings belong to the caller, who releases them with free.
        std::free(code);
        std::free(name);
    }
    // The last pass's variables have gone out of scope here; capturing again keeps that row's
    // names from reaching later tests.
    qor::translation_captureenvironment();
}

} // namespace

namespace {

class ElementLabels : public qor::test::SettingsHome {
protected:
    // Forgets the loaded labels, so that a later test does not find this one's classes.
    void TearDown() override {
        qor::localize_reset();
        SettingsHome::TearDown();
    }
};

// Entries that lack a class or an id, and the bare number 7, do not make the load fail. An element
// with an id but no label is found with an empty text. A miss returns -1 but still sets the text
// to the key, so a caller has something to show.
TEST_F(ElementLabels, LabelsByClassAndKeyWithTheKeyAsFallback) {
    const std::string folder = home + "/interfaces";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/elements.json")
        << R"({"qorelements":[{"class":"transactions","elements":[)"
        << R"({"id":"move","label":"Move Boxes"},{"label":"no id"},{"id":"bare"}]},)"
        << R"({"elements":[{"id":"x","label":"no class"}]}, 7]})";
    int16_t id = 0;
    ASSERT_EQ(path_frompathname(folder.c_str(), &id, nullptr), 0);
    EXPECT_NE(localize_interface_fromfile("missing.json", id), 0);
    ASSERT_EQ(localize_interface_fromfile("elements.json", id), 0);

    struct Case {
        const char *table, *key;
        qerr result;
        const char *text;
    };
    const Case cases[] = {
        {"transactions", "move", 0, "Move Boxes"},
        {"transactions", "bare", 0, ""},
        {"transactions", "resize", -1, "resize"},
        {"nosuchclass", "move", -1, "move"},
    };
    for (const Case &c : cases) {
        // Starts as null in each pass, so the text compared below can only come from this lookup.
        const char *text = nullptr;
        EXPECT_EQ(localize_lookupstring(gensym(c.table), gensym(c.key), &text), c.result)
            << c.table << " " << c.key;
        EXPECT_STREQ(text, c.text);
    }
}

} // namespace

namespace {

// The language preference's setter: nothing before the preferences are
// loaded; afterwards the choice is written for the next run and the
// restart alert decides whether the program relaunches now.
class TranslationPreference : public Translation {
protected:
    void SetUp() override {
        Translation::SetUp();
        // The hooks are saved before they are replaced, because TearDown puts back these copies.
        saved_posting = qor::posting_hooks();
        saved_application = qor::application_hooks();
        qor::posting_hooks().advise = [](void *, const char *message, const char *, const char *,
                                          const char *, const char *, qlong, qlong,
                                          qlong) -> qlong {
            alerts.push_back(message ? message : "");
            return answer;
        };
        qor::application_hooks().relaunch = []() -> qlong {
            ++relaunches;
            return -1; // not started: the test process goes on
        };
        alerts.clear();
        relaunches = 0;
        qor::translation_start(folder());
    }
    void TearDown() override {
        qor::posting_hooks() = saved_posting;
        qor::application_hooks() = saved_application;
        Translation::TearDown();
    }
    // Calls the setter as an attribute change would, with one symbol atom as the new value and no
    // object or attribute.
    void choose(const char *language) {
        atom a;
        atom_setsym(&a, gensym(language));
        preferences_attr_settranslation(nullptr, nullptr, 1, &a);
    }
    // Static because the hook lambdas capture nothing and can reach only static members. They
    // outlive a test, so SetUp clears the alerts and the count; the answer stays until a case sets
    // it.
    static inline std::vector<std::string> alerts;
    static inline qlong answer = 1;
    static inline int relaunches = 0;
    qor::PostingHooks saved_posting;
    qor::ApplicationHooks saved_application;
};

TEST_F(TranslationPreference, AChoiceOffersARestartAndRelaunchesOnlyOnOk) {
    choose("fr"); // the preferences are not loaded yet
    EXPECT_FALSE(exists("translation2.qorpref"));
    EXPECT_TRUE(alerts.empty());
    translation_prefsloaded(1, 0);
    // The relaunch counts add up over the cases: answer 3 leaves the count at 0, then two answers
    // of 1 bring it to 1 and 2.
    const struct {
        const char *language;
        qlong answer;
        int relaunches;
    } cases[] = {{"fr", 3, 0}, {"de", 1, 1}, {"en", 1, 2}};
    for (const auto &c : cases) {
        answer = c.answer;
        qor::test::PostCapture posts;
        choose(c.language);
        EXPECT_EQ(relaunches, c.relaunches) << c.language;
        EXPECT_TRUE(posts.contains("Restart Qor to change Qor Translation.")) << c.language;
    }
    // One alert for each of the three choices, whatever the answer was.
    EXPECT_EQ(alerts, (std::vector<std::string>(3, "Restart Qor?")));
    EXPECT_NE(text("translation2.qorpref").find(english()), std::string::npos);
    // A language there is no folder for changes nothing and asks nothing.
    choose("xx");
    EXPECT_EQ(alerts.size(), 3u);
    EXPECT_EQ(relaunches, 2);
}

} // namespace
