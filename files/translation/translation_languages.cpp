/*
** files/translation/translation_languages.cpp
** The languages the installation carries, one folder each, the one chosen
** for this run (kept in "translation2.qorpref" and taking effect at the
** next start), its translation files loaded into the map, and the
** "translation" preference that offers the choice.
*/
#include "files/translation/translation.h"
#include "files/translation/translation_internal.h"
#include "files/translation/translation_parse.h"

#include "core/attributes/attr_internal.h"
#include "core/classes/class_record.h"
#include "files/files_entries.h"
#include "files/json/json_file.h"
#include "files/paths/paths_hooks.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/defer.h"
#include "qor/dictionary.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/preferences.h"
#include "qor/symbol.h"
#include "qor/systhread.h"
#include "qor/utils.h"

#include <unicode/uloc.h>

#include <cstring>
#include <string>

namespace qor {
namespace {

constexpr const char *kEnglish = "English (en)";
constexpr const char *kPreferenceFile = "translation2.qorpref";
constexpr const char *kLegacyPreferenceFile = "translation.qorpref";

// Owned here: read by translation_start or created by translation_set, and freed by
// translation_reset. The whole dictionary is kept because translation_set writes it back to the
// file.
dictionary *g_preferences = nullptr; // the preference file's dictionary

// The two letters that name a language: after the first "(", else the
// first two.
std::string language_code(const char *name) {
    // "Deutsch (de)" gives "de", and "pt_BR" gives "pt", so regions are not told apart. With fewer
    // than two characters the code is empty, which translation_matchsym never takes as equal.
    const char *open = std::strchr(name, '(');
    const char *code = open ? open + 1 : name;
    if (std::strlen(code) < 2)
        return {};
    return std::string(code, 2);
}

qlong read_version(int16_t folder) {
    dictionary *d = json_readdictionary_file("versioninfo.json", folder);
    qlong version = 0;
    if (d) {
        dictionary_getlong(d, gensym("version"), &version);
        object_free(d);
    }
    return version;
}

int16_t translations_folder() {
    int16_t folder = 0;
    // The support folder's "translations" wins over the shared folder's "Translations"; the two
    // are not combined. A result of 0 makes find_languages return with no languages.
    if (const int16_t support = path_getsupportpath();
        support && path_getpath(support, "translations", &folder) == QERR_NONE)
        return folder;
    if (const int16_t shared = path_systemqorfolder();
        shared && path_getpath(shared, "Translations", &folder) == QERR_NONE)
        return folder;
    return 0;
}

void find_languages(TranslationState &s, int16_t folder) {
    t_folder_iterator *it = folder ? path_openfolder(folder) : nullptr;
    if (!it)
        return;
    uint32_t type = 0;
    char name[PATH_FILENAME_MAX];
    while (path_foldernextfile(it, &type, name, 0)) {
        int16_t sub = 0;
        if (type != FOURCC('f', 'o', 'l', 'd') || path_getpath(folder, name, &sub) != QERR_NONE)
            continue;
        // The name buffer is overwritten on each turn, so the name is kept as a symbol.
        s.languages.push_back({gensym(name), sub, read_version(sub)});
    }
    path_closefolder(it);
}

dictionary *read_preferences() {
    int16_t prefs = 0;
    const bool have_prefs = preferences_path(nullptr, 0, &prefs) == QERR_NONE;
    // The first file that can be read wins: the current name in the preferences folder, then the
    // legacy name in the support folder, then the legacy name in the preferences folder. The
    // caller owns the result, which is null when none is readable.
    dictionary *d = have_prefs ? json_readdictionary_file(kPreferenceFile, prefs) : nullptr;
    if (!d && path_getsupportpath())
        d = json_readdictionary_file(kLegacyPreferenceFile, path_getsupportpath());
    if (!d && have_prefs)
        d = json_readdictionary_file(kLegacyPreferenceFile, prefs);
    return d;
}

// One translation file into the map; later files overwrite earlier ones.
void load_file(TranslationState &s, const char *name, int16_t folder, bool csv) {
    handle text = nullptr;
    if (json_readtext_file(name, folder, &text) != QERR_NONE)
        return;
    // Both texts become symbols, so nothing in the map points into the text handle when it is
    // freed below.
    const auto add = [&s](const std::string &source, const std::string &translated) {
        s.map[gensym(source.c_str())] = gensym(translated.c_str());
    };
    if (csv)
        translation_parsecsv(*text, add);
    else
        translation_parsepairs(*text, add);
    sysmem_freehandle(text);
}

void load_language(TranslationState &s, const TranslationLanguage &language) {
    t_folder_iterator *it = path_openfolder(language.path);
    if (!it)
        return;
    uint32_t type = 0;
    char name[PATH_FILENAME_MAX];
    while (path_foldernextfile(it, &type, name, 0)) {
        // A name containing ".csv" is read as CSV whatever its type code; any other file must have
        // the type TEXT and is read as pairs.
        if (std::strstr(name, ".csv"))
            load_file(s, name, language.path, true);
        else if (type == FOURCC('T', 'E', 'X', 'T'))
            load_file(s, name, language.path, false);
    }
    path_closefolder(it);
}

const TranslationLanguage *find_language(const TranslationState &s, symbol *name) {
    // The first folder with the same language code wins. The pointer returned leads into
    // s.languages and lasts only while that vector is unchanged.
    for (const TranslationLanguage &language : s.languages)
        if (translation_matchsym(language.name, name))
            return &language;
    return nullptr;
}

bool is_english(symbol *name) {
    // Null and the empty symbol need their own tests, since translation_matchsym would answer
    // false for both. "English (en)" matches through its code.
    return !name || name == gensym("") || translation_matchsym(name, gensym("en"));
}

// The language's name as the platform shows it, in the current locale.
std::string display_name(const char *code) {
    UErrorCode status = U_ZERO_ERROR;
    UChar wide[128];
    const int32_t n = uloc_getDisplayLanguage(code, nullptr, wide, 128, &status);
    // ICU gives this warning when it has no display name for the code and falls back, so that
    // counts as no name.
    if (U_FAILURE(status) || n <= 0 || status == U_USING_DEFAULT_WARNING)
        return {};
    std::string out;
    // Characters from 0x80 up are dropped: "français" becomes "franais", as its ç is 0xE7. The
    // code in parentheses, not this text, is what later identifies the language.
    for (int32_t i = 0; i < n && i < 128; ++i)
        if (wide[i] < 0x80) // the choice is one symbol: plain letters suffice
            out += char(wide[i]);
    return out;
}

// "%s\"%s (%s)\"": a leading space but for the first, the display name, the
// folder's name.
std::string choice(const char *name, bool first) {
    // The quotes keep a name with spaces together as one value when the list of choices is parsed.
    return std::string(first ? "" : " ") + "\"" + display_name(name) + " (" + name + ")\"";
}

void relaunch(void *, symbol *, short, atom *) {
    // The unused parameters give this the signature defer expects. Without an object bound to
    // "qor" nothing happens.
    if (object *application = gensym("qor")->thing)
        object_method(application, gensym("relaunchqor"));
}

void relaunch_on_main_thread() {
    // On the main thread the call is direct; from another thread defer queues it for the main one.
    if (systhread_ismainthread())
        relaunch(nullptr, nullptr, 0, nullptr);
    else
        defer(nullptr, relaunch, nullptr, 0, nullptr);
}

} // namespace

void translation_reset() {
    TranslationState &s = translation_state();
    s.map.clear();
    s.languages.clear();
    // active points into languages, so it must be cleared along with that vector.
    s.active = nullptr;
    s.current = gensym(kEnglish);
    s.waiting = true;
    s.substituted.clear();
    s.docs_added = s.docs_removed = s.extras = s.interfaces = 0;
    s.interface_files.clear();
    if (g_preferences)
        object_free(g_preferences);
    // Nulled after the free, so a second reset does not free it again and translation_set knows to
    // create a new one.
    g_preferences = nullptr;
}

} // namespace qor

using namespace qor;

extern "C" {

bool translation_matchsym(symbol *a, symbol *b) {
    if (!a || !b)
        return false;
    // The same symbol matches even when its name is too short for a code. Otherwise the codes
    // decide: "German (de)" and "Deutsch (de)" match.
    if (a == b)
        return true;
    const std::string x = language_code(a->name), y = language_code(b->name);
    return !x.empty() && x == y;
}

void translation_init() { translation_start(translations_folder()); }

} // extern "C"

void qor::translation_start(int16_t folder) {
    // Registers the preference client once, however often translation_start runs.
    static bool client = false;
    if (!client)
        preferences_addclient(translation_prefsloaded);
    client = true;
    // Must come before the search and the load, or a second start would list the languages twice
    // and keep the old map entries.
    translation_reset();
    TranslationState &s = translation_state();
    find_languages(s, folder);
    g_preferences = read_preferences();
    symbol *wanted = nullptr;
    if (g_preferences)
        dictionary_getsym(g_preferences, gensym("current_translation"), &wanted);
    // For English the map stays empty and active null, so source texts come back unchanged.
    if (is_english(wanted))
        return;
    const TranslationLanguage *language = find_language(s, wanted);
    // A stored choice whose folder is gone leaves this run in English, but its entry stays in
    // g_preferences.
    if (!language)
        return;
    load_language(s, *language);
    s.current = language->name;
    // This switches on str_tr and gensym_tr, while symbol_tr consults the map regardless. The
    // pointer leads into s.languages, so that vector must not grow from here on.
    s.active = language;
}

extern "C" {

qerr translation_set(symbol *name) {
    TranslationState &s = translation_state();
    symbol *chosen = nullptr;
    if (is_english(name)) {
        // The display name depends on the locale, so this may differ from kEnglish; the "(en)"
        // still marks it as English at the next start.
        chosen = gensym((display_name("en") + " (en)").c_str());
    } else if (find_language(s, name)) {
        chosen = name;
    } else {
        // name cannot be null here, because is_english accepts null.
        error("%s: no such translation", name->name);
        return QERR_GENERIC;
    }
    // The getter shows the choice at once, even if saving fails below. The map and active stay as
    // they are, so the running interface keeps its language.
    s.current = chosen;
    if (!g_preferences)
        g_preferences = dictionary_new();
    int16_t prefs = 0;
    if (!g_preferences || preferences_path(nullptr, 1, &prefs) != QERR_NONE)
        return QERR_GENERIC;
    dictionary_appendsym(g_preferences, gensym("current_translation"), chosen);
    const qerr err = json_writedictionary_file(g_preferences, kPreferenceFile, prefs);
    if (err != QERR_NONE)
        error("error %d writing %s", int(err), kPreferenceFile);
    return err;
}

qerr preferences_attr_gettranslation(void *, object *, qlong *argc, atom **argv) {
    qlong capacity = 0;
    atom *out = result_atoms(argc, argv, 1, &capacity);
    if (!out || capacity < 1)
        return QERR_OUTOFMEM;
    // current is null until translation_reset has run once, hence the default.
    symbol *current = translation_state().current;
    atom_setsym(out, current ? current : gensym(kEnglish));
    *argc = 1;
    *argv = out;
    return QERR_NONE;
}

// The choice takes effect at the next run: the user is offered a restart.
qerr preferences_attr_settranslation(void *, object *, qlong argc, atom *argv) {
    if (translation_state().waiting || argc < 1 || !argv)
        return QERR_NONE;
    // When the choice fails, no restart is offered, yet the attribute call itself still reports
    // success.
    if (translation_set(atom_getsym(argv)) != QERR_NONE)
        return QERR_NONE;
    // The index holds names in the old language: made again at the start.
    if (auto drop = qor::paths_hooks().index_setdroponquit)
        drop();
    const qlong answer =
        advise_explain(str_tr("Restart Qor?"), str_tr("Restart Qor to change Qor Translation"),
                       str_tr("OK"), str_tr("Cancel"), nullptr);
    // The translated text is passed as an argument, not as the format, so a percent sign in it is
    // harmless. This is posted whatever the answer was.
    warn("%s", gensym_tr("Restart Qor to change Qor Translation.")->name);
    if (answer == 1)
        relaunch_on_main_thread();
    return QERR_NONE;
}

void translation_prefsloaded(qlong code, int16_t) {
    // Other codes leave the setter's state alone; translation_reset makes it wait again.
    if (code == 1)
        translation_state().waiting = false;
}

void translation_initpreferences() {
    object *attr = preferences_define("translation", "symbol", "Language", nullptr, "Language", 0,
                                      as_method(preferences_attr_gettranslation),
                                      as_method(preferences_attr_settranslation), 0);
    qorclass *c = preferences_class();
    if (!attr || !c)
        return;
    // English comes first and has no folder of its own in this list. The others come from the
    // languages found so far, so translation_start must run earlier or English is the sole choice.
    std::string choices = choice("en", true);
    for (const TranslationLanguage &language : translation_state().languages)
        choices += choice(language.name->name, false);
    symbol *name = gensym("translation");
    class_attr_addattr_parse(c, name, gensym("basic"), gensym("long"), 0, "1");
    class_attr_addattr_parse(c, name, gensym("style"), gensym("symbol"), 0, "enum");
    // The string holds quoted names separated by spaces, such as "English (en)" followed by
    // "German (de)", and is parsed into one value per name for the enum style set above.
    class_attr_addattr_parse(c, name, gensym("enumvals"), gensym("atom"), 0, choices.c_str());
}

} // extern "C"
