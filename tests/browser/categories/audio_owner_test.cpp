// The audio owner without a display: the duration map and its labels,
// the bounds its slider gives a query, the tabs' ranges, which rows a
// search shows (stored metadata, unreadable metadata, none), and the
// details texts.
#include "tests/browser/categories/audio_fixture.h"

#include "qor/registry.h"

#include <cmath>

namespace qor::test::audio {
namespace {

using qor::owners::duration_label;
using qor::owners::kDurationMap;

// Length of one sample in milliseconds at 44,100 Hz, about 0.0227. The short end of the scale is
// counted in samples, so 600 samples come to about 13.6 ms and 8000 to about 181.4 ms, just below
// the 200 ms entry that follows.
constexpr double kSample = 1000.0 / 44100.0;

TEST(AudioDurations, TheMapRisesFromSamplesToNoBound) {
    const struct {
        int index;
        double ms;
    } entries[] = {{0, 0},          {4, 40 * kSample},  {5, 60 * kSample}, {6, 60 * kSample},
                   {7, 70 * kSample}, {15, 600 * kSample}, {35, 8000 * kSample}, {36, 200},
                   {52, 600},         {53, 650},           {70, 1500},          {71, 1600},
                   {85, 3000},        {86, 3250},          {97, 6000},          {98, 6500},
                   {105, 10000},      {106, 11000},        {115, 20000},        {116, 25000},
                   {124, 90000},      {125, 300000},       {127, 1200000},      {128, 4503599627370496.0}};
    // EXPECT_DOUBLE_EQ allows a few units in the last place, which the sample entries need because
    // they are products with an inexact kSample.
    for (const auto &e : entries)
        EXPECT_DOUBLE_EQ(kDurationMap[e.index], e.ms) << "entry " << e.index;
    // Neighbours may be equal, so the check is "not less" rather than "greater": entries 5 and 6
    // both hold 60 samples.
    for (int i = 1; i < qor::owners::kDurationSteps; i++)
        EXPECT_GE(kDurationMap[i], kDurationMap[i - 1]) << "entry " << i;
    // The literal in the table is 2 to the power 52, which a double holds exactly, so plain
    // equality works here. Written this way the number can be recognised.
    EXPECT_EQ(kDurationMap[128], std::ldexp(1.0, 52));
}

// Labels are looked up by map index, not by duration. The pairs straddle each change of form: 35
// and 36 go from samples to ms, 59 and 60 from ms to seconds with one decimal, 93 and 94 to whole
// seconds. Entry 98 is 6500 ms in the map and reads "6 seconds", so the half is not rounded up.
TEST(AudioDurations, LabelTextsBySize) {
    const struct {
        int index;
        const char *text;
    } labels[] = {
        // the five the slider shows
        {15, "600 samples"},
        {39, "275 ms"},
        {63, "1.1 seconds"},
        {87, "3.5 seconds"},
        {111, "16 seconds"},
        // where one form gives way to the next
        {1, "10 samples"},
        {35, "8000 samples"},
        {36, "200 ms"},
        {59, "950 ms"},
        {60, "1.0 seconds"},
        {93, "5.0 seconds"},
        {94, "5 seconds"},
        {98, "6 seconds"},
        {127, "1200 seconds"},
    };
    for (const auto &l : labels)
        EXPECT_EQ(duration_label(l.index), l.text) << "entry " << l.index;
}

// Seven index rows chosen for their edges: tick and hit lie on either side of 1000 ms, loop and
// talk are longer, bare has no metadata, broken has JSON that stops short, and pic has a valid
// duration but is an image.
class AudioOwner : public AudioOwnerFixture {
protected:
    void SetUp() override {
        AudioOwnerFixture::SetUp();
        add({{"tick.wav", "/u/s", "audiofile", nullptr, nullptr, "tick",
              nullptr, R"({"duration": 999.9, "format": "WAVE", "channels": 1})"},
             {"hit.wav", "/u/s", "audiofile", nullptr, nullptr, "hit",
              nullptr, R"({"duration": 1000, "format": "WAVE", "channels": 2})"},
             {"loop.aif", "/u/s", "audiofile", nullptr, nullptr, "loop",
              nullptr, R"({"duration": 4000, "format": "AIFF", "channels": 2})"},
             {"talk.aif", "/u/s", "audiofile", nullptr, nullptr, "talk",
              nullptr, R"({"duration": 600000, "format": "AIFF", "channels": 6})"},
             {"bare.wav", "/u/s", "audiofile", nullptr, nullptr, "bare"},
             {"broken.wav", "/u/s", "audiofile", nullptr, nullptr, "broken", nullptr, R"({"duration": )"},
             {"pic.png", "/u/s", "imagefile", nullptr, nullptr, "pic", nullptr, R"({"duration": 1})"}});
        // The rows must be in the index before this, since the base query is what hands their
        // metadata to the owner, and the filter later answers from that.
        run_base(owner);
    }
    // The two ranges are globals that outlive a test. Putting them back to 25 and 75 keeps
    // slider_at from changing where the next test's owner starts.
    void TearDown() override {
        qor::owners::g_audio_lorange = 25;
        qor::owners::g_audio_hirange = 75;
        AudioOwnerFixture::TearDown();
    }
    // A new owner starting from slider values chosen in another.
    void slider_at(qlong lower, qlong upper) {
        // The globals are set before the owner is made, because it takes its slider values from
        // them at the start. The new owner has an empty metadata table of its own, hence the
        // second run_base.
        qor::owners::g_audio_lorange = lower;
        qor::owners::g_audio_hirange = upper;
        owner = fresh_owner();
        run_base(owner);
    }
    // Searches with explicit bounds in ms, where a max of 0 means no upper bound. The dictionary
    // stays this method's to free, after found has finished with it.
    std::vector<std::string> within(double min, double max) {
        dictionary *extra = dictionary_new();
        dictionary_appendfloat(extra, gensym("minduration"), min);
        dictionary_appendfloat(extra, gensym("maxduration"), max);
        std::vector<std::string> rows = found(extra);
        object_free(extra);
        return rows;
    }
};

// The expected bounds fit a scale read from its far end: the upper handle gives the minimum and
// the lower one the maximum, each from entry 127 minus its value. Upper 75 gives entry 52, 600 ms;
// lower 0 gives entry 127, 1200000 ms. Both at 127 give entry 0 twice, and the zero maximum leaves
// the search open.
TEST_F(AudioOwner, TheSliderBoundsEveryQuery) {
    const struct {
        const char *what;
        qlong lower, upper;
        double min, max;
        std::vector<std::string> shown;
    } cases[] = {
        {"initial", 25, 75, 600, 8500, {"hit.wav|hit", "loop.aif|loop", "tick.wav|tick"}},
        {"both at the top: no bound", 127, 127, 0, 0,
         {"hit.wav|hit", "loop.aif|loop", "talk.aif|talk", "tick.wav|tick"}},
        {"both at the bottom: nothing is that long", 0, 0, 1200000, 1200000, {}},
        {"crossed handles: an empty range", 100, 20, 12000, 3500 * kSample, {}},
        {"past the scale: clamped", 127, 128, 0, 0,
         {"hit.wav|hit", "loop.aif|loop", "talk.aif|talk", "tick.wav|tick"}},
        {"upper end open", 0, 127, 0, 1200000,
         {"hit.wav|hit", "loop.aif|loop", "talk.aif|talk", "tick.wav|tick"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        slider_at(c.lower, c.upper);
        const auto [min, max] = bounds();
        EXPECT_DOUBLE_EQ(min, c.min);
        EXPECT_DOUBLE_EQ(max, c.max);
        // The bounds the owner reports go back in as the query's extra dictionary, so one case
        // covers both the slider's arithmetic and the filtering.
        EXPECT_EQ(within(min, max), c.shown);
    }
}

// Ranges include their minimum and exclude their maximum, and each later tab starts where the one
// before ends, so a file falls in one tab besides "All". For instance, tick at 999.9 ms is in the
// second tab, while talk at 600000 ms reaches the last, whose 0 maximum is open.
TEST_F(AudioOwner, TabsNameConsecutiveRanges) {
    dictionary *tabs = nullptr;
    method_of<void (*)(object *, dictionary **)>(owner, "filtertab")(owner, &tabs);
    EXPECT_EQ(qor::test::owners::tab_labels(tabs),
              (std::vector<std::string>{"All", "Impulses", "Hits", "Samples", "Loops", "Recordings"}));
    qlong n = 0;
    atom *av = nullptr;
    ASSERT_EQ(dictionary_getatoms(tabs, gensym("tabs"), &n, &av), QERR_NONE);
    const struct {
        double min, max;
        std::vector<std::string> shown;
    } ranges[] = {
        {0, 0, {"hit.wav|hit", "loop.aif|loop", "talk.aif|talk", "tick.wav|tick"}},
        {0, 1000, {"tick.wav|tick"}},
        {1000, 2000, {"hit.wav|hit"}}, // exactly 1,000 ms is a hit, not an impulse
        {2000, 3000, {}},
        {3000, 5000, {"loop.aif|loop"}},
        {5000, 0, {"talk.aif|talk"}},
    };
    // This has to stop the test on a mismatch, because n comes from the owner and is used below to
    // index ranges.
    ASSERT_EQ(n, qlong(std::size(ranges)));
    for (qlong i = 0; i < n; i++) {
        dictionary *tab = static_cast<dictionary *>(atom_getobj(av + i));
        // No tab expects -1, so a bound that was never filled in fails the comparison instead of
        // passing for 0.
        double min = -1, max = -1;
        dictionary_getfloat(tab, gensym("minduration"), &min);
        dictionary_getfloat(tab, gensym("maxduration"), &max);
        SCOPED_TRACE(i);
        EXPECT_EQ(min, ranges[i].min);
        EXPECT_EQ(max, ranges[i].max);
        // The tab's own dictionary as a query's extra one.
        EXPECT_EQ(found(tab), ranges[i].shown);
    }
    // Freed after the loop, which reads av and the tab dictionaries out of it and frees neither.
    object_free(tabs);
}

TEST_F(AudioOwner, OnlyRowsWithReadableMetadataAreShown) {
    EXPECT_EQ(found(nullptr), (std::vector<std::string>{"hit.wav|hit", "loop.aif|loop", "talk.aif|talk",
                                                        "tick.wav|tick"}))
        << "no metadata and unreadable metadata are passed over, with or without bounds";
    EXPECT_EQ(found(nullptr, "lo"), (std::vector<std::string>{"loop.aif|loop"}));
    // Metadata comes along with the result, a copy of the owner's.
    const categoryowner_statement *sql = nullptr;
    method_of<query_fn>(owner, "query")(owner, gensym("talk"), nullptr, &sql);
    // A row built by hand in the two-column shape the search query returns, file then name. The
    // arrays are writable because the filter takes char pointers that are not const.
    char file[] = "talk.aif", name[] = "talk";
    char *record[] = {file, name};
    const char *display = nullptr;
    char skip = 0;
    dictionary *meta = nullptr;
    symbol *kind = nullptr;
    method_of<filter_fn>(owner, "filter")(owner, 0, 2, record, nullptr, &display, &skip, &meta, &kind);
    // Stops the test if the row was skipped, since the lines below read from meta.
    ASSERT_EQ(skip, 0);
    qlong channels = 0;
    dictionary_getlong(meta, gensym("channels"), &channels);
    EXPECT_EQ(channels, 6);
    object_free(meta);
    method_of<filter_fn>(owner, "filter")(owner, 0, 2, record, nullptr, &display, &skip, &meta, &kind);
    EXPECT_EQ(skip, 0) << "the owner's own table still holds it";
    object_free(meta);
    // This ordering is why the expected lists run hit, loop, talk, tick and not in the order the
    // rows were added.
    EXPECT_NE(sql->text.find("ORDER BY _name"), std::string::npos);
    const categoryowner_statement *base = nullptr;
    // SetUp has already run the base query for this owner, so a second request leaves the pointer
    // null.
    method_of<basequery_fn>(owner, "basequery")(owner, 0, &base);
    EXPECT_EQ(base, nullptr) << "the base query runs once a run";
}

// One channel reads "Mono", two "Stereo", and other counts are written as a number. Missing values
// fall back to "Unknown", 0.0 seconds and 0 channels, whether a key or the whole metadata
// dictionary is absent. 1250 ms reads as 1.2 seconds.
TEST_F(AudioOwner, DetailsTexts) {
    const struct {
        const char *meta;
        const char *text;
    } cases[] = {
        {R"({"duration": 1250, "format": "WAVE", "channels": 1})",
         "Name: kick.wav<br/><br/>Format: WAVE<br/>Length: 1.2 seconds<br/>Mono"},
        {R"({"duration": 4000, "format": "AIFF", "channels": 2})",
         "Name: kick.wav<br/><br/>Format: AIFF<br/>Length: 4.0 seconds<br/>Stereo"},
        {R"({"duration": 61000, "format": "FL32", "channels": 6})",
         "Name: kick.wav<br/><br/>Format: FL32<br/>Length: 61.0 seconds<br/>6 Channels"},
        {R"({"duration": 500})", "Name: kick.wav<br/><br/>Format: Unknown<br/>Length: 0.5 seconds<br/>0 Channels"},
        {nullptr, "Name: kick.wav<br/><br/>Format: Unknown<br/>Length: 0.0 seconds<br/>0 Channels"},
    };
    for (const auto &c : cases) {
        dictionary *result = dictionary_new();
        dictionary_appendsym(result, gensym("filename"), gensym("kick.wav"));
        if (c.meta)
            dictionary_appenddictionary(result, gensym("metadata"), reinterpret_cast<object *>(dictionary_fromjson(c.meta)));
        const char *text = nullptr;
        // Starts at 1 so that the 0 checked below must have been written by makedetails. It means
        // the text stays the owner's and is not freed here.
        char mustfree = 1;
        method_of<details_fn>(owner, "makedetails")(owner, result, &text, &mustfree);
        EXPECT_STREQ(text, c.text);
        EXPECT_EQ(mustfree, 0);
        object_free(result);
    }
    dictionary *odd = dictionary_new();
    dictionary_appendsym(odd, gensym("filename"), gensym("a<b>.wav"));
    const char *text = nullptr;
    char mustfree = 0;
    method_of<details_fn>(owner, "makedetails")(owner, odd, &text, &mustfree);
    EXPECT_EQ(std::string(text).find("a<b>"), std::string::npos) << "the name is escaped for the markup";
    object_free(odd);
    EXPECT_EQ(object_attr_get(owner, gensym("detailsheight")), nullptr) << "no details pane";
    EXPECT_EQ(object_attr_getlong(owner, gensym("rowheight")), 22);
    EXPECT_EQ(object_attr_getchar(owner, gensym("multiselect")), 1);
    EXPECT_STREQ(object_attr_getsym(owner, gensym("kind"))->name, "audiofile");
}

} // namespace
} // namespace qor::test::audio

namespace qor::test::audio {
namespace {

struct Client {
    object ob;
    // A pointer to the test's own vector. The class is registered with just a size and no
    // constructor, so a vector held by value would never be constructed.
    std::vector<std::string> *heard;
};

TEST_F(AudioOwnerFixture, ABbbangTellsItsClientsWhenBanged) {
    // A static initialiser, so the class is registered once however often the test is repeated in
    // a run.
    static qorclass *client_class = [] {
        auto notify = [](Client *x, symbol *, symbol *msg, void *, void *) -> void * {
            x->heard->push_back(msg->name);
            return nullptr;
        };
        qorclass *k = class_new("audio_test_client", nullptr, nullptr, sizeof(Client), nullptr, 0);
        // The plus turns the lambda, which captures nothing, into the plain function pointer that
        // as_method needs.
        class_addmethod(k, as_method(+notify), "notify", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    object *b = static_cast<object *>(object_new(gensym("box"), gensym("bbbang")));
    ASSERT_NE(b, nullptr) << "registered with the audio owner";
    std::vector<std::string> heard;
    auto *c = static_cast<Client *>(object_alloc(client_class));
    // Set before attaching, because notify writes through this pointer as soon as a message
    // arrives.
    c->heard = &heard;
    object_attach_byptr_register(c, b, gensym("box"));
    object_method(b, gensym("bang"));
    // Comparing the whole list also shows that attaching sent nothing and that one bang gives one
    // message.
    EXPECT_EQ(heard, (std::vector<std::string>{"bbbang"}));
    // Detached before either is freed, so nothing sent while b goes away can reach c.
    object_detach_byptr(c, b);
    object_free(b);
    object_free(c);
}

} // namespace
} // namespace qor::test::audio
