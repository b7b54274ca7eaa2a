// The game's shared variables and its command-input FUNCTION.
#pragma once

#include "runtime/frame/value_storage.h"
#include "runtime/strings/string_store.h"

// One value cell each, made in the program's prologue; they live for the whole run.
struct GameVariables {
  float* location;       // 1..9
  float* has_knife;      // 1: the player carries the knife (always)
  float* limit_minutes;
  float* limit_seconds;
  float* time_limit;     // seconds
  double* deadline;      // TIMER value at which the time runs out
  ArrayDescriptor* exits;  // exits(1 TO 9): the exit text of each location
  RtString* command;     // the last command, normalised
};
extern GameVariables game;

// Shows the typed text and the countdown until Enter and returns the typed text as a
// temporary; ends the game when the time runs out.
RtString* get_command();
