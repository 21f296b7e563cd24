/*
 * Holds the record list, material and movement models to Qt's rules for item models.
 * QAbstractItemModelTester watches a model's signals and, in Warning mode, logs violations instead
 * of stopping the program; ModelReports captures that log so a test can assert it is empty. The
 * tests therefore create ModelReports first, attach the tester to an empty model, and then fill,
 * change and clear it. One further test checks how flat rows become a tree and how the search text
 * is built.
 */
#include "presentation/editor/record_list_model.h"
#include "presentation/models/material_table_model.h"
#include "presentation/models/movement_table_model.h"
#include "presentation/models/record_ids.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QStringList>

namespace almacenario {
namespace {

// Records what QAbstractItemModelTester reports about a model while it lives.
class ModelReports {
public:
    // The list is set before the handler is installed, so the handler finds it from its first
    // message. Only one object may live at a time, because the list pointer is shared and the
    // destructor clears it.
    ModelReports() {
        reports_ = &messages_;
        previous_ =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& text) {
                // The category can be null, so that is tested before the comparison. Messages of
                // other categories are dropped while this object lives; they are not passed on to
                // the previous handler.
                if (context.category != nullptr && QByteArray(context.category) == "qt.modeltest") {
                    reports_->append(text);
                }
            });
    }
    // The old handler goes back first, so no message can reach the lambda once the pointer is
    // null.
    ~ModelReports() {
        qInstallMessageHandler(previous_);
        reports_ = nullptr;
    }
    const QStringList& messages() const { return messages_; }

private:
    // Static because Qt takes a plain function pointer: the lambda cannot capture the object it
    // reports to.
    static inline QStringList* reports_ = nullptr;
    QStringList messages_;
    QtMessageHandler previous_;
};

// Two cell texts, name and state, followed by the texts to search, here the name alone.
RecordRow row(Id id, std::optional<Id> parent_id, const QString& name) {
    return {id, parent_id, {name, QStringLiteral("Activa")}, {name}};
}

TEST(RecordListModelTest, PassesTheModelTesterAsTableAndTree) {
    ModelReports reports;
    RecordListModel model({QStringLiteral("Nombre"), QStringLiteral("Estado")});
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    model.set_rows(
        {row(1, std::nullopt, QStringLiteral("Unidad")), row(2, std::nullopt, QStringLiteral("Caja"))});
    // Reuses ids 1 and 2 in a new shape, so the model goes from a flat list to a tree three levels
    // deep: 1 > 2 > 3, with 4 also under 1.
    model.set_rows({row(1, std::nullopt, QStringLiteral("Almacén")), row(2, 1, QStringLiteral("Estantería")),
                    row(3, 2, QStringLiteral("Balda")), row(4, 1, QStringLiteral("Pasillo"))});
    model.setHeaderData(0, Qt::Horizontal, QStringLiteral("Name"));
    model.set_rows({});
    EXPECT_TRUE(reports.messages().isEmpty()) << reports.messages().join(QLatin1Char('\n')).toStdString();
}

TEST(RecordListModelTest, ARowStandsUnderAParentListedBeforeIt) {
    RecordListModel model({QStringLiteral("Nombre"), QStringLiteral("Estado")});
    // 5 names a parent that comes later and 6 one that is not listed; 7 and 8 name each other.
    model.set_rows({row(1, std::nullopt, QStringLiteral("A")), row(2, 1, QStringLiteral("B")),
                    row(5, 9, QStringLiteral("E")), row(9, std::nullopt, QStringLiteral("I")),
                    row(6, 42, QStringLiteral("F")), row(7, 8, QStringLiteral("G")),
                    row(8, 7, QStringLiteral("H"))});
    QStringList top;
    for (int r = 0; r < model.rowCount(); ++r) {
        top << model.index(r, 0).data().toString();
    }
    // A row goes under its parent only if that parent has already been listed; otherwise it stands
    // at the top. So 7 is placed at the top because 8 is still to come, and 8 then goes under 7,
    // which breaks the loop. Each of the seven rows appears once: five here and two as children.
    EXPECT_EQ(top, (QStringList{QStringLiteral("A"), QStringLiteral("E"), QStringLiteral("I"),
                                QStringLiteral("F"), QStringLiteral("G")}));
    const QModelIndex a = model.index(0, 0);
    ASSERT_EQ(model.rowCount(a), 1);
    EXPECT_EQ(model.index(0, 0, a).data(RECORD_ID_ROLE).toLongLong(), 2);
    // Asked from column 1, the parent is still the index in column 0, as Qt expects of tree
    // models.
    EXPECT_EQ(model.parent(model.index(0, 1, a)), a);
    const QModelIndex g = model.index(4, 0);
    ASSERT_EQ(model.rowCount(g), 1);
    EXPECT_EQ(model.index(0, 0, g).data().toString(), QStringLiteral("H"));
    // The search text is case-folded in full: "ß" matches "ss".
    model.set_rows(
        {{1, std::nullopt, {QStringLiteral("Straße")}, {QStringLiteral("Straße"), QStringLiteral("NORTE")}}});
    // The search texts are folded one by one and joined with a line break, in the order given.
    EXPECT_EQ(model.index(0, 0).data(RecordListModel::SEARCH_ROLE).toString(),
              QStringLiteral("strasse\nnorte"));
}

Material article(Id id, const QString& sku) {
    Material material;
    material.id = id;
    material.sku = sku;
    material.name = QStringLiteral("Artículo ") + sku;
    material.unit_symbol = QStringLiteral("ud");
    material.stock = 2.5;
    material.stock_status = StockStatus::Ok;
    return material;
}

TEST(MaterialTableModelTest, PassesTheModelTester) {
    ModelReports reports;
    MaterialTableModel model({MaterialTableModel::Column::Code, MaterialTableModel::Column::Name,
                              MaterialTableModel::Column::Stock, MaterialTableModel::Column::Status});
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    model.set_materials({article(1, QStringLiteral("A-1")), article(2, QStringLiteral("B-2"))});
    Material changed = article(2, QStringLiteral("B-2"));
    changed.stock = 0;
    // Same id with another stock, so the row is changed in place rather than by a reset.
    model.update_material(changed);
    model.setHeaderData(1, Qt::Horizontal, QStringLiteral("Article"));
    model.set_materials({});
    EXPECT_TRUE(reports.messages().isEmpty()) << reports.messages().join(QLatin1Char('\n')).toStdString();
}

TEST(MovementTableModelTest, PassesTheModelTester) {
    ModelReports reports;
    MovementTableModel model({MovementTableModel::Column::Date, MovementTableModel::Column::Code,
                              MovementTableModel::Column::Type, MovementTableModel::Column::Quantity});
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    Movement movement;
    movement.id = 7;
    movement.material_id = 1;
    movement.movement_type = MovementType::Entry;
    movement.delta = 3;
    // The same movement twice: repeated ids in one list must not upset the model.
    model.set_movements({movement, movement});
    model.set_movements({});
    EXPECT_TRUE(reports.messages().isEmpty()) << reports.messages().join(QLatin1Char('\n')).toStdString();
}

}  // namespace
}  // namespace almacenario
