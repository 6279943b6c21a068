// The kinds of undo step of tests/engine/test_undo_random.cpp, one row each:
// every step the program pushes, made through the operation the program runs
// for it and the command it pushes.
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/analysis/parts.h"
#include "core/edit/clip.h"
#include "core/edit/join.h"
#include "core/edit/resize.h"
#include "core/geom/num.h"
#include "core/library/families.h"
#include "core/library/library.h"
#include "core/model/hatch.h"
#include "engine/cadtools/break.h"
#include "engine/cadtools/centermark.h"
#include "engine/cadtools/circle_ttr.h"
#include "engine/cadtools/divide.h"
#include "engine/cadtools/measure.h"
#include "engine/hatching/hatching.h"
#include "engine/insert.h"
#include "engine/layout/layout.h"
#include "engine/layout/layout_step.h"
#include "engine/modify/array.h"
#include "engine/modify/extend.h"
#include "engine/modify/fillet.h"
#include "engine/modify/offset.h"
#include "engine/modify/stretch.h"
#include "engine/modify/trim.h"
#include "engine/oneshot/oneshot.h"
#include "engine/tangent/tangent.h"
#include "undo_model.h"

namespace vm::test::undo {

namespace {

// Runs an operation that refuses with a message for the user (as the canvas
// shows it): nothing is pushed then.
template <class F>
void refusable(F&& f) {
    try {
        f();
    } catch (const UserError&) {}
}

// A dimension style as the dialog gives it: its text height, precision,
// scale and automatic flag (never automatic when `automatic` is false).
std::unique_ptr<Command> some_dimstyle(Fuzzer& f, bool automatic = true) {
    dimstyle::Json st = f.doc.dim_style->to_dict();
    st["text_h"] = f.real(1, 6);
    st["decimals"] = f.pick(5);
    return std::make_unique<DimStyleCmd>(f.doc, st, f.real(0.5, 5), automatic && f.pick(2) == 0);
}

// What the user may do while a flow waits for its place or its first
// dimension: nothing, pick a dimension scale or a precision in the status
// bar (outside the history), or apply a dimension style (a step of its own).
// None of it is the flow's: an undo of the flow's step leaves it.
void meanwhile(Fuzzer& f, const PushCommand& push) {
    switch (f.pick(4)) {
        case 0: return;
        case 1:
            f.user_change(
                [&] {
                    f.doc.dimscale_auto = false;
                    f.doc.set_dimscale(f.pick(2) ? 10.0 : 20.0);
                },
                {"dimscale", "dimscale_auto"});
            return;
        case 2:
            f.user_change(
                [&] {
                    f.doc.dim_style->decimals = f.pick(5);
                    f.doc.set_dimscale(f.doc.dimscale);
                },
                {"dim_style"});
            return;
        default:
            // A scale of its own: an automatic one would be the very scale
            // the flow picked, and settings are told apart by their values,
            // so the flow's undo would take it for its own.
            push(some_dimstyle(f, false));
            f.pushed_meanwhile({"dim_style", "dimscale", "dimscale_auto"});
            return;
    }
}

}  // namespace

const std::vector<StepKind>& kinds() {
    using F = Fuzzer;
    using P = PushCommand;
    static const std::vector<StepKind> table = {
        // --- adding -------------------------------------------------------------------
        {"draw",
         [](F& f, const P& push) {
             std::vector<EntityPtr> ents{f.random_entity()};
             if (f.pick(2)) ents.push_back(f.random_entity());
             // Now and then on a layer the drawing lacks: the step makes it.
             if (f.pick(4) == 0) ents.back()->layer = "N" + std::to_string(f.pick(3));
             push(std::make_unique<AddEntitiesCmd>(f.doc, ents, "Linia"));
         }},
        {"dimension",
         [](F& f, const P& push) {
             if (auto d = f.random_dim())
                 push(std::make_unique<AddEntitiesCmd>(f.doc, std::vector<EntityPtr>{d}, "Wymiar"));
         }},
        {"copy",
         [](F& f, const P& push) {
             const Pt d = f.vec();
             std::vector<EntityPtr> clones;
             Remap remap;
             for (const Entity* e : f.ents(f.selection())) {
                 EntityPtr k = e->clone();
                 k->translate(d.x, d.y);
                 remap[e->id] = k;
                 clones.push_back(k);
             }
             if (!clones.empty()) push(std::make_unique<AddEntitiesCmd>(f.doc, clones, "Kopiuj", remap));
         }},
        {"paste",
         [](F& f, const P& push) {
             const std::vector<int> ids = f.selection();
             refusable([&] {
                 const clip::Unpacked clip = clip::unpack(clip::pack(f.doc, ids));
                 insert::Style style;
                 style.keep = true;
                 auto placed = insert::place(clip::to_local(clip), clip.ids, f.real(0, 360), f.point(), style);
                 if (placed)
                     push(std::make_unique<AddEntitiesCmd>(f.doc, placed->ents, "Wklej", std::move(placed->remap)));
             });
         }},
        {"paste from another drawing",
         [](F& f, const P& push) {
             // Another drawing's objects on a layer this one lacks, with a
             // dimension at its own scale; now and then pasted far away, so
             // that the automatic scale follows (or, into an empty drawing,
             // the clip's scale is taken).
             Document other;
             const std::string layer = "OBCA" + std::to_string(f.pick(3));
             other.ensure_layer(layer, f.pick(250) + 1);
             other.set_dimscale(f.pick(2) ? 5.0 : 0.5, false);
             other.dimscale_auto = f.pick(2) == 0;
             const Pt o = f.point();
             auto l = make<Line>(o, o + f.vec());
             l->layer = layer;
             const int line = other.add(l);
             auto d = make<Dimension>(DimKind::Aligned);
             d->layer = layer;
             d->p1 = l->p1;
             d->p2 = l->p2;
             d->loc = l->p1 + Pt{0.37, -7.1};
             d->assoc.set("p1", Binding{line, "p1"});
             other.add(d);
             const clip::Unpacked u = clip::unpack(clip::pack(other, other.entities.ids()));
             const Pt at = f.pick(3) == 0 ? Pt{2000000.0 + f.coord(), f.coord()} : f.point();
             insert::Style style;
             style.keep = true;
             auto placed = insert::place(clip::to_local(u), u.ids, 0.0, at, style);
             if (!placed) return;
             SettingsScope scope(f.doc);
             clip::ensure_layers(f.doc, u);
             // The paste waits for its place.
             scope.pause();
             meanwhile(f, push);
             const bool was_empty = f.doc.entities.size() == 0;
             push(scope.carry(std::make_unique<AddEntitiesCmd>(f.doc, placed->ents, "Wklej", std::move(placed->remap))));
             clip::apply_scale(f.doc, u, was_empty);
             scope.close();
             f.doc.notify();
         }},
        {"library",
         [](F& f, const P& push) {
             const auto& items = library::BUILTIN();
             const library::LibItem& item = items[static_cast<std::size_t>(f.pick(static_cast<int>(items.size())))];
             library::Part part = library::build(item);
             library::rebase(part, item.base);
             insert::Style style;
             style.layer = f.pick(2) ? "0" : "A";
             auto placed = insert::place(part, {}, 90.0 * f.pick(4), f.point(), style);
             if (placed)
                 push(std::make_unique<AddEntitiesCmd>(f.doc, placed->ents, "Wstaw " + item.name,
                                                       std::move(placed->remap)));
         }},
        // --- removing ------------------------------------------------------------------
        {"delete",
         [](F& f, const P& push) {
             std::vector<int> ids = f.some_ids(1 + f.pick(4));
             ids.push_back(100000);  // absent ids are skipped
             push(std::make_unique<DeleteEntitiesCmd>(f.doc, ids));
         }},
        {"cut", [](F& f, const P& push) { push(std::make_unique<DeleteEntitiesCmd>(f.doc, f.selection(), "Wytnij")); }},
        // --- moving and transforming ------------------------------------------------------
        {"move",
         [](F& f, const P& push) {
             const Pt d = f.vec();
             push(std::make_unique<MoveEntitiesCmd>(f.doc, f.selection(), d.x, d.y));
         }},
        {"move by the selection bar",
         [](F& f, const P& push) {
             const auto sel = f.ents(f.selection());
             if (!sel.empty()) f.push_edit(push, resize::move(sel, f.real(-20, 20), f.real(-20, 20)), "Przesuń");
         }},
        {"rotate",
         [](F& f, const P& push) {
             push(std::make_unique<TransformCmd>(f.doc, f.selection(),
                                                 transform::rotation(f.point(), f.real(-180, 180)), "Obróć"));
         }},
        {"scale",
         [](F& f, const P& push) {
             push(std::make_unique<TransformCmd>(f.doc, f.selection(), transform::scaling(f.point(), f.real(0.3, 3)),
                                                 "Skaluj"));
         }},
        {"mirror",
         [](F& f, const P& push) {
             const Pt a = f.point();
             push(std::make_unique<TransformCmd>(f.doc, f.selection(), transform::mirror(a, a + f.vec() + Pt{1, 0}),
                                                 "Lustro"));
         }},
        {"selection bar",
         [](F& f, const P& push) {
             const auto sel = f.ents(f.selection());
             if (sel.empty()) return;
             refusable([&] {
                 switch (f.pick(3)) {
                     case 0: f.push_edit(push, resize::rotate(sel, f.point(), f.real(-90, 90)), "Obróć"); break;
                     case 1:
                         f.push_edit(
                             push,
                             resize::resize(sel, f.point(), f.real(0.5, 2), f.real(0.5, 2),
                                            f.pick(2) ? resize::ResizeMode::Stretch : resize::ResizeMode::Scale),
                             "Wymiary");
                         break;
                     default: f.push_edit(push, resize::set_hole_diameter(sel, f.real(1, 15)), "Średnica"); break;
                 }
             });
         }},
        {"stretch",
         [](F& f, const P& push) {
             const Pt a = f.point(), d = f.vec();
             refusable([&] {
                 f.push_edit(push,
                             modify::stretch(f.doc, f.all_ids(), a, a + Pt{f.real(20, 80), f.real(20, 80)}, d.x, d.y),
                             "Rozciągnij");
             });
         }},
        // --- states -----------------------------------------------------------------------
        {"grip",
         [](F& f, const P& push) {
             const auto ids = f.some_ids(1);
             if (ids.empty()) return;
             const Entity* e = f.doc.entities.get(ids[0]);
             push(std::make_unique<ChangeStateCmd>(f.doc, ids[0], e->state(), f.changed_state(*e), "Uchwyt"));
         }},
        {"properties",
         [](F& f, const P& push) {
             // The properties page: one state step per object, in one macro.
             F::MacroRecorder m("Kolor");
             for (const Entity* e : f.ents(f.some_ids(1 + f.pick(3))))
                 m.add(std::make_unique<ChangeStateCmd>(f.doc, e->id, e->state(), f.changed_state(*e), "Kolor"));
             m.push(push);
         }},
        {"states",
         [](F& f, const P& push) {
             StateMap before, after;
             for (const Entity* e : f.ents(f.some_ids(2))) {
                 before.emplace_back(e->id, e->state());
                 after.emplace_back(e->id, f.changed_state(*e));
             }
             if (!after.empty()) push(std::make_unique<MultiStateCmd>(f.doc, before, after, "Tolerancja"));
         }},
        {"text",
         [](F& f, const P& push) {
             const int id = f.one_of({Kind::Text});
             if (id < 0) return;
             EntityPtr after = f.doc.entities.get(id)->state();
             static_cast<Text&>(*after).text = "Poz. " + std::to_string(f.pick(100));
             static_cast<Text&>(*after).height = f.real(2, 10);
             push(std::make_unique<ChangeStateCmd>(f.doc, id, f.doc.entities.get(id)->state(), after, "Tekst"));
         }},
        // --- the modify tools -------------------------------------------------------------
        {"trim",
         [](F& f, const P& push) {
             const int id = f.one_of({Kind::Line, Kind::Arc, Kind::Circle, Kind::Polyline});
             if (id < 0) return;
             refusable([&] { f.push_edit(push, modify::trim(f.doc, id, f.on(*f.doc.entities.get(id))), "Utnij"); });
         }},
        {"fence trim",
         [](F& f, const P& push) {
             const Pt a = f.point(), b = a + f.vec() * 2.0;
             F::MacroRecorder m("Utnij płotem");
             for (const Pt& p : modify::fence_points(f.doc, a, b)) {
                 const auto id = modify::entity_at(f.doc, p);
                 if (!id) continue;
                 refusable([&] { m.add(std::make_unique<EditCmd>(f.doc, modify::trim(f.doc, *id, p), "Utnij")); });
             }
             m.push(push);
         }},
        {"extend",
         [](F& f, const P& push) {
             const int id = f.one_of({Kind::Line, Kind::Arc, Kind::Polyline});
             if (id < 0) return;
             refusable([&] { f.push_edit(push, modify::extend(f.doc, id, f.on(*f.doc.entities.get(id))), "Wydłuż"); });
         }},
        {"offset",
         [](F& f, const P& push) {
             const int id = f.one_of({Kind::Line, Kind::Arc, Kind::Circle, Kind::Polyline});
             if (id < 0) return;
             refusable([&] { f.push_edit(push, modify::offset(f.doc, id, f.real(0.5, 5), f.point()), "Odsuń"); });
         }},
        {"fillet",
         [](F& f, const P& push) {
             refusable([&] {
                 const int pl = f.one_of({Kind::Polyline});
                 if (pl >= 0 && f.pick(2)) {
                     f.push_edit(push, modify::corner_whole(f.doc, pl, modify::CornerMode::Fillet, f.real(0.5, 3)),
                                 "Zaokrąglij");
                     return;
                 }
                 const int a = f.one_of({Kind::Line, Kind::Arc}), b = f.one_of({Kind::Line, Kind::Arc, Kind::Circle});
                 if (a < 0 || b < 0 || a == b) return;
                 f.push_edit(push,
                             modify::corner(f.doc, a, f.on(*f.doc.entities.get(a)), b, f.on(*f.doc.entities.get(b)),
                                            modify::CornerMode::Fillet, f.real(0.5, 3)),
                             "Zaokrąglij");
             });
         }},
        {"chamfer",
         [](F& f, const P& push) {
             const int a = f.one_of({Kind::Line}), b = f.one_of({Kind::Line});
             if (a < 0 || b < 0 || a == b) return;
             refusable([&] {
                 f.push_edit(push,
                             modify::corner(f.doc, a, f.on(*f.doc.entities.get(a)), b, f.on(*f.doc.entities.get(b)),
                                            modify::CornerMode::Chamfer, f.real(0.5, 3), f.real(0.5, 3)),
                             "Fazuj");
             });
         }},
        {"break",
         [](F& f, const P& push) {
             const int id = f.one_of({Kind::Line, Kind::Arc, Kind::Circle, Kind::Polyline});
             if (id < 0) return;
             const Entity& e = *f.doc.entities.get(id);
             refusable([&] { f.push_edit(push, cadtools::break_entity(f.doc, id, f.on(e), f.on(e)), "Przerwij"); });
         }},
        {"divide",
         [](F& f, const P& push) {
             const int id = f.one_of({Kind::Line, Kind::Arc, Kind::Circle, Kind::Polyline});
             if (id < 0) return;
             refusable([&] {
                 if (f.pick(2))
                     f.push_edit(push, cadtools::divide(f.doc, id, 2 + f.pick(4), f.pick(2) == 0), "Podziel");
                 else
                     f.push_edit(push, cadtools::measure(f.doc, id, f.real(3, 15)), "Odmierz");
             });
         }},
        {"centre mark",
         [](F& f, const P& push) {
             refusable([&] { f.push_edit(push, cadtools::centermark(f.doc, f.all_ids()), "Oś otworu"); });
         }},
        {"tangent circle",
         [](F& f, const P& push) {
             const int a = f.one_of({Kind::Line, Kind::Circle, Kind::Arc}), b = f.one_of({Kind::Line, Kind::Circle});
             if (a < 0 || b < 0 || a == b) return;
             refusable([&] {
                 f.push_edit(push,
                             cadtools::circle_ttr(f.doc, a, f.on(*f.doc.entities.get(a)), b,
                                                  f.on(*f.doc.entities.get(b)), f.real(1, 10)),
                             "Okrąg styczny");
             });
         }},
        {"tangent line",
         [](F& f, const P& push) {
             const int id = f.one_of({Kind::Circle, Kind::Arc});
             if (id < 0) return;
             const Entity* e = f.doc.entities.get(id);
             const Pt pick = f.on(*e);
             refusable([&] {
                 f.push_edit(push, tangent::tan_point_circle(f.doc, f.point(), tangent::curve_at(e, pick), pick),
                             "Styczna");
             });
         }},
        {"join",
         [](F& f, const P& push) {
             const auto sel = f.ents(f.pick(2) ? f.all_ids() : f.selection());
             f.push_edit(push, join::join(sel, f.real(0, 1)).to_edit(0.5), "Połącz");
         }},
        {"explode",
         [](F& f, const P& push) {
             const auto ids = f.selection();
             oneshot::explode_selected(f.doc, std::set<int>(ids.begin(), ids.end()), push);
         }},
        {"merge",
         [](F& f, const P& push) {
             const auto ids = f.all_ids();
             refusable([&] { oneshot::merge_selected(f.doc, std::set<int>(ids.begin(), ids.end()), push); });
         }},
        {"remove duplicates",
         [](F& f, const P& push) {
             const auto ids = f.all_ids();
             oneshot::overkill_selected(f.doc, std::set<int>(ids.begin(), ids.end()), push);
         }},
        {"array",
         [](F& f, const P& push) {
             std::vector<int> ids;
             for (const Entity* e : f.ents(f.some_ids(1 + f.pick(2)))) ids.push_back(e->id);
             if (ids.empty()) return;
             refusable([&] {
                 modify::ArrayResult r =
                     f.pick(2)
                         ? modify::array_rect(f.doc, ids, 2, 1 + f.pick(2), f.real(5, 20), f.real(5, 20), f.real(0, 30))
                         : modify::array_polar(f.doc, ids, f.point(), 2 + f.pick(2), f.real(90, 360));
                 f.push_edit(push, std::move(r.edit), "Szyk", std::move(r.remaps));
             });
         }},
        {"hatch",
         [](F& f, const P& push) {
             const int id = f.one_of({Kind::Circle, Kind::Polyline});
             if (id < 0) return;
             refusable([&] {
                 modify::Attrs a;
                 a.layer = std::string(hatching::HATCH_LAYER);
                 Edit ed = hatching::hatch_from_ids(f.doc, {id}, f.pick(2) ? "ANSI31" : "SOLID", std::nullopt,
                                                    f.real(0, 90), a);
                 if (ed.adds.empty()) return;
                 // As the hatch tool does: its layer made grey before the step, and taken back with it.
                 SettingsScope scope(f.doc);
                 f.doc.ensure_layer(std::string(hatching::HATCH_LAYER), 8);
                 push(scope.carry(std::make_unique<EditCmd>(f.doc, std::move(ed), "Kreskowanie")));
             });
         }},
        {"detail layout",
         [](F& f, const P& push) {
             // As the window lays out: the automatic scale picked and the
             // parts recognised anew first, the layers of the details made
             // by the layout, all of it carried by the layout's step.
             analysis::PartGroups groups = analysis::detect_parts(f.doc);
             if (groups.empty()) return;
             const DrawingSettings was = DrawingSettings::of(f.doc);
             SettingsScope scope(f.doc);
             f.doc.auto_dimscale();
             f.doc.part_groups = std::move(groups);
             f.doc.parts_changed();
             if (!layout::lay_out(f.doc, f.doc.part_groups, scope.pusher(push)).pushed) {
                 // Nothing laid out: the model keeps no change outside the history.
                 f.doc.part_groups = was.parts;
                 f.doc.dimscale_auto = was.scale.automatic;
                 f.doc.set_dimscale(was.scale.k, false);
                 f.doc.notify();
             }
         }},
        // --- dimensions ------------------------------------------------------------------
        {"dimension at the automatic scale",
         [](F& f, const P& push) {
             // The dimension tool picks the scale when it starts; a far line
             // drawn before makes it pick anew.
             auto d = f.random_dim();
             if (!d) return;
             SettingsScope scope(f.doc);
             f.doc.auto_dimscale();
             // The tool waits for the first dimension.
             scope.pause();
             meanwhile(f, push);
             push(scope.carry(std::make_unique<AddEntitiesCmd>(f.doc, std::vector<EntityPtr>{d}, "Wymiar")));
         }},
        {"far line",
         [](F& f, const P& push) {
             const Pt a{f.pick(2) ? 1500000.0 + f.coord() : f.coord(), f.coord()};
             push(std::make_unique<AddEntitiesCmd>(f.doc, std::vector<EntityPtr>{make<Line>(a, a + f.vec())}, "Linia"));
         }},
        {"driving dimension",
         [](F& f, const P& push) {
             const int id = f.one_of({Kind::Dimension});
             if (id < 0) return;
             auto& d = static_cast<Dimension&>(*f.doc.entities.get(id));
             const std::string typed = d.is_leader() ? "Nowy" : num::shortest(f.real(5, 60));
             apply_dim_input(f.doc, push, d, typed, f.pick(3) != 0);
         }},
        {"dimension style", [](F& f, const P& push) { push(some_dimstyle(f)); }},
        // --- layers and underlays ------------------------------------------------------------
        {"layer colour",
         [](F& f, const P& push) {
             push(std::make_unique<LayerColorCmd>(f.doc, f.pick(2) ? "A" : "0", f.pick(255) + 1));
         }},
        {"layer linetype",
         [](F& f, const P& push) {
             push(std::make_unique<LayerLinetypeCmd>(f.doc, "A", f.pick(2) ? "DASHED" : "CENTER"));
         }},
        // --- several steps as one ---------------------------------------------------------
        {"several kinds in one step",
         [](F& f, const P& push) {
             // A tool's several steps: each made from the drawing the one
             // before it left, all undone and redone as one.
             static const char* const parts[] = {"draw", "delete", "move", "rotate", "grip", "trim", "layer colour"};
             F::MacroRecorder m("Kilka");
             const PushCommand add = m.adder();
             for (int n = 2 + f.pick(3); n > 0; --n) {
                 const char* name = parts[f.pick(static_cast<int>(std::size(parts)))];
                 for (const StepKind& k : kinds())
                     if (std::string_view(k.name) == name) k.make(f, add);
             }
             m.push(push);
         }},
        {"underlay",
         [](F& f, const P& push) {
             const auto before = underlay_states(f.doc);
             Underlay u;
             u.path = "p" + std::to_string(f.pick(5)) + ".png";
             u.x = f.coord();
             u.width = f.real(10, 200);
             u.rotation = f.real(0, 360);
             std::vector<nlohmann::ordered_json> after = before;
             if (!after.empty() && f.pick(2))
                 after.erase(after.begin());
             else
                 after.push_back(u.state());
             push(std::make_unique<UnderlaysCmd>(f.doc, before, after));
         }},
    };
    return table;
}

}  // namespace vm::test::undo
