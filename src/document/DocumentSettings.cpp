/*
 * Passes each read and write on to the functions that know the file formats, always through the
 * file system given at construction. Between calls it keeps only the insert date and the texts
 * noted by the last open(). The date set by open() or setInsertDate() is the one saveRange()
 * writes back beside the period.
 */
#include "document/DocumentSettings.h"

#include "document/PreviewSettingsFile.h"

#include <cmath>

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

void DocumentSettings::open()
{
    passedOver_.clear();
    std::string problem;
    name(&problem);
    if (!problem.empty())
        passedOver_.push_back(passedOverText("name", problem));
    // Cleared before each read, so a reason left by one file is not noted again for the next.
    problem.clear();
    // The whole part is the day and the fraction the time: 45000.0 in "range" with 45210.75 held
    // gives 45000.75. When nothing can be read, the date held stays.
    if (const auto values = range(&problem))
        insertDate_ = std::trunc(values->insertDate) + (insertDate_ - std::trunc(insertDate_));
    if (!problem.empty())
        passedOver_.push_back(passedOverText("range", problem));
    problem.clear();
    preview(&problem);
    if (!problem.empty())
        passedOver_.push_back(passedOverText(PreviewSettingsFile, problem));
}

std::optional<RangeValues> DocumentSettings::range(std::string* problem) const
{
    return readRange("range", files_, problem);
}

bool DocumentSettings::setRange(const RangeValues& values) const
{
    return writeRange("range", values, files_);
}

bool DocumentSettings::saveRange(double periodFrom, double periodTo) const
{
    return setRange(RangeValues { periodFrom, periodTo, insertDate_ });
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
