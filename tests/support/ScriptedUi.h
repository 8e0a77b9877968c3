#pragma once

#include "ports/EditorUi.h"

#include <deque>
#include <string>
#include <vector>

namespace qb::test {

// An EditorUi whose confirmations are answered from a script and which records every box it was shown.
class ScriptedUi : public EditorUi {
public:
    struct Shown {
        std::string kind; // "information", "error" or "confirm"
        std::string text;
        bool operator==(const Shown&) const = default;
    };

    std::deque<bool> answers; // for confirm(); an empty script answers No
    std::vector<Shown> shown;
    int focusRequests = 0;

    void information(const std::string& text) override { shown.push_back({ "information", text }); }
    void error(const std::string& text) override { shown.push_back({ "error", text }); }
    bool confirm(const std::string& text) override
    {
        shown.push_back({ "confirm", text });
        if (answers.empty())
            return false;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void focusMessageGrid() override { ++focusRequests; }
};

} // namespace qb::test
