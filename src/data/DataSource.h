#pragma once

#include "data/ObserverList.h"
#include "data/Table.h"

namespace qb {

// A table as the data-aware controls see it. A disabled source shows them nothing,
// as the action list does while a hint is current.
class DataSource : public TableObserver {
public:
    explicit DataSource(Table& table);
    ~DataSource() override;
    DataSource(const DataSource&) = delete;
    DataSource& operator=(const DataSource&) = delete;

    Table& table() const { return table_; }
    bool Enabled() const { return enabled_; }
    void setEnabled(bool enabled);

    void addObserver(TableObserver* observer);
    void removeObserver(TableObserver* observer);

    void tableChanged(Table& table, TableChange change) override;

private:
    void forward(TableChange change);

    Table& table_;
    bool enabled_ = true;
    // Switched while the table's controls were detached: the next view change is forwarded either way.
    bool enabledChangeUntold_ = false;
    ObserverList<TableObserver> observers_;
};

} // namespace qb
