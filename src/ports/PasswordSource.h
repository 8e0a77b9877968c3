#pragma once

#include "ports/PreviewSettings.h"

#include <optional>
#include <string>

namespace qb {

// Asked for a password when the server refuses the connection for want of the right one.
class PasswordSource {
public:
    virtual ~PasswordSource() = default;
    // nullopt when the editor gives up; the answer is kept in memory for the next runs.
    virtual std::optional<std::string> askPassword(const PreviewSettings& refused) = 0;
};

} // namespace qb
