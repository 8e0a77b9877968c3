#pragma once

#include <QDialog>

#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;

namespace qb {

// Options, "Spelling...": the language the messages are checked in, among the dictionaries found.
class SpellingDialog : public QDialog {
    Q_OBJECT
public:
    explicit SpellingDialog(QWidget* parent = nullptr);

    // Offers `installed` with `current` chosen (listed even when it is not installed); the language
    // chosen with OK, none on Cancel.
    std::optional<std::string> choose(const std::string& current, const std::vector<std::string>& installed);

    QComboBox* LanguageBox = nullptr;
    QLabel* NoteLabel = nullptr;
};

} // namespace qb
