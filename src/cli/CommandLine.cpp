/*
 * Turns the program's arguments into one ProgramRequest or an error text. parse() chooses the mode
 * from the first argument and leaves the rest to a method for that command, which draws arguments
 * through next() and the shared position_. A refusal goes through fail(), whose false travels back
 * until parse() returns nothing. Rules that tie options together are checked after each loop, so
 * options can come in any order.
 */
#include "cli/CommandLine.h"

#include "data/DateValue.h"
#include "shared/StoreAddress.h"

#include <cctype>
#include <cstdlib>

namespace qb {

// Reads a variable and removes it, so a second call finds nothing and processes started later do
// not inherit it. A variable that is set but empty gives an empty string, not nullopt.
std::optional<std::string> takeFromEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    if (!value)
        return std::nullopt;
    // Copied before the removal, because value points into the environment itself.
    std::string taken(value);
    ::unsetenv(name);
    return taken;
}

namespace {

// A lone "-" is not an option but an ordinary argument; "-x" and "--" both count as options.
bool isOption(const std::string& argument)
{
    return argument.size() > 1 && argument[0] == '-';
}

} // namespace

// Checks the shape of the text and leaves its numbers to parseFileDate(): "5.3.2024" is passed on
// as "5/3/2024", and "99.99.2024" also gets that far.
std::optional<double> parseCommandLineDate(const std::string& text)
{
    // One or two digits of day and month, four of year, full stops between them.
    std::size_t digits = 0;
    int stops = 0;
    std::size_t lastPart = 0;
    // digits counts the part being read, and each full stop closes that part. "1..2024" fails at
    // the second stop, where digits is 0, and "123.1.2024" at the first, where it is 3. The cast
    // to unsigned char keeps isdigit() defined for bytes above 127.
    for (const char c : text) {
        if (c == '.') {
            if (digits == 0 || digits > 2)
                return std::nullopt;
            ++stops;
            digits = 0;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            ++digits;
            lastPart = digits;
        } else {
            return std::nullopt;
        }
    }
    // The year is closed by the end of the text, not by a stop, so its length is checked here.
    // "05.03.24" fails with 2 digits, and "5.3." with 0.
    if (stops != 2 || lastPart != 4 || digits != 4)
        return std::nullopt;
    std::string slashed = text;
    for (char& c : slashed)
        if (c == '.')
            c = '/';
    return parseFileDate(slashed);
}

CommandLine::CommandLine(std::vector<std::string> arguments)
    : arguments_(std::move(arguments))
{
}

std::string CommandLine::versionText()
{
    return "Quillbox 1.5.6";
}

// The literals are joined around PreviewPasswordVariable, so the help names the same variable as
// the refusal in parsePublish(). The options and exit codes are plain text, and a change to the
// parsing has to be repeated here by hand.
std::string CommandLine::helpText()
{
    return "Usage: quillbox [FOLDER]\n"
           "       quillbox --user-folder\n"
           "       quillbox publish FOLDER [--from dd.mm.yyyy --to dd.mm.yyyy] [--create] [--preview]\n"
           "                               [--password-stdin] [--spelling]\n"
           "       quillbox inspect FILE [--folder FOLDER] [--compare] [--from dd.mm.yyyy --to dd.mm.yyyy]\n"
           "       quillbox find FOLDER PATTERN [--regex] [--whole-schedule]\n"
           "       quillbox share FOLDER ADDRESS\n"
           "       quillbox export ADDRESS FOLDER [--replace]\n"
           "       quillbox --version | --help\n"
           "\n"
           "Without a command, opens the main window on the working folder FOLDER (the current\n"
           "folder when none is given): the table files, \"range\", \"name\", \"preview\" and \"news\"\n"
           "are read and written there, and relative paths in the settings are taken from there.\n"
           "  --user-folder     open your own working folder under ~/.local/share/quillbox/work,\n"
           "                    made as a copy of the installed demo the first time\n"
           "\n"
           "publish FOLDER     publishes the period without a window. The tables are read, never\n"
           "                   written; the period is the one in FOLDER/range unless given.\n"
           "                   The problems found are printed on standard error; those that would\n"
           "                   stop the window's command stop this one too. Without --create or\n"
           "                   --preview, only checks the period; while a window works in FOLDER,\n"
           "                   the check includes the changes it has not saved yet, read from its\n"
           "                   journal and never written.\n"
           "  --from, --to     the first and last day of the period to publish\n"
           "  --create         writes \"news\" in FOLDER and has filer.bat pack it into the output\n"
           "                   folder of FOLDER/name, as the CREATE button does\n"
           "  --preview        writes the period's rows into the preview database of\n"
           "                   FOLDER/preview, as Make Local Preview does; the password is taken\n"
           "                   from the environment variable "
        + std::string(PreviewPasswordVariable)
        + "\n"
          "  --password-stdin takes the password from the first line of standard input instead\n"
          "  --spelling       also prints the misspelt words as warnings, checked with the dictionary\n"
          "                   of FOLDER/spelling (en_US by default) and the words of FOLDER/words.txt;\n"
          "                   they stop nothing\n"
          "\n"
          "inspect FILE       shows a \"news\" file, a packed output file holding one, or the period\n"
          "                   folder holding that, as the Varnix handheld reads it, with the\n"
          "                   catalogue entries and parameters its action words name in the tables\n"
          "                   of the working folder.\n"
          "  --folder FOLDER  the working folder whose tables are used (the current folder)\n"
          "  --compare        also shows, record by record, how the file differs from what\n"
          "                   Create would write now for the period of FOLDER/range, including\n"
          "                   the changes a window working there has not saved yet\n"
          "  --from, --to     compare with this period instead\n"
          "\n"
          "find FOLDER PATTERN prints the messages whose text holds PATTERN, one a line: date, type\n"
          "                   (hint, economic, Zimbits) and text, separated by tabs. Case is\n"
          "                   ignored; the period is the one in FOLDER/range.\n"
          "  --regex          PATTERN is a regular expression (PCRE2)\n"
          "  --whole-schedule looks in every day of the schedule\n"
          "\n"
          "share FOLDER ADDRESS copies the tables of FOLDER into an empty shared schedule on a\n"
          "                   PostgreSQL server, ADDRESS as psql takes it (postgresql://host/db).\n"
          "                   The password comes from ~/.pgpass or is asked for; an address with\n"
          "                   one is refused.\n"
          "export ADDRESS FOLDER writes the shared schedule into FOLDER as its four table files,\n"
          "                   byte for byte as the window would save them.\n"
          "  --replace        table files already in FOLDER are replaced (else they stop it)\n"
          "\n"
          "Exit codes:\n"
          "  0  done\n"
          "  1  refused: the period has problems that stop the command; nothing was written;\n"
          "     inspect: the file is damaged, or differs from what Create would write now\n"
          "  2  the command line is wrong\n"
          "  3  the working folder, its tables or the file to inspect cannot be read, or the folder\n"
          "     is open in a Quillbox window (publish --create and --preview leave it alone)\n"
          "  4  \"news\" could not be written, the period folder not made, or filer.bat failed\n"
          "  5  the preview database run failed; the database is as it was\n"
          "  6  the shared schedule could not be reached or used (it is as it was), or the export\n"
          "     could not be written\n";
}

// Moves past the argument it returns. An option with a value calls this again inside the loop, so
// its value is not taken for an argument of its own.
std::optional<std::string> CommandLine::next()
{
    if (position_ >= arguments_.size())
        return std::nullopt;
    return arguments_[position_++];
}

// Always false, so a parser can refuse with a single return statement.
bool CommandLine::fail(std::string reason)
{
    error_ = std::move(reason);
    return false;
}

std::optional<ProgramRequest> CommandLine::parse()
{
    // Starting afresh lets parse() be called again on the same arguments, without an error left
    // from the run before.
    position_ = 0;
    error_.clear();
    ProgramRequest request;
    bool parsed = false;
    // No arguments is a valid request: the mode keeps its default, as it does in parseWindow(),
    // and no folder is set.
    if (arguments_.empty()) {
        parsed = true;
    } else if (arguments_[0] == "--version" || arguments_[0] == "--help" || arguments_[0] == "-h") {
        request.mode
            = arguments_[0] == "--version" ? ProgramRequest::Mode::Version : ProgramRequest::Mode::Help;
        // These options stand alone: "--version x" is refused with "'x' cannot follow --version".
        // The second argument is read only when there is more than one.
        parsed = arguments_.size() == 1 || fail("'" + arguments_[1] + "' cannot follow " + arguments_[0]);
    } else if (arguments_[0] == "publish") {
        // Steps over the command word. For the window position_ stays 0, because there the first
        // argument is already a folder or an option.
        position_ = 1;
        request.mode = ProgramRequest::Mode::Publish;
        parsed = parsePublish(request);
    } else if (arguments_[0] == "inspect") {
        position_ = 1;
        request.mode = ProgramRequest::Mode::Inspect;
        parsed = parseInspect(request);
    } else if (arguments_[0] == "find") {
        position_ = 1;
        request.mode = ProgramRequest::Mode::Find;
        parsed = parseFind(request);
    } else if (arguments_[0] == "share" || arguments_[0] == "export") {
        position_ = 1;
        // Has to be set before parseSharing() runs, which reads the mode to tell the two commands
        // apart.
        request.mode = arguments_[0] == "share" ? ProgramRequest::Mode::Share : ProgramRequest::Mode::Export;
        parsed = parseSharing(request);
    } else {
        // Any other first word is read as the window's. A folder named like a command can still be
        // opened with "--" before it, as in "quillbox -- publish".
        parsed = parseWindow(request);
    }
    if (!parsed)
        return std::nullopt;
    return request;
}

bool CommandLine::parseWindow(ProgramRequest& request)
{
    // Once "--" has been seen, what follows is a folder name even with a dash in front: "-- -old"
    // opens "-old".
    bool optionsEnded = false;
    while (const auto argument = next()) {
        if (!optionsEnded && *argument == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && *argument == "--user-folder") {
            request.userFolder = true;
        } else if (!optionsEnded && isOption(*argument)) {
            return fail("unknown option '" + *argument + "'");
        } else if (request.folder) {
            return fail("only one working folder can be opened, but '" + *argument + "' follows '"
                + request.folder->string() + "'");
        } else {
            request.folder = *argument;
        }
    }
    // Tested after the loop because the two can come in either order.
    if (request.userFolder && request.folder)
        return fail("--user-folder and the folder '" + request.folder->string() + "' exclude each other");
    return true;
}

// Takes the argument after --from or --to as its date, whatever it looks like: in "--from --to"
// the second word is refused as a bad date. When an option is given twice, the later day replaces
// the earlier one.
bool CommandLine::parsePeriodOption(const std::string& option, ProgramRequest& request)
{
    const auto text = next();
    if (!text)
        return fail(option + " needs a date (dd.mm.yyyy)");
    const std::optional<double> day = parseCommandLineDate(*text);
    if (!day)
        return fail(option + " '" + *text + "' is not a date of the form dd.mm.yyyy");
    (option == "--from" ? request.from : request.to) = *day;
    return true;
}

bool CommandLine::parsePublish(ProgramRequest& request)
{
    while (const auto argument = next()) {
        if (*argument == "--from" || *argument == "--to") {
            if (!parsePeriodOption(*argument, request))
                return false;
        } else if (*argument == "--create") {
            request.create = true;
        } else if (*argument == "--preview") {
            request.preview = true;
        } else if (*argument == "--password-stdin") {
            request.passwordFromInput = true;
        } else if (*argument == "--spelling") {
            request.spelling = true;
        } else if (*argument == "--password" || argument->rfind("--password=", 0) == 0) {
            // A password on the command line is readable by every user of the machine.
            return fail("the preview password is never taken from the command line: set "
                + std::string(PreviewPasswordVariable) + " or use --password-stdin");
        } else if (isOption(*argument)) {
            // The test for --password comes before this one, so an argument such as
            // "--password=..." is not repeated in an error message.
            return fail("unknown option '" + *argument + "' for publish");
        } else if (request.folder) {
            return fail("publish takes one folder, but '" + *argument + "' follows '"
                + request.folder->string() + "'");
        } else {
            request.folder = *argument;
        }
    }
    if (!request.folder)
        return fail("publish needs the working folder to publish from");
    // Both days or neither: past this point a set from means that to is set as well, which the
    // next test relies on when it reads both.
    if (request.from.has_value() != request.to.has_value())
        return fail("--from and --to come together");
    // Equal days pass and make a period of one day.
    if (request.from && *request.to < *request.from)
        return fail("the period ends (--to " + displayDate(*request.to) + ") before it starts (--from "
            + displayDate(*request.from) + ")");
    // Without --preview no password is needed, so the option is refused rather than ignored.
    if (request.passwordFromInput && !request.preview)
        return fail("--password-stdin is for --preview");
    return true;
}

bool CommandLine::parseFind(ProgramRequest& request)
{
    // Collected first and told apart by position afterwards, so options can stand before, between
    // or after the two words.
    std::vector<std::string> words;
    while (const auto argument = next()) {
        if (*argument == "--regex")
            request.regularExpression = true;
        else if (*argument == "--whole-schedule")
            request.wholeSchedule = true;
        else if (argument->rfind("--", 0) == 0) // a pattern may well start with one dash
            return fail("unknown option '" + *argument + "' for find");
        else
            words.push_back(*argument);
    }
    // Too few and too many words get the same answer. A pattern with spaces must therefore be
    // quoted in the shell to arrive as one word.
    if (words.size() != 2)
        return fail("find needs the working folder and the pattern to look for");
    request.folder = words[0];
    request.pattern = words[1];
    // fail() runs only for an empty pattern, which the shell passes on when given "".
    return !request.pattern.empty() || fail("find needs a pattern that is not empty");
}

bool CommandLine::parseInspect(ProgramRequest& request)
{
    // request.file is a plain path without a state for "not given", so a flag records that the
    // file has come.
    bool haveFile = false;
    while (const auto argument = next()) {
        if (*argument == "--from" || *argument == "--to") {
            if (!parsePeriodOption(*argument, request))
                return false;
        } else if (*argument == "--compare") {
            request.compare = true;
        } else if (*argument == "--folder") {
            // The next argument is the folder even if it starts with a dash; a repeated --folder
            // replaces the one before.
            const auto folder = next();
            if (!folder)
                return fail("--folder needs the working folder whose tables are used");
            request.folder = *folder;
        } else if (isOption(*argument)) {
            return fail("unknown option '" + *argument + "' for inspect");
        } else if (haveFile) {
            return fail(
                "inspect takes one file, but '" + *argument + "' follows '" + request.file.string() + "'");
        } else {
            request.file = *argument;
            haveFile = true;
        }
    }
    if (!haveFile)
        return fail("inspect needs the news file or packed output file to show");
    // Makes the tests below enough with a look at from alone, since to is set exactly when from
    // is.
    if (request.from.has_value() != request.to.has_value())
        return fail("--from and --to come together");
    if (request.from && *request.to < *request.from)
        return fail("the period ends before it starts");
    // The period serves only the comparison; without --compare it would have no effect, so it is
    // refused.
    if (request.from && !request.compare)
        return fail("--from and --to are for --compare");
    return true;
}

namespace {

// Why an address cannot be used, without repeating it: it may hold a password.
std::string storeAddressProblem(const std::string& address)
{
    // The object is built only to see whether its constructor throws, and is then dropped. An
    // empty result means the address was accepted; exceptions of other types pass through to the
    // caller.
    try {
        StoreAddress checked(address);
        return {};
    } catch (const SharedStoreError& error) {
        return error.what();
    }
}

} // namespace

// share FOLDER ADDRESS, and export ADDRESS FOLDER [--replace].
bool CommandLine::parseSharing(ProgramRequest& request)
{
    // Both commands take a folder and an address but in opposite order, so this flag decides the
    // wording of errors, whether --replace is known, and which word is which.
    const bool share = request.mode == ProgramRequest::Mode::Share;
    std::vector<std::string> words;
    while (const auto argument = next()) {
        // For share this test fails, and --replace falls through to the refusal of unknown
        // options.
        if (!share && *argument == "--replace")
            request.replace = true;
        else if (isOption(*argument))
            return fail("unknown option '" + *argument + "' for " + (share ? "share" : "export"));
        else
            words.push_back(*argument);
    }
    if (words.size() != 2)
        return fail(share ? "share needs the working folder and the address of the shared schedule"
                          : "export needs the address of the shared schedule and the folder to write");
    request.folder = words[share ? 0 : 1];
    request.store = words[share ? 1 : 0];
    // An address that cannot be used is refused while parsing, as a wrong command line. The
    // message is passed on without the address added to it.
    const std::string problem = storeAddressProblem(request.store);
    return problem.empty() || fail(problem);
}

} // namespace qb
