#pragma once

#include "data/FileSystem.h"
#include "data/NewsData.h"
#include "publish/PeriodReader.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qb {

// Parameter rows of this group carry a 16-bit price word after the action word.
inline constexpr std::int32_t PriceGroup = 8;
inline constexpr std::size_t MaxWordsPerRecord = 255;

// One word per action plus one per price word.
std::size_t wordCount(const MessageRead& message);

// Why the device could not read this message's record correctly; nullopt when it can.
std::optional<std::string> messageProblem(const MessageRead& message);

// The refusal for a period holding messages with problems, naming the first; empty when none has any.
std::string periodRefusal(const std::vector<MessageRead>& messages);
std::string periodRefusal(const PeriodMessages& messages);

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
    // The file is replaced as a whole, and not touched unless the period passes.
    NewsWriteResult write(const std::filesystem::path& path);

private:
    NewsWriteResult writeMessages(const PeriodMessages& messages, const std::filesystem::path& path);

    NewsData& data_;
    FileSystem& files_;
};

} // namespace qb
