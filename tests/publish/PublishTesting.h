#pragma once

#include "data/DateValue.h"
#include "data/NewsData.h"
#include "publish/CreateNews.h"
#include "support/FileBytes.h"
#include "support/RecordingArchiver.h"
#include "support/ScheduleBuilder.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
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
        return schedule.message(day, type, text);
    }

    // The action grid lists a message's actions newest first.
    std::int32_t addAction(std::int32_t messageKey, std::optional<std::int32_t> pkAct,
        std::optional<std::int32_t> pkParam, std::int32_t param = 0)
    {
        return schedule.action(
            messageKey, { .pkAct = valueOf(pkAct), .pkParam = valueOf(pkParam), .param = Value { param } });
    }

    std::int32_t addCatalogueEntry(int type, std::int32_t id, std::int32_t group)
    {
        return schedule.catalogueEntry(type, id, group);
    }

    std::int32_t addParameter(std::int32_t group, std::int32_t val) { return schedule.parameter(group, val); }

    NewsData data;
    ScheduleBuilder schedule { data };

private:
    // Empty stays empty: the field is set to null rather than left at its default.
    static Value valueOf(std::optional<std::int32_t> number) { return number ? Value { *number } : Value {}; }
};

// A "filer.bat" that writes its folder and its arguments, one a line, into the folder it runs in, and exits
// with `status`.
inline void writeRecordingScript(const std::filesystem::path& path, int status)
{
    writeFileBytes(path,
        "#!/bin/sh\n"
        "pwd > pwd.txt\n"
        "for argument in \"$@\"; do printf '%s\\n' \"$argument\"; done > args.txt\n"
        "exit "
            + std::to_string(status) + "\n");
}

} // namespace qb::test
