#include "publish/CreateNews.h"

#include "data/Check.h"
#include "data/Error.h"
#include "publish/NewsFile.h"
#include "publish/Packing.h"

#include <exception>

namespace qb {

CreateNews::CreateNews(NewsData& data, EditorUi& ui, FileSystem& files, Archiver& archiver)
    : data_(data)
    , ui_(ui)
    , files_(files)
    , archiver_(archiver)
{
}

void CreateNews::Create(
    const OutputSettings& output, const std::filesystem::path& workingFolder, BusyIndicator* busy)
{
    // Dates always read dd.mm.yyyy here (displayDate), so the period folder name needs no format switch.
    NewsWriteResult written;
    try {
        written = NewsFile(data_, files_).write(workingFolder / "news");
    } catch (const Error& failure) {
        ui_.error(failure.what());
        return;
    } catch (const std::exception& bug) {
        // The tables' own handlers run inside the write: a bug there is reported, and told as before.
        reportUnexpectedException(bug, __FILE__, __LINE__);
        ui_.error(bug.what());
        return;
    }
    switch (written.status) {
    case NewsWriteStatus::Written:
        Packing(ui_, archiver_, files_)
            .Pack(data_.PeriodFrom(), data_.PeriodTo(), output, workingFolder, busy);
        return;
    case NewsWriteStatus::Refused:
    case NewsWriteStatus::CannotOpen:
        ui_.information(written.message);
        return;
    case NewsWriteStatus::WriteFailed:
        ui_.error(written.message);
        return;
    }
}

} // namespace qb
