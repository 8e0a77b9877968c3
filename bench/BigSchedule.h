#pragma once

// Writes the four table files of a large schedule, as the program itself would write them, so that
// opening them and leaving by File > Exit gives the same bytes back.

#include "data/DateValue.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace qb::bench {

// What the problem check finds in a schedule: every hint too wide for a device line (a problem for
// one message in five), that and a value cut in one action of every other message, or nothing.
enum class ScheduleProblems { WideHints, OneAMessage, None };

struct ScheduleSize {
    int messages = 200000; // five a day: one hint, two economic, two Zimbits messages
    int actionsPerMessage = 4; // of every economic and Zimbits message: 3.2 a message in all
    int catalogue = 300; // half for each of the two message types that take actions
    int parameters = 3000;
    ScheduleProblems problems = ScheduleProblems::WideHints;
};

inline constexpr double BigScheduleFirstDay = 36770.0; // 01.09.2000
inline constexpr int MessagesPerDay = 5;

inline int scheduleDays(const ScheduleSize& size)
{
    return (size.messages + MessagesPerDay - 1) / MessagesPerDay;
}

inline std::string quoted(const std::string& text)
{
    return '"' + text + '"';
}

inline std::string quoted(long long number)
{
    return quoted(std::to_string(number));
}

// Texts of typical lengths, varied so that no two neighbours are alike.
inline std::string messageText(int n, int type, ScheduleProblems problems = ScheduleProblems::WideHints)
{
    static const char* const subjects[]
        = { "Grain", "Ore", "Timber", "Salt", "Wool", "Moss cakes", "Glowberries" };
    static const char* const places[] = { "Harrowgate", "Kelt Ford", "Mirefen", "Ashby", "Northwatch" };
    const std::string subject = subjects[n % 7];
    const std::string place = places[(n / 7) % 5];
    if (type == 2 && problems == ScheduleProblems::None)
        return "Feed them by day " + std::to_string(n % 97) + ".";
    if (type == 2)
        return "Feed your Zimbits before " + place + " market day " + std::to_string(n % 97) + ".";
    if (type == 1)
        return "Young Zimbits were seen near " + place
            + ". Keep the gates closed at night: " + std::to_string(n % 1000) + ".";
    return "The price of " + subject + " in " + place + " rose to " + std::to_string(40 + n % 160)
        + " crowns a sack after the storm.";
}

// A table file written row by row, lines ended as the program ends them.
class FileWriter {
public:
    FileWriter(const std::filesystem::path& file, const std::string& header)
        : out_(file, std::ios::binary | std::ios::trunc)
        , name_(file.string())
    {
        line(header);
    }
    ~FileWriter() noexcept(false)
    {
        out_.close();
        if (!out_)
            throw std::runtime_error("cannot write " + name_);
    }
    void line(const std::string& text) { out_ << text << "\r\n"; }

private:
    std::ofstream out_;
    std::string name_;
};

// MESS.CSV in the order the messages table sorts and saves it; ACTS.CSV newest key first; the
// catalogue and parameter list in load order. "range" covers the whole schedule, the insert date on an
// even day so the day flags stay 0.
inline void writeBigSchedule(const std::filesystem::path& folder, const ScheduleSize& size = {})
{
    static const int typeOfSlot[MessagesPerDay] = { 2, 0, 0, 1, 1 }; // hint first, then by rank
    auto messages = std::make_unique<FileWriter>(
        folder / "MESS.CSV", R"("PK","StartPK","Message","Date","Type","SortX","F",,)");
    struct Owner {
        int pk;
        int type;
    };
    std::vector<Owner> owners; // messages that take actions, in key order
    for (int pk = 1; pk <= size.messages; ++pk) {
        const int slot = (pk - 1) % MessagesPerDay;
        const int type = typeOfSlot[slot];
        const double day = BigScheduleFirstDay + (pk - 1) / MessagesPerDay;
        const int rank = type == 2 ? 0 : type + 1;
        const long long sortX = static_cast<long long>(day) * 64 + rank * 16;
        const int startPK = slot == 2 || slot == 4 ? 1 : 0;
        messages->line(quoted(pk) + ',' + quoted(startPK) + ',' + quoted(messageText(pk, type, size.problems))
            + ',' + quoted(fileDate(day)) + ',' + quoted(type) + ',' + quoted(sortX) + ',' + quoted(0) + ',');
        if (type != 2)
            owners.push_back({ pk, type });
    }
    messages.reset();

    const int perType = size.catalogue / 2;
    const int groups = 10;
    const long long actionCount = static_cast<long long>(owners.size()) * size.actionsPerMessage;
    {
        FileWriter actions(folder / "ACTS.CSV",
            R"("PK","PKMess","PKAct","PKParam","Param","Action Param","Action","LookMasterParam",)");
        for (long long pk = actionCount; pk >= 1; --pk) {
            const Owner& owner = owners[static_cast<std::size_t>((pk - 1) / size.actionsPerMessage)];
            // The first action of a message, in the schedule with a problem a message, names an entry
            // of catalogue group 0 (one that takes its own value) with a value over 255.
            const bool cut
                = size.problems == ScheduleProblems::OneAMessage && (pk - 1) % size.actionsPerMessage == 0;
            const int ownValueEntry = (owner.type * perType / 4 + 1) * 4 + static_cast<int>(pk % 36) * 4;
            const int entry
                = cut ? ownValueEntry : owner.type * perType + static_cast<int>(pk * 7 % perType) + 1;
            const int parameter = static_cast<int>(pk * 13 % size.parameters) + 1;
            const int param = static_cast<int>(pk % 200) + (cut ? 256 : 0);
            const std::string shown
                = pk % 5 == 0 ? "Grain Price = " + std::to_string(param) : std::to_string(param);
            actions.line(quoted(pk) + ',' + quoted(owner.pk) + ',' + quoted(entry) + ',' + quoted(parameter)
                + ',' + quoted(param) + ',' + quoted(shown) + ",,,");
        }
    }

    {
        FileWriter catalogue(folder / "ACTL.CSV", R"("PK","NParamGroup","Type","ID","BasePrice","Name",)");
        for (int pk = 1; pk <= size.catalogue; ++pk) {
            const int type = pk <= perType ? 0 : 1;
            const int group = pk % 4 == 0 ? 0 : pk % 4 == 1 ? 8 : pk % groups;
            catalogue.line(quoted(pk) + ',' + quoted(group) + ',' + quoted(type) + ',' + quoted(pk + 10) + ','
                + quoted(pk * 5 % 400) + ',' + quoted("Action " + std::to_string(pk)) + ',');
        }
    }

    {
        FileWriter parameters(folder / "PARAML.CSV", R"("PK","NGroup","Val","Name",)");
        for (int pk = 1; pk <= size.parameters; ++pk)
            parameters.line(quoted(pk) + ',' + quoted(pk % groups) + ',' + quoted(pk % 250) + ','
                + quoted("Parameter " + std::to_string(pk)) + ',');
    }

    const double range[3]
        = { BigScheduleFirstDay, BigScheduleFirstDay + scheduleDays(size) - 1, BigScheduleFirstDay };
    std::ofstream out(folder / "range", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(range), sizeof range);
}

} // namespace qb::bench
