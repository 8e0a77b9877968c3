/*
 * Turns the messages of a period into the bytes of the news file and puts them on disk. A period
 * is checked message by message: the action and price words must fit the record's count byte, and
 * each action must name an entry and, where it needs one, a parameter row. Messages that pass are
 * encoded one after another into a single string, and one bad message refuses the whole period.
 * The file is replaced only after every message has been read and passed, so a refusal leaves the
 * disk untouched.
 */
#include "publish/NewsFile.h"

#include "data/Cp1252Text.h"

#include <algorithm>

namespace qb {

namespace {

// For these groups the action's own number goes into the record; for the others it comes from the
// parameter row, which must then exist.
bool takesOwnParam(std::int32_t catalogueGroup)
{
    return catalogueGroup == 0 || catalogueGroup == 5;
}

// wordCount and appendNewsRecord both decide by this test, so the count in the header agrees with
// the words that follow it.
bool hasPriceWord(const ActionRead& action)
{
    return action.parameterRow && action.parameterRow->group == PriceGroup;
}

std::string keyText(const std::optional<std::int32_t>& key)
{
    return key ? std::to_string(*key) : std::string("(none)");
}

// The entry is checked first because its group decides whether a parameter row is needed at all.
// `number` counts from 1, as the editor reads it.
std::optional<std::string> actionProblem(const ActionRead& action, std::size_t number)
{
    const std::string which = "action " + std::to_string(number);
    if (!action.entry)
        return which + " names catalogue entry " + keyText(action.pkAct)
            + ", which is not among the catalogue entries of the message's type";
    if (!takesOwnParam(action.entry->group) && !action.parameterRow)
        return which + " names parameter row " + keyText(action.pkParam) + ", which does not exist";
    return std::nullopt;
}

void appendByte(std::string& bytes, std::uint32_t value)
{
    bytes.push_back(static_cast<char>(value & 0xFFu));
}

// An action without an entry gives its own number and a missing row gives 0. messageProblem
// reports both cases, but encoding makes no check of its own, so a value is needed here.
std::int32_t parameterValue(const ActionRead& action)
{
    const bool ownParam = !action.entry || takesOwnParam(action.entry->group);
    if (ownParam)
        return action.param;
    return action.parameterRow ? action.parameterRow->val : 0;
}

} // namespace

std::size_t wordCount(const MessageRead& message)
{
    return message.actions.size()
        + static_cast<std::size_t>(
            std::count_if(message.actions.begin(), message.actions.end(), hasPriceWord));
}

std::optional<std::string> messageProblem(const MessageRead& message)
{
    // The count is stored in one byte: 200 actions of which 56 carry a price make 256 words, which
    // would be written as 0, so the limit is tested before the actions.
    const std::size_t words = wordCount(message);
    if (words > MaxWordsPerRecord)
        return "it has " + std::to_string(words)
            + " words of actions and prices, and a news record holds at most "
            + std::to_string(MaxWordsPerRecord);
    for (std::size_t i = 0; i < message.actions.size(); ++i)
        if (auto problem = actionProblem(message.actions[i], i + 1))
            return problem;
    return std::nullopt;
}

namespace {

// The refusal of a period, told of its messages one by one.
class RefusalOfPeriod {
public:
    // True when the message can be written.
    bool add(const MessageRead& message)
    {
        const std::optional<std::string> problem = messageProblem(message);
        if (!problem)
            return true;
        // Only the first problem is spelled out; later ones are just counted. An empty first_
        // means nothing has been refused yet, so others_ can grow only once first_ is set.
        if (first_.empty())
            first_ = "The news was not created: in " + messageName(message.date, message.text) + " "
                + *problem + ".";
        else
            ++others_;
        return false;
    }

    // Moves the text out, so it is called last, on an object that is no longer needed. With
    // nothing refused it gives an empty string.
    std::string text() &&
    {
        if (others_ > 0) {
            first_ += ' ';
            first_ += std::to_string(others_);
            first_ += others_ == 1 ? " more message" : " more messages";
            first_ += " of the period also cannot be written.";
        }
        return std::move(first_);
    }

    bool refused() const { return !first_.empty(); }

private:
    std::string first_;
    std::size_t others_ = 0;
};

} // namespace

std::string periodRefusal(const std::vector<MessageRead>& messages)
{
    return periodRefusal(MessageList(messages));
}

std::string periodRefusal(const PeriodMessages& messages)
{
    RefusalOfPeriod refusal;
    for (std::size_t i = 0; i < messages.size(); ++i)
        refusal.add(messages.read(i));
    return std::move(refusal).text();
}

// Does not check the message: callers that need a readable record run messageProblem first.
void appendNewsRecord(std::string& bytes, const MessageRead& message)
{
    const std::chrono::year_month_day day = toCalendarDay(message.date);
    const auto year = static_cast<std::uint32_t>(static_cast<int>(day.year()) % 100);
    const auto month = static_cast<unsigned>(day.month());
    appendByte(bytes, year);
    // Month and type share a byte, the month in the low four bits: type 3 in December gives 12 |
    // 0x30 = 0x3C.
    appendByte(bytes, month | ((static_cast<std::uint32_t>(message.type) & 0x0Fu) << 4));
    appendByte(bytes, static_cast<unsigned>(day.day()));
    appendByte(bytes, static_cast<std::uint32_t>(wordCount(message)));
    appendByte(bytes, static_cast<std::uint32_t>(message.text.size()));
    for (const ActionRead& action : message.actions) {
        appendByte(bytes, static_cast<std::uint32_t>(action.entry ? action.entry->id : 0));
        appendByte(bytes, static_cast<std::uint32_t>(parameterValue(action)));
        // For a priced action the word above holds the row's value, and the action's own number is
        // the price, low byte first: 1000 (0x03E8) is written as E8 03.
        if (hasPriceWord(action)) {
            const auto price = static_cast<std::uint32_t>(action.param);
            appendByte(bytes, price);
            appendByte(bytes, price >> 8);
        }
    }
    bytes += message.text;
}

std::string newsBytes(const std::vector<MessageRead>& messages)
{
    std::string bytes;
    for (const MessageRead& message : messages)
        appendNewsRecord(bytes, message);
    return bytes;
}

NewsFile::NewsFile(NewsData& data, FileSystem& files)
    : data_(data)
    , files_(files)
{
}

NewsWriteResult NewsFile::write(const std::filesystem::path& path)
{
    // Tested before the period is walked, so a period whose ends are reversed is refused with its
    // own explanation.
    if (auto inverted = invertedPeriodNote(data_.PeriodFrom(), data_.PeriodTo()))
        return { NewsWriteStatus::Refused, "The news was not created: " + *inverted + ".", 0 };
    NewsWriteResult result;
    // Read by position: moving the cursor made the action table narrow its view for every message.
    walkPeriod(data_, [&](const PeriodMessages& messages) { result = writeMessages(messages, path); });
    return result;
}

NewsWriteResult NewsFile::writeMessages(const PeriodMessages& messages, const std::filesystem::path& path)
{
    // Each message is read once and let go: only the records are held, a fraction of the messages.
    RefusalOfPeriod refusal;
    std::string bytes;
    for (std::size_t i = 0; i < messages.size(); ++i) {
        const MessageRead& message = messages.read(i);
        // add() runs for every message, so the refusal can count them all, but once one has failed
        // no more records are built, since the bytes will not be used.
        if (refusal.add(message) && !refusal.refused())
            appendNewsRecord(bytes, message);
    }
    if (refusal.refused())
        return { NewsWriteStatus::Refused, std::move(refusal).text(), 0 };
    // Through a temporary, so a failed or interrupted write leaves the last "news" whole.
    std::optional<FileReplacement> file;
    // Opening has its own try block so that its failure is told apart from one while writing; the
    // optional keeps the replacement alive for the block that follows.
    try {
        file.emplace(files_, path);
    } catch (const FileError& error) {
        return { NewsWriteStatus::CannotOpen, std::string(CannotOpenNewsMessage) + "\n" + error.what(), 0 };
    }
    try {
        file->write(bytes);
        // Nothing takes the place of the old file before this call. A failed replacement is
        // reported as CannotOpen, any other file error here as WriteFailed.
        file->commit();
    } catch (const FileReplaceError& error) {
        return { NewsWriteStatus::CannotOpen, std::string(CannotOpenNewsMessage) + "\n" + error.what(), 0 };
    } catch (const FileError& error) {
        return { NewsWriteStatus::WriteFailed, std::string(CannotOpenNewsMessage) + "\n" + error.what(), 0 };
    }
    return { NewsWriteStatus::Written, {}, bytes.size() };
}

} // namespace qb
