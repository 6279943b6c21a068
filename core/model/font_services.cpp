// The one installed font services object.
#include "core/model/font_services.h"

#include <atomic>
#include <utility>

#include "core/model/lasertext.h"

namespace vm {

namespace {
// Written only at start-up (and by tests between their threads), read
// afterwards: no lock, see the header's contract.
std::shared_ptr<const FontServices>& installed() {
    static std::shared_ptr<const FontServices> s;
    return s;
}

std::atomic<std::uint64_t> generation{0};
}  // namespace

const FontServices* font_services() { return installed().get(); }

std::uint64_t font_services_generation() { return generation.load(std::memory_order_acquire); }

std::shared_ptr<const FontServices> install_font_services(std::shared_ptr<const FontServices> services) {
    std::shared_ptr<const FontServices> previous = std::exchange(installed(), std::move(services));
    generation.fetch_add(1, std::memory_order_acq_rel);
    lasertext::clear_memo();
    return previous;
}

}  // namespace vm
