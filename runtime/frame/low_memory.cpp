/*
 * Defines the emulated memory and scratch block as zero-initialised statics.
 */
#include "runtime/frame/low_memory.h"

uint8_t LowMemory[kLowMemorySize];
uint8_t ScratchBlock[kScratchSize];
