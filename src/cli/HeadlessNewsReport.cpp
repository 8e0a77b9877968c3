/*
 * Decodes a news file with the help of a folder's tables and turns the outcome into an exit code.
 * The tables are opened first, then the file is read, then the period is settled; the report is
 * made and printed once all of these have succeeded.
 */
#include "cli/HeadlessNewsReport.h"

#include "data/FileSystem.h"
#include "document/PublishFolder.h"
#include "publish/NewsDecoder.h"

#include <exception>
#include <ostream>

namespace qb {

HeadlessNewsReport::HeadlessNewsReport(std::ostream& out, std::ostream& err)
    : out_(out)
    , err_(err)
{
}

int HeadlessNewsReport::run(const ProgramRequest& request)
{
    PublishFolder folder(request.folder.value_or(std::filesystem::current_path()));
    std::string bytes;
    if (!folder.open(err_))
        return ExitCannotRead;
    NewsData& data = folder.data();
    if (request.compare) {
        // Compared with what the window would write now, its unsaved work included.
        folder.includeWindowWork(err_);
    }
    try {
        bytes = readNewsBytes(request.file);
    } catch (const FileError& failure) {
        err_ << "quillbox: " << failure.what() << '\n';
        return ExitCannotRead;
    }
    std::optional<std::pair<double, double>> period;
    // A period from the command line wins over `range`, which is read only for a comparison. A
    // plain inspect without --from sets no period at all. `to` needs no check, since --from and
    // --to come together.
    if (request.from)
        period = std::make_pair(*request.from, *request.to);
    else if (request.compare)
        period = folder.rangePeriod();
    if (request.compare && !period) {
        err_ << "quillbox: " << (folder.path() / "range").string()
             << " cannot be read, so there is no period to compare with: give --from and --to\n";
        return ExitCannotRead;
    }
    if (period)
        data.setPeriod(period->first, period->second);
    const NewsReport report = reportOnNews(data, bytes, request.compare);
    out_ << report.text;
    return report.damaged || report.differs ? ExitRefused : ExitDone;
}

} // namespace qb
