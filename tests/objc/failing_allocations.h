#pragma once

namespace tessark::test {

// While on, every allocation through operator new in this test program throws std::bad_alloc,
// as when the system runs out of memory. Only the thread that turned it on is affected.
void failAllocations(bool fail);

}  // namespace tessark::test
