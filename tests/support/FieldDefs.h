#pragma once

#include "data/Field.h"

#include <string>
#include <utility>

namespace qb::test {

// A field of a table made in a test: its name, kind and, for text, its size.
inline FieldDef field(std::string name, FieldKind kind, int size = 0)
{
    FieldDef def;
    def.name = std::move(name);
    def.kind = kind;
    def.size = size;
    return def;
}

} // namespace qb::test
