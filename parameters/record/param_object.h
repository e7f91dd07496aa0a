/*
** parameters/record/param_object.h
** The parameter record's functions inside the parameter layer: making and
** finding records, their scales and value texts, the setting states that
** keep a value push from looping, and the value drive.
*/
#pragma once

#include "parameters/record/param_object_record.h"

#include "qor/eventcontext.h"
#include "qor/types.h"

extern "C" {

/* The record class and its companions; once, from parameter_init. */
void param_object_initclass(void);
/* A record for the owner, or null without one. */
param_object *param_object_new(object *owner);
/* The owner's record, kept in its extension under "_parameter", or null. */
param_object *param_object_from_owner(object *owner);
/* 1 for an object of the record class. */
qlong param_object_is(object *x);
/* The owner's own method of that name, or null. */
method param_object_owner_method(param_object *x, symbol *name);
/* The owner's "valueof" attribute, or null. */
object *param_object_valueof_attr(param_object *x);
/* What the value path asks of that attribute for every value: the
   attribute (null without one), whether its getter and its setter are
   the record's own (param_object_valueof_is_own), and the attribute's
   "parameter_liveval" attribute (null without one); where these are kept
   between values, also the attribute's header (for its modified mark) and
   the owner's value functions (object_value_functions), else null. */
typedef void *(*ParamOwnerFn)(void *, void *, void *, void *);
struct ParamValueof {
    object *attr;
    object *liveval;
    bool own_getter;
    bool own_setter;
    qorattr *header;
    ParamOwnerFn owner_get;
    ParamOwnerFn owner_set;
};
ParamValueof param_object_valueof_facts(param_object *x);

/* Info codes: the attribute a code names (the empty symbol for -1, null
   for codes that name none), and back (-2 for a name that is no code). */
void parameter_infocode_init(void);
symbol *param_object_infocode2symbol(qlong code);
qlong param_object_symbol2infocode(symbol *name);

/* Scales and clipping. */
double param_object_parameter_do_mmin_get(param_object *x);
double param_object_parameter_do_mmax_get(param_object *x);
double param_object_linear2real(param_object *x, double linear);
double param_object_real2linear(param_object *x, double real);
double param_object_distance2real(param_object *x, double distance);
double param_object_real2distance(param_object *x, double real);
double param_object_linear2distance(param_object *x, double linear);
double param_object_clip_and_step(param_object *x, double value);
double param_round(double v);

/* Value texts. The conversions return 0, or -1 when they wrote nothing. */
qerr param_object_parameter_valuetostring(param_object *x, char *text, qlong size, double linear);
qerr param_object_parameter_valuetoeditstring(param_object *x, char *text, qlong size,
                                              double linear);
qerr param_object_parameter_stringtovalue(param_object *x, double *real, const char *text);
qerr param_object_parameter_editstringtovalue(param_object *x, double *linear, const char *text);
char *param_object_parameter_string_get(param_object *x, char **copy, double linear);
char *param_object_parameter_editstring_get(param_object *x, char **copy, double linear);
double param_object_parameter_value_get(param_object *x, const char *text);
double param_object_parameter_value_get_editstring(param_object *x, const char *text);
void param_object_parameter_cnote2str(qlong note, char *text, qlong size, qlong shift);
void param_object_parameter_num2note(qlong note, char *text, qlong size);
qlong param_object_parameter_note2num(const char *text);
/* 1 when a number was found (then *value and, when present, *unit, at
   most 3 characters, are written), else 0 and nothing written. */
qlong param_object_get_value_and_unit(const char *text, double *value, char *unit);

/* Setting states. */
qlong param_get_setting_state(param_object *x);
qlong param_get_notify_state(param_object *x);
// Both of the above from one walk of the thread's contexts.
struct ParamSetting {
    qlong state;
    qlong notify;
};
ParamSetting param_get_setting(param_object *x);
// The setting a kind-9 context gives.
ParamSetting param_setting_of(const eventcontext *c);
void param_begin_setting_state(param_object *x, qlong state, qlong notify);
void param_end_setting_state(param_object *x);
// A step of a setting already under way: when the thread's innermost
// context is a setting of x, it shows the new state until the step ends,
// as a context opened above it would, and gets its own back; otherwise a
// context is opened and ended as above.
struct ParamSettingStep {
    eventcontext *stepped; // null: a context of its own was opened
    qlong variant;         // what the stepped context showed before
};
ParamSettingStep param_begin_setting_step(param_object *x, qlong state, qlong notify);
void param_end_setting_step(param_object *x, ParamSettingStep step);
// A setting context that param_begin_setting_state opened, aimed at
// another record: for a step that sets one record after another, each
// inside the same context in turn.
void param_aim_setting_state(eventcontext *c, param_object *x, qlong state, qlong notify);

/* The value drive. */
void param_object_parameter_setliveval(param_object *x, double linear);
void param_object_apply_liveval(param_object *x, double linear);
void param_object_tick(param_object *x, qlong force, double now);
void param_object_tick_finish(param_object *x, double now);
void param_object_parameter_setblobval(param_object *x, qlong argc, atom *argv);
/* 1 when the record keeps its value as atoms (and its state goes into the
   blob): a stored-only number, a Blob not hidden, a File not hidden and not
   inside Rira. */
qlong param_object_keeps_atoms(param_object *x);
void parameter_atom_fix_objects(const atom *source, atom *target, qlong free_strings);
void param_object_live_gesture_begin(param_object *x);
double param_object_now(param_object *x);
qerr object_valueof_get(object *owner, object *attr, qlong *argc, atom **argv);
/* What object_valueof_get answers for a numeric record, in a setting with
   that notify bit: the displayed value, or the owner's own first atom
   (read through the owner's getter when one is given, as
   object_getvalueof_ext would call it). */
double param_object_numeric_valueof(param_object *x, object *owner, qlong notify,
                                    ParamOwnerFn getter = nullptr);
/* 1 when the attribute (the owner's "valueof") reads (setter 0) or writes
   (setter 1) through object_valueof_get or object_valueof_set on the
   owner itself, as the record made it. */
qlong param_object_valueof_is_own(param_object *x, object *attr, qlong setter);
/* object_valueof_set for the record, in a setting already known. */
qerr param_object_valueof_set(param_object *x, object *owner, ParamSetting setting, qlong argc,
                              atom *argv);
qerr object_valueof_set(object *owner, object *attr, qlong argc, atom *argv);
/* The data timers: a clock on a scheduler (null: the default one) or a
   main-thread queue element, calling back with the record and two bytes. */
typedef void (*param_datafn)(param_object *x, const unsigned char *data);
void param_datatimers_initclass(void);
object *dataclock_new(param_object *x, param_datafn fn, void *scheduler);
void dataclock_delay(object *clock, double ms, const unsigned char *data);
void dataclock_unset(object *clock);
object *dataqelem_new(param_object *x, param_datafn fn);
void dataqelem_set(object *qelem, const unsigned char *data);

/* Services of the hub's automation and value tracking: a value set
   inside the device, and the record's values changed. */
void param_object_set_automation_value(param_object *x, double linear);
void param_hub_update_values_for_param(param_object *x);
/* Tells the hub the record's values changed, unless its own tick set them. */
void param_object_update_values(param_object *x);
/* Forgets the owner's "valueof" attribute, the host device and the hub
   the record looked up, and stops hearing that hub. */
void param_object_clear_caches(param_object *x);
void param_object_fileref_changed(param_object *x);
qlong param_object_hub_restoring(param_object *x);
/* The speed-limit clock's callback, for a clock made on another
   scheduler. */
void param_object_speedlim_fired(param_object *x, const unsigned char *data);

/* Registration: joining the hub holder's name table under a unique long
   name (run for "loadbang_parameter" and after a long-name change), the
   suffixed name search, and what registration reads. */
void param_object_loadfn(param_object *x);
void param_object_reregister(param_object *x);
/* 1 when the hub holder's reverse table holds a name for the record. */
qlong param_object_is_registered(param_object *x);
/* A name "base[n]" (base: the candidate up to its first "[") free in the
   record's name table, found by probing on the assumption that the
   suffixes in use run from 1; the record's own name when the probe meets
   it; a stale record's name it meets, with that record in *replaced and
   its entries removed. */
symbol *param_object_unique_name(param_object *x, symbol *candidate, param_object **replaced);
/* The hub holder of the owner (setting an empty hub name from it), or
   null. */
object *param_object_toplevelpatcher(param_object *x);
/* The cached hub, else the owner's (cached and attached to). */
object *param_object_get_hub(param_object *x);
/* The hub of an object's patcher (of a patcher itself), never made. */
object *object_parameter_get_hub(object *o);
/* The path of the owner's box, or the empty symbol. */
symbol *param_object_get_boxpath(param_object *x);
/* 1 when a patcher between the owner and the hub holder was loaded from
   a file of its own. */
qlong param_object_determine_readonly(param_object *x);

/* Stale records: made so for the owner's "free", taken over by a record
   made where they stood. */
void param_object_bogusify(param_object *x, object *owner);
void param_object_copy(param_object *from, param_object *to);
void param_object_free_cachedvalue(param_object *x);

/* The host device: asked of the patcher, then of the current project. */
void object_parameter_getplugdevice(object *o, object **device);
object *param_object_get_plugdevice(param_object *x);
object *param_object_get_device(param_object *x);
qlong param_plugdevice_is_Live(object *device);
qlong param_object_inside_rira(param_object *x);
/* object_parameter_is_automated on a record. */
qlong param_object_is_automated(param_object *x);
qlong param_object_is_visible(param_object *x);
/* The device's "getparameterstate" answer for the record's index (kept as
   its automation state), or 0. */
qlong param_object_get_automation_state(param_object *x);
/* Whether the Parameters window lets the user edit that attribute. */
qlong param_object_display_enabled(param_object *x, symbol *name);

} // extern "C"

/* The record's critical region for a scope. The value path enters it at
   every step (the set, the automation value, the tick, the combination,
   the push into the owner) on one thread: the outermost scope takes the
   region, the nested ones see that their thread holds it already. The
   region stays recursive, so code that enters it directly mixes freely. */
class ParamRegion {
public:
    explicit ParamRegion(param_object *x) : x_(x), outer_(t_holder), entered_(t_holder != x) {
        if (entered_) {
            critical_enter(x->region);
            t_holder = x;
        }
    }
    ~ParamRegion() {
        if (entered_) {
            t_holder = outer_;
            critical_exit(x_->region);
        }
    }
    ParamRegion(const ParamRegion &) = delete;
    ParamRegion &operator=(const ParamRegion &) = delete;

private:
    // The record whose region this thread holds through the innermost
    // scope; read at every step, so without a call.
    static constinit thread_local param_object *t_holder;
    param_object *x_;
    param_object *outer_; // the record whose scope was innermost before
    bool entered_;
};
