/*
** parameters/api/param_api_object.h
** The "param.api" object: "getinfo" sends what the query interface knows
** of a parameter as a dictionary registered by name for as long as the
** message "dictionary" travels.
*/
#pragma once

extern "C" {

/* Registers the class in "box"; once, as parameter_init's last step. */
void param_api_initclass(void);
/* Whether the application has started, for the warning given once for
   an object made after that; null restores the start-up's own answer.
   The warning may be given again afterwards. */
void param_api_set_started_probe(bool (*started)());

} // extern "C"
