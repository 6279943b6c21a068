// The program's memory allocator. Builds outside the sanitizers link
// jemalloc (cmake/Allocator.cmake) and configure it here: the options are
// read once, when the first block is allocated, so they are a definition in
// the program itself rather than a call.
//
// Why: opening a large drawing makes hundreds of thousands of small blocks
// (polyline vertices, names, lists) on whichever thread reads it. Each fresh
// 4 KiB page of glibc's heap costs a page fault, and on virtual machines a
// fault is expensive: a 320 000-object drawing spent about a fifth of its
// whole reading in them. With transparent huge pages asked for on all of the
// allocator's memory (`thp:always`; the system decides whether it grants
// them) a fault brings 2 MiB at once. `metadata_thp:auto` lets the
// allocator's own tables follow once they grow large. Each arena holds its
// own partly used huge pages, so their number is fixed at four instead of
// four per processor: on 8 processors the window took 97 MB at rest and
// 232 MB with a 125 000-object drawing with the default, 88 and 180 MB with
// four (the C library's allocator: 68 and 154 MB, and slower reading), and
// the threads that draw in bands lost nothing measurable.
//
// What it costs is memory, mostly partly used huge pages and freed pages
// kept for reuse: the window takes about 19 MiB more at rest and 26 MiB
// more with a 125 000-object drawing; opening a 320 000-object drawing with
// block references peaks at 3.2 times the file's size (2.9 with the C
// library's allocator); the canvas needs about 2 GiB of address space where
// the C library's allocator needs 1.8 GiB. The other options stay at their
// defaults because none wins that back without the speed: purging freed
// pages at once (`dirty_decay_ms:0`) or sending blocks from 2 MiB to their
// own arena (`oversize_threshold`) takes 7-9 MiB off that peak, still over
// three times the file, for up to a tenth more processor time in reading;
// giving back address space (`retain:false`) faults three to four times
// as often; only leaving out the huge pages gets under three times the
// file.
#include "core/services/allocator.h"

#include <cstdlib>
#include <new>

#if defined(VM_JEMALLOC)
#include <jemalloc/jemalloc.h>

// The name jemalloc reads; the link asks for it (--undefined=malloc_conf) so
// that this member of the static library joins every program.
extern "C" const char* malloc_conf;
const char* malloc_conf = "thp:always,metadata_thp:auto,narenas:4";
#endif

namespace vm::allocator {

void* from_freed(std::size_t bytes) {
#if defined(VM_JEMALLOC)
    // Each arena keeps what was freed in it; a block of 8 MiB or more would
    // otherwise go to the arena of big blocks alone.
    unsigned arenas = 0;
    std::size_t len = sizeof arenas;
    if (mallctl("arenas.narenas", &arenas, &len, nullptr, 0) != 0) arenas = 0;
    unsigned own = 0;
    len = sizeof own;
    if (mallctl("thread.arena", &own, &len, nullptr, 0) != 0) own = 0;
    for (int pass = 0; pass < 2; ++pass) {
        for (unsigned k = 0; k < arenas; ++k)
            if (void* p = mallocx(bytes, MALLOCX_ARENA((own + k) % arenas) | MALLOCX_TCACHE_NONE)) return p;
        // What was freed lately lies in the pieces it was freed in, joined
        // only once its pages go back to the system (the address space
        // stays the allocator's).
        static_assert(MALLCTL_ARENAS_ALL == 4096);
        if (pass == 0) mallctl("arena.4096.purge", nullptr, nullptr, nullptr, 0);
    }
    throw std::bad_alloc();
#else
    if (void* p = std::malloc(bytes)) return p;
    throw std::bad_alloc();
#endif
}

void give_back(void* p) noexcept { std::free(p); }

}  // namespace vm::allocator
