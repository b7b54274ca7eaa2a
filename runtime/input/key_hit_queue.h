// KeyHitQueue: 8,192 press (+code) and release (-code) values for _KEYHIT; one entry
// always stays empty, and a full queue loses its oldest value. Key events put under
// the key-event lock (the only writer of head); the program thread takes.
#pragma once

#include <cstdint>

inline constexpr uint32_t kKeyHitQueueSize = 8192;

// Drops every queued value (tail = head).
void key_hit_queue_clear();
// Appends a value with keypad flag 0, dropping the oldest when full.
void key_hit_queue_put(int32_t value);
// Takes the oldest value; 0 when the queue is empty.
int32_t key_hit_queue_take();
// Where the reader stands (the next value to take): lets a test see that values were
// taken.
uint32_t key_hit_queue_tail();
