#include "core/services/throw_trace.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include "core/geom/num.h"

#ifdef VM_HAVE_LIBBACKTRACE
#include <backtrace.h>
#endif

namespace vm::throw_trace {

namespace {

constexpr int MAX_FRAMES = 32;
constexpr std::size_t RING = 64;

// The stacks of the last throws of the whole process. An exception handled
// on another thread than the one that threw it (a worker's error shown on the
// GUI thread) still finds its stack; a slot is overwritten only after RING
// newer throws.
struct Slot {
    const void* object = nullptr;
    int n = 0;
    std::array<std::uintptr_t, MAX_FRAMES> pcs{};
};

struct Ring {
    std::mutex mu;
    std::array<Slot, RING> slots;
    std::size_t next = 0;
};

Ring& ring() {
    static Ring r;
    return r;
}

std::atomic<bool>& enabled_flag() {
    static std::atomic<bool> f{false};
    return f;
}

// The thrown object an exception_ptr refers to. libstdc++ keeps exactly that
// pointer as the exception_ptr's only member; the hook was given the same
// pointer when the object was thrown.
const void* object_of(const std::exception_ptr& e) {
#if defined(__GLIBCXX__)
    static_assert(sizeof(std::exception_ptr) == sizeof(void*));
    const void* p = nullptr;
    std::memcpy(&p, static_cast<const void*>(&e), sizeof p);
    return p;
#else
    (void)e;
    return nullptr;
#endif
}

std::string hex(std::uintptr_t v) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string s;
    do {
        s.insert(s.begin(), digits[v & 15]);
        v >>= 4;
    } while (v);
    return "0x" + s;
}

std::string base_name(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

#ifdef VM_HAVE_LIBBACKTRACE
backtrace_state* bt_state() {
    // One state for the process; libbacktrace reads the line tables lazily
    // and is safe to use from several threads once created.
    static backtrace_state* s = backtrace_create_state(nullptr, 1, [](void*, const char*, int) {}, nullptr);
    return s;
}
#endif

void describe_pc(std::uintptr_t pc, std::vector<Frame>& out) {
    // A return address points after the call; the call's line is one byte back.
    const std::uintptr_t at = pc - 1;
    std::string module;
    std::uintptr_t module_base = 0;
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(at), &info) && info.dli_fname) {
        module = base_name(info.dli_fname);
        module_base = reinterpret_cast<std::uintptr_t>(info.dli_fbase);
    }
    const std::size_t before = out.size();
#ifdef VM_HAVE_LIBBACKTRACE
    if (backtrace_state* s = bt_state()) {
        backtrace_pcinfo(
            s, at,
            [](void* data, std::uintptr_t, const char* file, int line, const char* function) -> int {
                if (!file) return 0;
                auto* v = static_cast<std::vector<Frame>*>(data);
                Frame f;
                f.file = file;
                f.line = line;
                f.function = demangle(function);
                v->push_back(std::move(f));
                return 0;
            },
            [](void*, const char*, int) {}, &out);
    }
#endif
    if (out.size() == before) {
        Frame f;
        std::string sym;
        std::uintptr_t sym_at = 0;
#ifdef VM_HAVE_LIBBACKTRACE
        // The full symbol table names functions that the dynamic one leaves out.
        if (backtrace_state* s = bt_state()) {
            struct Found {
                std::string* name;
                std::uintptr_t* at;
            } found{&sym, &sym_at};
            backtrace_syminfo(
                s, at,
                [](void* data, std::uintptr_t, const char* name, std::uintptr_t value, std::uintptr_t) {
                    auto* fd = static_cast<Found*>(data);
                    if (name) {
                        *fd->name = name;
                        *fd->at = value;
                    }
                },
                [](void*, const char*, int) {}, &found);
        }
#endif
        if (!sym.empty()) {
            f.function = demangle(sym.c_str());
            f.symbol = sym + "+" + hex(at + 1 - sym_at);
        } else if (info.dli_sname) {
            f.function = demangle(info.dli_sname);
            f.symbol = std::string(info.dli_sname) + "+" + hex(at + 1 - reinterpret_cast<std::uintptr_t>(info.dli_saddr));
        } else {
            f.symbol = (module.empty() ? std::string("?") : module) + "+" + hex(at + 1 - module_base);
        }
        out.push_back(std::move(f));
    }
    for (std::size_t i = before; i < out.size(); ++i) out[i].module = module;
}

}  // namespace

bool hook_enabled() { return enabled_flag().load(std::memory_order_relaxed); }

void record_throw(void* thrown_object, const std::uintptr_t* pcs, int n) {
    if (!hook_enabled()) return;
    Ring& r = ring();
    std::lock_guard lock(r.mu);
    Slot& s = r.slots[r.next];
    r.next = (r.next + 1) % RING;
    s.object = thrown_object;
    s.n = std::min(n, MAX_FRAMES);
    std::copy(pcs, pcs + s.n, s.pcs.begin());
}

void forget_throw(const void* thrown_object) {
    if (!hook_enabled()) return;
    Ring& r = ring();
    std::lock_guard lock(r.mu);
    for (Slot& s : r.slots)
        if (s.object == thrown_object) s = Slot{};
}

Trace of(std::exception_ptr e) {
    Trace t;
    const void* obj = e ? object_of(e) : nullptr;
    if (!obj) return t;
    Ring& r = ring();
    std::lock_guard lock(r.mu);
    // Newest first: an address used again belongs to the newer throw.
    for (std::size_t k = 1; k <= RING; ++k) {
        const Slot& s = r.slots[(r.next + RING - k) % RING];
        if (s.object == obj && s.n > 0) {
            t.pcs.assign(s.pcs.begin(), s.pcs.begin() + s.n);
            break;
        }
    }
    return t;
}

__attribute__((noinline)) Trace here() {
    void* frames[MAX_FRAMES + 1];
    const int n = ::backtrace(frames, MAX_FRAMES + 1);
    Trace t;
    for (int i = 1; i < n; ++i) t.pcs.push_back(reinterpret_cast<std::uintptr_t>(frames[i]));
    return t;
}

std::vector<Frame> describe(const Trace& t) {
    std::vector<Frame> out;
    for (std::uintptr_t pc : t.pcs) describe_pc(pc, out);
    return out;
}

std::string short_name(const Frame& f) {
    if (!f.file.empty()) return base_name(f.file) + ":" + num::int_text(f.line);
    return f.symbol.empty() ? std::string("?") : f.symbol;
}

std::string demangle(const char* name) {
    if (!name) return {};
    int status = 0;
    char* out = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    if (status != 0 || !out) return name;
    std::string s(out);
    std::free(out);
    return s;
}

namespace detail {
void set_enabled() { enabled_flag().store(true); }
}  // namespace detail

}  // namespace vm::throw_trace
