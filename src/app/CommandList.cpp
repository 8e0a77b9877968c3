/*
 * Makes QActions that belong to one owner object and finds them again by name; add() must run
 * before a lookup of that name.
 */
#include "app/CommandList.h"

#include <QAction>

#include <stdexcept>

namespace qb {

CommandList::CommandList(QObject* owner)
    : owner_(owner)
{
}

QAction* CommandList::add(const char* name, const QString& caption, std::function<void()> handler)
{
    auto* action = new QAction(caption, owner_);
    action->setObjectName(name);
    if (handler)
        QObject::connect(action, &QAction::triggered, owner_, std::move(handler));
    // A name added twice finds the newer action; the older one lives on under the owner.
    actions_[name] = action;
    return action;
}

QAction* CommandList::operator[](const std::string& name) const
{
    const auto found = actions_.find(name);
    if (found == actions_.end())
        throw std::logic_error("The main window has no command " + name);
    return found->second;
}

void CommandList::trigger(const std::string& name) const
{
    (*this)[name]->trigger();
}

} // namespace qb
