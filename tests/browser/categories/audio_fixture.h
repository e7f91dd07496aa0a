// What the audio owner's tests share: the owner on a fixture index whose
// rows carry their stored metadata, its messages called as the browser
// calls them, and small WAV and AIFF files written for the player.
#pragma once

#include "tests/browser/owners/owners_fixture.h"

#include "browser/categories/audio_owner.h"
#include "browser/owners/category_registry.h"
#include "files/files_entries.h"

#include "qor/attr.h"
#include "qor/preferences.h"
#include "qor/sysmem.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <memory>

namespace qor::test::audio {

using basequery_fn = void (*)(object *, qlong, const categoryowner_statement **);
using baseresult_fn = void (*)(object *, qlong, qlong, qlong, char **);
using query_fn = void (*)(object *, symbol *, dictionary *, const categoryowner_statement **);
using filter_fn = void (*)(object *, qlong, qlong, char **, dictionary *, const char **, char *,
                           dictionary **, symbol **);
using details_fn = void (*)(object *, dictionary *, const char **, char *);
using ouc_fn = void (*)(object *, qlong, qlong, dictionary **);
using layout_fn = void (*)(object *, object *, object *, object *, qrect *);
using preview_fn = void (*)(object *, object *, void **);

template <typename F> F method_of(object *owner, const char *name) {
    return reinterpret_cast<F>(object_getmethod(owner, gensym(name)));
}

// A sound file of a sine at 440 Hz: AIFF for a name ending ".aif", else WAV.
inline bool write_wav(const std::string &file, double rate, int channels, double seconds) {
    juce::File f(file);
    f.deleteFile();
    std::unique_ptr<juce::OutputStream> out = f.createOutputStream();
    if (!out)
        return false;
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::AudioFormat &format = f.hasFileExtension("aif") ? static_cast<juce::AudioFormat &>(aiff) : wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        format.createWriterFor(out.get(), rate, unsigned(channels), 16, {}, 0));
    if (!writer)
        return false;
    out.release(); // the writer owns the stream now
    const int frames = int(rate * seconds);
    juce::AudioBuffer<float> sound(channels, frames);
    for (int c = 0; c < channels; c++)
        for (int i = 0; i < frames; i++)
            sound.setSample(c, i, 0.5f * float(std::sin(2 * juce::MathConstants<double>::pi * 440 * i / rate)));
    return writer->writeFromAudioSampleBuffer(sound, 0, frames);
}

// The duration bounds an owner's extra dictionary gives a query, for the
// slider as it stands (any tab).
inline std::pair<double, double> bounds_of(object *owner) {
    dictionary *d = nullptr;
    method_of<ouc_fn>(owner, "ouc_dictionary")(owner, 3, 0, &d);
    double lo = -1, hi = -1;
    dictionary_getfloat(d, gensym("minduration"), &lo);
    dictionary_getfloat(d, gensym("maxduration"), &hi);
    object_free(d);
    return {lo, hi};
}

class AudioOwnerFixture : public qor::test::owners::IndexFixture {
protected:
    void SetUp() override {
        IndexFixture::SetUp();
        if (!simpleprefs_dictionary())
            simpleprefs_init();
        browsercategories_initclass();
        qor::owners::audio_categoryowner_initclass();
        owner = fresh_owner();
        ASSERT_NE(owner, nullptr);
    }
    object *fresh_owner() {
        return categoryowner_lookup(gensym("browser_audio"),
                                    gensym(("audio_ns" + std::to_string(++serial)).c_str()));
    }
    // The base query run and its rows handed over, as the model does.
    void run_base(object *o) {
        const categoryowner_statement *sql = nullptr;
        method_of<basequery_fn>(o, "basequery")(o, 0, &sql);
        ASSERT_NE(sql, nullptr);
        object *result = nullptr;
        ASSERT_EQ(qor::index::query_bound(&result, sql->text.c_str(), sql->values), 0) << sql->text;
        for (qlong i = 0; char **r = db_result_nextrecord(result); i++)
            method_of<baseresult_fn>(o, "baseresult")(o, 0, i, 3, r);
        object_free(result);
        object_method(o, gensym("finalize"));
    }
    // The files a search with the extra dictionary shows, "file|name".
    std::vector<std::string> found(dictionary *extra, const char *text = "") {
        const categoryowner_statement *sql = nullptr;
        method_of<query_fn>(owner, "query")(owner, gensym(text), extra, &sql);
        object *result = nullptr;
        EXPECT_EQ(qor::index::query_bound(&result, sql->text.c_str(), sql->values), 0) << sql->text;
        std::vector<std::string> rows;
        for (qlong i = 0; char **r = db_result_nextrecord(result); i++) {
            const char *name = nullptr;
            char skip = 0;
            dictionary *meta = nullptr;
            symbol *kind = nullptr;
            method_of<filter_fn>(owner, "filter")(owner, i, 2, r, extra, &name, &skip, &meta, &kind);
            if (skip)
                continue;
            EXPECT_EQ(kind, gensym("audiofile"));
            EXPECT_NE(meta, nullptr);
            rows.push_back(std::string(r[0]) + "|" + name);
            object_free(meta);
        }
        object_free(result);
        return rows;
    }
    std::pair<double, double> bounds() { return bounds_of(owner); }

    object *owner = nullptr;
    static inline int serial = 0;
};

} // namespace qor::test::audio
