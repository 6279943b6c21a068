// Internal: the made-up parts of leaders, multileaders and tolerances, in
// the entity's own coordinates (virtual_parts.cpp), before placement.
#pragma once

#include <memory_resource>
#include <vector>

#include "fileio/dxf/document.h"

namespace vm::dxf::detail {

void leader_parts(const Document& doc, const Entity& leader, std::pmr::memory_resource* mem,
                  std::vector<const Entity*>& out);
void mleader_parts(const Document& doc, const Entity& mleader, std::pmr::memory_resource* mem,
                   std::vector<const Entity*>& out);
void tolerance_parts(const Document& doc, const Entity& tolerance, std::pmr::memory_resource* mem,
                     std::vector<const Entity*>& out);

// The character a letter of the GDT symbol font stands for ("j" -> "⌖"),
// empty for a letter without a symbol.
std::string_view gdt_symbol(char letter);

}  // namespace vm::dxf::detail
