// The run-time error messages and the critical errors of raise_error.
#include "runtime/frame/error_table.h"

#include "runtime/frame/errors.h"

namespace {

// One row of the message table: a run-time error number and the text shown for it.
struct Message {
  uint32_t number;
  const char* text;
};

// Numbers missing here, such as 15 or 28, come back from error_message as "Unprintable error". 300
// to 313 appear here, and handle_pending_error shows them in a box that ends the process.
constexpr Message kMessages[] = {
    {1, "NEXT without FOR"},
    {2, "Syntax error"},
    {3, "RETURN without GOSUB"},
    {4, "Out of DATA"},
    {5, "Illegal function call"},
    {6, "Overflow"},
    {7, "Out of memory"},
    {8, "Label not defined"},
    {9, "Subscript out of range"},
    {10, "Duplicate definition"},
    {12, "Illegal in direct mode"},
    {13, "Type mismatch"},
    {14, "Out of string space"},
    {16, "String formula too complex"},
    {17, "Cannot continue"},
    {18, "Function not defined"},
    {19, "No RESUME"},
    {20, "RESUME without error"},
    {24, "Device timeout"},
    {25, "Device fault"},
    {26, "FOR without NEXT"},
    {27, "Out of paper"},
    {29, "WHILE without WEND"},
    {30, "WEND without WHILE"},
    {33, "Duplicate label"},
    {35, "Subprogram not defined"},
    {37, "Argument-count mismatch"},
    {38, "Array not defined"},
    {40, "Variable required"},
    {50, "FIELD overflow"},
    {51, "Internal error"},
    {52, "Bad file name or number"},
    {53, "File not found"},
    {54, "Bad file mode"},
    {55, "File already open"},
    {56, "FIELD statement active"},
    {57, "Device I/O error"},
    {58, "File already exists"},
    {59, "Bad record length"},
    {61, "Disk full"},
    {62, "Input past end of file"},
    {63, "Bad record number"},
    {64, "Bad file name"},
    {67, "Too many files"},
    {68, "Device unavailable"},
    {69, "Communication-buffer overflow"},
    {70, "Permission denied"},
    {71, "Disk not ready"},
    {72, "Disk-media error"},
    {73, "Feature unavailable"},
    {74, "Rename across disks"},
    {75, "Path/File access error"},
    {76, "Path not found"},
    {258, "Invalid handle"},
    {262, "Function unavailable in NIMBUS"},
    {300, "Memory region out of range"},
    {301, "Invalid size"},
    {302, "Source memory region out of range"},
    {303, "Destination memory region out of range"},
    {304, "Source and destination memory regions out of range"},
    {305, "Source memory has been freed"},
    {306, "Destination memory has been freed"},
    {307, "Memory already freed"},
    {308, "Memory has been freed"},
    {309, "Memory not initialized"},
    {310, "Source memory not initialized"},
    {311, "Destination memory not initialized"},
    {312, "Source and destination memory not initialized"},
    {313, "Source and destination memory have been freed"},
};

// The boxes critical_error points to. Each pairs a text with its title, and these constants last
// for the whole process, so the returned pointers never dangle.
constexpr CriticalError kDivisionByZero{"Division by zero", "Critical Error"};
constexpr CriticalError kStackSpace{"Out of stack space", "Critical Error"};
constexpr CriticalError kOutOfMemory1{"Out of memory", "Critical Error #1"};
constexpr CriticalError kNoLibrary{"Cannot find dynamic library file", "Critical Error"};
constexpr CriticalError kNoFunction{"Sub/Function does not exist in dynamic library",
                                    "Critical Error"};
constexpr CriticalError kPathIllegal{"Paths/Filename illegal in NIMBUS", "Critical Error"};
constexpr CriticalError kGlOutside{"_GL command called outside of SUB _GL's scope",
                                   "Critical Error"};
constexpr CriticalError kEndInGl{"END/SYSTEM called within SUB _GL's scope", "Critical Error"};

// "Out of memory" boxes of the runtime's own tables: titles #2 to #18.
constexpr CriticalError kTableOutOfMemory[] = {
    {"Out of memory", "Critical Error #2"},  {"Out of memory", "Critical Error #3"},
    {"Out of memory", "Critical Error #4"},  {"Out of memory", "Critical Error #5"},
    {"Out of memory", "Critical Error #6"},  {"Out of memory", "Critical Error #7"},
    {"Out of memory", "Critical Error #8"},  {"Out of memory", "Critical Error #9"},
    {"Out of memory", "Critical Error #10"}, {"Out of memory", "Critical Error #11"},
    {"Out of memory", "Critical Error #12"}, {"Out of memory", "Critical Error #13"},
    {"Out of memory", "Critical Error #14"}, {"Out of memory", "Critical Error #15"},
    {"Out of memory", "Critical Error #16"}, {"Out of memory", "Critical Error #17"},
    {"Out of memory", "Critical Error #18"},
};

}  // namespace

// A linear search through the table, returning the first row whose number matches. Zero and any
// number without a row get "Unprintable error".
const char* error_message(uint32_t number) {
  for (const Message& m : kMessages) {
    if (m.number == number) return m.text;
  }
  return "Unprintable error";
}

// Gives the box for each critical number. 260 and 261 share one text, and 11 is the number the
// floating-point exception handler raises.
const CriticalError* critical_error(int32_t number) {
  switch (number) {
    case 11: return &kDivisionByZero;
    case 256: return &kStackSpace;
    case 257: return &kOutOfMemory1;
    case 259: return &kNoLibrary;
    case 260:
    case 261: return &kNoFunction;
    case 263: return &kPathIllegal;
    case 270: return &kGlOutside;
    case 271: return &kEndInGl;
    default: break;
  }
  // Example: 502 gives index 0, titled "Critical Error #2"; 518 gives index 16, "#18"; the value
  // block's failure, 504, shows "#4".
  if (number >= 502 && number <= 518) return &kTableOutOfMemory[number - 502];
  // Null for every other number, including 300 to 313, which go on to the message table instead.
  return nullptr;
}
