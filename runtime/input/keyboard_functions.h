// INKEY$ and _KEYHIT: the program thread's readers of the keyboard ring and the
// KeyHitQueue.
#pragma once

#include <cstdint>

#include "runtime/strings/string_store.h"

// INKEY$: the oldest key of the ring as a temporary: one character, CHR$(0) + scan for
// an extended key, "" when the ring is empty or an error is pending. Yields the
// processor once on every call, so waiting loops do not starve the other threads.
RtString* inkey();

// _KEYHIT: the oldest press (+code) or release (-code) value, 0 when there is none.
int32_t keyhit();
