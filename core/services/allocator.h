// The program's memory allocator (allocator.cpp holds its options).
//
// Memory for a block the system will not map any more (an address-space
// limit reached, as `ulimit -v` sets): the allocator keeps the address space
// of what the program freed (an undo history freed to make room for a save)
// and hands it out again, but only through itself, and only from the part
// where it lies. So such a block is asked of each part in turn, the calling
// thread's own first, never only of the separate part that serves big
// blocks by default and holds nothing freed by the program's work.
//
//   void* p = allocator::from_freed(bytes);   // throws std::bad_alloc
//   ...
//   allocator::give_back(p);
#pragma once

#include <cstddef>

namespace vm::allocator {

void* from_freed(std::size_t bytes);
void give_back(void* p) noexcept;

}  // namespace vm::allocator
