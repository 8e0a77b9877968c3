#include "data/DataSource.h"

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
    observers_.add(observer);
}

void DataSource::removeObserver(TableObserver* observer)
{
    observers_.remove(observer);
}

void DataSource::tableChanged(Table&, TableChange change)
{
    if (enabled_)
        forward(change);
}

void DataSource::forward(TableChange change)
{
    observers_.notify([&](TableObserver& observer) { observer.tableChanged(table_, change); });
}

} // namespace qb
