/*
** runtime/application/application_support_messages.cpp
** What users copy into a report: the support information with the
** scheduler, mixer and engine settings of the moment, as JSON text on the
** clipboard; the jargon texts the clue window explains; and the signing
** and checking of dictionary texts.
*/
#include "runtime/application/application_record.h"
#include "runtime/application/documents/document_hooks.h"
#include "runtime/application/documents/document_messages.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/clipboard.h"
#include "qor/crypto.h"
#include "qor/json.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/preferences.h"
#include "qor/symbol.h"

#include <cstring>

namespace {

// Answers the application's messages for support reports, jargon and signed texts. A support copy
// takes the dictionary bound to "#qor:supportinfo", writes the current scheduler, mixer and engine
// settings into it and puts its JSON on the clipboard. Jargon texts share one dictionary, which is
// made at the first definition, read by lookups and dropped by the kill message. The signing calls
// hand their arguments straight to the crypto functions and return their result.
dictionary *g_jargon_dictionary = nullptr;

// Only the first atom of the preference counts; a preference that can't be read or holds no atoms
// gives 0.
double float_preference(const char *name) {
    qlong argc = 0;
    atom *argv = nullptr;
    float value = 0;
    if (preferences_getatoms(name, &argc, &argv) == QERR_NONE && argc > 0)
        value = static_cast<float>(atom_getfloat(argv));
    // Runs on every path, so an atom list that came back with a count of zero is released too.
    sysmem_freeptr(argv);
    return value;
}

const char *on_off(bool on) { return on ? "on" : "off"; }

// The writer's text, "{", one tab-indented line per key, "}".
bool put_on_clipboard(dictionary *d) {
    object *writer = jsonwriter_new();
    if (!writer)
        return false;
    handle text = nullptr;
    // The chain stops at the first failure, so the clipboard keeps its old content unless there is
    // text to put there.
    const bool written = jsonwriter_writedictionary(writer, d) == QERR_NONE &&
                         jsonwriter_getoutput(writer, &text) == QERR_NONE && text && *text;
    if (written)
        systemclip_puttext(*text, static_cast<qlong>(std::strlen(*text)));
    object_free(writer);
    return written;
}

// A missing or non-symbol argument still yields a real symbol, so callers can compare the result
// without a null check.
symbol *first_symbol(qlong argc, atom *argv) {
    return argc > 0 && atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv) : gensym("");
}

} // namespace

namespace qor {

void qor_supportinfo_update(dictionary *d) {
    ApplicationObject *app = application();
    auto sym = [](const char *name) { return gensym(name); };
    // Without an application object the numeric settings read 0 and the parallel mixer reads
    // "off", so the report has the same keys either way.
    dictionary_appendlong(d, sym("eventinterval"), app ? app->eventinterval : 0);
    dictionary_appendfloat(d, sym("schedinterval"), float_preference("setinterval"));
    dictionary_appendstring(d, sym("overdrive"), on_off(g_qor_wantpreempt));
    dictionary_appendlong(d, sym("pollthrottle"), preferences_getlong("setpollthrottle"));
    dictionary_appendlong(d, sym("queuethrottle"), preferences_getlong("setqueuethrottle"));
    dictionary_appendlong(d, sym("sysqelemthrottle"), preferences_getlong("setsysqelemthrottle"));
    dictionary_appendfloat(d, sym("refreshrate"), float_preference("refreshrate"));
    dictionary_appendfloat(d, sym("schedslop"), float_preference("setslop"));
    dictionary_appendlong(d, sym("eventprobing"), preferences_getlong("eventprobing"));
    dictionary_appendstring(d, sym("mixerparallel"), on_off(app && app->mixerparallel));
    dictionary_appendlong(d, sym("mixercrossfade"), app ? app->mixergbitmode : 0);
    dictionary_appendfloat(d, sym("mixerlatency"), app ? app->mixerlatency : 0);
    dictionary_appendfloat(d, sym("mixerramptime"), app ? app->mixerramptime : 0);
    // An unset engine preference comes back null and is replaced below, because the entry needs a
    // symbol.
    symbol *video = preferences_getsym("videoengine");
    symbol *gl = preferences_getsym("glengine");
    dictionary_appendsym(d, sym("videoengine"), video ? video : gensym(""));
    dictionary_appendsym(d, sym("glengine"), gl ? gl : gensym(""));
    // The hook supplies a fresh clone to give away; with no hook or no clone an empty dictionary
    // takes its place, so readers still find the "packages" key.
    dictionary *packages = nullptr;
    if (auto clone = document_hooks().packages_cloneinfo)
        packages = clone();
    if (!packages)
        packages = dictionary_new();
    if (packages)
        dictionary_appenddictionary(d, sym("packages"), reinterpret_cast<object *>(packages));
}

void qor_copysupportinfotoclipboard(object *) {
    // qor_initsupportinfo must have bound the dictionary before this; until then the message does
    // nothing.
    auto *d = reinterpret_cast<dictionary *>(gensym("#qor:supportinfo")->thing);
    if (!d)
        return;
    object *clipboard = static_cast<object *>(object_new(gensym("nobox"), gensym("clipboard")));
    if (!clipboard)
        return;
    // The settings change while the program runs, so they are written again just before each copy.
    qor_supportinfo_update(d);
    put_on_clipboard(d);
    object_free(clipboard);
}

void qor_definejargon(object *x, symbol *, qlong argc, atom *argv) {
    symbol *word = first_symbol(argc, argv);
    // "clear" can't be defined as a word, since qor_jargon takes it as the order to empty the
    // clue.
    if (argc < 2 || word == gensym("clear"))
        return;
    if (!g_jargon_dictionary && !(g_jargon_dictionary = dictionary_new())) {
        object_error(x, "could not initialize jargon dictionary");
        return;
    }
    qlong size = 0;
    char *text = nullptr;
    // All atoms after the word become one text: "foo some words" stores "some words" under foo.
    if (atom_gettext(argc - 1, argv + 1, &size, &text, 2) != QERR_NONE || !text)
        return;
    dictionary_appendstring(g_jargon_dictionary, word, text);
    sysmem_freeptr(text);
}

void qor_jargon(object *, symbol *, qlong argc, atom *argv) {
    if (argc < 1)
        return;
    auto show = document_hooks().clue_writetext;
    symbol *word = first_symbol(argc, argv);
    if (word == gensym("clear")) {
        if (show)
            show("", "");
        return;
    }
    const char *text = nullptr;
    // An unknown word returns before the hook is called, so the clue shown before stays up.
    if (!g_jargon_dictionary ||
        dictionary_getstring(g_jargon_dictionary, word, &text) != QERR_NONE || !text)
        return;
    if (show)
        show(word->name, text);
}

void qor_killjargon(object *) {
    if (g_jargon_dictionary)
        object_free(g_jargon_dictionary);
    // The null lets a later definition start a new dictionary and makes lookups return early
    // instead of reading the freed one.
    g_jargon_dictionary = nullptr;
}

qerr qor_dictionarytosignedtext(object *, const char *key, dictionary *d, handle result) {
    return jcrypto_dictionarytosignedtext(key, d, result);
}

qerr qor_signedtexttodictionary(object *, const char *key, const char *data, qlong length,
                                dictionary **result) {
    return jcrypto_signedtexttodictionary(key, data, length, result);
}

} // namespace qor
