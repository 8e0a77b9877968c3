#pragma once

#include "data/NewsData.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace qb {

// The catalogue entry an action names, as found among the entries of its message's type.
struct CatalogueMatch {
    std::int32_t id = 0;
    std::int32_t group = 0; // NParamGroup
    std::int32_t basePrice = 0;
};

// The parameter row an action names.
struct ParameterMatch {
    std::int32_t val = 0;
    std::int32_t group = 0; // NGroup
};

// One action as the grid shows it, with the rows it names; nullopt for a row that was not found.
struct ActionRead {
    std::optional<std::int32_t> pkAct;
    std::optional<std::int32_t> pkParam;
    std::int32_t param = 0;
    std::optional<CatalogueMatch> entry;
    std::optional<ParameterMatch> parameterRow;
    std::int32_t pk = 0;
    std::string entryName; // the catalogue entry's Name, Windows-1252; empty when not found
};

// One message of the period with its actions in grid order.
struct MessageRead {
    double date = 0.0;
    std::int32_t type = 0;
    std::string text; // Windows-1252 bytes as stored
    std::vector<ActionRead> actions;
    std::int32_t pk = 0;
};

// Reads the publication period as the grids show it, for every command that publishes or checks
// it. Lookups go through per-reader indexes that give the same rows, and so the same first match,
// as scanning each table's view from its first row: for a month of news the scans took minutes.
// The indexes are taken when the reader is made; a reader is for one walk, with no edits between.
class PeriodReader {
public:
    // Ends a pending change of the action table first, as moving its cursor would.
    explicit PeriodReader(NewsData& data);

    // The message under the message table's cursor, with its actions in the action grid's order.
    MessageRead currentMessage();

    // Moves the message cursor over the period from its first message; `each` runs with the cursor
    // on the message it is given. Ends on the period's last message with the action table in step.
    void forEachMessage(const std::function<void(const MessageRead&)>& each);
    std::vector<MessageRead> readAll();

private:
    ActionRead actionAt(std::size_t position, std::int32_t messageType);
    const std::unordered_map<std::int32_t, CatalogueMatch>& catalogueOfType(std::int32_t type);

    NewsData& data_;
    std::unordered_map<std::int32_t, ParameterMatch> parameters_;
    std::unordered_map<std::int32_t, std::vector<std::size_t>> actionsByMessage_;
    std::map<std::int32_t, std::unordered_map<std::int32_t, CatalogueMatch>> catalogueByType_;
};

// What the editor recognises a message by in a message box: "the message of dd.mm.yyyy "its
// first words..."", the text's control characters shown as "\xNN".
std::string messageName(double date, const std::string& text);

// What is wrong with a period that ends before it begins, or nullopt for a period of at least one
// moment: such a "period" holds no day, and publishing it would only replace the news with nothing.
std::optional<std::string> invertedPeriodNote(double from, double to);

// The messages of a period in the message grid's order, each read when it is asked for. What read()
// gives stays valid until the next read().
class PeriodMessages {
public:
    virtual ~PeriodMessages() = default;
    virtual std::size_t size() const = 0;
    virtual double date(std::size_t message) const = 0;
    virtual std::int32_t type(std::size_t message) const = 0;
    virtual std::size_t actionCount(std::size_t message) const = 0;
    virtual const MessageRead& read(std::size_t message) const = 0;
};

// Messages already read.
class MessageList : public PeriodMessages {
public:
    explicit MessageList(const std::vector<MessageRead>& messages)
        : messages_(messages)
    {
    }
    std::size_t size() const override { return messages_.size(); }
    double date(std::size_t message) const override { return messages_[message].date; }
    std::int32_t type(std::size_t message) const override { return messages_[message].type; }
    std::size_t actionCount(std::size_t message) const override { return messages_[message].actions.size(); }
    const MessageRead& read(std::size_t message) const override { return messages_[message]; }

private:
    const std::vector<MessageRead>& messages_;
};

// The messages whose date lies in [from, to], in the message grid's order, read by position with
// the same first matches: no cursor moves and no pending change is ended, so the problem check
// can run while a cell is being edited (a pending edit reads as typed so far). A message's text and
// actions are read when it is asked for, so a period of years is never held in memory at once; the
// tables must not change while it is in use.
class MessagesInPlace : public PeriodMessages {
public:
    MessagesInPlace(const NewsData& data, double from, double to);
    // Only the messages of [from, to] dated on `days` (ascending whole days), found through the grid's
    // date order and their actions through the action table's owner index, so that a few days are
    // read in time independent of the schedule's size. The grid must be in date order
    // (gridInDateOrder).
    MessagesInPlace(const NewsData& data, double from, double to, const std::vector<long long>& days);
    ~MessagesInPlace() override;
    MessagesInPlace(const MessagesInPlace&) = delete;
    MessagesInPlace& operator=(const MessagesInPlace&) = delete;

    std::size_t size() const override { return messages_.size(); }
    double date(std::size_t message) const override { return messages_[message].date; }
    std::int32_t type(std::size_t message) const override { return messages_[message].type; }
    std::size_t actionCount(std::size_t message) const override
    {
        return actionStarts_[message + 1] - actionStarts_[message];
    }
    const MessageRead& read(std::size_t message) const override;

private:
    struct Lookups;
    struct Message {
        double date = 0.0;
        std::int32_t type = 0;
        std::uint32_t position = 0; // in the message table's current order
    };
    void groupActions();
    void groupActionsByOwnerIndex();
    void takeLookups();

    const NewsData& data_;
    std::vector<Message> messages_;
    // The action table's positions of each message's actions, in its order: message i's are at
    // [actionStarts_[i], actionStarts_[i + 1]).
    std::vector<std::uint32_t> actionStarts_;
    std::vector<std::uint32_t> actionPositions_;
    std::unique_ptr<Lookups> lookups_;
    mutable MessageRead current_;
};

std::vector<MessageRead> readMessagesInPlace(const NewsData& data, double from, double to);

// A command's walk over the period, read by position where the message cursor used to go from
// message to message: made, it ends a pending change and moves to the period's first message as
// that walk began; end() leaves the cursor past the last message, where that walk left it.
class PeriodWalk {
public:
    explicit PeriodWalk(NewsData& data);
    const MessagesInPlace& messages() const { return *messages_; }
    void end();

private:
    NewsData& data_;
    std::optional<MessagesInPlace> messages_;
};

// Create's walk: `walk` runs with the four tables' controls detached, as readPeriod detaches
// them. Leaves the message cursor on the period's last message and ActionSource as enabled as it was.
void walkPeriod(NewsData& data, const std::function<void(const PeriodMessages&)>& walk);

// The message grid lists the messages by date, so a day's messages lie together in it.
bool gridInDateOrder(const NewsData& data);
// Where, in a grid in date order, the messages of `day` dated from `from` on begin.
std::size_t firstPositionOfDay(const NewsData& data, long long day, double from);

// The period's messages read with the four tables' controls detached, as "Create" reads them.
// Leaves the message cursor on the period's last message and ActionSource as enabled as it was.
std::vector<MessageRead> readPeriod(NewsData& data);

} // namespace qb
