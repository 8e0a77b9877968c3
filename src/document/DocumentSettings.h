#pragma once

#include "data/FileSystem.h"
#include "document/SettingsFiles.h"
#include "ports/PreviewSettings.h"

#include <optional>
#include <string>

namespace qb {

// The document's settings files beside its tables: "range" (the period and the insert date),
// "name" (the output file and folder) and "preview" (the preview database). The dialogs ask here
// instead of reading the files themselves; each is read and written whole.
class DocumentSettings {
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

private:
    FileSystem& files_;
};

} // namespace qb
