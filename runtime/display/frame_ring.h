// The ring of finished display frames between the frame builder (the producer: update
// thread, or program thread under _DISPLAY) and the window thread (the consumer). One
// producer, one consumer, no lock: the producer writes a slot completely and then
// publishes its number in newest_frame (release); the consumer reads newest_frame
// (acquire) and touches nothing of a slot but its retired and shown flags.
#pragma once

#include <atomic>
#include <cstdint>

// One finished frame: 32-bit 0xAARRGGBB pixels, stored little-endian (bytes blue,
// green, red, alpha), rows top to bottom without a gap.
struct FrameSlot {
  uint32_t* pixels;  // null while the slot is empty
  int32_t width;
  int32_t height;
  uint32_t bytes;  // width * height * 4
  // Set by the consumer once a newer frame exists; the producer may then free or reuse
  // the pixels.
  std::atomic<uint8_t> retired;
  // Set by the consumer when it has drawn this frame.
  std::atomic<uint8_t> shown;
};

// Slots 1 to 64 are used in turn; slot 0 is never used.
inline constexpr uint32_t kFrameSlots = 64;
extern FrameSlot frame_ring[kFrameSlots + 1];
// The oldest slot, in ring order, not yet freed or handed on; 0 before the first frame.
extern std::atomic<uint32_t> oldest_frame;
// The last finished frame; 0 before the first one.
extern std::atomic<uint32_t> newest_frame;
// Size of the frame being built.
extern std::atomic<int32_t> frame_width;
extern std::atomic<int32_t> frame_height;

// Ring order: after 64 comes 1, before 1 comes 64.
inline uint32_t next_frame_slot(uint32_t slot) { return slot >= kFrameSlots ? 1 : slot + 1; }
inline uint32_t previous_frame_slot(uint32_t slot) { return slot <= 1 ? kFrameSlots : slot - 1; }

// Start-up: every slot empty, no frame built.
void frame_ring_clear();

// Producer steps, in the order the builder uses them.
// Frees the retired slots from oldest_frame on, keeping the four newest frames.
void frame_ring_housekeeping();
// Whether every slot holds a frame that has not been freed (nothing can be built).
bool frame_ring_full();
// The slot after the newest, sized for width by height, with a pixel block handed on from
// the oldest frame when that one is retired and of the same size, else newly allocated.
// 0 when the block cannot be allocated (nothing is built then). A slot that still holds
// pixels means the bookkeeping is broken: the process ends with exit code 9090.
uint32_t frame_slot_take(int32_t width, int32_t height);
// Makes a taken slot the newest frame.
void frame_slot_publish(uint32_t slot);

// Consumer steps: the window thread's display callback uses them, and so do tests that
// stand in for it. Marks every frame older than the newest retired and returns the
// newest slot (0 before the first frame). The newest slot is never retired by this call,
// so its pixels stay put until a later call sees a newer frame.
uint32_t retire_older_frames();
// The record of a slot that retire_older_frames returned.
inline const FrameSlot& frame_slot(uint32_t slot) { return frame_ring[slot]; }
bool frame_shown(uint32_t slot);
void mark_frame_shown(uint32_t slot);
