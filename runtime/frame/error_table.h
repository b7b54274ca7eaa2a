// The texts of run-time and critical errors.
#pragma once

#include <cstdint>

struct CriticalError {
  const char* text;
  const char* title;
};

// The box of a critical number raised through raise_error, or null when the number is
// an ordinary run-time error.
const CriticalError* critical_error(int32_t number);
