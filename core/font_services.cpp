// The one installed font services object.
#include "core/font_services.h"

#include <utility>

#include "core/lasertext.h"

namespace vm {

namespace {
// Written only at start-up (and by tests between their threads), read
// afterwards: no lock, see the header's contract.
std::shared_ptr<const FontServices>& installed() {
    static std::shared_ptr<const FontServices> s;
    return s;
}
}  // namespace

const FontServices* font_services() { return installed().get(); }

std::shared_ptr<const FontServices> install_font_services(std::shared_ptr<const FontServices> services) {
    std::shared_ptr<const FontServices> previous = std::exchange(installed(), std::move(services));
    lasertext::clear_memo();
    return previous;
}

}  // namespace vm
