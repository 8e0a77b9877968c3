#pragma once

#include "../NewsRows.h"
#include "data/DateValue.h"
#include "data/NewsData.h"
#include "publish/CreateNews.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace qb::test {

inline double calendarDay(int year, unsigned month, unsigned day)
{
    return fromCalendarDay(
        std::chrono::year { year } / std::chrono::month { month } / std::chrono::day { day });
}

// The news tables opened empty with no preview hub bound, as the publishing commands see them
// in a test; rows are added straight into the tables.
class NewsTables : public ::testing::Test {
protected:
    NewsTables()
    {
        data.openAll();
        setPeriod(calendarDay(2001, 11, 1), calendarDay(2001, 11, 30));
    }

    void setPeriod(double from, double to) { data.setPeriod(from, to); }

    std::int32_t addMessage(double day, int type, const std::string& text)
    {
        return test::addMessage(data.MessTable, day, type, text);
    }

    // The action grid lists a message's actions newest first.
    std::int32_t addAction(std::int32_t messageKey, std::optional<std::int32_t> pkAct,
        std::optional<std::int32_t> pkParam, std::int32_t param = 0)
    {
        return test::addAction(data.ActionTable, messageKey,
            { .pkAct = valueOf(pkAct), .pkParam = valueOf(pkParam), .param = Value { param } });
    }

    std::int32_t addCatalogueEntry(int type, std::int32_t id, std::int32_t group)
    {
        return insertRow(data.ActTable,
            { { "Type", type }, { "ID", id }, { "NParamGroup", group },
                { "Name", "entry " + std::to_string(id) } });
    }

    std::int32_t addParameter(std::int32_t group, std::int32_t val)
    {
        return insertRow(data.AllParamTable,
            { { "NGroup", group }, { "Val", val }, { "Name", "value " + std::to_string(val) } });
    }

    NewsData data;

private:
    // Empty stays empty: the field is set to null rather than left at its default.
    static Value valueOf(std::optional<std::int32_t> number) { return number ? Value { *number } : Value {}; }
};

// A fresh folder under the system's temporary folder, removed with everything in it.
class TemporaryFolder {
public:
    TemporaryFolder()
    {
        std::random_device random;
        path_ = std::filesystem::temp_directory_path() / ("quillbox-publish-" + std::to_string(random()));
        std::filesystem::create_directories(path_);
    }
    ~TemporaryFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline std::string fileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

inline void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

class RecordingBusy : public BusyIndicator {
public:
    bool busy = false;
    std::vector<bool> changes;
    void setBusy(bool on) override
    {
        busy = on;
        changes.push_back(on);
    }
};

// An archiver that records how it was run and answers with a set exit status.
class RecordingArchiver : public Archiver {
public:
    int status = 0;
    int runs = 0;
    std::filesystem::path workingFolder;
    std::vector<std::string> arguments;
    const RecordingBusy* watched = nullptr;
    bool busyDuringRun = false;

    int run(const std::filesystem::path& folder, const std::vector<std::string>& given) override
    {
        ++runs;
        workingFolder = folder;
        arguments = given;
        busyDuringRun = watched && watched->busy;
        return status;
    }
};

// A "filer.bat" that writes its folder and its arguments, one a line, into the folder it runs in, and exits
// with `status`.
inline void writeRecordingScript(const std::filesystem::path& path, int status)
{
    writeFile(path,
        "#!/bin/sh\n"
        "pwd > pwd.txt\n"
        "for argument in \"$@\"; do printf '%s\\n' \"$argument\"; done > args.txt\n"
        "exit "
            + std::to_string(status) + "\n");
}

inline std::vector<std::string> fileLines(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Every name in a folder, recursively, relative to it.
inline std::vector<std::string> folderListing(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        names.push_back(std::filesystem::relative(entry.path(), folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace qb::test
