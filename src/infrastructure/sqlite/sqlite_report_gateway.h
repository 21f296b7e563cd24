/*
 * Declares the gateway that answers movement report requests from SQLite, one page per call,
 * through a shared Database.
 */
#pragma once

#include "application/reports/report_ports.h"

#include <memory>

namespace almacenario {

class Database;

class SQLiteReportGateway final : public ReportGateway {
public:
    explicit SQLiteReportGateway(std::shared_ptr<Database> database);

    MovementReportPage movements(const MovementReportFilter& filter) override;

private:
    std::shared_ptr<Database> database_;
};

}  // namespace almacenario
