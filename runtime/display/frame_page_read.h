// The frame builder's one read of memory that the program thread may be writing at the
// same moment: the display image's record, its page memory and its palette.
#pragma once

#include <cstddef>

// Copies `bytes` bytes from `page` into `copy`. With compare set, `copy` holds what an
// earlier read of the same memory gave: only the part from the first difference on is
// copied, and the result says whether anything differed. Without compare the whole is
// copied and the result is true.
//
// The reads are not synchronised with the program's writes, on purpose: a frame built
// while the program draws may show a mixture of old and new contents, which the next
// frame corrects. This is the runtime's one documented data race, and the
// ThreadSanitizer suppression in tools/tsan.supp names this function.
bool read_page_memory(void* copy, const void* page, std::size_t bytes, bool compare);
