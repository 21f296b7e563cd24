/*
 * Lets the user find one article by typing part of its code or name, and remembers the choice by
 * id. Articles go into ArticleChoiceModel, a proxy narrows them to the rows whose label contains
 * the typed text, and the completer's popup shows what the proxy lets through. A popup selection,
 * a call from outside and the end of editing all arrive at choose(), which alone changes the
 * choice, so field text and signal stay in step with it. set_articles() has to run before
 * set_current(), because an id that is not listed clears the choice.
 */
#include "presentation/commercial/article_picker.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCompleter>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QSortFilterProxyModel>
#include <QStyle>

namespace almacenario {

// Rebuilds the rows and the id index together inside one model reset, so attached views and the
// proxy drop their old indexes. Pointers handed out earlier by find() are invalid afterwards.
void ArticleChoiceModel::set_articles(const std::vector<Material>& materials) {
    beginResetModel();
    articles_.clear();
    rows_.clear();
    articles_.reserve(materials.size());
    for (const Material& material : materials) {
        // The size before the push is the row the article is about to get: the first article maps
        // to 0, the second to 1. With a repeated id, emplace keeps the first row.
        rows_.emplace(material.id, articles_.size());
        articles_.push_back({.id = material.id,
                             .sku = material.sku,
                             .name = material.name,
                             .allow_decimals = material.unit_allow_decimals,
                             .location_id = material.location_id,
                             .label = material.sku + QStringLiteral(" · ") + material.name});
    }
    endResetModel();
}

const ArticleChoice* ArticleChoiceModel::find(Id id) const {
    const auto row = rows_.find(id);
    return row == rows_.end() ? nullptr : &articles_[row->second];
}

int ArticleChoiceModel::row_of(Id id) const {
    const auto row = rows_.find(id);
    return row == rows_.end() ? -1 : static_cast<int>(row->second);
}

int ArticleChoiceModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(articles_.size());
}

QVariant ArticleChoiceModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(articles_.size())) {
        return {};
    }
    const ArticleChoice& article = articles_[static_cast<std::size_t>(index.row())];
    // The proxy filters on the display role and the completer completes on the edit role, so both
    // must answer with the label.
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        return article.label;
    }
    if (role == Qt::UserRole) {
        return QVariant::fromValue<qlonglong>(article.id);
    }
    return {};
}

ArticlePicker::ArticlePicker(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    text_ = new QLineEdit(this);
    text_->setPlaceholderText(QStringLiteral("Escribe el código o el nombre…"));
    layout->addWidget(text_);

    model_ = new ArticleChoiceModel(this);
    filtered_ = new QSortFilterProxyModel(this);
    filtered_->setSourceModel(model_);
    filtered_->setFilterCaseSensitivity(Qt::CaseInsensitive);

    // The proxy does the filtering (anywhere in code or name); the completer only shows its rows.
    completer_ = new QCompleter(filtered_, this);
    // The completer must not filter again: its own matching is by prefix and would drop articles
    // where the text appears in the middle of the label.
    completer_->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    completer_->setMaxVisibleItems(12);
    if (auto* list = qobject_cast<QListView*>(completer_->popup())) {
        list->setUniformItemSizes(true);
    }
    text_->setCompleter(completer_);

    QAction* open_list =
        text_->addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    // An empty filter lets every row through, so the arrow opens the whole list whatever the field
    // holds.
    connect(open_list, &QAction::triggered, this, [this] { filter(QString()); });
    // textEdited fires for user input only, so the setText() in choose() does not start filtering
    // or reopen the popup.
    connect(text_, &QLineEdit::textEdited, this, [this](const QString& text) { filter(text); });
    connect(completer_, qOverload<const QModelIndex&>(&QCompleter::activated), this,
            [this](const QModelIndex& index) { choose(index.data(Qt::UserRole).toLongLong()); });
    connect(text_, &QLineEdit::editingFinished, this, [this] { finish_editing(); });
}

void ArticlePicker::set_articles(const std::vector<Material>& materials) {
    model_->set_articles(materials);
    filtered_->setFilterFixedString(QString());
    // The choice survives a new list when its id is still in it; otherwise it is cleared and
    // current_changed goes out.
    if (current_ && model_->find(*current_) == nullptr) {
        choose(std::nullopt);
    }
}

void ArticlePicker::set_current(std::optional<Id> id) {
    choose(id && model_->find(*id) != nullptr ? id : std::nullopt);
}

const ArticleChoice* ArticlePicker::current() const {
    return current_ ? model_->find(*current_) : nullptr;
}

void ArticlePicker::filter(const QString& text) {
    // The text is matched literally, so characters such as "(" or "*" in a code have no pattern
    // meaning.
    filtered_->setFilterFixedString(text.trimmed());
    if (text_->hasFocus() || isVisible()) {
        completer_->complete();
    }
}

int ArticlePicker::match_count() const {
    return filtered_->rowCount();
}

void ArticlePicker::choose(std::optional<Id> id) {
    const ArticleChoice* article = id ? model_->find(*id) : nullptr;
    const std::optional<Id> chosen = article ? std::optional<Id>(article->id) : std::nullopt;
    text_->setText(article ? article->label : QString());
    if (chosen != current_) {
        // The new choice is stored before the signal, so a slot calling current() already sees it.
        // Choosing the same article again only restores its label.
        current_ = chosen;
        emit current_changed();
    }
}

// Leaving the field with a text that names no single article keeps the previous choice; one match
// left by the filter is taken as the choice.
void ArticlePicker::finish_editing() {
    if (const ArticleChoice* article = current(); article && text_->text() == article->label) {
        return;
    }
    if (!text_->text().trimmed().isEmpty() && filtered_->rowCount() == 1) {
        choose(filtered_->index(0, 0).data(Qt::UserRole).toLongLong());
        return;
    }
    // Choosing the current id again puts its label back over the unfinished text, or empties the
    // field when nothing was chosen.
    choose(current_);
}

}  // namespace almacenario
