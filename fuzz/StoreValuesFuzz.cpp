// The values another program may have written into the shared store's columns: whatever a field
// takes must come back as the same text it is stored as, so an export never changes a value.

#include "FuzzLength.h"
#include "shared/StoreValues.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    using qb::FieldKind;
    const auto def = [](const char* name, FieldKind kind, int size) {
        qb::FieldDef field;
        field.name = name;
        field.kind = kind;
        field.size = size;
        return field;
    };
    static const qb::FieldDef fields[] = {
        def("PK", FieldKind::AutoInc, 0),
        def("Type", FieldKind::Integer, 0),
        def("Date", FieldKind::Date, 0),
        def("Message", FieldKind::String, 125),
        def("Name", FieldKind::String, 0),
    };
    const qb::FieldDef& field = fields[data[0] % (sizeof fields / sizeof fields[0])];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const auto value = qb::tableValueFromStore(field, text);
    if (!value)
        return 0;
    const auto stored = qb::storeValueText(field, *value);
    if (!stored || qb::tableValueFromStore(field, *stored) != value)
        std::abort();
    return 0;
}
