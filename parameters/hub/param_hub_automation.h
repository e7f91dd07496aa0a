/*
** parameters/hub/param_hub_automation.h
** The hub's side of host automation: values and ramps coming in by index,
** the touched arrays a host tick advances, changes made inside the device
** going back to the host, and the notices of changed values and blobs.
*/
#pragma once

#include "parameters/hub/parameter_hub_record.h"
#include "parameters/record/param_object_record.h"

#include "qor/types.h"

#include <vector>

/* The data of a record's "param_automate" and "param_modulate" notices and
   what is written to a host's automation output. */
struct param_automation_event {
    double time;
    qlong index;
    float value;
    double ramp;
    double extra;
};

/* The index a gesture mark is written under: no parameter has it. */
constexpr qlong kParamGestureIndex = 999999;

extern "C" {

/* A host's value for the record at an index (flag 1), or a restore's
   (flag 0): clipped and stepped, kept for the end of a restore, else
   ramped from the record's automation value and scheduled. */
void param_hub_set_automation_value_imp(object *hub, qlong index, qlong flag, double value,
                                        double time, double ramp, double extra);
void param_hub_set_automation_value(object *hub, qlong index, double value, double time,
                                    double ramp, double extra);
void param_hub_set_modulation_value(object *hub, qlong index, double value, double time,
                                    double ramp, double extra);
void param_hub_tick(object *hub);
void param_hub_schedule_param_change(object *hub, param_object *record);
/* 0 when the record's automation value was written to the host, else -1. */
qlong param_hub_create_param_automation(object *hub, param_object *record);
qlong param_hub_write_param_automation(object *hub, qlong index, float value);
void param_hub_handle_blobchanged(object *hub, param_object *record);

} // extern "C"

namespace qor::hub {

/* The walk lock, and the touched arrays' end with it, for the hub's
   life; the queue elements of the change notices. */
void automation_new(param_hub *x);
void automation_free(param_hub *x);
void changes_new(param_hub *x);
void changes_free(param_hub *x);
/* New touched arrays of the gathered list's size; every record of the list
   gets its position there as its slot. */
void replace_touched(param_hub *x, const std::vector<object *> &items);
/* A record joins the current list between gathers: in place of `replaced`
   it takes that record's slot, else it has none until the next gather. */
void take_position(param_hub *x, param_object *r, object *replaced);
/* A record or other object going: it leaves every touched slot. */
void forget_touched(param_hub *x, object *gone);
/* The record's values changed (see param_hub_update_values_for_param). */
void update_values(param_hub *x, param_object *r);
/* Whether the hub is inside a restore or applying one. */
bool restoring(param_hub *x);
/* The message registrations of the automation and change files. */
void add_automation_methods(qorclass *c);
void add_change_methods(qorclass *c);

} // namespace qor::hub
