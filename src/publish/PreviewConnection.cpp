#include "publish/PreviewConnection.h"

#include "publish/OdbcConnectionString.h"

namespace qb {

std::string previewConnectionString(const PreviewSettings& settings)
{
    std::string text = "DSN=" + odbcValue(settings.dataSource) + ";UID=" + odbcValue(settings.user)
        + ";PWD=" + odbcValue(settings.password) + ";";
    if (!settings.catalog.empty())
        text += "DATABASE=" + odbcValue(settings.catalog) + ";";
    return text;
}

} // namespace qb
