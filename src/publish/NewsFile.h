#pragma once

#include "data/FileSystem.h"
#include "data/NewsData.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qb {

// The catalogue entry an action names, as found among the entries of its message's type.
struct CatalogueMatch {
    std::int32_t id = 0;
    std::int32_t group = 0; // NParamGroup
};

// The parameter row an action names.
struct ParameterMatch {
    std::int32_t val = 0;
    std::int32_t group = 0; // NGroup
};

// One action as the walk read it; nullopt for a row that was not found.
struct ActionRead {
    std::optional<std::int32_t> pkAct;
    std::optional<std::int32_t> pkParam;
    std::int32_t param = 0;
    std::optional<CatalogueMatch> entry;
    std::optional<ParameterMatch> parameterRow;
};

// One message of the period with its actions in grid order.
struct MessageRead {
    double date = 0.0;
    std::int32_t type = 0;
    std::string text; // Windows-1252 bytes as stored
    std::vector<ActionRead> actions;
};

// Parameter rows of this group carry a 16-bit price word after the action word.
inline constexpr std::int32_t PriceGroup = 8;
inline constexpr std::size_t MaxWordsPerRecord = 255;

// One word per action plus one per price word.
std::size_t wordCount(const MessageRead& message);

// Why the device could not read this message's record correctly; nullopt when it can.
std::optional<std::string> messageProblem(const MessageRead& message);

// The refusal for a period holding messages with problems, naming the first; empty when none has any.
std::string periodRefusal(const std::vector<MessageRead>& messages);

// Appends the message's record: the 5-byte header, its action and price words, its text.
// Values are cut to their low 8 or 16 bits as the record's fields hold them.
void appendNewsRecord(std::string& bytes, const MessageRead& message);
std::string newsBytes(const std::vector<MessageRead>& messages);

enum class NewsWriteStatus { Written, Refused, CannotOpen, WriteFailed };

struct NewsWriteResult {
    NewsWriteStatus status = NewsWriteStatus::Written;
    std::string message; // what to tell the editor when not written
    std::size_t bytesWritten = 0;
};

inline const char* const CannotOpenNewsMessage = "Could not write file: news";

// The writer of the device news file "news" for the period of `data`.
class NewsFile {
public:
    NewsFile(NewsData& data, FileSystem& files);

    // Reads the period, refuses it when a record would be corrupt, then writes the file.
    // The file is not touched unless the period passes.
    NewsWriteResult write(const std::filesystem::path& path);

    // The period's messages in grid order, read with the tables' controls detached. Leaves the
    // message cursor at the end of the table and ActionSource as enabled as it was.
    std::vector<MessageRead> readPeriod();

private:
    class Lookups;

    MessageRead readCurrentMessage(Lookups& lookups);

    NewsData& data_;
    FileSystem& files_;
};

} // namespace qb
