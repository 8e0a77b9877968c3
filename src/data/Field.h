#pragma once

#include "data/Value.h"

#include <string>
#include <vector>

namespace qb {

class Table;

enum class FieldKind { Integer, AutoInc, String, Date };
enum class FieldRole { Data, Calculated, Lookup };

// Where a lookup field fetches its value: the row of `table` whose `tableKeyField` equals our `keyField`.
struct LookupLink {
    std::string keyField;
    Table* table = nullptr;
    std::string tableKeyField;
    std::string resultField;
};

struct FieldDef {
    std::string name;
    FieldKind kind = FieldKind::Integer;
    int size = 0; // characters, for strings
    bool required = false;
    Value defaultValue; // no value when the field has no default
    std::string displayLabel; // empty: the name is shown
    FieldRole role = FieldRole::Data;
    LookupLink lookup;

    const std::string& displayName() const { return displayLabel.empty() ? name : displayLabel; }
};

struct IndexDef {
    std::string name;
    std::vector<std::string> fields;
    bool unique = false;
    bool primary = false;
    bool descending = false;
    bool caseInsensitive = false;
};

} // namespace qb
