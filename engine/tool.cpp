#include "engine/tool.h"

namespace vm::tool {

EntityFilter any_entity() {
    return [](const Entity&) { return true; };
}

EntityFilter edges_only() {
    return [](const Entity& e) {
        switch (e.kind()) {
            case Kind::Dimension:
            case Kind::Text:
            case Kind::LaserText:
            case Kind::PointEnt:
            case Kind::Hatch: return false;
            case Kind::Entity:
            case Kind::Line:
            case Kind::Circle:
            case Kind::Arc:
            case Kind::Ellipse:
            case Kind::Polyline: return true;
        }
        return true;
    };
}

}  // namespace vm::tool
