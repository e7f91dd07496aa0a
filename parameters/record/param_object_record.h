/*
** parameters/record/param_object_record.h
** The parameter record of one object: its attributes in the order the
** class declares them, then the state the record keeps for itself. The
** record masters the object's value; every other part of the parameter
** layer reads and writes a parameter through this record.
*/
#pragma once

#include "qor/atomarray.h"
#include "qor/attr.h"
#include "qor/clock.h"
#include "qor/dictionary.h"
#include "qor/object.h"
#include "qor/qelem.h"
#include "qor/systhread.h"
#include "qor/types.h"

#include <atomic>
#include <cstdint>

// Parameter types; the first three are the numeric ones.
enum ParamType : int32_t {
    PARAM_TYPE_FLOAT = 0,
    PARAM_TYPE_INT = 1,
    PARAM_TYPE_ENUM = 2,
    PARAM_TYPE_BLOB = 3,
    PARAM_TYPE_FILE = 4,
};

enum ParamUnitStyle : int32_t {
    PARAM_UNIT_INT = 0,
    PARAM_UNIT_FLOAT = 1,
    PARAM_UNIT_TIME = 2,
    PARAM_UNIT_HZ = 3,
    PARAM_UNIT_DB = 4,
    PARAM_UNIT_PERCENT = 5,
    PARAM_UNIT_PAN = 6,
    PARAM_UNIT_SEMITONES = 7,
    PARAM_UNIT_MIDI = 8,
    PARAM_UNIT_CUSTOM = 9,
    PARAM_UNIT_NATIVE = 10,
};

enum ParamModMode : int32_t {
    PARAM_MOD_NONE = 0,
    PARAM_MOD_UNIPOLAR = 1,
    PARAM_MOD_BIPOLAR = 2,
    PARAM_MOD_ADDITIVE = 3,
    PARAM_MOD_ABSOLUTE = 4,
};

// A value moving toward a target: so much per millisecond, since `time`,
// for `remaining` more milliseconds.
struct ParamRamp {
    double rate;
    double time;
    double remaining;
};

// Size of the record's own value text.
constexpr qlong kParamTextSize = 256;

struct param_object {
    object ob;
    void *obex;

    // Attributes, in the class's order.
    qlong order;
    qlong index;
    char linknames;
    symbol *longname;
    symbol *shortname;
    int32_t type;
    double mmin;
    double mmax;
    double lmin;
    double lmax;
    double liveval;
    int32_t modmode;
    double modmin;
    double modmax;
    char initial_enable;
    int32_t unitstyle;
    double exponent;
    qlong steps;
    double speedlim;
    char defer;
    symbol *units;
    symbol *info;
    int32_t bogus;
    char focus;
    symbol *annotation_name;
    char invisible;
    char type_enable;
    double automation_value;
    double modulation_value;
    int32_t automation_state;
    char dirty;
    symbol *text_midi;
    symbol *text_key;
    symbol *text_macro;
    int32_t learning_mode;
    qlong mapping_index;
    symbol *fileref_path;
    symbol *fileref_displaypath;
    symbol *fileref_displayname;
    char noblobcache;

    // The record's own state.
    object *owner;
    char enabled;
    qlong item_count;
    atom *items;
    qlong icon_count;
    atom *icons;
    atomarray *stored;  // the value kept as atoms, or null
    atomarray *initial; // owns what it holds; null without an initial value
    object *patcher;    // the top-level patcher the record is attached to
    symbol *hubname;
    char text[kParamTextSize];
    char loaded;
    std::atomic<int32_t> setting_from_tick;
    double displayed; // atomic: read without the region
    ParamRamp automation_ramp;
    ParamRamp modulation_ramp;
    char pending;
    char readonly;
    char blob_notify;
    char restored;
    char initial_applied;
    double last_output;
    object *speedlim_clock; // a data clock
    object *defer_qelem;    // a data queue element, made on first use
    qlong autoclients;
    critical region;
    qlong stale_count;
    atom *stale_value;
    symbol *stale_boxpath;
    object *hub;
    char hub_valid;
    // The host device once found: the host's threads ask it beside the
    // main thread, so the device is stored before the mark that it holds.
    std::atomic<object *> device;
    std::atomic<char> device_valid;
    object *valueof;
    char valueof_valid;
    // What follows from that attribute (param_object_valueof_facts), kept
    // for the attribute it was found for while the attribute epoch stands
    // (0: not known). Filled in the region, read without it: the epoch is
    // cleared while the fields change and read again after them.
    std::atomic<uint64_t> facts_epoch;
    object *facts_for;
    object *facts_liveval;
    qorattr *facts_header;
    void *(*facts_owner_get)(void *, void *, void *, void *);
    void *(*facts_owner_set)(void *, void *, void *, void *);
    char facts_own_getter;
    char facts_own_setter;
    // The binding epoch in which a look-up for the host device found none
    // (0: not known).
    std::atomic<uint64_t> no_device_epoch;
    qlong gather_position;
    dictionary *overrides;
    qelem *gesture_qelem;
    char in_name_update;
};

inline bool param_type_is_numeric(int32_t type) {
    return type >= PARAM_TYPE_FLOAT && type <= PARAM_TYPE_ENUM;
}
