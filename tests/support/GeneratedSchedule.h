/*
 * Builds an opened set of news tables from one seed: a random period, then catalogue, messages and
 * actions. The constructor does all the work. The catalogue and message steps record the keys they
 * make and the action step draws from them, so it must run last. One generator feeds every choice,
 * so within one build a seed repeats its schedule, and adding or moving a draw changes what
 * existing seeds produce.
 */
#pragma once

// A small random schedule for comparing the readers of a period: keyless messages, shared keys,
// dangling actions, times of day, inverted and part-day periods, entries and parameters of
// every group.

#include "data/DateValue.h"
#include "data/NewsData.h"
#include "support/ScheduleBuilder.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <exception>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace qb::test {

class GeneratedSchedule {
public:
    explicit GeneratedSchedule(unsigned seed)
        : random_(seed)
    {
        data.openAll();
        const double first = fromCalendarDay(std::chrono::year { 2001 } / 11 / 1);
        const int days = pick(0, 4);
        double from = first;
        double to = first + days;
        if (chance(10))
            std::swap(from, to);
        // With 0 days this alone inverts the period: `from` becomes first + 0.5 while `to` stays
        // at first, and the swap above changes nothing.
        if (chance(10))
            from += 0.5;
        data.setPeriod(from, to);
        addCatalogue();
        // Reaches a day beyond the whole-day period at both ends, so messages can fall outside it:
        // with 2 days, dates run from first - 1 to first + 3.
        addMessages(first - 1, first + days + 1);
        addActions();
        data.MessTable.refresh();
        data.ActionTable.refresh();
    }

    NewsData data;
    int keyless = 0;
    int sharedKeys = 0;

private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    bool chance(int percent) { return pick(1, 100) <= percent; }
    // `values` must not be empty: the upper bound would be -1, below the lower one, which the
    // distribution does not allow.
    template <typename T> const T& anyOf(const std::vector<T>& values)
    {
        return values[static_cast<std::size_t>(pick(0, static_cast<int>(values.size()) - 1))];
    }

    void addCatalogue()
    {
        // Names and IDs are unique in the catalogue.
        std::vector<std::int32_t> ids { 1, 12, 20, 41, 42, 43, 99 };
        std::shuffle(ids.begin(), ids.end(), random_);
        const std::vector<std::int32_t> groups { 0, 1, 3, 5, 8 };
        // Counting down to 1 gives each entry its own name and ID; 6 entries use ids[6] to ids[1],
        // within the seven listed.
        for (int i = pick(1, 6); i > 0; --i)
            entries_.push_back(insertRow(data.ActTable,
                { { ActFields::Type, pick(0, 2) }, { ActFields::ID, ids[static_cast<std::size_t>(i)] },
                    { ActFields::NParamGroup, anyOf(groups) }, { ActFields::BasePrice, pick(0, 300) },
                    { ActFields::Name, "entry " + std::to_string(i) } }));
        for (int i = pick(0, 4); i > 0; --i)
            parameters_.push_back(insertRow(data.AllParamTable,
                { { ParamFields::NGroup, anyOf(groups) }, { ParamFields::Val, pick(5, 300) },
                    { ParamFields::Name, "value" } }));
    }

    void addMessages(double firstDay, double lastDay)
    {
        // The explicit length keeps the NUL as a fourth character after "Cut"; the bare literal
        // would end before it.
        const std::vector<std::string> texts { "Hint", "", "Market opens", std::string("Cut\0", 4),
            "A long hint that no device line can hold whole, whatever its font" };
        for (int i = pick(0, 9); i > 0; --i) {
            Table& messages = data.MessTable;
            messages.insert();
            const std::int32_t key = messages.asInteger(MessFields::PK);
            // A quarter of the messages get a time of day: 0.625 of a day is 15:00.
            messages.setDate(MessFields::Date,
                firstDay + pick(0, static_cast<int>(lastDay - firstDay)) + (chance(25) ? 0.625 : 0.0));
            messages.setInteger(MessFields::Type, pick(0, 2));
            messages.setString(MessFields::Message, anyOf(texts));
            if (chance(15)) {
                messages.clear(MessFields::PK);
                ++keyless;
            } else if (!keys_.empty() && chance(10)) {
                messages.setInteger(MessFields::PK, anyOf(keys_));
                ++sharedKeys;
            } else {
                // Noted before the post, so an action may name the key of a message that was then
                // cancelled.
                keys_.push_back(key);
            }
            try {
                messages.post();
            } catch (const std::exception&) {
                messages.cancel();
            }
        }
    }

    void addActions()
    {
        // The two numbers added to this copy keep it non-empty when no message recorded a key.
        std::vector<std::int32_t> owners = keys_;
        owners.push_back(0);
        owners.push_back(4242);
        for (int i = pick(0, 14); i > 0; --i) {
            const Value owner = chance(5) ? Value {} : Value { anyOf(owners) };
            ActionRow row;
            row.pkAct = chance(10) ? Value {} : Value { chance(10) ? 999 : anyOf(entries_) };
            // Without parameters, about half the actions keep the row's default here and the
            // others get an empty value or 777; testing empty() first keeps anyOf off an empty
            // list.
            if (!parameters_.empty() || chance(50))
                row.pkParam = chance(20)
                    ? Value {}
                    : Value { parameters_.empty() || chance(10) ? 777 : anyOf(parameters_) };
            row.param = Value { chance(10) ? 70000 : pick(0, 300) };
            addAction(data.ActionTable, owner, row);
        }
    }

    std::mt19937 random_;
    std::vector<std::int32_t> keys_;
    std::vector<std::int32_t> entries_;
    std::vector<std::int32_t> parameters_;
};

} // namespace qb::test
