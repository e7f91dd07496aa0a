/*
** parameters/record/param_attributes.h
** The record's attributes and the rules that tie them to the parameter
** type.
*/
#pragma once

#include "parameters/record/param_object_record.h"

#include "qor/class.h"

/* Adds the attributes to the record class, in their order. */
void param_object_addattributes(qorclass *c);
/* The type rules for the type the record holds; previous: the type before. */
void param_object_apply_type(param_object *x, int32_t previous);
