/*
 * Passes a table's change notices on to its own observers, registered with the table from
 * construction to destruction, so the table must outlive it. While disabled it holds notices back,
 * except those that announce the switch itself.
 */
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
    // Detached controls hear of it with the view change the table sends when they are reattached.
    if (table_.ControlsDisabled()) {
        enabledChangeUntold_ = true;
        return;
    }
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
    // Read before the flag is cleared below, so a source just disabled still lets this one view
    // change through.
    const bool told = change == TableChange::ViewChanged && enabledChangeUntold_;
    if (change == TableChange::ViewChanged)
        enabledChangeUntold_ = false;
    if (enabled_ || told)
        forward(change);
}

void DataSource::forward(TableChange change)
{
    observers_.notify([&](TableObserver& observer) { observer.tableChanged(table_, change); });
}

} // namespace qb
