#pragma once

#include "domain/repositories.h"

#include <memory>

namespace almacenario {

class Database;

// The location tree over the SQLite database: paths and manual sibling order, creation that reuses
// an active namesake and archives hidden ones, moves without cycles, branch copies with fresh names
// and codes, and deletion of a whole subtree with the history that hangs on it.
class SQLiteLocationRepository : public LocationRepository {
public:
    explicit SQLiteLocationRepository(std::shared_ptr<Database> database);

    std::vector<Location> list_locations(bool include_inactive) override;
    Location get_location(Id location_id) override;
    Location create_location(const LocationFields& fields) override;
    Location update_location(Id location_id, const LocationUpdate& update) override;
    Location move_location(Id location_id, std::optional<Id> parent_id, int position) override;
    Location duplicate_location_subtree(Id location_id) override;
    bool delete_location(Id location_id) override;

private:
    std::shared_ptr<Database> database_;
};

}  // namespace almacenario
