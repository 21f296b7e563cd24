/*
 * Turns a table with headers into a CSV file or a landscape A4 PDF and returns the path it wrote.
 * Both exports check the row widths, settle the extension, create the folder and open a QSaveFile
 * before they write anything. The CSV export guards each cell against formulas, then quotes it,
 * one record at a time. The PDF export lays cells out as Paragraph objects and TablePaginator
 * places them, keeping the current height that table and footer lines share. It needs
 * start_table() first, then the rows, then the footer lines, and finish() before the painter ends.
 */
#include "infrastructure/files/csv_pdf_report_exporter.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextLayout>
#include <QTextOption>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace almacenario {
namespace {

constexpr int PDF_RESOLUTION = 720;  // device units per inch: ten per point
constexpr double UNITS_PER_POINT = PDF_RESOLUTION / 72.0;
constexpr double UNITS_PER_MM = PDF_RESOLUTION / 25.4;
const QString PDF_AUTHOR = QStringLiteral("Kestrova Almacenario");

// Both values go into one arg() call, which substitutes them in a single pass, so a path that
// contains "%2" is not mistaken for a placeholder.
[[noreturn]] void fail_to_write(const QString& path, const QString& reason) {
    throw std::runtime_error(QStringLiteral("No se ha podido escribir %1: %2")
                                 .arg(QDir::toNativeSeparators(path), reason)
                                 .toStdString());
}

// Doubles get at most 15 significant digits, which hides binary rounding noise: 0.1 + 0.2 gives
// "0.3", not "0.30000000000000004". Other types use the variant's own conversion.
QString plain_text(const ReportCell& cell) {
    if (!cell.isValid() || cell.isNull()) {
        return {};
    }
    if (cell.typeId() == QMetaType::Double) {
        return QString::number(cell.toDouble(), 'g', 15);
    }
    return cell.toString();
}

// Runs before a folder or file is created, so a table with a row of the wrong width leaves nothing
// on disk. The PDF also relies on it, because columns are placed by their index.
void check_rows(const QStringList& headers, const std::vector<ReportRow>& rows) {
    for (const ReportRow& row : rows) {
        if (row.size() != static_cast<std::size_t>(headers.size())) {
            throw std::invalid_argument("Cada fila del informe debe tener una celda por columna.");
        }
    }
}

void create_parent_folder(const QString& path) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        fail_to_write(path, QStringLiteral("no se puede crear la carpeta."));
    }
}

// Quotes a field only when it holds the separator, a quote or a line break. Inner quotes are
// doubled: a"b becomes "a""b". The separator is fixed in the pattern, so it must stay the one that
// export_csv joins with.
QString csv_field(const QString& text) {
    static const QRegularExpression needs_quotes(QStringLiteral("[;\"\r\n]"));
    if (!text.contains(needs_quotes)) {
        return text;
    }
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// ---- PDF ----

struct ReportFonts {
    QString regular = QStringLiteral("Helvetica");
    QString bold = QStringLiteral("Helvetica");
};

// The first pair of TrueType files that exists and registers; Helvetica when none does.
const ReportFonts& report_fonts() {
    static ReportFonts fonts;
    static std::once_flag once;
    // Fonts are registered once per process, even when several threads export at the same time.
    // Later calls only read the static names, so the returned reference stays valid.
    std::call_once(once, [] {
        const std::pair<const char*, const char*> candidates[] = {
            {"C:/Windows/Fonts/arial.ttf", "C:/Windows/Fonts/arialbd.ttf"},
            {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
             "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"},
            {"/usr/share/fonts/dejavu-sans-fonts/DejaVuSans.ttf",
             "/usr/share/fonts/dejavu-sans-fonts/DejaVuSans-Bold.ttf"},
        };
        // A candidate counts only when both of its files exist, register and report a family. The
        // names are assigned together at the end, so regular text and bold text never come from
        // different candidates.
        for (const auto& [regular, bold] : candidates) {
            if (!QFileInfo::exists(QString::fromLatin1(regular)) ||
                !QFileInfo::exists(QString::fromLatin1(bold))) {
                continue;
            }
            const int regular_id = QFontDatabase::addApplicationFont(QString::fromLatin1(regular));
            const int bold_id = QFontDatabase::addApplicationFont(QString::fromLatin1(bold));
            if (regular_id < 0 || bold_id < 0) {
                continue;
            }
            const QStringList regular_families = QFontDatabase::applicationFontFamilies(regular_id);
            const QStringList bold_families = QFontDatabase::applicationFontFamilies(bold_id);
            if (regular_families.isEmpty() || bold_families.isEmpty()) {
                continue;
            }
            fonts.regular = regular_families.front();
            fonts.bold = bold_families.front();
            return;
        }
    });
    return fonts;
}

QFont report_font(bool bold, double points) {
    const ReportFonts& fonts = report_fonts();
    QFont font(bold ? fonts.bold : fonts.regular);
    // Regular and bold files of one typeface often report the same family name, so the family
    // alone may not select the bold face; the flag does.
    font.setBold(bold);
    font.setPointSizeF(points);
    font.setKerning(false);
    return font;
}

QString xmp_packet(const QString& title) {
    // The ampersand must be replaced first. In the other order "a<b" would become "a&lt;b" and
    // then "a&amp;lt;b", and readers would show the entity instead of the character.
    auto escaped = [](QString text) {
        return text.replace(QLatin1Char('&'), QStringLiteral("&amp;"))
            .replace(QLatin1Char('<'), QStringLiteral("&lt;"))
            .replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    };
    return QStringLiteral(
               "<?xpacket begin='\xEF\xBB\xBF' id='W5M0MpCehiHzreSzNTczkc9d'?>"
               "<x:xmpmeta xmlns:x='adobe:ns:meta/'>"
               "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
               "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'"
               " xmlns:pdf='http://ns.adobe.com/pdf/1.3/'>"
               "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>%1</rdf:li></rdf:Alt></dc:title>"
               "<dc:creator><rdf:Seq><rdf:li>%2</rdf:li></rdf:Seq></dc:creator>"
               "<pdf:Producer>%2</pdf:Producer>"
               "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end='w'?>")
        .arg(escaped(title), PDF_AUTHOR);
}

// One laid-out paragraph in a given width; line breaks inside the text are kept.
class Paragraph {
public:
    // Breaks the text into lines at once, so the height is known before anything is drawn. The
    // device supplies the resolution for the font measurements and must be the one later painted
    // on, or the wrapped widths would not match the drawn text.
    Paragraph(const QString& text, const QFont& font, double width, double line_height, QPaintDevice* device,
              Qt::Alignment alignment = Qt::AlignLeft)
        : layout_(QString(text)
                      .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                      .replace(QLatin1Char('\n'), QChar::LineSeparator),
                  font, device),
          line_height_(line_height) {
        QTextOption option(alignment);
        // A word wider than the column, such as a long reference, is split inside the word instead
        // of running into the next column.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout_.setTextOption(option);
        layout_.beginLayout();
        double y = 0;
        for (QTextLine line = layout_.createLine(); line.isValid(); line = layout_.createLine()) {
            line.setLineWidth(width);
            // Lines are spaced by the given line height, not by the font's own, so three lines at
            // 86 units are exactly 258 units high.
            line.setPosition(QPointF(0, y));
            y += line_height_;
        }
        layout_.endLayout();
        // Text that yields no line still takes up one line, so a row of empty cells keeps a normal
        // height.
        height_ = std::max(y, line_height_);
    }

    double height() const { return height_; }
    void draw(QPainter& painter, QPointF top_left) const { layout_.draw(&painter, top_left); }

private:
    QTextLayout layout_;
    double line_height_ = 0;
    double height_ = 0;
};

// Draws a table a page at a time: rows are laid out one by one, a row that does not fit starts a new
// page, and every page begins with the header row. Nothing is kept once a row is drawn.
class TablePaginator {
public:
    // The page size is read here once, so the writer must already have its resolution and page
    // layout. All columns are equally wide: about 7850 units for five columns gives 1570 each. The
    // lower limit of 1 avoids a division by zero when there are no headers.
    TablePaginator(QPdfWriter& writer, QPainter& painter, const QStringList& headers)
        : writer_(writer),
          painter_(painter),
          page_width_(writer.width()),
          page_height_(writer.height()),
          column_width_(page_width_ / std::max<qsizetype>(1, headers.size())),
          headers_(headers),
          header_font_(report_font(true, 7.2)),
          body_font_(report_font(false, 7.2)) {}

    // The lowest point that content may reach. The strip below it is kept free for the page
    // number.
    double page_bottom() const { return page_height_ - footer_space(); }

    void start_table(double y) {
        y_ = y;
        draw_header();
    }

    // Lays out every cell before drawing, because the tallest one sets the height of the row and
    // decides the page break. With cells of one and three lines the row is 3 * 86 + 2 * 30 = 318
    // units high.
    void add_row(const QStringList& cells) {
        std::vector<std::unique_ptr<Paragraph>> layouts;
        double height = 0;
        for (const QString& cell : cells) {
            layouts.push_back(std::make_unique<Paragraph>(cell, body_font_, column_width_ - 2 * padding(),
                                                          8.6 * UNITS_PER_POINT, &writer_));
            height = std::max(height, layouts.back()->height());
        }
        height += 2 * padding();
        // A row that ends exactly at the bottom still fits. The row count stops a break directly
        // after the header row, which would leave a page with a header and no rows.
        if (y_ + height > page_bottom() && rows_on_page_ > 0) {
            new_page();
        }
        const QColor background =
            (row_index_ % 2 == 0) ? QColor(Qt::white) : QColor(QStringLiteral("#F8FAFC"));
        draw_cells(layouts, height, background, Qt::black);
        ++row_index_;
        ++rows_on_page_;
    }

    double y() const { return y_; }

    // Moves to a new page when `height` does not fit below the table.
    void reserve(double height) {
        if (y_ + height > page_bottom()) {
            // What follows the table is not a row, so the new page starts without the header row.
            new_page(false);
        }
    }

    void advance(double height) { y_ += height; }

    // new_page() numbers only the page it leaves, so the last page gets its number here. Call it
    // once, after all content and before the painter ends.
    void finish() { draw_page_number(); }

private:
    double padding() const { return 3 * UNITS_PER_POINT; }
    double footer_space() const { return 12 * UNITS_PER_POINT; }

    void new_page(bool with_header = true) {
        // The number has to be drawn while the old page is still current and page_ still holds its
        // number; after newPage() the painter can no longer reach that page.
        draw_page_number();
        writer_.newPage();
        ++page_;
        y_ = 0;
        rows_on_page_ = 0;
        if (with_header) {
            draw_header();
        }
    }

    void draw_header() {
        std::vector<std::unique_ptr<Paragraph>> layouts;
        double height = 0;
        for (const QString& header : headers_) {
            layouts.push_back(std::make_unique<Paragraph>(header, header_font_, column_width_ - 2 * padding(),
                                                          8.6 * UNITS_PER_POINT, &writer_));
            height = std::max(height, layouts.back()->height());
        }
        draw_cells(layouts, height + 2 * padding(), QColor(QStringLiteral("#1F2937")), Qt::white);
    }

    // Draws one row at the current height and moves y_ below it. Header and body rows both pass
    // through here, so this is where the table advances. The caller must already have made sure
    // that the row fits.
    void draw_cells(const std::vector<std::unique_ptr<Paragraph>>& layouts, double height,
                    const QColor& background, const QColor& text) {
        // One background and one outline per row, a line between columns: few drawing operations per
        // row keep large reports fast and their files small.
        const QRectF row(0, y_, column_width_ * static_cast<double>(layouts.size()), height);
        // The background goes first, since it would cover lines and text drawn before it.
        painter_.fillRect(row, background);
        QPen grid(QColor(QStringLiteral("#D1D5DB")));
        grid.setWidthF(0.25 * UNITS_PER_POINT);
        painter_.setPen(grid);
        painter_.drawRect(row);
        // Starts at 1 because the outline already gives the outer edges: three columns need two
        // inner lines.
        for (std::size_t column = 1; column < layouts.size(); ++column) {
            const double x = static_cast<double>(column) * column_width_;
            painter_.drawLine(QPointF(x, y_), QPointF(x, y_ + height));
        }
        // The text layouts take their colour from the painter's pen, so the grid pen has to be
        // replaced before they are drawn.
        painter_.setPen(text);
        for (std::size_t column = 0; column < layouts.size(); ++column) {
            layouts[column]->draw(
                painter_, QPointF(static_cast<double>(column) * column_width_ + padding(), y_ + padding()));
        }
        y_ += height;
    }

    void draw_page_number() {
        // Runs in the middle of other drawing when a page breaks, so the caller's font and pen are
        // saved and put back.
        painter_.save();
        painter_.setFont(report_font(false, 7.2));
        painter_.setPen(QColor(QStringLiteral("#374151")));
        const QRectF foot(0, page_height_ - footer_space(), page_width_, footer_space());
        painter_.drawText(foot, Qt::AlignRight | Qt::AlignBottom, QString::number(page_));
        painter_.restore();
    }

    QPdfWriter& writer_;
    QPainter& painter_;
    double page_width_;
    double page_height_;
    double column_width_;
    QStringList headers_;
    QFont header_font_;
    QFont body_font_;
    double y_ = 0;
    int page_ = 1;
    std::size_t row_index_ = 0;
    std::size_t rows_on_page_ = 0;
};

}  // namespace

// Takes the extension without its dot. Only the last extension is replaced, so "datos.tar.gz"
// becomes "datos.tar.csv".
QString with_report_extension(const QString& destination, const QString& extension) {
    const QFileInfo info(destination);
    const QString name = info.fileName();
    if (info.suffix().compare(extension, Qt::CaseInsensitive) == 0) {
        return destination;
    }
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot in first position belongs to the name and does not start an extension: ".informe"
    // becomes ".informe.csv".
    const QString base = dot > 0 ? name.left(dot) : name;
    // The folder is cut from the text as given, so a relative path stays relative.
    const QString folder = destination.left(destination.size() - name.size());
    return folder + base + QLatin1Char('.') + extension;
}

QString csv_cell_text(const ReportCell& cell) {
    const QString text = plain_text(cell);
    // Only text cells are guarded. A numeric cell with the value -3 is written as it is, so a
    // spreadsheet still reads it as a number.
    if (cell.typeId() != QMetaType::QString || text.isEmpty()) {
        return text;
    }
    static const QRegularExpression starts_a_formula(QStringLiteral("^[=+\\-@\\t\\r]"));
    // Numbers and amounts ("-3", "-1.234,50 €") start with a sign but cannot run as a formula.
    static const QRegularExpression amount(QStringLiteral("^[+\\-]?[0-9][0-9.,]*( ?([€$£]|[A-Z]{3}))?$"));
    // "-3" and "-5 EUR" match the amount pattern and stay unchanged, while "-3+2" and "=A1" get
    // the apostrophe.
    if (starts_a_formula.match(text).hasMatch() && !amount.match(text).hasMatch()) {
        return QLatin1Char('\'') + text;
    }
    return text;
}

QString CsvPdfReportExporter::export_csv(const QString& destination, const QStringList& headers,
                                         const std::vector<ReportRow>& rows) {
    check_rows(headers, rows);
    const QString path = with_report_extension(destination, QStringLiteral("csv"));
    create_parent_folder(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        fail_to_write(path, file.errorString());
    }
    // The byte order mark is placed in the buffer before the first record, so it is written once,
    // ahead of the headers; the buffer is emptied after each write.
    QByteArray record = QByteArrayLiteral("\xEF\xBB\xBF");
    auto write_record = [&](const QStringList& fields) {
        record += fields.join(QLatin1Char(';')).toUtf8();
        record += "\r\n";
        // A short write counts as a failure too. The exception leaves before commit(), so the
        // QSaveFile discards what was written so far.
        if (file.write(record) != record.size()) {
            fail_to_write(path, file.errorString());
        }
        record.clear();
    };
    QStringList fields;
    for (const QString& header : headers) {
        // The guard comes before the quoting, so the apostrophe ends up inside the quotes, where a
        // reader sees it as part of the value.
        fields << csv_field(csv_cell_text(header));
    }
    write_record(fields);
    for (const ReportRow& row : rows) {
        fields.clear();
        for (const ReportCell& cell : row) {
            fields << csv_field(csv_cell_text(cell));
        }
        write_record(fields);
    }
    if (!file.commit()) {
        fail_to_write(path, file.errorString());
    }
    return path;
}

QString CsvPdfReportExporter::export_pdf(const QString& destination, const QString& title,
                                         const QString& subtitle, const QStringList& headers,
                                         const std::vector<ReportRow>& rows,
                                         const QStringList& footer_lines) {
    check_rows(headers, rows);
    const QString path = with_report_extension(destination, QStringLiteral("pdf"));
    create_parent_folder(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        fail_to_write(path, file.errorString());
    }
    {
        // The inner block ends the life of painter and writer before commit(), so nothing still
        // uses the file when it is renamed. The file is declared outside because it must outlive
        // both.
        QPdfWriter writer(&file);
        // Resolution and page layout must be set before painting begins and before sizes are read
        // from the writer, since every later coordinate depends on them.
        writer.setResolution(PDF_RESOLUTION);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                         QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
        writer.setTitle(title);
        writer.setCreator(PDF_AUTHOR);
        writer.setDocumentXmpMetadata(xmp_packet(title).toUtf8());
        QPainter painter;
        if (!painter.begin(&writer)) {
            fail_to_write(path, QStringLiteral("no se puede crear el documento PDF."));
        }
        TablePaginator table(writer, painter, headers);
        const double width = writer.width();
        double y = 0;
        const Paragraph title_block(title, report_font(true, 16), width, 19 * UNITS_PER_POINT, &writer,
                                    Qt::AlignHCenter);
        painter.setPen(Qt::black);
        title_block.draw(painter, QPointF(0, y));
        y += title_block.height() + 5 * UNITS_PER_MM;
        if (!subtitle.isEmpty()) {
            const Paragraph subtitle_block(subtitle, report_font(false, 8.5), width, 11 * UNITS_PER_POINT,
                                           &writer, Qt::AlignHCenter);
            painter.setPen(QColor(QStringLiteral("#4B5563")));
            subtitle_block.draw(painter, QPointF(0, y));
            y += subtitle_block.height() + 4 * UNITS_PER_MM;
        }
        table.start_table(y);
        QStringList cells;
        for (const ReportRow& row : rows) {
            cells.clear();
            for (const ReportCell& cell : row) {
                // The plain text is used here without the apostrophe guard, because a PDF does not
                // run formulas.
                cells << plain_text(cell);
            }
            table.add_row(cells);
        }
        if (!footer_lines.isEmpty()) {
            table.advance(4 * UNITS_PER_MM);
            for (const QString& line : footer_lines) {
                const Paragraph block(line, report_font(false, 8), width, 10 * UNITS_PER_POINT, &writer);
                // Space is checked before each footer line is drawn, so a wrapped line stays
                // together on one page. The height is read again afterwards, because a page break
                // sets it back to zero.
                table.reserve(block.height());
                painter.setPen(QColor(QStringLiteral("#374151")));
                block.draw(painter, QPointF(0, table.y()));
                table.advance(block.height());
            }
        }
        table.finish();
        if (!painter.end()) {
            fail_to_write(path, QStringLiteral("no se puede terminar el documento PDF."));
        }
    }
    // Write errors made through the PDF writer are not checked one by one; QSaveFile remembers
    // them and commit() then fails.
    if (!file.commit()) {
        fail_to_write(path, file.errorString());
    }
    return path;
}

}  // namespace almacenario
