// Fonts and text against the UI library doing the same directly, in one
// run. "ratio" is ours over theirs per item:
// - font making: jfont_create of a name already resolved ("Arial") and its
//   release, against constructing the toolkit font of the family it
//   resolved to at the same point height (target 1.5 or less: no
//   fontconfig call on this path);
// - layouts: jtextlayout_set of a 40-character text wrapped in a rect and
//   jtextlayout_draw, against GlyphArrangement::addJustifiedText and draw
//   (1.3);
// - measuring: jfont_text_measure against Font::getStringWidthFloat (1.5).
#include "graphics/context/context_record.h"
#include "graphics/surface/image_surface.h"

#include "qor/jgraphics.h"

#include "bench/bench_ratio.h"
#include "bench/bench_smoke.h"

#include <benchmark/benchmark.h>

namespace {

constexpr const char *FORTY = "The quick brown fox jumps over a lazy do";

juce::Font resolved_arial(float points) {
    return juce::Font("Liberation Sans", 12.0f, juce::Font::plain).withPointHeight(points);
}

void BM_FontCreateVsJuceFont(benchmark::State &state) {
    const int fonts = qor::bench::sized(1000, 20);
    jfont_destroy(jfont_create("Arial", JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL,
                               12)); // resolved once, as any later use finds it
    qor::bench::RatioTimer pair(state, fonts, "font", "juce_font");
    for (auto _ : state) {
        const double ours = qor::bench::seconds([&] {
            for (int i = 0; i < fonts; i++) {
                t_jfont *f = jfont_create("Arial", JGRAPHICS_FONT_SLANT_NORMAL,
                                          JGRAPHICS_FONT_WEIGHT_NORMAL, 10 + (i & 7));
                benchmark::DoNotOptimize(f);
                jfont_destroy(f);
            }
        });
        const double theirs = qor::bench::seconds([&] {
            for (int i = 0; i < fonts; i++) {
                juce::Font f = resolved_arial(float(10 + (i & 7)));
                benchmark::DoNotOptimize(f);
            }
        });
        pair.add(ours, theirs);
    }
}
BENCHMARK(BM_FontCreateVsJuceFont)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_TextLayoutVsGlyphArrangement(benchmark::State &state) {
    t_jsurface *surface = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 200, 100);
    t_jgraphics *g = jgraphics_create(surface);
    juce::Image image = jgraphics_image_from_surface(surface);
    juce::Graphics direct(image);
    t_jfont *font =
        jfont_create("Arial", JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL, 12);
    t_jtextlayout *layout = jtextlayout_create();
    const juce::Font same = resolved_arial(12);
    const juce::String text(FORTY);
    direct.setColour(juce::Colours::black);
    qor::bench::RatioTimer pair(state, 1, "layout", "glyph_arrangement");
    for (auto _ : state) {
        const double ours = qor::bench::seconds([&] {
            jtextlayout_set(layout, FORTY, font, 10, 10, 120, 80, JGRAPHICS_TEXT_JUSTIFICATION_LEFT,
                            t_jgraphics_textlayout_flags(0));
            jtextlayout_draw(layout, g);
        });
        const double theirs = qor::bench::seconds([&] {
            juce::GlyphArrangement glyphs;
            glyphs.addJustifiedText(same, text, 10, float(jgraphics_round(10 + same.getAscent())),
                                    120, juce::Justification::left, 0);
            glyphs.draw(direct);
        });
        pair.add(ours, theirs);
    }
    jtextlayout_destroy(layout);
    jfont_destroy(font);
    jgraphics_destroy(g);
    jgraphics_surface_destroy(surface);
}
BENCHMARK(BM_TextLayoutVsGlyphArrangement)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_TextMeasureVsStringWidth(benchmark::State &state) {
    const int texts = qor::bench::sized(1000, 20);
    t_jfont *font =
        jfont_create("Arial", JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL, 12);
    const juce::Font same = resolved_arial(12);
    const juce::String text(FORTY);
    qor::bench::RatioTimer pair(state, texts, "measure", "string_width");
    for (auto _ : state) {
        const double ours = qor::bench::seconds([&] {
            for (int i = 0; i < texts; i++) {
                double w = 0, h = 0;
                jfont_text_measure(font, FORTY, &w, &h);
                benchmark::DoNotOptimize(w);
            }
        });
        const double theirs = qor::bench::seconds([&] {
            for (int i = 0; i < texts; i++)
                benchmark::DoNotOptimize(same.getStringWidthFloat(text));
        });
        pair.add(ours, theirs);
    }
    jfont_destroy(font);
}
BENCHMARK(BM_TextMeasureVsStringWidth)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
