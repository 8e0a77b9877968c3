#pragma once

#include "data/NewsData.h"
#include "ports/PreviewSettings.h"
#include "publish/OutputSettings.h"
#include "publish/ProblemCheck.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qb {

// A summary lists this many problems: a period of years may have hundreds of thousands, which the
// Problems panel lists.
inline constexpr std::size_t ListedProblems = 100;

// How many problems of one kind the period has.
struct KindCount {
    ProblemKind kind = ProblemKind::EmptyText;
    std::size_t count = 0;
    friend bool operator==(const KindCount&, const KindCount&) = default;
};

// What the editor is shown before Create or Make Local Preview writes anything.
struct PublishSummary {
    std::string title; // "Create" or "Make Local Preview"
    std::vector<std::string> facts; // period, counts and where the result goes, one a line (UTF-8)
    // The first ListedProblems of the period's problems, then of its misspellings.
    std::vector<Problem> problems;
    std::size_t unlisted = 0; // the problems and misspellings beyond those listed
    std::vector<KindCount> kinds; // every kind the period has, in the order of ProblemKind
    bool refused = false; // the command cannot write this period: no Publish
    std::string verdict; // "No problems." or what the problems mean for the command
};

// Adds the spelling check's misspellings, which stop neither command: counted among the facts and
// listed after the problems.
void addMisspellings(PublishSummary& summary, const std::vector<Problem>& misspellings);

// A count of one kind as the summary says it, e.g. "40,000 days without a hint of the day".
std::string kindCountLine(const KindCount& count);
// "… and 239,900 more: see the Problems panel".
std::string unlistedLine(std::size_t unlisted);
// A count with its thousands apart, as "239,900".
std::string groupedCount(std::size_t count);

// One problem as a line of the summary: date, start of the text, what is wrong.
std::string problemLine(const Problem& problem);

// Create's summary: the archive is the output path under `workingFolder`, made absolute.
PublishSummary createSummary(
    const NewsData& data, const OutputSettings& output, const std::filesystem::path& workingFolder);

// The rows of the period that a run would replace, or why they could not be counted.
struct ExistingRows {
    std::optional<long long> strings; // OrvaniaNewsStrings
    std::optional<long long> news; // OrvaniaNews
    std::string failure;
    // The data source is not declared or its server does not answer: a run could not start either.
    bool unreachable = false;
    bool undeclared = false; // unixODBC knows no data source of that name
};

// Counts the period's rows in both preview tables; never asks for a password and never changes a row.
ExistingRows countExistingRows(const PreviewSettings& settings, double periodFrom, double periodTo);

PublishSummary localPreviewSummary(
    const NewsData& data, const PreviewSettings& settings, const ExistingRows& existing);

} // namespace qb
