// Memory running out on purpose, for the window driver's step `starve`:
// this program replaces the global operator new, and while a Starve lives
// on a thread every allocation of at least `bytes` made there through it
// throws std::bad_alloc, as when the address space is used up (the large
// blocks fail, the small ones are still had). Other threads allocate as
// usual.
//
//   {
//       alloc_fault::Starve starve(64 * 1024);
//       play(step);             // a move of 100 000 objects cannot copy them
//       record["starved"] = starve.hit();
//   }
#pragma once

#include <cstddef>

namespace vm::probe::alloc_fault {

class Starve {
public:
    explicit Starve(std::size_t bytes);
    ~Starve();
    Starve(const Starve&) = delete;
    Starve& operator=(const Starve&) = delete;
    // Whether an allocation failed.
    bool hit() const;
};

}  // namespace vm::probe::alloc_fault
