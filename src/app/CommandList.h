#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <string>

class QAction;

namespace qb {

// The main window's commands as QActions, each found by its object name. Menu items, tool buttons
// and grid keys all run a command through its action, so each has one handler.
class CommandList {
public:
    explicit CommandList(QObject* owner);

    QAction* add(const char* name, const QString& caption, std::function<void()> handler);
    // The command of that name; a name never added is a programming error and throws.
    QAction* operator[](const std::string& name) const;
    void trigger(const std::string& name) const;

private:
    QObject* owner_;
    std::map<std::string, QAction*> actions_;
};

} // namespace qb
