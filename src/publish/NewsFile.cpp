#include "publish/NewsFile.h"

#include "data/Cp1252Text.h"

#include <algorithm>
#include <map>
#include <unordered_map>

namespace qb {

namespace {

constexpr std::size_t QuotedTextLength = 20;

std::optional<std::int32_t> integerOrNothing(const Value& value)
{
    if (isNull(value))
        return std::nullopt;
    return asInteger(value);
}

// Detaches the tables' controls in the order given and reattaches them in the same order.
class ControlsDetachedInOrder {
public:
    explicit ControlsDetachedInOrder(std::vector<Table*> tables)
        : tables_(std::move(tables))
    {
        for (Table* table : tables_)
            table->DisableControls();
    }
    ~ControlsDetachedInOrder()
    {
        for (Table* table : tables_)
            table->EnableControls();
    }
    ControlsDetachedInOrder(const ControlsDetachedInOrder&) = delete;
    ControlsDetachedInOrder& operator=(const ControlsDetachedInOrder&) = delete;

private:
    std::vector<Table*> tables_;
};

// Gives a data source back the enabled state it had, however the scope ends.
class EnabledStateKept {
public:
    explicit EnabledStateKept(DataSource& source)
        : source_(source)
        , enabled_(source.Enabled())
    {
    }
    ~EnabledStateKept() { source_.setEnabled(enabled_); }
    EnabledStateKept(const EnabledStateKept&) = delete;
    EnabledStateKept& operator=(const EnabledStateKept&) = delete;

private:
    DataSource& source_;
    bool enabled_;
};

bool takesOwnParam(std::int32_t catalogueGroup)
{
    return catalogueGroup == 0 || catalogueGroup == 5;
}

bool hasPriceWord(const ActionRead& action)
{
    return action.parameterRow && action.parameterRow->group == PriceGroup;
}

// What the editor recognises a message by: its date and the start of its text.
std::string messageName(const MessageRead& message)
{
    std::string start = message.text.substr(0, QuotedTextLength);
    if (message.text.size() > QuotedTextLength)
        start += "...";
    return "the message of " + displayDate(message.date) + " \"" + utf16ToUtf8(cp1252ToUtf16(start)) + "\"";
}

std::string keyText(const std::optional<std::int32_t>& key)
{
    return key ? std::to_string(*key) : std::string("(none)");
}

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

std::string periodRefusal(const std::vector<MessageRead>& messages)
{
    std::string first;
    std::size_t others = 0;
    for (const MessageRead& message : messages) {
        const std::optional<std::string> problem = messageProblem(message);
        if (!problem)
            continue;
        if (first.empty())
            first = "The news was not created: in " + messageName(message) + " " + *problem + ".";
        else
            ++others;
    }
    if (others > 0) {
        first += ' ';
        first += std::to_string(others);
        first += others == 1 ? " more message" : " more messages";
        first += " of the period also cannot be written.";
    }
    return first;
}

void appendNewsRecord(std::string& bytes, const MessageRead& message)
{
    const std::chrono::year_month_day day = toCalendarDay(message.date);
    const auto year = static_cast<std::uint32_t>(static_cast<int>(day.year()) % 100);
    const auto month = static_cast<unsigned>(day.month());
    appendByte(bytes, year);
    appendByte(bytes, month | ((static_cast<std::uint32_t>(message.type) & 0x0Fu) << 4));
    appendByte(bytes, static_cast<unsigned>(day.day()));
    appendByte(bytes, static_cast<std::uint32_t>(wordCount(message)));
    appendByte(bytes, static_cast<std::uint32_t>(message.text.size()));
    for (const ActionRead& action : message.actions) {
        appendByte(bytes, static_cast<std::uint32_t>(action.entry ? action.entry->id : 0));
        appendByte(bytes, static_cast<std::uint32_t>(parameterValue(action)));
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

// Per-run indexes over the tables the walk reads, each giving the same rows in the same order,
// and so the same first match, as scanning the table's view from its first row. For a month of
// news the repeated scans took over a minute, and re-filtering the action table on every move
// alone a tenth of a second.
class NewsFile::Lookups {
public:
    explicit Lookups(NewsData& data)
        : data_(data)
        , actionFields_ { field(data.ActionTable, ActionFields::PKAct),
            field(data.ActionTable, ActionFields::PKParam), field(data.ActionTable, ActionFields::Param) }
    {
        indexParameters();
        indexActions();
    }

    // The current message's actions in the action grid's order.
    std::vector<ActionRead> actionsOfCurrentMessage()
    {
        std::vector<ActionRead> actions;
        const std::optional<std::int32_t> key = integerOrNothing(data_.MessTable.value(MessFields::PK));
        const auto found = key ? actionsByMessage_.find(*key) : actionsByMessage_.end();
        if (found == actionsByMessage_.end())
            return actions;
        // The action filter still decides; the index only spares it the other messages' rows.
        const Table& table = data_.ActionTable;
        for (std::size_t position : found->second)
            if (table.passesFilterAt(position))
                actions.push_back(actionAt(position));
        return actions;
    }

private:
    static int field(const Table& table, const char* name) { return table.fieldIndex(name); }

    ActionRead actionAt(std::size_t position)
    {
        const Table& table = data_.ActionTable;
        ActionRead action;
        action.pkAct = integerOrNothing(table.valueAt(position, actionFields_[0]));
        action.pkParam = integerOrNothing(table.valueAt(position, actionFields_[1]));
        action.param = asInteger(table.valueAt(position, actionFields_[2]));
        action.entry = find(catalogueOfCurrentType(), action.pkAct);
        action.parameterRow = find(parameters_, action.pkParam);
        return action;
    }

    template <typename Match>
    static std::optional<Match> find(
        const std::unordered_map<std::int32_t, Match>& index, const std::optional<std::int32_t>& key)
    {
        if (!key)
            return std::nullopt;
        const auto found = index.find(*key);
        return found == index.end() ? std::nullopt : std::optional<Match>(found->second);
    }

    void indexParameters()
    {
        Table& table = data_.AllParamTable;
        for (table.first(); !table.eof(); table.next())
            if (const auto key = integerOrNothing(table.value(ParamFields::PK)))
                parameters_.try_emplace(*key,
                    ParameterMatch {
                        table.asInteger(ParamFields::Val), table.asInteger(ParamFields::NGroup) });
    }

    void indexActions()
    {
        const Table& table = data_.ActionTable;
        const int keyField = field(table, ActionFields::PKMess);
        for (std::size_t position = 0; position < table.rowCount(); ++position)
            if (const auto key = integerOrNothing(table.valueAt(position, keyField)))
                actionsByMessage_[*key].push_back(position);
    }

    // The catalogue as filtered for the current message's type, read once per type.
    const std::unordered_map<std::int32_t, CatalogueMatch>& catalogueOfCurrentType()
    {
        const std::int32_t type = data_.MessTable.asInteger(MessFields::Type);
        const auto [entry, isNew] = catalogueByType_.try_emplace(type);
        if (isNew) {
            Table& table = data_.ActTable;
            for (table.first(); !table.eof(); table.next())
                if (const auto key = integerOrNothing(table.value(ActFields::PK)))
                    entry->second.try_emplace(*key,
                        CatalogueMatch {
                            table.asInteger(ActFields::ID), table.asInteger(ActFields::NParamGroup) });
        }
        return entry->second;
    }

    NewsData& data_;
    int actionFields_[3];
    std::unordered_map<std::int32_t, ParameterMatch> parameters_;
    std::unordered_map<std::int32_t, std::vector<std::size_t>> actionsByMessage_;
    std::map<std::int32_t, std::unordered_map<std::int32_t, CatalogueMatch>> catalogueByType_;
};

NewsFile::NewsFile(NewsData& data, FileSystem& files)
    : data_(data)
    , files_(files)
{
}

std::vector<MessageRead> NewsFile::readPeriod()
{
    EnabledStateKept actionSourceState(data_.ActionSource);
    ControlsDetachedInOrder detached(
        { &data_.ActionTable, &data_.ActTable, &data_.AllParamTable, &data_.MessTable });
    Lookups lookups(data_);
    std::vector<MessageRead> messages;
    Table& table = data_.MessTable;
    for (table.first(); !table.eof(); table.next())
        messages.push_back(readCurrentMessage(lookups));
    // The hub skips its work while the controls are detached, so the action table is brought in
    // step with the message the run ends on.
    data_.ActionTable.refresh();
    return messages;
}

MessageRead NewsFile::readCurrentMessage(Lookups& lookups)
{
    const Table& message = data_.MessTable;
    return { message.asDate(MessFields::Date), message.asInteger(MessFields::Type),
        message.asString(MessFields::Message), lookups.actionsOfCurrentMessage() };
}

NewsWriteResult NewsFile::write(const std::filesystem::path& path)
{
    const std::vector<MessageRead> messages = readPeriod();
    if (std::string refusal = periodRefusal(messages); !refusal.empty())
        return { NewsWriteStatus::Refused, std::move(refusal), 0 };
    const std::string bytes = newsBytes(messages);
    std::unique_ptr<WritableFile> file;
    try {
        file = files_.create(path);
    } catch (const FileError&) {
        return { NewsWriteStatus::CannotOpen, CannotOpenNewsMessage, 0 };
    }
    try {
        file->write(bytes.data(), bytes.size());
        file->close();
    } catch (const FileError& error) {
        return { NewsWriteStatus::WriteFailed, std::string(CannotOpenNewsMessage) + "\n" + error.what(), 0 };
    }
    return { NewsWriteStatus::Written, {}, bytes.size() };
}

} // namespace qb
