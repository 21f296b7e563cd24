// The scanner, physical count and label windows driven as a user with a keyboard-wedge scanner would:
// scans arrive as key events, bookings and counts are read back from the database.

#include "app/app_paths.h"
#include "app/build_services.h"
#include "application/application_services.h"
#include "application/auth/auth_service.h"
#include "application/authorization/authorized_services.h"
#include "application/catalog/catalog_api.h"
#include "application/inventory/inventory_api.h"
#include "application/operations/inventory_operations_api.h"
#include "application/operations/scan_payload.h"
#include "article_pages_fixture.h"
#include "infrastructure/label_scan_support.h"
#include "presentation/operations/count_line_model.h"
#include "presentation/operations/label_export.h"
#include "presentation/operations/physical_count_dialog.h"
#include "presentation/operations/scan_field.h"
#include "presentation/operations/scanner_dialog.h"
#include "presentation/pages/locations_page.h"
#include "presentation/pages/materials_page.h"
#include "shell_test_support.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>

namespace almacenario {
namespace {

using testing::close_next_message_box;
using testing::press_key;
using testing::SeenMessage;
using testing::type_text;
using testing::wait_until;
using testing::when_modal;

// Real services over a fresh database: two shelves, an article counted in units with a barcode, one
// in kilograms, both with stock at their shelves.
struct OperationsWorld {
    // Has to stay above the services: members are built in declaration order and the initializer
    // below reads this one. Destruction runs in reverse, so the services go first.
    testing::TempDatabase temp;
    // Runs before the constructor body, so the catalog and inventory calls there already have
    // working services. Password hashing is set to the smallest iteration count the store accepts,
    // which keeps building a world per test cheap.
    ApplicationServices services =
        build_services(temp.shared(), app_paths_for_root(temp.folder()),
                       AuthServiceOptions{.hash_iterations = PasswordHasher::MIN_ITERATIONS});
    Location shelf_a;
    Location shelf_b;
    Material bolt;
    Material flour;

    // Leaves a known state that the tests quote in numbers: 10 bolts at shelf A, 2.5 kg of flour
    // at shelf B, and one entry movement for each. Changing a quantity, name or code here changes
    // the texts expected further down.
    OperationsWorld() {
        testing::test_application();
        const Location store = services.catalog->create_location({.name = QStringLiteral("Almacén")});
        // Only this shelf gets a code. Its path comes from the parent, so it reads "Almacén >
        // Estante A" when its label is scanned.
        shelf_a = services.catalog->create_location(
            {.parent_id = store.id, .code = QStringLiteral("EST-A"), .name = QStringLiteral("Estante A")});
        shelf_b =
            services.catalog->create_location({.parent_id = store.id, .name = QStringLiteral("Estante B")});
        // The flour's unit allows decimals while the bolt's does not, so the tests can see
        // quantity boxes with three decimals and with none. The bolt uses unit 1, which has to
        // exist in a fresh database and is shown as "ud".
        const Unit kilo = services.catalog->create_unit(
            {.name = QStringLiteral("Kilogramo"), .symbol = QStringLiteral("kg"), .allow_decimals = true});
        bolt = services.inventory->create_material({.sku = QStringLiteral("TOR-001"),
                                                    .name = QStringLiteral("Tornillo M6"),
                                                    .unit_id = 1,
                                                    .location_id = shelf_a.id,
                                                    .barcode = QStringLiteral("8412345678905")});
        flour = services.inventory->create_material({.sku = QStringLiteral("HAR-002"),
                                                     .name = QStringLiteral("Harina ñ"),
                                                     .unit_id = kilo.id,
                                                     .location_id = shelf_b.id});
        services.inventory->register_entry(bolt.id, 10, {.location_id = shelf_a.id});
        services.inventory->register_entry(flour.id, 2.5, {.location_id = shelf_b.id});
    }

    // Wraps the same services in a hand-made session, without any login. The permissions passed in
    // decide what a window may do, while the plain `services` member still reads and writes the
    // same data unrestricted, so tests use it to prepare and check.
    AuthorizedServices authorized(const PermissionSet& permissions = ALL_PERMISSIONS) {
        AuthSession session;
        session.user_id = 1;
        session.username = QStringLiteral("prueba");
        session.display_name = QStringLiteral("Prueba");
        session.permissions = permissions;
        return authorize_services(services, session);
    }

    // Counts the table's rows with SQL instead of asking a service, so a movement of whichever
    // article or kind would show up.
    std::int64_t movements() {
        return temp.db().read([](Connection& c) {
            return c.query_int64(QStringLiteral("SELECT COUNT(*) FROM movements")).value_or(0);
        });
    }
    double stock(Id material_id) { return services.inventory->get_material(material_id).stock; }
};

// Types `text` as a scanner does: every line ended by Return, all within a few milliseconds, then
// waits until the field has delivered the scan.
void scan_as_scanner(ScanField* field, const QString& text) {
    // Each piece gets its own Return, so `text` should not end in a newline: the empty last piece
    // would send one Return more. Three lines joined by two newlines give three Returns.
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        type_text(field, line);
        press_key(field, Qt::Key_Return);
    }
    // A fast burst is held back until the field is sure it has ended. Without this wait the
    // callers would look at the window before the scan has reached it.
    wait_until([field] { return !field->waiting(); });
}

// With ALMACENARIO_SCREENSHOT_DIR set, a picture of `window` as the test left it.
void save_picture(QWidget* window, const QString& name) {
    const QString folder = qEnvironmentVariable("ALMACENARIO_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        // Lets pending layout and paint events run first, so the picture shows the final state.
        QApplication::processEvents();
        window->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
    }
}

// ---- the scan field ----

struct TypedKey {
    qint64 at_ms;
    QString text;  // "\r" for Return
};

// Spaces the keys evenly from 1000 ms on. "A1\nB2\n" with a gap of 120 gives A at 1000, 1 at 1120,
// Return at 1240, B at 1360, 2 at 1480 and Return at 1600.
std::vector<TypedKey> keys_of(const QString& typed, qint64 gap_ms) {
    std::vector<TypedKey> keys;
    qint64 at = 1000;
    for (const QChar character : typed) {
        keys.push_back({at, character == QLatin1Char('\n') ? QStringLiteral("\r") : QString(character)});
        at += gap_ms;
    }
    return keys;
}

// Drives the field with a simulated clock and checks both what is delivered and when. Slow typing
// must hand over the text at each Return, while fast typing must hold it back, because a Return
// inside a burst may only separate two lines of one QR code.
TEST(ScanFieldTest, PersonGetsTheScanAtReturnAndAScannerBurstIsOneScan) {
    testing::test_application();
    struct Case {
        const char* name;
        QString typed;
        qint64 gap_ms;
        QStringList delivered_at_once;  // scans delivered while typing
        QStringList delivered_after;    // scans delivered once the burst settles
    };
    // The gaps lie far apart on purpose for the check: 120 and 140 ms have to count as a person, 3
    // and 4 ms as a scanner. The exact limit is the field's own business and is not pinned here.
    const Case cases[] = {
        {"person typing a code", QStringLiteral("TOR-001\n"), 140, {QStringLiteral("TOR-001")}, {}},
        {"person typing two codes",
         QStringLiteral("A1\nB2\n"),
         120,
         {QStringLiteral("A1"), QStringLiteral("B2")},
         {}},
        {"scanner typing a one-line code",
         QStringLiteral("8412345678905\n"),
         4,
         {},
         {QStringLiteral("8412345678905")}},
        {"scanner typing a multi-line QR",
         QStringLiteral("KESTROVA-ALMACENARIO\nCODIGO=TOR-001\nMATERIAL=Tornillo M6\n"),
         3,
         {},
         {QStringLiteral("KESTROVA-ALMACENARIO\nCODIGO=TOR-001\nMATERIAL=Tornillo M6")}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ScanField field;
        qint64 now = 0;
        // The field takes its key times from `now`, so typing speed is set by the case and not by
        // how fast the test machine runs.
        field.set_clock([&now] { return now; });
        QStringList delivered;
        // As the windows do: the next scan replaces the text.
        QObject::connect(&field, &ScanField::scanned, [&](const QString& text) {
            delivered.append(text);
            field.selectAll();
        });
        for (const TypedKey& key : keys_of(test.typed, test.gap_ms)) {
            // Moved forward before the key is sent, because the field reads the clock while it
            // handles the key.
            now = key.at_ms;
            if (key.text == QStringLiteral("\r")) {
                press_key(&field, Qt::Key_Return);
            } else {
                type_text(&field, key.text);
            }
        }
        // Checked before waiting, which separates an immediate delivery from a delayed one. For
        // the scanner cases the list must still be empty here, although Return has already been
        // pressed.
        EXPECT_EQ(delivered, test.delivered_at_once);
        EXPECT_TRUE(wait_until([&] { return !field.waiting(); }));
        // Compares the whole list, so a lost, split or repeated scan fails. The QR case has three
        // Returns but must end as a single entry with its inner newlines kept and the last one
        // dropped.
        EXPECT_EQ(delivered, test.delivered_at_once + test.delivered_after);
    }
}

// ---- the scanner dialog ----

TEST(ScannerDialogTest, ResolvesEveryKindOfScanTypedAsKeys) {
    OperationsWorld world;
    ScannerDialog dialog(world.authorized());
    dialog.show();
    struct Case {
        const char* name;
        QString typed;
        std::optional<Id> article;
        QString result;
        std::optional<Id> location;
    };
    // An empty `result` means the label text is not compared for that case. The location QR is the
    // one case without an article: it sets the location box but leaves nothing to book or open.
    const Case cases[] = {
        {"SKU", QStringLiteral("TOR-001"), world.bolt.id,
         QStringLiteral("Artículo: TOR-001 · Tornillo M6\nStock total: 10 ud"), world.shelf_a.id},
        {"barcode", QStringLiteral("8412345678905"), world.bolt.id, {}, world.shelf_a.id},
        {"label QR", material_payload(world.flour.sku, world.flour.name), world.flour.id,
         QStringLiteral("Artículo: HAR-002 · Harina ñ\nStock total: 2.5 kg"), world.shelf_b.id},
        {"photo panel QR, line by line",
         QStringLiteral("KESTROVA-ALMACENARIO\nCODIGO=TOR-001\nMATERIAL=Tornillo M6\nBARRAS=8412345678905"),
         world.bolt.id,
         {},
         world.shelf_a.id},
        {"location QR", location_payload(world.shelf_a.id, QStringLiteral("EST-A"), world.shelf_a.path),
         std::nullopt, QStringLiteral("Ubicación: Almacén > Estante A\nCódigo: EST-A"), world.shelf_a.id},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Puts the box back to its first entry, so the location expected below has to come from
        // this scan. Several cases share shelf A and would otherwise pass on what the previous one
        // left.
        dialog.location_box()->setCurrentIndex(0);
        scan_as_scanner(dialog.scan_field(), test.typed);
        EXPECT_EQ(dialog.current_material_id(), test.article);
        if (!test.result.isEmpty()) {
            EXPECT_EQ(dialog.result_label()->text(), test.result);
        }
        EXPECT_EQ(id_of(dialog.location_box()->currentData()), test.location);
        // Booking and opening both need an article, so after a location scan these buttons must be
        // off even though the scan was understood.
        EXPECT_EQ(dialog.entry_button()->isEnabled(), test.article.has_value());
        EXPECT_EQ(dialog.open_button()->isEnabled(), test.article.has_value());
        // The text stays selected, so the next scan replaces it.
        EXPECT_EQ(dialog.scan_field()->selectedText(), dialog.scan_field()->text());
    }

    SeenMessage seen;
    // Armed before the scan, because the box opens while the scan is being delivered and blocks
    // until it is closed. The watcher's timer fires inside the box's own event loop.
    close_next_message_box(&seen);
    scan_as_scanner(dialog.scan_field(), QStringLiteral("NO-EXISTE"));
    EXPECT_EQ(seen.count, 1);
    EXPECT_FALSE(dialog.current_material_id());
    EXPECT_FALSE(dialog.entry_button()->isEnabled());
    EXPECT_FALSE(dialog.exit_button()->isEnabled());
    EXPECT_FALSE(dialog.open_button()->isEnabled());
    EXPECT_EQ(dialog.scan_field()->selectedText(), QStringLiteral("NO-EXISTE"));
}

// Follows one article through scan, quantity, location and booking, then books again without a new
// scan. The stock goes 10 + 40 = 50, then 50 - 1 = 49, which proves that the second click did not
// reuse the 40.
TEST(ScannerDialogTest, BookingStoresAScannerMovementAndResetsTheQuantity) {
    OperationsWorld world;
    ScannerDialog dialog(world.authorized());
    QSignalSpy changed(&dialog, &ScannerDialog::stock_changed);
    dialog.show();
    scan_as_scanner(dialog.scan_field(), QStringLiteral("TOR-001"));
    // The scan sets up the quantity box from the article's unit: whole numbers from 1 upwards for
    // the bolt.
    ASSERT_EQ(dialog.quantity_box()->decimals(), 0);
    EXPECT_EQ(dialog.quantity_box()->minimum(), 1.0);
    // Picks a shelf other than the article's own, so the stored location must come from the box
    // and not from the article.
    dialog.location_box()->setCurrentIndex(dialog.location_box()->findData(id_data(world.shelf_b.id)));
    dialog.quantity_box()->setValue(40);
    dialog.entry_button()->click();

    // With a limit of 1 the list must give the newest movement. The bolt already has the fixture's
    // entry of 10, and the delta expected here is 40.
    const std::vector<Movement> booked =
        world.services.inventory->list_movements({.material_id = world.bolt.id, .limit = 1});
    ASSERT_EQ(booked.size(), 1u);
    EXPECT_EQ(booked[0].delta, 40);
    EXPECT_EQ(booked[0].reference, QStringLiteral("ESCANER"));
    EXPECT_EQ(booked[0].notes, QStringLiteral("Movimiento registrado mediante escáner."));
    EXPECT_EQ(booked[0].location_id, world.shelf_b.id);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(dialog.result_label()->text(),
              QStringLiteral("TOR-001 · Tornillo M6\nMovimiento registrado. Stock total: 50 ud"));
    // Ready for the next scan of the same article, which must not book 40 again.
    EXPECT_EQ(dialog.current_material_id(), world.bolt.id);
    EXPECT_TRUE(dialog.scan_field()->text().isEmpty());
    EXPECT_EQ(dialog.quantity_box()->value(), 1.0);

    // Nothing is scanned or typed in between: the article is still current and the quantity is
    // back at 1, so this takes out a single bolt.
    dialog.exit_button()->click();
    EXPECT_EQ(world.stock(world.bolt.id), 49);
    save_picture(&dialog, QStringLiteral("scanner_after_booking"));

    // A decimal unit takes fractions.
    scan_as_scanner(dialog.scan_field(), QStringLiteral("HAR-002"));
    // The same box has to switch from whole numbers to three decimals. If it kept none, the 0.25
    // below would be rounded away.
    EXPECT_EQ(dialog.quantity_box()->decimals(), 3);
    dialog.quantity_box()->setValue(0.25);
    dialog.exit_button()->click();
    EXPECT_DOUBLE_EQ(world.stock(world.flour.id), 2.25);
}

// Checks the refusal twice: at the buttons, and behind them by calling the booking directly.
// Looking up and opening an article need no more than the view permission.
TEST(ScannerDialogTest, AViewerSeesTheBookingsRefusedAndNothingIsWritten) {
    OperationsWorld world;
    ScannerDialog dialog(world.authorized({PERM_INVENTORY_VIEW}));
    dialog.show();
    scan_as_scanner(dialog.scan_field(), QStringLiteral("TOR-001"));
    EXPECT_EQ(dialog.current_material_id(), world.bolt.id);
    EXPECT_FALSE(dialog.entry_button()->isEnabled());
    EXPECT_FALSE(dialog.exit_button()->isEnabled());
    // The tooltip must name the missing permission, so that the user can see why the button is
    // off.
    EXPECT_TRUE(dialog.entry_button()->toolTip().contains(PERM_STOCK_MANAGE));
    EXPECT_TRUE(dialog.open_button()->isEnabled());

    const std::int64_t before = world.movements();
    SeenMessage seen;
    close_next_message_box(&seen);
    // Called directly because click() does nothing on a disabled button. It must end in one
    // message and leave the movement count as it was.
    dialog.book(MovementType::Entry);
    EXPECT_EQ(seen.count, 1);
    EXPECT_EQ(world.movements(), before);
}

TEST(ScannerDialogTest, WithoutTheOperationsServiceTheWindowRefusesToOpen) {
    OperationsWorld world;
    AuthorizedServices services = world.authorized();
    // Takes the service out of this local bundle only; the world keeps its own pointer.
    services.operations.reset();
    // Written as try and catch because the text is compared as well as the type. FAIL() covers the
    // case where the constructor returns normally.
    try {
        ScannerDialog dialog(services);
        FAIL() << "opened";
    } catch (const std::invalid_argument& error) {
        EXPECT_EQ(QString::fromUtf8(error.what()), OPERATIONS_UNAVAILABLE);
    }
    // The braces matter: with parentheses the statement would declare a new variable called
    // `services` instead of building a dialog from the existing one.
    EXPECT_THROW(PhysicalCountDialog{services}, std::invalid_argument);
}

// ---- the physical count dialog ----

int row_of_sku(const PhysicalCountDialog& dialog, const QString& sku) {
    // Uses the model the table shows, so the row fits selectRow() and a line hidden by the filter
    // is not found. `dialog.model()` numbers its rows independently of the filter.
    QAbstractItemModel* shown = dialog.table()->model();
    for (int row = 0; row < shown->rowCount(); ++row) {
        if (shown->index(row, CountLineModel::Code).data().toString() == sku) {
            return row;
        }
    }
    return -1;
}

QString cell(const PhysicalCountDialog& dialog, const QString& sku, int column) {
    const int row = row_of_sku(dialog, sku);
    // A missing row gives a null string instead of an invalid index, so a comparison with the
    // expected text fails readably.
    return row < 0 ? QString() : dialog.table()->model()->index(row, column).data().toString();
}

// Walks through a complete count: start, count one line by scanning, fill in the rest, finalize.
// Only finalizing may touch the stock, and afterwards the session is read-only.
TEST(PhysicalCountDialogTest, AWholeCountFromStartToAdjustedStock) {
    OperationsWorld world;
    PhysicalCountDialog dialog(world.authorized());
    // Watches the model's signals and indexes during the whole test. In this mode it logs problems
    // as warnings and does not fail the test by itself.
    QAbstractItemModelTester tester(dialog.model(), QAbstractItemModelTester::FailureReportingMode::Warning);
    QSignalSpy changed(&dialog, &PhysicalCountDialog::changed);
    dialog.show();
    EXPECT_EQ(dialog.progress_label()->text(), QStringLiteral("Sin recuentos"));
    EXPECT_FALSE(dialog.finalize_button()->isEnabled());

    dialog.notes_field()->setText(QStringLiteral("Cierre de mes"));
    dialog.start_button()->click();
    // Must hold before going on, because the session id is dereferenced below.
    ASSERT_TRUE(dialog.selected_session_id());
    EXPECT_TRUE(dialog.notes_field()->text().isEmpty());
    EXPECT_EQ(dialog.progress_label()->text(), QStringLiteral("0/2 contados · 0 con diferencia"));
    EXPECT_TRUE(dialog.session_box()->currentText().contains(QStringLiteral("ABIERTO")));
    // A dash marks a line not counted yet, which differs from a count of zero.
    EXPECT_EQ(cell(dialog, QStringLiteral("TOR-001"), CountLineModel::Counted), QStringLiteral("—"));

    // Scan, type the number, Return.
    scan_as_scanner(dialog.scan_field(), QStringLiteral("8412345678905"));
    // Relies on the bolt being the first line of the count as the service lists it.
    EXPECT_EQ(dialog.selected_line_id(),
              world.services.operations->list_count_lines(*dialog.selected_session_id())[0].id);
    // Focus is checked only if the application has a focus widget at all; without an active window
    // there is none.
    EXPECT_TRUE(dialog.count_box()->hasFocus() || !QApplication::focusWidget());
    // The box is prefilled with the expected stock, so an article that is all there can be
    // confirmed with Return alone.
    EXPECT_EQ(dialog.count_box()->value(), 10);
    dialog.count_box()->setValue(7);
    press_key(dialog.count_box(), Qt::Key_Return);
    EXPECT_EQ(cell(dialog, QStringLiteral("TOR-001"), CountLineModel::Counted), QStringLiteral("7"));
    // The difference is counted minus expected: 7 - 10 = -3.
    EXPECT_EQ(cell(dialog, QStringLiteral("TOR-001"), CountLineModel::Difference), QStringLiteral("-3"));
    EXPECT_EQ(dialog.progress_label()->text(), QStringLiteral("1/2 contados · 1 con diferencia"));
    // Starting the count and saving this line give one signal between them.
    EXPECT_EQ(changed.count(), 1);
    save_picture(&dialog, QStringLiteral("count_after_saving"));

    SeenMessage filled;
    // Two boxes follow each other: a confirmation and then the result. The second watcher is armed
    // just before Yes is clicked, because the button's click() below does not return until both
    // boxes are closed.
    close_next_message_box(nullptr, QMessageBox::Yes, [&] { close_next_message_box(&filled); });
    dialog.fill_button()->click();
    EXPECT_EQ(filled.text, QStringLiteral("Se ha completado 1 línea pendiente."));
    // Only the flour was pending. It is filled with its expected 2.5, so the lines with a
    // difference stay at one and the bolt keeps its 7.
    EXPECT_EQ(dialog.progress_label()->text(), QStringLiteral("2/2 contados · 1 con diferencia"));

    SeenMessage done;
    close_next_message_box(nullptr, QMessageBox::Yes, [&] { close_next_message_box(&done); });
    dialog.finalize_button()->click();
    EXPECT_EQ(done.text, QStringLiteral("Recuento finalizado y stock reconciliado correctamente."));
    // Finalizing brings the stock to the counted value; the flour had no difference and stays at
    // 2.5.
    EXPECT_EQ(world.stock(world.bolt.id), 7);
    EXPECT_DOUBLE_EQ(world.stock(world.flour.id), 2.5);
    EXPECT_TRUE(dialog.session_box()->currentText().contains(QStringLiteral("CERRADO")));
    // A closed count still shows its lines, but nothing can change it.
    EXPECT_EQ(cell(dialog, QStringLiteral("TOR-001"), CountLineModel::Difference), QStringLiteral("-3"));
    // The element type is spelled out because the accessors return different widget types, from
    // which no common pointer type would be deduced.
    for (QWidget* control : std::initializer_list<QWidget*>{
             dialog.scan_field(), dialog.count_box(), dialog.save_button(), dialog.fill_button(),
             dialog.cancel_button(), dialog.finalize_button()}) {
        EXPECT_FALSE(control->isEnabled());
    }
    // Filling and finalizing together add just one more signal to the one counted above.
    EXPECT_EQ(changed.count(), 2);
}

TEST(PhysicalCountDialogTest, SavingAQuantityChangesOneRowWithoutReloadingTheCount) {
    OperationsWorld world;
    // Started through the plain services before the dialog exists, so the window opens on a count
    // that is already there.
    world.services.operations->start_count();
    PhysicalCountDialog dialog(world.authorized());
    dialog.show();
    // Both spies are created after the dialog has loaded its lines, so they see only what saving
    // causes.
    QSignalSpy resets(dialog.model(), &QAbstractItemModel::modelReset);
    QSignalSpy changes(dialog.model(), &QAbstractItemModel::dataChanged);
    dialog.table()->selectRow(row_of_sku(dialog, QStringLiteral("HAR-002")));
    EXPECT_EQ(dialog.count_box()->decimals(), 3);
    EXPECT_DOUBLE_EQ(dialog.count_box()->value(), 2.5);
    dialog.count_box()->setValue(2.125);
    dialog.save_button()->click();

    EXPECT_EQ(resets.count(), 0);
    ASSERT_EQ(changes.count(), 1);
    // The first two arguments of dataChanged are the top left and bottom right index. Equal rows
    // mean that only one line was announced as changed.
    const QModelIndex first = changes[0][0].value<QModelIndex>();
    const QModelIndex last = changes[0][1].value<QModelIndex>();
    EXPECT_EQ(first.row(), last.row());
    // The signal's rows belong to the dialog's own model, so the line is looked up there and not
    // in the table's model.
    EXPECT_EQ(dialog.model()->line_at(first.row())->material_sku, QStringLiteral("HAR-002"));
    EXPECT_EQ(cell(dialog, QStringLiteral("HAR-002"), CountLineModel::Counted), QStringLiteral("2.125"));
    EXPECT_EQ(dialog.progress_label()->text(), QStringLiteral("1/2 contados · 1 con diferencia"));
    // Saving hands the focus back to the scan field, so the next article can be scanned without
    // the mouse.
    EXPECT_TRUE(dialog.scan_field()->hasFocus() || !QApplication::focusWidget());

    // Without a row there is nothing to save.
    dialog.table()->clearSelection();
    SeenMessage seen;
    close_next_message_box(&seen);
    dialog.save_button()->click();
    EXPECT_EQ(seen.text, QStringLiteral("Selecciona primero un artículo del recuento."));
}

TEST(PhysicalCountDialogTest, FilterNarrowsTheLinesAndAScanClearsIt) {
    OperationsWorld world;
    world.services.operations->start_count();
    PhysicalCountDialog dialog(world.authorized());
    dialog.show();
    // Matches the location name "Estante B" regardless of case, and only the flour lies there.
    type_text(dialog.filter_field(), QStringLiteral("ESTANTE b"));
    EXPECT_EQ(dialog.table()->model()->rowCount(), 1);
    EXPECT_EQ(row_of_sku(dialog, QStringLiteral("HAR-002")), 0);
    // Matches the article name "Harina ñ", so ignoring case has to work for accented letters too
    // and not just for ASCII.
    dialog.filter_field()->setText(QStringLiteral("HARINA Ñ"));
    EXPECT_EQ(dialog.table()->model()->rowCount(), 1);

    // The filter still hides the bolt at this point. It has to be cleared for the scanned line to
    // be shown and selected.
    scan_as_scanner(dialog.scan_field(), QStringLiteral("TOR-001"));
    EXPECT_TRUE(dialog.filter_field()->text().isEmpty());
    EXPECT_EQ(dialog.table()->model()->rowCount(), 2);
    // Goes from the selected id to its row and back, so the model's lookup by id must agree with
    // its lookup by row.
    EXPECT_EQ(dialog.selected_line_id(),
              dialog.model()->line_at(*dialog.model()->row_of(*dialog.selected_line_id()))->id);
    // Ties the selection to the scanned article: the table's current row must be the bolt's.
    EXPECT_EQ(cell(dialog, QStringLiteral("TOR-001"), CountLineModel::Code),
              dialog.table()->currentIndex().siblingAtColumn(0).data().toString());

    // A location is not an article of the count.
    SeenMessage seen;
    close_next_message_box(&seen);
    scan_as_scanner(dialog.scan_field(),
                    location_payload(world.shelf_a.id, QStringLiteral("EST-A"), world.shelf_a.path));
    EXPECT_EQ(seen.text, QStringLiteral("El código escaneado no corresponde a un artículo."));
}

TEST(PhysicalCountDialogTest, AnOpenCountResumesAfterReopeningAndCancelLeavesStockAlone) {
    OperationsWorld world;
    {
        // The inner scope destroys this dialog, so whatever the next one shows has been stored and
        // not merely kept in the window.
        PhysicalCountDialog dialog(world.authorized());
        dialog.show();
        dialog.start_button()->click();
        dialog.table()->selectRow(row_of_sku(dialog, QStringLiteral("TOR-001")));
        dialog.count_box()->setValue(4);
        dialog.save_button()->click();
    }
    // An older closed count lists after the open one.
    PhysicalCountDialog dialog(world.authorized());
    dialog.show();
    EXPECT_TRUE(dialog.session_box()->currentText().contains(QStringLiteral("ABIERTO")));
    EXPECT_EQ(cell(dialog, QStringLiteral("TOR-001"), CountLineModel::Counted), QStringLiteral("4"));
    // The quantity 4 was saved against an expected 10, so the resumed count has one line counted
    // and one with a difference.
    EXPECT_EQ(dialog.progress_label()->text(), QStringLiteral("1/2 contados · 1 con diferencia"));

    // No is the default answer: nothing happens.
    close_next_message_box(nullptr);
    dialog.cancel_button()->click();
    EXPECT_TRUE(dialog.session_box()->currentText().contains(QStringLiteral("ABIERTO")));

    close_next_message_box(nullptr, QMessageBox::Yes);
    dialog.cancel_button()->click();
    EXPECT_TRUE(dialog.session_box()->currentText().contains(QStringLiteral("CANCELADO")));
    EXPECT_FALSE(dialog.finalize_button()->isEnabled());
    // The saved 4 is never applied: a cancelled count leaves the fixture's 10 in place.
    EXPECT_EQ(world.stock(world.bolt.id), 10);
}

TEST(PhysicalCountDialogTest, AViewerSeesTheCountButCannotChangeIt) {
    OperationsWorld world;
    // Started with the plain services, since the viewer's own session may not start a count.
    world.services.operations->start_count();
    PhysicalCountDialog dialog(world.authorized({PERM_INVENTORY_VIEW}));
    EXPECT_FALSE(dialog.start_button()->isEnabled());
    EXPECT_FALSE(dialog.save_button()->isEnabled());
    EXPECT_FALSE(dialog.finalize_button()->isEnabled());
    EXPECT_TRUE(dialog.finalize_button()->toolTip().contains(PERM_STOCK_MANAGE));
    // Reading is still allowed, so both lines must be listed.
    EXPECT_EQ(dialog.table()->model()->rowCount(), 2);
}

// ---- label sheets from the label dialogs ----

// Answers the copies prompt with `copies` and the save dialog with `file`.
void answer_label_dialogs(int copies, const QString& file) {
    // Only arms a watcher and returns; the answers are given later, while the export call is
    // blocked in its dialogs. Call it before starting the export.
    when_modal<QInputDialog>([copies, file](QInputDialog* prompt) {
        prompt->setIntValue(copies);
        // Set up before the prompt is accepted, since the save dialog opens after that and then
        // blocks in turn.
        when_modal<QFileDialog>(
            [file](QFileDialog* save) {
                save->selectFile(file);
                // Called by name through the meta-object system because accept() is protected in
                // QFileDialog.
                QMetaObject::invokeMethod(save, "accept");
            },
            prompt);
        prompt->accept();
    });
}

// Checks the labels end to end: answer the dialogs, write the PDF, render it, decode its QR codes
// and resolve them to the record they were made for.
TEST(LabelExportTest, SheetsWrittenFromTheLabelDialogsScanBackToTheirRecords) {
    OperationsWorld world;
    const AuthorizedServices services = world.authorized();
    QWidget parent;
    struct Case {
        const char* name;
        std::function<std::optional<QString>(const QString&)> run;
        QString file_name;
        QString kind;
        Id id;
    };
    // One file name has no suffix and the other has it in capitals, so the cases cover both adding
    // a suffix and leaving an existing one alone.
    const Case cases[] = {
        {"article labels",
         [&](const QString&) {
             return export_material_labels_interactive(&parent, services, {world.bolt.id});
         },
         QStringLiteral("tornillos"), SCAN_MATERIAL, world.bolt.id},
        {"location labels",
         [&](const QString&) {
             return export_location_labels_interactive(&parent, services, {world.shelf_a.id});
         },
         QStringLiteral("estantes.PDF"), SCAN_LOCATION, world.shelf_a.id},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const QString file = QDir(world.temp.folder()).filePath(test.file_name);
        answer_label_dialogs(2, file);
        SeenMessage seen;
        // Waits at the same time as the watcher for the copies prompt. They do not disturb each
        // other, because each one reacts only to a modal widget of its own type.
        close_next_message_box(&seen);
        const std::optional<QString> written = test.run(file);
        ASSERT_TRUE(written);
        // Only the file names are compared, so a folder path spelled differently does not matter.
        EXPECT_EQ(QFileInfo(*written).fileName(), QFileInfo(with_pdf_suffix(file)).fileName());
        EXPECT_EQ(seen.text, QStringLiteral("Etiquetas generadas correctamente:\n\n") + *written);

        const std::vector<QImage> pages = testing::render_pdf_pages(*written, 200);
        ASSERT_EQ(pages.size(), 1u);
        const QStringList codes = testing::decode_codes(pages[0], QRectF(0, 0, 210, 45), 200, "qr");
        ASSERT_EQ(codes.size(), 2);  // two copies side by side
        for (const QString& code : codes) {
            // The decoded text goes through the same lookup as a real scan, and both copies must
            // lead to the same record.
            const ScanMatch match = world.services.operations->resolve_scan(code);
            EXPECT_EQ(match.kind, test.kind);
            EXPECT_EQ(match.entity_id, test.id);
        }
    }
    // A suffix in mixed case counts as present and keeps its spelling.
    EXPECT_EQ(with_pdf_suffix(QStringLiteral("a.Pdf")), QStringLiteral("a.Pdf"));

    // Cancelling the copies prompt writes nothing and says nothing.
    when_modal<QInputDialog>([](QInputDialog* prompt) { prompt->reject(); });
    // No watcher for a message box is armed here, so a box opened after the cancel would keep this
    // call from returning.
    EXPECT_FALSE(export_material_labels_interactive(&parent, services, {world.bolt.id}));
}

// ---- placement in the pages ----

TEST(OperationsPlacementTest, PagesOfferTheScannerCountAndLabelWindows) {
    OperationsWorld world;
    MaterialsPage materials(world.authorized());
    materials.refresh();
    QAction* scanner = nullptr;
    // The action is found by its F8 shortcut, so this loop also checks that the page offers the
    // key.
    for (QAction* action : materials.window_actions()) {
        if (action->shortcut() == QKeySequence(Qt::Key_F8)) {
            scanner = action;
        }
    }
    ASSERT_NE(scanner, nullptr);
    EXPECT_TRUE(materials.scanner_button()->isEnabled());
    // Labels need a selected article, so the button turns on only after a row is chosen.
    EXPECT_FALSE(materials.label_button()->isEnabled());
    materials.table()->selectRow(0);
    EXPECT_TRUE(materials.label_button()->isEnabled());

    // The scanner asks for an article: the page opens its manager once the scanner has closed.
    bool scanner_opened = false;
    // Runs inside the scanner's own event loop, while trigger() below is still blocked. The flag
    // is set here because a window that never opened would let trigger() return without a trace.
    when_modal<ScannerDialog>([&](ScannerDialog* dialog) {
        scanner_opened = true;
        scan_as_scanner(dialog->scan_field(), QStringLiteral("TOR-001"));
        // The scanner is itself a QDialog, so it is passed as the widget to ignore; otherwise this
        // watcher could reject the scanner before the article manager appears.
        when_modal<QDialog>([](QDialog* manager) { manager->reject(); }, dialog);
        dialog->open_button()->click();
    });
    scanner->trigger();
    EXPECT_TRUE(scanner_opened);

    // The view permission is enough to open the count window, but not to print location labels.
    LocationsPage locations(world.authorized({PERM_INVENTORY_VIEW}));
    locations.refresh();
    EXPECT_TRUE(locations.count_button()->isEnabled());
    EXPECT_FALSE(locations.label_button()->isEnabled());
    LocationsPage manager_locations(world.authorized());
    manager_locations.refresh();
    SeenMessage seen;
    close_next_message_box(&seen);
    // For a user with full rights the button is enabled even with no location selected, and the
    // click answers with a message.
    manager_locations.label_button()->click();
    EXPECT_EQ(seen.text, QStringLiteral("Selecciona primero una ubicación."));

    bool count_opened = false;
    when_modal<PhysicalCountDialog>([&](PhysicalCountDialog* dialog) {
        count_opened = true;
        dialog->close_button()->click();
    });
    // Returns once the watcher has closed the window, so the flag can be checked straight
    // afterwards.
    manager_locations.count_button()->click();
    EXPECT_TRUE(count_opened);
}

}  // namespace
}  // namespace almacenario
