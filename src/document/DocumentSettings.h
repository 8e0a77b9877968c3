#pragma once

#include "data/FileSystem.h"
#include "data/NewsData.h"
#include "document/SettingsFiles.h"
#include "ports/InsertDateSource.h"
#include "ports/PreviewSettings.h"

#include <optional>
#include <string>
#include <vector>

namespace qb {

// The document's settings files beside its tables: "range" (the period and the insert date),
// "name" (the output file and folder) and "preview" (the preview database). The dialogs ask here
// instead of reading the files themselves; each is read and written whole. It holds the run's
// insert date, which the tables ask for as rows are inserted.
class DocumentSettings : public InsertDateSource {
public:
    explicit DocumentSettings(FileSystem& files);

    // The settings of the working folder every bare name resolves in.
    static DocumentSettings& local();

    // nullopt when "range" cannot be read; `problem` says why one that is there was passed over.
    std::optional<RangeValues> range(std::string* problem = nullptr) const;
    // False when it cannot be written; the caller keeps the values for this run.
    bool setRange(const RangeValues& values) const;

    NameFile name(std::string* problem = nullptr) const;
    // Throws FileError when "name" cannot be written; unchanged values go back as `read` held them.
    void setName(
        const std::string& fileName, const std::string& folder, const NameFile* read = nullptr) const;

    PreviewSettings preview(std::string* problem = nullptr) const;
    // Every value but the password; throws FileError when "preview" cannot be written.
    void setPreview(const PreviewSettings& settings) const;

    // Reads the three files as the document opens: the insert date takes the day "range" holds,
    // keeping its time of day, and each file that is there but cannot be read is noted.
    void open();
    // Why "name", "range" or "preview" was passed over as it was read at open, one text each.
    const std::vector<std::string>& passedOver() const { return passedOver_; }

    // InsertDateSource: the day new rows go to, time of day included.
    double insertDate() const override { return insertDate_; }
    // For this run only; "range" is written by saveRange().
    void setInsertDate(double value) { insertDate_ = value; }
    // Writes "range": the period given and the insert date held; false when it cannot be written.
    bool saveRange(double periodFrom, double periodTo) const;

private:
    FileSystem& files_;
    double insertDate_ = InitialInsertDate;
    std::vector<std::string> passedOver_;
};

} // namespace qb
