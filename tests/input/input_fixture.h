// What the keyboard tests share: a fresh keyboard with an empty ring, and readers of
// the ring, INKEY$ and _KEYHIT.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "runtime/frame/low_memory.h"
#include "runtime/input/key_events.h"
#include "runtime/input/keyboard_functions.h"
#include "runtime/strings/string_store.h"

using RingPair = std::pair<int, int>;  // (character, scan)

// The pairs waiting in the ring, oldest first, without taking them.
inline std::vector<RingPair> ring_pairs() {
  std::vector<RingPair> pairs;
  for (int at = LowMemory[kKeyRingHead]; at != LowMemory[kKeyRingTail]; at = at == 0x3C ? 0x1E : at + 2) {
    pairs.emplace_back(LowMemory[0x400 + at], LowMemory[0x401 + at]);
  }
  return pairs;
}

inline std::string inkey_text() {
  const RtString* s = inkey();
  return std::string(reinterpret_cast<const char*>(s->data), static_cast<std::size_t>(s->len));
}

// Every INKEY$ result until the ring is empty.
inline std::vector<std::string> inkey_all() {
  std::vector<std::string> keys;
  for (std::string k = inkey_text(); !k.empty(); k = inkey_text()) keys.push_back(k);
  return keys;
}

inline std::vector<int32_t> keyhit_all() {
  std::vector<int32_t> values;
  for (int32_t v = keyhit(); v != 0; v = keyhit()) values.push_back(v);
  return values;
}

class Keyboard : public testing::Test {
 protected:
  void SetUp() override {
    string_store_init();
    keyboard_init();  // the scripted key state: nothing held, no lock on
  }
};
