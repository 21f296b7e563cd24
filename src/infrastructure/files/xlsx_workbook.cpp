/*
 * Writes a list of sheets to an XLSX file with libxlsxwriter, without exposing a half-written file
 * under the final name. The workbook is built in a working file beside the destination, closed,
 * and only then moved over the destination. Each sheet's rows are produced on demand by its row
 * function and visited twice, first to measure the columns and then to write the cells. Library
 * error codes become exceptions, and any exception removes the working file before it reaches the
 * caller.
 */
#include "infrastructure/files/xlsx_workbook.h"

#include "application/text_rules.h"
#include "infrastructure/files/export_files.h"

#include <xlsxwriter.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace almacenario {
namespace {

constexpr int MIN_WIDTH = 10;
constexpr int MAX_WIDTH = 48;
constexpr std::size_t PROGRESS_ROWS = 2000;

// Callers pass the destination rather than the working name, so the message shows the file the
// user chose.
void check(lxw_error error, const QString& path) {
    if (error != LXW_NO_ERROR) {
        throw std::runtime_error(
            QStringLiteral("No se puede escribir %1: %2")
                .arg(QDir::toNativeSeparators(path), QString::fromUtf8(lxw_strerror(error)))
                .toStdString());
    }
}

// Closes the workbook when an exception unwinds write_workbook, since workbook_close is also what
// frees it. On the normal path the pointer is cleared first, so that the error code of the close
// can be checked.
struct WorkbookHandle {
    lxw_workbook* workbook;
    ~WorkbookHandle() {
        if (workbook) {
            workbook_close(workbook);
        }
    }
};

// Calls the row function for every index, and write_workbook calls it again later. It should
// therefore give the same cells each time, or the widths will not fit the data. Cells beyond the
// last heading are not measured.
std::vector<int> column_widths(const SheetContent& sheet) {
    std::vector<int> widths(static_cast<std::size_t>(sheet.headers.size()), 0);
    for (qsizetype c = 0; c < sheet.headers.size(); ++c) {
        widths[static_cast<std::size_t>(c)] = static_cast<int>(sheet.headers[c].size());
    }
    for (std::size_t index = 0; index < sheet.row_count; ++index) {
        const SheetRow row = sheet.row(index);
        for (std::size_t c = 0; c < row.size() && c < widths.size(); ++c) {
            widths[c] = std::max(widths[c], static_cast<int>(cell_text(row[c]).size()));
        }
    }
    for (int& width : widths) {
        // Two characters of margin are added before clamping: a longest text of 5 gives 7 and is
        // raised to 10, 20 gives 22, and 60 gives 62 and is cut to 48.
        width = std::clamp(width + 2, MIN_WIDTH, MAX_WIDTH);
    }
    return widths;
}

}  // namespace

QString cell_text(const SheetCell& cell) {
    if (const auto* text = std::get_if<QString>(&cell)) {
        return *text;
    }
    return number_text(std::get<double>(cell));
}

void write_workbook(const QString& destination, const std::vector<SheetContent>& sheets,
                    const ProgressCallback& progress, const QString& stage) {
    const QString working = destination + QStringLiteral(".partial");
    // Clears a working file that an interrupted earlier run may have left.
    QFile::remove(working);
    std::int64_t total = 0;
    for (const SheetContent& sheet : sheets) {
        total += static_cast<std::int64_t>(sheet.row_count);
    }
    try {
        lxw_workbook_options options{};
        // In this mode the library keeps only the current row in memory, so cells must be written
        // in row order; going back to an earlier row would lose the data.
        options.constant_memory = LXW_TRUE;
        const QByteArray name = QFile::encodeName(working);
        WorkbookHandle handle{workbook_new_opt(name.constData(), &options)};
        if (!handle.workbook) {
            throw std::runtime_error(QStringLiteral("No se puede crear %1")
                                         .arg(QDir::toNativeSeparators(destination))
                                         .toStdString());
        }
        lxw_format* header = workbook_add_format(handle.workbook);
        format_set_bold(header);
        format_set_align(header, LXW_ALIGN_VERTICAL_CENTER);

        std::int64_t written = 0;
        report_progress(progress, {stage, 0, total});
        for (const SheetContent& sheet : sheets) {
            const QByteArray sheet_name = sheet.name.toUtf8();
            lxw_worksheet* worksheet = workbook_add_worksheet(handle.workbook, sheet_name.constData());
            if (!worksheet) {
                throw std::runtime_error("No se puede crear la hoja " + sheet_name.toStdString());
            }
            const std::vector<int> widths = column_widths(sheet);
            for (std::size_t c = 0; c < widths.size(); ++c) {
                const auto column = static_cast<lxw_col_t>(c);
                check(worksheet_set_column(worksheet, column, column, widths[c], nullptr), destination);
            }
            worksheet_freeze_panes(worksheet, 1, 0);
            // The lower bound of 1 keeps the subtraction from giving -1 for a sheet without
            // headings.
            const auto last_column = static_cast<lxw_col_t>(std::max<qsizetype>(sheet.headers.size(), 1) - 1);
            // The range includes the heading row 0, so 3 data rows give rows 0 to 3.
            check(worksheet_autofilter(worksheet, 0, 0, static_cast<lxw_row_t>(sheet.row_count), last_column),
                  destination);
            for (qsizetype c = 0; c < sheet.headers.size(); ++c) {
                check(worksheet_write_string(worksheet, 0, static_cast<lxw_col_t>(c),
                                             sheet.headers[c].toUtf8().constData(), header),
                      destination);
            }
            lxw_row_t row_number = 1;
            for (std::size_t index = 0; index < sheet.row_count; ++index) {
                const SheetRow row = sheet.row(index);
                for (std::size_t c = 0; c < row.size(); ++c) {
                    const auto column = static_cast<lxw_col_t>(c);
                    if (const auto* text = std::get_if<QString>(&row[c])) {
                        // An empty text writes no cell at all, leaving it truly blank.
                        if (!text->isEmpty()) {
                            check(worksheet_write_string(worksheet, row_number, column,
                                                         text->toUtf8().constData(), nullptr),
                                  destination);
                        }
                    } else {
                        const double value = std::get<double>(row[c]);
                        check(worksheet_write_number(worksheet, row_number, column,
                                                     is_whole_quantity(value) ? std::round(value) : value,
                                                     nullptr),
                              destination);
                    }
                }
                ++row_number;
                if (++written % PROGRESS_ROWS == 0) {
                    report_progress(progress, {stage, written, total});
                }
            }
        }
        lxw_workbook* workbook = handle.workbook;
        // workbook_close frees the workbook even when it reports an error. Without clearing the
        // pointer first, the destructor would close it a second time.
        handle.workbook = nullptr;
        check(workbook_close(workbook), destination);
        // Must come after the close, because the library assembles the finished file only then.
        replace_file(working, destination);
    } catch (...) {
        // By now unwinding has destroyed the handle and closed the workbook, so the working file
        // is no longer held open and whatever the close wrote is deleted too.
        QFile::remove(working);
        throw;
    }
    // Sent only once the file is in place, and it reaches the full total even when the row count
    // is not a multiple of 2000.
    report_progress(progress, {stage, total, total});
}

}  // namespace almacenario
