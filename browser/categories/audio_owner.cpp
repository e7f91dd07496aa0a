/*
** browser/categories/audio_owner.cpp
** The audio owner. Every query is bounded by the range slider beside the
** results (the tabs only name ranges): a slider value v stands for the
** duration of map entry 127 - v, so the top is the short end. Playing
** follows idle -> playing -> paused -> playing, or back to idle at the
** file's end; opening another file while one is loaded marks the change
** as a switch, so that the replaced file's end report leaves the new one
** current.
*/
#include "browser/categories/audio_owner.h"
#include "browser/categories/audio/preview_player.h"
#include "browser/categories/bbbang.h"

#include "browser/owners/category_registry.h"
#include "browser/owners/owner_conditions.h"
#include "browser/owners/owner_family.h"

#include "objects/widgets/play_circle_component.h"

#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/attr.h"
#include "qor/boxtext.h"
#include "qor/colors.h"
#include "qor/dictionary.h"
#include "qor/jbox.h"
#include "qor/locatefile.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/preferences.h"
#include "qor/qelem.h"
#include "qor/registry.h"
#include "qor/sndfile.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/translation.h"

#include "patcher/editing/patcher_editing.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace qor::owners {

namespace {

// Serves the browser's audio category: it loads file metadata in a first pass, builds the search
// query, narrows its rows by length and plays one file at a time from the row buttons. basequery,
// baseresult and finalize fill metadata_, which filter then looks up for each row, while
// ouc_dictionary turns the slider's range into the bounds that filter applies. Buttons act through
// resume and pause; the player answers through heard_position and heard_end, which queue
// update_button to redraw the button in use. The slider's last range and the built-in option are
// globals that the owners share.
constexpr double kSample = 1000.0 / 44100.0; // ms

} // namespace

// Turns a count of samples into milliseconds: S(8000) is about 181.4, so the sample steps end just
// below the 200 ms that entry 36 holds.
#define S(n) ((n) * kSample)
// Positions matter as much as values here: duration_label picks its unit by index, kLabelEntries
// names entries by index, and the slider arithmetic subtracts from 127. An entry put in the middle
// would shift all three.
const double kDurationMap[kDurationSteps] = {
    // 0 .. 35: samples at 44,100 Hz
    S(0), S(10), S(20), S(30), S(40), S(60), S(60), S(70), S(80), S(90), S(100), S(200), S(300),
    S(400), S(500), S(600), S(700), S(800), S(900), S(1000), S(1200), S(1400), S(1600), S(1800),
    S(2000), S(2500), S(3000), S(3500), S(4000), S(4500), S(5000), S(5500), S(6000), S(6500),
    S(7000), S(8000),
    // 36 .. 52
    200, 225, 250, 275, 300, 325, 350, 375, 400, 425, 450, 475, 500, 525, 550, 575, 600,
    // 53 .. 70
    650, 700, 750, 800, 850, 900, 950, 1000, 1050, 1100, 1150, 1200, 1250, 1300, 1350, 1400, 1450,
    1500,
    // 71 .. 85
    1600, 1700, 1800, 1900, 2000, 2100, 2200, 2300, 2400, 2500, 2600, 2700, 2800, 2900, 3000,
    // 86 .. 97
    3250, 3500, 3750, 4000, 4250, 4500, 4750, 5000, 5250, 5500, 5750, 6000,
    // 98 .. 105
    6500, 7000, 7500, 8000, 8500, 9000, 9500, 10000,
    // 106 .. 115
    11000, 12000, 13000, 14000, 15000, 16000, 17000, 18000, 19000, 20000,
    // 116 .. 127
    25000, 30000, 35000, 40000, 50000, 60000, 70000, 80000, 90000, 300000, 600000, 1200000,
    // 128: no bound
    4503599627370496.0};
#undef S

qlong g_audio_lorange = 25, g_audio_hirange = 75;

// The index picks the unit for samples and milliseconds, and the value picks the form of the
// seconds. Entry 15 holds S(600), about 13.6 ms, and times 44.1 that reads "600 samples" again;
// entry 39 reads "275 ms", entry 87 "3.5 seconds" and entry 111 "16 seconds". An index outside the
// map is clamped first.
std::string duration_label(int i) {
    i = std::clamp(i, 0, kDurationSteps - 1);
    const double d = kDurationMap[i];
    char text[64];
    if (i <= 35) // the small fraction keeps a whole count of samples whole
        std::snprintf(text, sizeof text, "%d samples", int(d * 44.1 + 1e-6));
    else if (i <= 59)
        std::snprintf(text, sizeof text, "%d ms", int(d));
    else if (d / 1000 > 5)
        std::snprintf(text, sizeof text, "%d seconds", int(d / 1000));
    else
        std::snprintf(text, sizeof text, "%.1f seconds", d / 1000);
    return text;
}

namespace {

using owners::Owner;
using owners::OwnerObject;

char g_audio_factorycontent = 1; // the preference "audiobrowser_factorycontent"

struct DurationTab {
    const char *label;
    double min, max;
};
// A max of 0 means no upper bound, as in "Recordings", and 0 for both, as in "All", switches the
// length test in filter off.
constexpr DurationTab kTabs[] = {{"All", 0, 0},          {"Impulses", 0, 1000}, {"Hits", 1000, 2000},
                                 {"Samples", 2000, 3000}, {"Loops", 3000, 5000}, {"Recordings", 5000, 0}};
// Map entries that get a label beside the slider, 24 steps apart. There must be as many as labels_
// has places, since filtertab_layout walks both with one index.
constexpr int kLabelEntries[] = {15, 39, 63, 87, 111};

// Clamped, so an index the slider arithmetic takes out of range reads the nearest end of the map
// and not memory beside it.
double duration_at(qlong index) { return kDurationMap[std::clamp<qlong>(index, 0, kDurationSteps - 1)]; }

// A missing dictionary or key reads as 0, which filter takes for "no bound", so a query without
// length limits needs no special case.
double extra_number(dictionary *extra, const char *key) {
    atom a;
    if (!extra || dictionary_getatom(extra, gensym(key), &a) != QERR_NONE)
        return 0;
    return atom_getfloat(&a);
}

// The sampling rate of the audio engine, 0 when there is none to ask.
double engine_rate() {
    // The engine is found through the object bound to the symbol "dsp"; asking for the method
    // first covers an object there that has no "getsr".
    object *dsp = gensym("dsp")->thing;
    if (!dsp || !object_getmethod(dsp, gensym("getsr")))
        return 0;
    // The untyped call returns a pointer-sized value, so the rate comes back as a whole number and
    // is read as an integer before it becomes a double.
    return double(reinterpret_cast<qlong>(object_method(dsp, gensym("getsr"))));
}

class AudioOwner : public Owner {
public:
    // Starts from the range last chosen in any owner. update_button is static, so its address is a
    // plain function pointer, and the queue element hands it this owner as its argument.
    explicit AudioOwner(OwnerObject *) : lower_(g_audio_lorange), upper_(g_audio_hirange) {
        button_q_ = qelem_new(this, reinterpret_cast<qelemfn>(&AudioOwner::update_button));
    }
    // The order counts: the player's callbacks capture this owner and set button_q_, so the player
    // must be gone before the queue element is freed. The metadata dictionaries belong to the
    // owner and are freed last.
    ~AudioOwner() override {
        drop_slider();
        player_.reset();
        qelem_free(button_q_);
        for (auto &[name, meta] : metadata_)
            object_free(meta);
    }

    // Only index 0 has a statement, and only until finalize has run; otherwise the null left in
    // sql says there is nothing to ask. The text is kept in base_sql_ because the caller receives
    // a pointer to it.
    void basequery(qlong index, const categoryowner_statement **sql) override {
        *sql = nullptr;
        if (index != 0 || base_done_)
            return;
        base_sql_.clear();
        base_sql_ += "SELECT _filename, _path, _meta FROM _things WHERE _status = '' AND _kind IS 'audiofile'";
        *sql = &base_sql_;
    }
    // Reads the columns in the order basequery selects them: the file name in record[0] and the
    // serialized metadata in record[2]. A row lacking either is passed over, and filter later
    // hides that file for want of an entry.
    void baseresult(qlong, qlong row, qlong fields, char **record) override {
        if (fields < 3 || !record[0] || !record[2])
            return;
        if (row == 0)
            metadata_.reserve(4096); // rehashing a growing table cost the first showing a fifth of its time
        dictionary *meta = dictionary_new();
        if (dictionary_deserializeblob(meta, qlong(std::strlen(record[2])), record[2]) != QERR_NONE) {
            object_free(meta); // unreadable metadata: the file is not listed
            return;
        }
        // Symbols are unique per text, so the pointer serves as the key. A second row with the
        // same file name replaces the first, whose dictionary is freed here or it would leak.
        dictionary *&slot = metadata_[gensym(record[0])];
        if (slot)
            object_free(slot);
        slot = meta;
    }
    void finalize() override { base_done_ = true; }

    // Hands out one dictionary per tab, with its label and both bounds, and makes the first tab,
    // "All", the default.
    void filtertab(dictionary **tabs) override {
        atomarray *list = atomarray_new(0, nullptr);
        atomarray_flags(list, ATOMARRAY_OWNS_OBJECTS);
        for (const DurationTab &t : kTabs) {
            dictionary *d = dictionary_new();
            dictionary_appendsym(d, gensym("label"), gensym(t.label));
            dictionary_appendfloat(d, gensym("minduration"), t.min);
            dictionary_appendfloat(d, gensym("maxduration"), t.max);
            atom a;
            atom_setobj(&a, d);
            atomarray_appendatom(list, &a);
        }
        *tabs = dictionary_new();
        dictionary_appendatomarray(*tabs, gensym("tabs"), reinterpret_cast<object *>(list));
        dictionary_appendlong(*tabs, gensym("defaultvalue"), 0);
    }
    // The slider runs against the map, so the upper value gives the shorter bound. With the
    // starting range of 25 to 75, the minimum is entry 52, 600 ms, and the maximum is entry 102,
    // 8,500 ms.
    void ouc_dictionary(qlong, qlong, dictionary **extra) override {
        *extra = dictionary_new();
        dictionary_appendfloat(*extra, gensym("minduration"), duration_at(127 - upper_));
        dictionary_appendfloat(*extra, gensym("maxduration"), duration_at(127 - lower_));
    }
    // Length is not part of the statement: it sits inside the serialized metadata, so filter tests
    // it row by row. filter also relies on the column order here, file name first and display name
    // second.
    void query(symbol *text, dictionary *, const categoryowner_statement **sql) override {
        categoryowner_statement condition;
        categoryowner_setfiltercondition(condition, "_filename", text, 0);
        std::string factory;
        categoryowner_setfactorycontentcondition(factory, option_.include);
        query_sql_.clear();
        query_sql_ += "SELECT _filename, _name FROM _things WHERE _status = '' AND _kind IS 'audiofile' ";
        query_sql_ += condition;
        query_sql_ += " " + factory + " ORDER BY _name";
        *sql = &query_sql_;
    }
    // Sets skip for a row that has no loaded metadata or whose length is out of bounds; otherwise
    // it fills in name, kind and metadata. The name points into display_, so it holds only until
    // the next row that passes.
    void filter(qlong, qlong fields, char **record, dictionary *extra, const char **name, char *skip,
                dictionary **metadata, symbol **kind) override {
        const auto found = fields > 0 && record[0] ? metadata_.find(gensym(record[0])) : metadata_.end();
        if (found == metadata_.end()) {
            *skip = 1;
            return;
        }
        const double min = extra_number(extra, "minduration"), max = extra_number(extra, "maxduration");
        if (min != 0 || max != 0) {
            double duration = 0;
            dictionary_getfloat(found->second, gensym("duration"), &duration);
            // The minimum is included and the maximum is not: with 600 and 8,500, a file of
            // exactly 600 ms stays and one of exactly 8,500 ms goes. Neighbouring tab ranges
            // therefore share no file.
            if (duration < min || (max != 0 && duration >= max)) {
                *skip = 1;
                return;
            }
        }
        display_ = fields > 1 && record[1] ? record[1] : record[0];
        *name = display_.c_str();
        *kind = gensym("audiofile");
        *metadata = dictionary_clone(found->second);
    }
    // Without metadata the text still comes out whole, with an unknown format, 0.0 seconds and 0
    // channels. It lives in details_ and mustfree is 0, so the caller must not free it, and the
    // next call overwrites it.
    void makedetails(dictionary *result, const char **text, char *mustfree) override {
        dictionary *meta = owners::result_metadata(result);
        const char *format = owners::entry_text(meta, "format");
        double duration = 0;
        qlong channels = 0;
        if (meta) {
            dictionary_getfloat(meta, gensym("duration"), &duration);
            dictionary_getlong(meta, gensym("channels"), &channels);
        }
        char line[512];
        details_ = gensym_tr("Name: ")->name + owners::markup_text(owners::result_filename(result)) + "<br/><br/>";
        std::snprintf(line, sizeof line, gensym_tr("Format: %s<br/>")->name,
                      format && *format ? owners::markup_text(format).c_str() : gensym_tr("Unknown")->name);
        details_ += line;
        std::snprintf(line, sizeof line, gensym_tr("Length: %.1f seconds<br/>")->name, duration / 1000);
        details_ += line;
        if (channels == 1)
            details_ += gensym_tr("Mono")->name;
        else if (channels == 2)
            details_ += gensym_tr("Stereo")->name;
        else {
            std::snprintf(line, sizeof line, gensym_tr("%d Channels")->name, int(channels));
            details_ += line;
        }
        *text = details_.c_str();
        *mustfree = 0;
    }

    void option_layout(object *window, object *patcher, object *, qrect *area) override {
        option_.layout(&self->ob, window, patcher, area);
    }
    // The first call with an area and a patcher builds the slider and its labels; later calls only
    // move the slider. The browser window is stored before any early return, because notify needs
    // it to start a query.
    void filtertab_layout(object *window, object *patcher, qrect *area) {
        option_.browser = window;
        if (!area)
            return;
        if (slider_) {
            qrect r{area->x, area->y, 30, area->height};
            jbox_set_patching_rect(slider_, &r);
            return;
        }
        if (!patcher)
            return;
        slider_patcher_ = patcher;
        slider_ = newobject_sprintf(patcher,
                                    "@qorclass rslider @patching_rect %.2f %.2f %.2f %.2f @bgcolor 0 0 0 0 "
                                    "@fgcolor 0.596 0.62 0.33 1.",
                                    area->x, area->y, 30.0, area->height);
        if (slider_) {
            jcolor_linkcolor(slider_, gensym("toolbar_enabled_off"), gensym("bordercolor"));
            // The range is set before the owner attaches to the slider, so a notice of this first
            // setting cannot reach notify and start a query.
            atom range[2];
            atom_setlong(range, lower_);
            atom_setlong(range + 1, upper_);
            object_method_typed(slider_, gensym("set"), 2, range, nullptr);
            object_attach_byptr_register(&self->ob, slider_, gensym("nobox"));
        }
        symbol *font = preferences_getsystemfontname();
        for (size_t n = 0; n < labels_.size(); n++) {
            const int i = kLabelEntries[n];
            // Entry i is centred i/127 of the way down, next to the slider value 127 - i that
            // selects it. In an area 508 high, entry 15 lies 60 below the top, and the box, 20
            // high, starts at 50.
            object *label = newobject_sprintf(patcher, "@qorclass comment @patching_rect %.2f %.2f %.2f %.2f @fontsize 11",
                                              area->x + 32, area->y + i / 127.0 * area->height - 10,
                                              area->width - 32, 20.0);
            labels_[n] = label;
            if (!label)
                continue;
            if (font)
                object_attr_setsym(label, gensym("fontname"), font);
            atom text;
            atom_setsym(&text, gensym(duration_label(i).c_str()));
            object_method_typed(label, gensym("set"), 1, &text, nullptr);
            jcolor_linkcolor(label, gensym("patcherbrowser_results_textcolor"), gensym("textcolor"));
            object_attach_byptr_register(&self->ob, label, gensym("nobox"));
        }
    }

    // Hears the boxes that filtertab_layout attached to. A "free" notice clears the stored
    // pointer, so that a box deleted from outside is not deleted again; a "modified" notice from
    // the slider or the option makes the browser query again.
    void notify(symbol *, symbol *msg, object *sender, void *) override {
        if (msg == gensym("free")) {
            if (!option_.forget(sender))
                forget(sender);
            return;
        }
        if (msg != gensym("modified"))
            return;
        if (sender && sender == slider_) {
            qlong argc = 0;
            atom *argv = nullptr;
            // Both values must have arrived before the range changes, so a failed read keeps the
            // old one. The globals follow, so that the next owner opens with this range.
            if (object_getvalueof(slider_, &argc, &argv) == QERR_NONE && argc >= 2) {
                lower_ = atom_getlong(argv);
                upper_ = atom_getlong(argv + 1);
                g_audio_lorange = lower_;
                g_audio_hirange = upper_;
            }
            sysmem_freeptr(argv);
            if (option_.browser)
                object_method(option_.browser, gensym("initquery"));
            return;
        }
        if (option_.modified(sender) && option_.browser)
            object_method(option_.browser, gensym("sendquery"));
    }

    // One player serves all the rows and is made with the first button. The owner keeps no pointer
    // to the new component; it learns of a button when resume passes it in.
    void createpreviewcomponent(object *, void **component) override {
        if (!player_)
            player_ = std::make_unique<PreviewPlayer>([this](double ms) { heard_position(ms); },
                                                      [this] { heard_end(); });
        *component = new PlayCircleComponent(&self->ob);
    }

    // Starts or continues a file for a row's button. The file already current goes on from where
    // it stood, or from the beginning if no position has been reported; another file is located,
    // opened and started. heard_end clears current_, so playing a finished file again takes the
    // opening path.
    void resume(symbol *file, PlayCircleComponent *button) {
        switching_ = false;
        if (!player_ || !file)
            return;
        if (file == current_ && current_->name[0]) {
            if (position_ != 0)
                player_->resume();
            else
                player_->start();
            return;
        }
        // Needed for each newly opened file, because close turns the output off but keeps the
        // player.
        player_->output(true);
        // Must be set before open, which makes the replaced file report its end. That report
        // arrives later through the queue, when current_ already names the new file, and heard_end
        // would clear it without this mark.
        if (current_->name[0])
            switching_ = true;
        current_ = file;
        std::string full;
        if (!locate(file->name, full) || !player_->open(full)) {
            object_error(&self->ob, "can't play %s", file->name);
            // Nothing stays loaded that could report an end later and
            // clear the next file.
            player_->unload();
            current_ = gensym("");
            switching_ = false;
        } else {
            player_->start();
            read_length(file->name);
        }
        position_ = 0;
        // The button of the file played before goes back to its idle look. button_ turns null by
        // itself when its component is deleted, so a row that has gone needs no care here.
        if (button_ && button_.getComponent() != button)
            button_->reset();
        button_ = button;
        if (!current_->name[0])
            qelem_set(button_q_);
    }
    void pause() {
        if (player_)
            player_->pause();
    }

    // Returns to idle but keeps the player for the next showing. unload reports no end, so no late
    // report can touch a file opened afterwards.
    void close() override {
        if (player_) {
            player_->pause();
            player_->output(false);
            player_->unload(); // the file is forgotten: so is its end
        }
        drop_slider();
        option_.drop();
        current_ = gensym("");
        position_ = 0;
        button_ = nullptr;
    }

    PreviewPlayer *player() { return player_.get(); }

private:
    // Turns an indexed name into the full path the player needs. The lookup takes a writable
    // buffer, hence the copy; full is left alone on failure.
    static bool locate(const char *name, std::string &full) {
        char found[PATH_CHARS_MAX];
        std::snprintf(found, sizeof found, "%s", name);
        int16_t path = 0;
        uint32_t type = 0;
        if (locatefile_extended(found, &path, &type, nullptr, 0) != QERR_NONE)
            return false;
        char absolute[PATH_CHARS_MAX];
        if (path_toabsolutesystempath(path, found, absolute) != QERR_NONE)
            return false;
        full = absolute;
        return true;
    }
    // The file's length in milliseconds, at the engine's rate when there is
    // one and else at the file's own: a 48 kHz file's ring would otherwise
    // run ahead. Kept as it was when the header cannot be read.
    void read_length(const char *name) {
        char found[PATH_CHARS_MAX];
        std::snprintf(found, sizeof found, "%s", name);
        int16_t path = 0;
        uint32_t type = 0;
        if (locatefile_extended(found, &path, &type, nullptr, 0) != QERR_NONE)
            return;
        // Zeroed, so that inst and mark hold defined pointers when both are freed, which happens
        // ahead of the error test to cover either way out.
        t_sndfileinfo info = {};
        const qerr err = sndfile_info(found, path, 0, &info);
        sysmem_freeptr(info.inst);
        sysmem_freeptr(info.mark);
        if (err != QERR_NONE)
            return;
        double rate = engine_rate();
        if (rate <= 0)
            rate = info.samplerate;
        // A file of 96,000 frames lasts 2,000 ms at 48,000 Hz, but about 2,177 ms when the engine
        // runs at 44,100.
        if (rate > 0)
            length_ = double(info.frames) * 1000.0 / rate;
    }

    void heard_position(double ms) {
        if (ms == position_)
            return;
        position_ = ms;
        qelem_set(button_q_);
    }
    // An end with no switch pending means the current file finished, so the owner goes idle.
    // During a switch it belongs to the replaced file and only uses up the mark.
    void heard_end() {
        if (!switching_)
            current_ = gensym("");
        switching_ = false;
        qelem_set(button_q_);
    }
    // Runs from the queue and draws what the callbacks stored: 500 ms of a 2,000 ms file gives
    // 0.25, and an unknown length gives 0. The reset comes after the progress, so an idle owner's
    // button ends up idle.
    static void update_button(AudioOwner *x) {
        PlayCircleComponent *button = x->button_.getComponent();
        if (!button)
            return;
        x->switching_ = false;
        button->setProgress(x->length_ > 0 ? x->position_ / x->length_ : 0);
        if (!x->current_->name[0])
            button->reset();
    }

    void forget(object *sender) {
        if (sender && sender == slider_)
            slider_ = nullptr;
        for (object *&label : labels_)
            if (sender && label == sender)
                label = nullptr;
    }
    // Deletes the slider and labels through their patcher. slider_patcher_ is cleared last because
    // each deletion still needs it, and afterwards filtertab_layout can build everything anew.
    void drop_slider() {
        auto drop = [this](object *&box) {
            if (!box)
                return;
            object *b = box;
            box = nullptr; // the "free" notice that follows finds nothing
            if (slider_patcher_)
                jpatcher_deleteobj(slider_patcher_, b);
            else
                object_free(b);
        };
        drop(slider_);
        for (object *&label : labels_)
            drop(label);
        slider_patcher_ = nullptr;
    }

    bool base_done_ = false;
    bool switching_ = false;
    qlong lower_, upper_;
    std::unordered_map<symbol *, dictionary *> metadata_;
    owners::BuiltInOption option_{"audiobrowser_factorycontent", &g_audio_factorycontent};

    object *slider_patcher_ = nullptr;
    object *slider_ = nullptr;
    std::array<object *, 5> labels_{};

    std::unique_ptr<PreviewPlayer> player_;
    symbol *current_ = gensym("");
    double position_ = 0, length_ = 0;
    juce::Component::SafePointer<PlayCircleComponent> button_;
    qelem *button_q_ = nullptr;
};

// The cast holds because kAudioKind gives each object of this class an AudioOwner as its impl;
// audio_owner_player checks the class name before it comes here.
AudioOwner *audio(OwnerObject *x) { return static_cast<AudioOwner *>(x->impl); }

void m_filtertab_layout(OwnerObject *x, object *w, object *p, object *, qrect *r) {
    audio(x)->filtertab_layout(w, p, r);
}
void m_resume(OwnerObject *x, symbol *file, PlayCircleComponent *button) { audio(x)->resume(file, button); }
void m_pause(OwnerObject *x) { audio(x)->pause(); }

const owners::OwnerClassKind kAudioKind{
    "audio_categoryowner", owners::kAllButResultsClass & ~owners::kDetailsHeight,
    owners::kNotify | owners::kClose | owners::kOptionLayout,
    [](OwnerObject *x, symbol *, symbol *) -> Owner * { return new AudioOwner(x); },
    22, 0, "Audio", "audio files", "kind:audio factory:true", "audiofile", "", 1};

object *construct_audio_owner(symbol *key, symbol *name_space) {
    return owners::owner_new(kAudioKind.classname, key, name_space);
}

} // namespace

void audio_categoryowner_initclass() {
    static std::once_flag once;
    std::call_once(once, [] {
        owners::BuiltInOption::define("audiobrowser_factorycontent", "Audio Browser Built-in Content",
                                      &g_audio_factorycontent);
        qorclass *c = owners::owner_class_make(kAudioKind);
        if (!c)
            return;
        // These three take raw C arguments, not atoms, so callers must pass exactly the types of
        // the m_ functions.
        class_addmethod(c, as_method(m_filtertab_layout), "filtertab_layout", ATOM_CANT, 0);
        class_addmethod(c, as_method(m_resume), "resume", ATOM_CANT, 0);
        class_addmethod(c, as_method(m_pause), "pause", ATOM_CANT, 0);
        bbbang_initclass();
        // Reached only when the class was made. After a failure the category stays unregistered,
        // and call_once does not try again.
        categoryowner_register(gensym("browser_audio"), construct_audio_owner);
    });
}

PreviewPlayer *audio_owner_player(object *owner) {
    if (!owner || object_classname(owner) != gensym("audio_categoryowner"))
        return nullptr;
    return audio(reinterpret_cast<OwnerObject *>(owner))->player();
}

} // namespace qor::owners
