#pragma once

#include "domain/records.h"

#include <QAbstractListModel>
#include <QWidget>
#include <optional>
#include <unordered_map>
#include <vector>

class QCompleter;
class QLineEdit;
class QSortFilterProxyModel;

namespace almacenario {

// What the trade entry needs of an article.
struct ArticleChoice {
    Id id = 0;
    QString sku;
    QString name;
    bool allow_decimals = false;
    std::optional<Id> location_id;
    QString label;  // "code · name"
};

// The articles offered for a choice, one row each, the id in Qt::UserRole.
class ArticleChoiceModel : public QAbstractListModel {
    Q_OBJECT

public:
    explicit ArticleChoiceModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    void set_articles(const std::vector<Material>& materials);
    const ArticleChoice* find(Id id) const;
    int row_of(Id id) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    std::vector<ArticleChoice> articles_;
    std::unordered_map<Id, std::size_t> rows_;
};

// A combo-like choice among many articles: a text field whose typing filters the list by code and
// name (the label contains both), with a drop-down of the matches. The list lives in a model, so a
// catalogue of 100,000 articles costs no widget per article and nothing walks them item by item.
class ArticlePicker : public QWidget {
    Q_OBJECT

public:
    explicit ArticlePicker(QWidget* parent = nullptr);

    void set_articles(const std::vector<Material>& materials);
    // Chooses `id` when it is listed; otherwise (or with nothing) clears the choice.
    void set_current(std::optional<Id> id);
    std::optional<Id> current_id() const { return current_; }
    const ArticleChoice* current() const;
    const ArticleChoice* find(Id id) const { return model_->find(id); }

    // Filters the drop-down as typing does and opens it.
    void filter(const QString& text);
    int match_count() const;

    QLineEdit* text_field() const { return text_; }
    QCompleter* completer() const { return completer_; }

signals:
    void current_changed();

private:
    void choose(std::optional<Id> id);
    void finish_editing();

    QLineEdit* text_ = nullptr;
    ArticleChoiceModel* model_ = nullptr;
    QSortFilterProxyModel* filtered_ = nullptr;
    QCompleter* completer_ = nullptr;
    std::optional<Id> current_;
};

}  // namespace almacenario
