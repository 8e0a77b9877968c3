#include "document/DocumentSettings.h"

#include "document/PreviewSettingsFile.h"

namespace qb {

DocumentSettings::DocumentSettings(FileSystem& files)
    : files_(files)
{
}

DocumentSettings& DocumentSettings::local()
{
    static DocumentSettings settings(FileSystem::local());
    return settings;
}

std::optional<RangeValues> DocumentSettings::range(std::string* problem) const
{
    return readRange("range", files_, problem);
}

bool DocumentSettings::setRange(const RangeValues& values) const
{
    return writeRange("range", values, files_);
}

NameFile DocumentSettings::name(std::string* problem) const
{
    return readNameFile("name", files_, problem);
}

void DocumentSettings::setName(
    const std::string& fileName, const std::string& folder, const NameFile* read) const
{
    writeNameFile("name", fileName, folder, files_, read);
}

PreviewSettings DocumentSettings::preview(std::string* problem) const
{
    return readPreviewSettings(PreviewSettingsFile, files_, problem);
}

void DocumentSettings::setPreview(const PreviewSettings& settings) const
{
    writePreviewSettings(PreviewSettingsFile, settings, files_);
}

} // namespace qb
