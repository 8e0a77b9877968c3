/*
 * Checks a period and, when asked, writes it out as a news file, as preview rows, or both. The run
 * goes one way: folder, lock, period, tables, problem check, then Create, then the preview, and
 * the first step that fails returns its exit code. Because all problems are judged before the
 * first write, a refused period leaves no partial output. The steps after that are not undone
 * together: a preview that fails leaves the news file already written and packed.
 */
#include "cli/HeadlessPublish.h"

#include "data/DateValue.h"
#include "document/PreviewSettingsFile.h"
#include "document/PublishFolder.h"
#include "publish/LocalPreview.h"
#include "publish/NewsFile.h"
#include "publish/Packing.h"
#include "publish/PeriodReader.h"
#include "publish/ProblemCheck.h"
#include "spelling/PeriodSpelling.h"
#include "spelling/SpellingLanguage.h"

#include <exception>
#include <istream>
#include <ostream>
#include <sstream>

namespace qb {

namespace {

// The boxes the commands would show, as lines: information on standard output, errors on
// standard error. No question is ever asked without a window.
class ConsoleUi : public EditorUi {
public:
    ConsoleUi(std::ostream& out, std::ostream& err)
        : out_(out)
        , err_(err)
    {
    }

    void information(const std::string& text) override { out_ << text << '\n'; }
    // The flag is how run() learns that the preview failed, so an error told through this object
    // must always set it.
    void error(const std::string& text) override
    {
        err_ << "quillbox: " << text << '\n';
        failed_ = true;
    }
    bool confirm(const std::string&) override { return false; }
    void focusMessageGrid() override { }

    bool failed() const { return failed_; }

private:
    std::ostream& out_;
    std::ostream& err_;
    bool failed_ = false;
};

// Nothing to draw and nothing to repaint.
class NoProgress : public ProgressView {
public:
    void showGauge(bool) override { }
    void setGauge(int) override { }
    void processEvents() override { }
};

// The excerpt is optional: with one the line reads date, quoted excerpt, colon, description;
// without one the colon follows the date directly.
std::string problemLine(const Problem& problem, bool stops)
{
    std::string line = stops ? "quillbox: problem: " : "quillbox: warning: ";
    line += displayDate(problem.day);
    if (!problem.excerpt.empty())
        line += " \"" + problem.excerpt + "\"";
    return line + ": " + problem.description;
}

// nullopt means just one thing, that input was asked for and held no line. An empty line is an
// empty password, and so is an unset environment password.
std::optional<std::string> previewPassword(
    bool fromInput, std::istream& input, const std::optional<std::string>& fromEnvironment)
{
    if (fromInput) {
        std::string line;
        if (!std::getline(input, line))
            return std::nullopt;
        // getline drops the newline but keeps a carriage return, so "abc\r\n" arrives as "abc\r"
        // and would otherwise be sent with the extra character.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        return line;
    }
    return fromEnvironment.value_or(std::string());
}

// The window's spelling check: warnings only, and a missing dictionary is one warning more.
void warnOfMisspellings(FileSystem& files, const NewsData& data, std::ostream& err)
{
    FolderSpeller folder = loadFolderSpeller(files);
    if (!folder.note.empty())
        err << "quillbox: warning: " << folder.note << '\n';
    folder.speller.takeNamesOf(data);
    for (const Problem& misspelling : findMisspellings(folder.speller, periodTexts(data)))
        err << problemLine(misspelling, false) << '\n';
}

} // namespace

// The streams and the archiver are kept as references and must outlive this object; the password
// is moved into a member of its own.
HeadlessPublish::HeadlessPublish(std::ostream& out, std::ostream& err, std::istream& passwordInput,
    Archiver& archiver, std::optional<std::string> environmentPassword)
    : out_(out)
    , err_(err)
    , passwordInput_(passwordInput)
    , archiver_(archiver)
    , environmentPassword_(std::move(environmentPassword))
{
}

int HeadlessPublish::run(const ProgramRequest& request)
{
    std::error_code error;
    // With the error_code overload a folder that cannot be looked up counts as no folder instead
    // of throwing.
    if (!request.folder || !std::filesystem::is_directory(*request.folder, error)) {
        err_ << "quillbox: the working folder " << (request.folder ? request.folder->string() : std::string())
             << " does not exist or is no folder\n";
        return ExitCannotRead;
    }
    PublishFolder folder(*request.folder);
    // A window on the folder may hold edits its table files lack yet, and runs Create itself.
    bool lock = false;
    // Taken before `range` and the tables are read, so a folder held by a window is turned away
    // before its data is used. A plain check writes nothing and goes on without the lock.
    if (request.create || request.preview) {
        std::string refusal;
        lock = folder.document().lock(refusal);
        if (!lock) {
            err_ << "quillbox: " << refusal << "; publish from that window, or close it first\n";
            return ExitCannotRead;
        }
    }
    double from = 0.0;
    double to = 0.0;
    // With --from given, `range` is not read at all, so a folder without a readable one can still
    // be published.
    if (request.from) {
        from = *request.from;
        to = *request.to;
    } else if (const auto range = folder.rangePeriod()) {
        std::tie(from, to) = *range;
    } else {
        err_ << "quillbox: " << (folder.path() / "range").string()
             << " cannot be read, so there is no period: give --from and --to\n";
        return ExitCannotRead;
    }

    if (!folder.open(err_))
        return ExitCannotRead;
    NewsData& data = folder.data();
    // A lock that was wanted but not obtained has returned above, so this branch is the plain
    // check alone.
    if (!lock) {
        // A check while a window works there checks the window's work, not the older files.
        folder.includeWindowWork(err_);
    }
    data.setPeriod(from, to);
    const std::string period = periodFolderName(from, to);

    // The window's own check: what stops its commands stops them here too.
    bool stopsCreateRun = false;
    bool stopsPreviewRun = false;
    // The loop does not end at the first stopping problem: each one is printed, so a single run
    // shows all there is to mend.
    for (const Problem& problem : findPeriodProblems(data)) {
        // Whether a problem stops depends on what was asked. One that stops only the preview is a
        // warning under --create alone, but a problem under --preview or in a plain check, which
        // answers for both commands.
        const bool stops = (request.create && stopsCreate(problem.kind))
            || (request.preview && stopsLocalPreview(problem.kind))
            || (!request.create && !request.preview
                && (stopsCreate(problem.kind) || stopsLocalPreview(problem.kind)));
        err_ << problemLine(problem, stops) << '\n';
        stopsCreateRun = stopsCreateRun || stopsCreate(problem.kind);
        stopsPreviewRun = stopsPreviewRun || stopsLocalPreview(problem.kind);
    }
    // Runs after the two flags are settled and changes neither, so misspellings cannot refuse a
    // period.
    if (request.spelling)
        warnOfMisspellings(folder.files(), data, err_);
    const bool refused = (request.create && stopsCreateRun) || (request.preview && stopsPreviewRun)
        || (!request.create && !request.preview && (stopsCreateRun || stopsPreviewRun));
    if (refused) {
        err_ << "quillbox: refused: the period " << period << " has problems that stop "
             << (request.create || request.preview ? "the command" : "publishing")
             << "; nothing was written\n";
        return ExitRefused;
    }
    if (!request.create && !request.preview) {
        out_ << "the period " << period << " can be published\n";
        return ExitDone;
    }

    const PeriodTotals totals = totalsOf(MessagesInPlace(data, from, to), from, to);
    // Only a count of 1 takes the singular: one message and three actions give "1 message with 3
    // actions", and zero gives "0 messages".
    const std::string contents = std::to_string(totals.messages)
        + (totals.messages == 1 ? " message" : " messages") + " with " + std::to_string(totals.actions)
        + (totals.actions == 1 ? " action" : " actions");
    ConsoleUi ui(out_, err_);
    if (request.create) {
        const NewsWriteResult written = NewsFile(data, folder.files()).write("news");
        // The writer can still refuse after the check above has passed; that is told apart from a
        // failed write by its exit code.
        if (written.status != NewsWriteStatus::Written) {
            err_ << "quillbox: " << written.message << '\n';
            return written.status == NewsWriteStatus::Refused ? ExitRefused : ExitNewsFailed;
        }
        out_ << "wrote " << (folder.path() / "news").string() << ": " << written.bytesWritten << " bytes, "
             << contents << '\n';
        const OutputSettings output = folder.outputSettings();
        // What the packing tells goes where its outcome belongs.
        std::ostringstream told;
        // Information is buffered because the right stream is known only once Pack returns; errors
        // go to `err_` at once and so come before it. The separate object also keeps packing
        // errors out of `ui`, whose flag is read after the preview.
        ConsoleUi packingUi(told, err_);
        const bool packed = Packing(packingUi, archiver_).Pack(from, to, output, folder.path());
        (packed ? out_ : err_) << told.str();
        // Returning here also skips a preview asked for in the same run.
        if (!packed)
            return ExitNewsFailed;
        out_ << "packed " << outputPath(output, period) << '\n';
    }
    if (request.preview) {
        PreviewSettings settings = readPreviewSettings(folder.path() / PreviewSettingsFile);
        // The data source file is set after the settings are read, so the one belonging to this
        // folder replaces whatever the reading gave.
        settings.dataSourceFile = folderDataSourcesOf(folder.path());
        const std::optional<std::string> password
            = previewPassword(request.passwordFromInput, passwordInput_, environmentPassword_);
        // Only missing input ends the run here; an empty password is passed on. With --create as
        // well, the news file is already written and packed by now.
        if (!password) {
            err_ << "quillbox: --password-stdin, but standard input holds no line\n";
            return ExitUsage;
        }
        settings.password = *password;
        NoProgress progress;
        LocalPreview(data, ui, progress).UpdateSite1Click(settings);
        if (ui.failed())
            return ExitPreviewFailed;
        out_ << "wrote the preview rows of the period " << period << " into the data source "
             << settings.dataSource << '\n';
    }
    return ExitDone;
}

} // namespace qb
