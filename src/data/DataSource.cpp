#include "data/DataSource.h"

#include <algorithm>

namespace qb {

DataSource::DataSource(Table& table)
    : table_(table)
{
    table_.addObserver(this);
}

DataSource::~DataSource()
{
    table_.removeObserver(this);
}

void DataSource::setEnabled(bool enabled)
{
    if (enabled_ == enabled)
        return;
    enabled_ = enabled;
    if (!table_.ControlsDisabled())
        forward(TableChange::ViewChanged);
}

void DataSource::addObserver(TableObserver* observer)
{
    if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
        observers_.push_back(observer);
}

void DataSource::removeObserver(TableObserver* observer)
{
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

void DataSource::tableChanged(Table&, TableChange change)
{
    if (enabled_)
        forward(change);
}

void DataSource::forward(TableChange change)
{
    const auto observers = observers_;
    for (TableObserver* observer : observers)
        observer->tableChanged(table_, change);
}

} // namespace qb
