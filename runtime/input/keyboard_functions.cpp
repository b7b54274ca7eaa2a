#include "runtime/input/keyboard_functions.h"

#include "runtime/frame/errors.h"
#include "runtime/input/key_hit_queue.h"
#include "runtime/input/key_ring.h"
#include "runtime/platform/platform.h"

RtString* inkey() {
  if (error_is_pending()) return string_new(0, true);
  platform::sleep_ms(0);
  RtString* key = string_new(2, true);
  uint8_t character = 0, scan = 0;
  if (!key_ring_take(&character, &scan)) {
    key->len = 0;
    return key;
  }
  key->data[0] = character;
  key->data[1] = scan;
  // A character alone; CHR$(0) + scan for an extended key; a code-0 key is CHR$(0).
  if (character != 0 || scan == 0) key->len = 1;
  return key;
}

int32_t keyhit() {
  if (error_is_pending()) return 0;
  return key_hit_queue_take();
}
