#include "tools/probe/page_json.h"

#include <vector>

namespace vm::probe {

Json page_json(const sheets::PdfPage& pg) {
    Json j;
    j["title"] = pg.title;
    j["key"] = pg.key;
    j["ids"] = pg.ids ? Json(std::vector<std::int64_t>(pg.ids->begin(), pg.ids->end())) : Json(nullptr);
    j["scale"] = pg.scale ? Json(*pg.scale) : Json(nullptr);
    j["fields"] = Json(pg.fields);
    Json bom = Json::array();
    for (const sheets::BomRow& r : pg.bom) bom.push_back({r.pos, r.name, r.qty});
    j["bom"] = std::move(bom);
    Json balloons = Json::array();
    for (const sheets::Balloon& b : pg.balloons) balloons.push_back({b.pos, pt_json(b.at)});
    j["balloons"] = std::move(balloons);
    j["fmt"] = pg.fmt ? Json(sheets::format_key(*pg.fmt)) : Json(nullptr);
    j["orientation"] = pg.orientation ? Json(std::string(to_key(*pg.orientation))) : Json(nullptr);
    j["enabled"] = pg.enabled;
    return j;
}

}  // namespace vm::probe
