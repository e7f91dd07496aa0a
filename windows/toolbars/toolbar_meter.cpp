/*
** windows/toolbars/toolbar_meter.cpp
** The level meter with its gain slider ("toolbarmeterslider") and the
** audio on/off button ("toolbaraudiopower").
*/
#include "windows/toolbars/toolbar_meter.h"

#include "windows/toolbars/patcher_toolbar_item_component.h"

#include "core/classes/class_record.h"
#include "graphics/svg/drawable_remapper.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/patcherview.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Shows the output level with a gain slider drawn over it, and an audio on/off button. Both find
// the patcher's mixer owner through toolbar_mixer_owner, and do so late and repeatedly, as it may
// not exist when the control is made. Levels are polled by a timer, while gain and audio state
// arrive as notifications. Slider positions and levels share one 0..127 scale, converted by the
// toolbarmeter functions near the end, on which 100 stands for a gain of 1.
constexpr double k = 4.816783015053441;

symbol *sym(const char *s) { return gensym(s); }

// Local if either the top patcher isolates its audio or the owner is exclusive to a patcher; null
// for both arguments gives false.
bool is_local(object *view, object *owner) {
    object *patcher = view ? patcherview_get_patcher(view) : nullptr;
    object *top = patcher ? jpatcher_get_toppatcher(patcher) : nullptr;
    return (top && object_attr_getlong(top, sym("isolateaudio"))) ||
           (owner && object_attr_getlong(owner, sym("exclusivepatcher")));
}

juce::Colour audio_colour(bool local) { return qor::toolbar_theme_colour(local ? "local_audiocolor" : "audiocolor"); }

// ---- the level meter and gain slider ----

struct t_toolbarmeterslider {
    t_toolbaritemobject common;
    // Borrowed: it is neither attached to nor freed here, unlike the three objects below, which
    // meter_setup makes and meter_free releases.
    object *owner;
    object *mixer;
    object *gaincontrol;
    object *meter;
};

qorclass *s_meter = nullptr;

// Can be called again at any time: each part is made only while it is still null, so whatever
// failed earlier is retried. Without an owner nothing is made.
void meter_setup(t_toolbarmeterslider *x) {
    if (!x->owner)
        x->owner = toolbar_mixer_owner(x->common.button->getActivePatcherview());
    if (!x->owner)
        return;
    symbol *unique = object_attr_getsym(x->owner, sym("uniquename"));
    if (!unique)
        unique = sym("");
    if (!x->mixer)
        x->mixer = static_cast<object *>(object_new(sym("nobox"), sym("mixer_global")));
    if (!x->mixer)
        return;
    if (!x->gaincontrol) {
        char name[512];
        // An owner named "main" gives "main.OutputGain". The name is cut to fit the buffer if it
        // is too long.
        std::snprintf(name, sizeof name, "%s.OutputGain", unique->name);
        atom arg;
        atom_setsym(&arg, sym(name));
        x->gaincontrol = static_cast<object *>(object_new_typed(sym("nobox"), sym("mixer_gaincontrol"), 1, &arg));
        if (x->gaincontrol) {
            atom a[5];
            atom_setsym(a, unique);
            atom_setsym(a + 1, sym("audiooutput"));
            atom_setsym(a + 2, sym("Output"));
            atom_setsym(a + 3, sym("gaincontrol"));
            atom_setsym(a + 4, sym(name));
            // Announces the new gain control to the mixer under the owner's name; the last atom
            // repeats the name it was created with.
            object_method_typed(x->mixer, sym("patcher"), 5, a, nullptr);
            // The attachment is what brings changes of gain to meter_notify, and so to the slider.
            object_attach_byptr_register(x, x->gaincontrol, sym("nobox"));
        }
    }
    if (!x->meter) {
        x->meter = static_cast<object *>(object_new(sym("nobox"), sym("mixer_audiometer")));
        if (x->meter) {
            atom a[3];
            atom_setsym(a, unique);
            atom_setsym(a + 1, sym("audiooutput"));
            atom_setsym(a + 2, sym("Output"));
            object_method_typed(x->meter, sym("patcher"), 3, a, nullptr);
        }
    }
}

double meter_gain(t_toolbarmeterslider *x) {
    return x->gaincontrol ? object_attr_getfloat(x->gaincontrol, sym("gain")) : 0.0;
}

class ToolbarMeterSliderComponent : public ToolbarControlComponent, private juce::Timer {
public:
    ToolbarMeterSliderComponent(t_toolbarmeterslider *x)
        : ToolbarControlComponent(x->common.button, &x->common.ob, x->common.control), x_(x) {}
    ~ToolbarMeterSliderComponent() override { stopTimer(); }

    // The mask keeps any channel number inside the two-element array.
    int getLevel(int channel) const { return levels_[channel & 1]; }
    // Follows a gain changed elsewhere. It calls setValue and not setGainPosition, so the gain is
    // not written back in answer to its own notification.
    void moveSlider() {
        meter_setup(x_);
        setValue(int(toolbarmeter_position(meter_gain(x_))));
    }
    // Replaces the base version, so it repaints itself. The timer starts here and reads the meter
    // about 30 times a second.
    void enablementChanged() override {
        moveSlider();
        startTimer(33);
        repaint();
    }
    // A meter made in an active window is enabled from the start and never
    // hears of an enabling: it starts once it is put in its button.
    void parentHierarchyChanged() override {
        // The hierarchy can change more than once; the timer test lets only the first change start
        // the meter.
        if (getParentComponent() && isEnabled() && !isTimerRunning())
            enablementChanged();
    }
    // Repaints only when a whole-number level has changed, which keeps a steady signal from
    // redrawing at each tick.
    void readLevels() {
        if (!x_->meter)
            return;
        qlong argc = 0;
        atom *argv = nullptr;
        object_attr_getvalueof(x_->meter, sym("peakvalue"), &argc, &argv);
        for (int ch = 0; ch < 2; ch++) {
            // A channel without a value counts as silence: -200 dB comes to about 0.84 on the
            // scale and is cut to level 0.
            const double db = ch < argc ? atom_getfloat(argv + ch) : -200.0;
            const int level = toolbarmeter_level(db);
            if (level != levels_[ch]) {
                levels_[ch] = level;
                repaint();
            }
        }
        // The value call hands over an array that the caller must free.
        if (argv)
            sysmem_freeptr(argv);
    }
    void timerCallback() override { readLevels(); }

    void mouseDown(const juce::MouseEvent &e) override {
        if (checkEditClick(e) || !isEnabled())
            return;
        // A double click or an alt click resets the slider to position 100, a gain of exactly 1.
        if (e.getNumberOfClicks() > 1 || e.mods.isAltDown())
            setGainPosition(100);
        else
            follow(e);
    }
    void mouseDrag(const juce::MouseEvent &e) override {
        if (!checkEditClick(e) && isEnabled())
            follow(e);
    }
    void mouseUp(const juce::MouseEvent &e) override {
        // The release after a reset is left out, as follow would move the slider from 100 to the
        // mouse position.
        if (!checkEditClick(e) && isEnabled() && e.getNumberOfClicks() < 2 && !e.mods.isAltDown())
            follow(e);
    }

    void paint(juce::Graphics &g) override {
        // The height is rounded down to whole rows of 4 pixels, so 30 gives 28.
        const int h = getHeight(), hb = (h / 4) * 4;
        // Left edges of the two bars, each 7 pixels wide: a width of 40 gives 11 and 22, which
        // leaves 4 pixels between them.
        const int xs[2] = {int(getWidth() / 2.0 - 9), int(getWidth() / 2.0 + 2)};
        juce::Colour base = audio_colour(is_local(getActivePatcherview(), x_->owner));
        juce::Colour bright = base.brighter(0.65f);
        // Disabled bars keep their light and dark parts but lose their hue.
        if (!isEnabled()) {
            base = base.withSaturation(0).darker(0.4f);
            bright = bright.withSaturation(0).darker(0.4f);
        }
        for (int c = 0; c < 2; c++) {
            g.setColour(getDisabledColor());
            g.fillRect(xs[c], 0, 7, hb);
            for (const MeterSegment &s : toolbarmeter_segments(hb, levels_[c])) {
                if (s.line) {
                    g.setColour(getBackgroundColor());
                    // Draws the gap in the pixel row just above the segment, which
                    // toolbarmeter_segments has left free.
                    g.fillRect(xs[c], s.top - 1, 7, 1);
                }
                if (s.lit) {
                    g.setColour(s.bright ? bright : base);
                    g.fillRect(xs[c], s.top, 7, s.height);
                }
            }
        }
        // Without a mixer owner there is no gain to set, so the knob is not drawn.
        if (x_->owner) {
            juce::Colour on, off;
            getEnabledColors(on, off);
            const int kx = int(getWidth() / 2.0);
            // The knob's centre runs from 8 at value 127 to h - 8 at value 0, the same range
            // follow accepts. With h of 30, value 100 gives 10.97, cut to 10.
            const int ky = int((h - 16) / 127.0 * (127 - getValue()) + 8);
            g.setColour(juce::Colours::black.withAlpha(0.2f));
            // The shadow is drawn first and 2 pixels further right and down, so the knob covers
            // most of it.
            g.fillEllipse(float(kx - 3), float(ky - 3), 10, 10);
            g.setColour(off);
            g.fillEllipse(float(kx - 5), float(ky - 5), 10, 10);
        }
    }

private:
    void follow(const juce::MouseEvent &e) {
        const int h = getHeight();
        // At 16 the division below would be by zero, and under 16 the clamp's lower limit would
        // exceed its upper one.
        if (h <= 16)
            return;
        const int y = std::clamp(e.y, 8, h - 8);
        // Turns the mouse height into a position, the top being 127. With h of 30 and y of 15 it
        // is (14 - 7) / 14 * 127 = 63.5, cut to 63.
        setGainPosition(int(double((h - 16) - (y - 8)) / double(h - 16) * 127.0));
    }
    void setGainPosition(int position) {
        setValue(position);
        if (x_->gaincontrol)
            object_attr_setfloat(x_->gaincontrol, sym("gain"), toolbarmeter_gain(getValue()));
    }

    t_toolbarmeterslider *x_;
    int levels_[2] = {0, 0};
};

// The mixer objects are not made here but at the first moveSlider, so the record starts with nulls
// that meter_setup can test.
void *meter_new(PatcherToolbarItemComponent *button, _jcontrol *control) {
    auto *x = reinterpret_cast<t_toolbarmeterslider *>(qor::toolbaritem_alloc(s_meter, button, control));
    if (x)
        x->owner = x->mixer = x->gaincontrol = x->meter = nullptr;
    return x;
}

void meter_free(t_toolbarmeterslider *x) {
    if (x->gaincontrol) {
        // Detached before it is freed, so that freeing it sends nothing to this record.
        object_detach_byptr(x, x->gaincontrol);
        object_free(x->gaincontrol);
    }
    if (x->meter)
        object_free(x->meter);
    if (x->mixer)
        object_free(x->mixer);
}

void *meter_createcomponent(t_toolbarmeterslider *x, juce::Component **out) {
    auto *c = new ToolbarMeterSliderComponent(x);
    return qor::toolbaritem_deliver(&x->common, c, out);
}

void *meter_notify(t_toolbarmeterslider *x, symbol *, symbol *msg, void *, void *data) {
    if (msg == sym("attr_modified") && data && object_method(data, sym("getname")) == sym("gain"))
        if (auto *c = dynamic_cast<ToolbarMeterSliderComponent *>(x->common.component))
            c->moveSlider();
    return nullptr;
}

// ---- the audio on/off button ----

struct t_toolbaraudiopower {
    t_toolbaritemobject common;
    object *owner;
};

qorclass *s_power = nullptr;

// Looks the owner up until one is found, then attaches once and returns the stored pointer.
// Painting calls it too, so the button picks up an owner that appears later.
object *power_owner(t_toolbaraudiopower *x) {
    if (!x->owner && (x->owner = toolbar_mixer_owner(x->common.button->getActivePatcherview())) != nullptr)
        object_attach_byptr_register(x, x->owner, sym("nobox"));
    return x->owner;
}

class ToolbarAudioPowerComponent : public ToolbarControlComponent {
public:
    ToolbarAudioPowerComponent(t_toolbaraudiopower *x)
        : ToolbarControlComponent(x->common.button, &x->common.ob, x->common.control), x_(x),
          drawing_(PatcherToolbarItemComponent::createDrawableForIcon(gensym("audiopower.svg"))) {}

    void mouseDown(const juce::MouseEvent &e) override {
        if (checkEditClick(e) || e.mods.isAltDown())
            return;
        if (object *owner = power_owner(x_)) {
            atom a;
            // Asks for the opposite of the current state: 1 when stopped, 0 when running.
            atom_setlong(&a, object_attr_getlong(owner, sym("started")) == 0 ? 1 : 0);
            object_handlecommand(owner, sym("audiopower"), reinterpret_cast<void *>(qlong(1)), &a, nullptr);
        }
        repaint();
    }
    void paint(juce::Graphics &g) override {
        if (!drawing_)
            return;
        object *owner = power_owner(x_);
        juce::Colour on, off, icon;
        getEnabledColors(on, off);
        // Being disabled comes first, so a disabled button does not show that audio is running.
        if (!isEnabled())
            icon = getDisabledColor();
        else if (owner && object_attr_getlong(owner, sym("started")))
            icon = audio_colour(is_local(getActivePatcherview(), owner));
        else
            icon = off;
        DrawableRemapper remapper(drawing_.get());
        // The icon's black parts take the state colour and its white parts the background, so the
        // white looks cut out.
        remapper.setMapColor(juce::Colours::black, icon);
        remapper.setMapColor(juce::Colours::white, getBackgroundColor());
        if (std::unique_ptr<juce::Drawable> d = remapper.createRemappedCopy())
            d->drawWithin(g, getItemButton()->getContentCenterArea(getWidth(), getHeight()),
                          juce::RectanglePlacement::centred, 1.0f);
    }

private:
    t_toolbaraudiopower *x_;
    std::unique_ptr<juce::Drawable> drawing_;
};

void *power_new(PatcherToolbarItemComponent *button, _jcontrol *control) {
    auto *x = reinterpret_cast<t_toolbaraudiopower *>(qor::toolbaritem_alloc(s_power, button, control));
    if (x)
        x->owner = nullptr;
    return x;
}

void power_free(t_toolbaraudiopower *x) {
    if (x->owner)
        object_detach_byptr(x, x->owner);
}

void *power_createcomponent(t_toolbaraudiopower *x, juce::Component **out) {
    auto *c = new ToolbarAudioPowerComponent(x);
    return qor::toolbaritem_deliver(&x->common, c, out);
}

void *power_notify(t_toolbaraudiopower *x, symbol *, symbol *msg, void *sender, void *data) {
    // Notifications from anything but the current owner are ignored.
    if (sender != x->owner)
        return nullptr;
    if (msg == sym("free")) {
        object_detach_byptr(x, x->owner);
        // Forgetting the freed owner avoids a dangling pointer and lets power_owner look for a new
        // one.
        x->owner = nullptr;
    } else if (msg == sym("attr_modified") && data && object_method(data, sym("getname")) == sym("started") &&
               x->common.component) {
        x->common.component->repaint();
    }
    return nullptr;
}

} // namespace

// A power curve that gives fine control at the low end: position 100 is gain 1, position 50 only
// about 0.035, and 127 about 3.16.
double toolbarmeter_gain(double position) { return std::pow(position / 100.0, k); }

// The inverse of toolbarmeter_gain. Zero and negative gains are mapped to 0 without using the
// power function.
double toolbarmeter_position(double gain) { return gain > 0 ? 100.0 * std::pow(gain, 1.0 / k) : 0.0; }

// Converts decibels to a gain and that to the slider's scale: 0 dB gives 100 and -40 dB gives 38.
// Levels above 0 dB get 4 more, which makes an overload stand out: 6 dB gives 115.4 + 4, cut to
// 119.
int toolbarmeter_level(double db) {
    const double v = 100.0 * std::pow(std::pow(10.0, db / 20.0), 1.0 / k) + (db > 0 ? 4.0 : 0.0);
    // Must come before the cast, as a NaN would pass through the clamp and has no int value. An
    // infinite level ends at 127, a NaN at 0.
    if (!std::isfinite(v))
        return db > 0 ? 127 : 0;
    return int(std::clamp(v, 0.0, 127.0));
}

// Lists the rows from the top down. With hb of 28 and level 100, l is 28 - 22 = 6, so rows from 8
// down are lit. Here o is about 5.95, so rows 0 and 4 are bright and 4 pixels high; the others
// give up their first pixel to the dividing line. Level 0 puts l at hb, so nothing is lit.
std::vector<MeterSegment> toolbarmeter_segments(int hb, int level) {
    std::vector<MeterSegment> out;
    const int l = hb - int(level * hb / 127);
    const double o = 0.2126 * hb;
    for (int r = 0; r < hb; r += 4) {
        MeterSegment s{r, 4, false, r >= l, r <= o};
        if (r > o) {
            s.line = true;
            s.top = r + 1;
            s.height = 3;
        }
        out.push_back(s);
    }
    return out;
}

// The owner is stored with the top patcher, so views of nested patchers find the same one. Null
// when the view, a patcher or the entry is missing.
object *toolbar_mixer_owner(object *view) {
    object *patcher = view ? patcherview_get_patcher(view) : nullptr;
    object *top = patcher ? jpatcher_get_toppatcher(patcher) : nullptr;
    void *owner = nullptr;
    if (!top || object_obex_lookup(top, sym("##mixerpatcherowner##"), &owner) != 0)
        return nullptr;
    return static_cast<object *>(owner);
}

namespace qor {

void toolbar_meter_initclasses() {
    // Testing s_meter is enough for both classes, as they are registered in the same call.
    if (s_meter)
        return;
    s_meter = toolbaritem_class("toolbarmeterslider", as_method(meter_new), as_method(meter_free),
                                sizeof(t_toolbarmeterslider));
    class_addmethod(s_meter, as_method(meter_createcomponent), "createcomponent", ATOM_CANT, 0);
    class_addmethod(s_meter, as_method(meter_notify), "notify", ATOM_CANT, 0);
    s_power = toolbaritem_class("toolbaraudiopower", as_method(power_new), as_method(power_free),
                                sizeof(t_toolbaraudiopower));
    class_addmethod(s_power, as_method(power_createcomponent), "createcomponent", ATOM_CANT, 0);
    class_addmethod(s_power, as_method(power_notify), "notify", ATOM_CANT, 0);
}

} // namespace qor
