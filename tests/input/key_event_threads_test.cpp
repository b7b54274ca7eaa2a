// Key events from two threads (the window's keys, the update thread's lock keys) while
// a third reads INKEY$ and _KEYHIT: nothing is lost, doubled or reordered.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "runtime/input/key_code.h"
#include "runtime/platform/scripted.h"
#include "tests/input/input_fixture.h"

namespace {

constexpr int kRingKeys = 15;
constexpr int kQueueValues = 8191;

// The keys the window thread types, in turn: all have ring rows and no modifiers.
constexpr char kTyped[] = "abcdefghijklmnopqrstuvwxyz0123456789";

}  // namespace

TEST(KeyEventThreads, EveryKeyIsReadOnceAndInOrder) {
  string_store_init();
  keyboard_init();
  // At least two seconds, and until enough keys went through to tell anything (slower
  // systems take longer), at most twenty.
  using clock = std::chrono::steady_clock;
  const auto start = clock::now();
  std::atomic<bool> stop{false};

  // What the reader has taken so far: the senders stay within the capacities.
  std::atomic<int> ring_read{0};
  std::atomic<int> hits_read{0};
  std::atomic<int> hits_sent{0};
  std::atomic<bool> senders_done{false};
  std::atomic<int> typed{0};
  std::atomic<int> toggles{0};

  std::thread window([&] {
    while (!stop.load()) {
      if (typed - ring_read.load() >= kRingKeys - 1 || hits_sent.load() - hits_read.load() >= kQueueValues - 4) {
        std::this_thread::yield();
        continue;
      }
      const char c = kTyped[typed % (sizeof kTyped - 1)];
      hits_sent += 2;
      key_down(c);
      key_up(c);
      ++typed;
    }
  });
  std::thread update([&] {
    platform::KeyState state{};
    while (!stop.load()) {
      if (hits_sent.load() - hits_read.load() >= kQueueValues - 4) {
        std::this_thread::yield();
        continue;
      }
      state.caps_lock_on = !state.caps_lock_on;
      scripted::set_key_state(state);
      hits_sent += 1;
      lock_keys_poll();  // Caps Lock on or off: one key event
      ++toggles;
    }
  });

  std::string ring_keys;
  std::vector<int32_t> window_hits, lock_hits;
  std::thread program([&] {
    const uint32_t mark = string_tmp_mark();
    for (;;) {
      const bool done = senders_done.load();
      bool any = false;
      for (const RtString* key = inkey(); key->len != 0; key = inkey()) {
        ring_keys.append(reinterpret_cast<const char*>(key->data), static_cast<size_t>(key->len));
        ring_read.fetch_add(1);
        any = true;
      }
      for (int32_t v = keyhit(); v != 0; v = keyhit()) {
        (v == keys::kCapsLockOn || v == -keys::kCapsLockOn ? lock_hits : window_hits).push_back(v);
        hits_read.fetch_add(1);
        any = true;
      }
      string_release_tmps(mark, 0);
      if (done && !any) return;
    }
  });

  while (!stop.load()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const auto elapsed = clock::now() - start;
    stop = elapsed > std::chrono::seconds(20) ||
           (elapsed > std::chrono::seconds(2) && typed.load() > 1000 && toggles.load() > 100);
  }
  window.join();
  update.join();
  senders_done = true;
  program.join();

  const int typed_total = typed.load();
  const int toggles_total = toggles.load();
  ASSERT_GT(typed_total, 1000) << "too few keys to tell anything";
  ASSERT_GT(toggles_total, 100);
  ASSERT_EQ(ring_keys.size(), static_cast<size_t>(typed_total));
  ASSERT_EQ(window_hits.size(), static_cast<size_t>(2 * typed_total));
  ASSERT_EQ(lock_hits.size(), static_cast<size_t>(toggles_total));
  for (int i = 0; i < typed_total; ++i) {
    const char c = kTyped[i % (sizeof kTyped - 1)];
    ASSERT_EQ(ring_keys[i], c) << "key " << i;
    ASSERT_EQ(window_hits[2 * i], c) << "press " << i;
    ASSERT_EQ(window_hits[2 * i + 1], -c) << "release " << i;
  }
  for (int i = 0; i < toggles_total; ++i) {
    ASSERT_EQ(lock_hits[i], i % 2 == 0 ? keys::kCapsLockOn : -keys::kCapsLockOn) << "toggle " << i;
  }
  EXPECT_EQ(LowMemory[kBiosKeyFlags1] & 0x40, toggles_total % 2 == 1 ? 0x40 : 0);
}

// A reader that falls behind while the writer keeps going: the queue loses its oldest
// values, and what the reader gets is still in order, each value once.
TEST(KeyEventThreads, OverrunLosesOldestValuesOnly) {
  string_store_init();
  keyboard_init();
  constexpr int32_t kFirst = 1000000;
  constexpr int32_t kValues = 200000;
  std::atomic<bool> done{false};
  std::atomic<int32_t> sent{0};
  std::thread window([&] {
    for (int32_t i = 0; i < kValues; ++i) {
      key_down(kFirst + i);
      key_up(kFirst + i);
      sent.store(i + 1, std::memory_order_relaxed);
    }
    done = true;
  });
  // Start reading only once the queue has overflowed at least once.
  while (sent.load() < 10000) std::this_thread::yield();
  // Position of each value in what was sent: press 2i, release 2i + 1.
  std::vector<int64_t> read;
  for (;;) {
    const bool finished = done.load();
    for (int32_t v = keyhit(); v != 0; v = keyhit()) read.push_back(2 * (int64_t{std::abs(v)} - kFirst) + (v < 0));
    if (finished) break;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  window.join();
  ASSERT_FALSE(read.empty());
  EXPECT_LT(read.size(), 2u * kValues - kQueueValues) << "the oldest values were lost";
  EXPECT_EQ(read.back(), 2 * int64_t{kValues} - 1) << "the newest value is never lost";
  for (size_t i = 1; i < read.size(); ++i) ASSERT_LT(read[i - 1], read[i]) << i;
}
