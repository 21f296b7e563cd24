#include "presentation/theme/interactive_header_policy.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <numeric>

namespace almacenario {
namespace {

void scroll_fully_left(QAbstractItemView* view) {
    if (view != nullptr) {
        QScrollBar* bar = view->horizontalScrollBar();
        bar->setValue(bar->minimum());
    }
}

QAbstractItemView* watched_view(QObject* watched, QEvent::Type type) {
    if (auto* table = qobject_cast<QTableView*>(watched)) {
        return table;
    }
    if (auto* tree = qobject_cast<QTreeView*>(watched)) {
        return tree;
    }
    // The viewport also changes width on its own, when a vertical scroll bar comes or goes.
    if (type == QEvent::Resize && watched->isWidgetType()) {
        auto* view = qobject_cast<QAbstractItemView*>(watched->parent());
        if (view != nullptr && view->viewport() == watched &&
            (qobject_cast<QTableView*>(view) != nullptr || qobject_cast<QTreeView*>(view) != nullptr)) {
            return view;
        }
    }
    return nullptr;
}

struct ColumnLimits {
    int minimum = 1;      // no column below this
    int short_limit = 0;  // contents up to this wide make a short column
    int long_floor = 0;   // long columns give width down to here before short ones give any
};

qint64 sum_of(const QVector<int>& sizes) {
    return std::accumulate(sizes.begin(), sizes.end(), qint64{0});
}

// Every column gets the minimum, and what is left of the width is shared in proportion to how far each
// size is above it (at least 1); the last column takes the rounding remainder.
QVector<int> share_above_minimum(const QVector<int>& sizes, int width, int minimum) {
    const qsizetype n = sizes.size();
    const qint64 extra = width - qint64{minimum} * n;
    QVector<qint64> weights;
    qint64 weight_sum = 0;
    for (int size : sizes) {
        weights.append(std::max(1, size - minimum));
        weight_sum += weights.back();
    }
    QVector<int> result;
    qint64 used = 0;
    for (qsizetype i = 0; i + 1 < n; ++i) {
        result.append(minimum + static_cast<int>(extra * weights[i] / weight_sum));
        used += result.back();
    }
    result.append(static_cast<int>(std::max<qint64>(minimum, width - used)));
    return result;
}

// Takes `excess` pixels from `sizes`, from each column no further than its `floor`, in proportion to
// what it has above it. The caller makes sure the floors leave that much.
QVector<int> shrink_in_proportion(QVector<int> sizes, const QVector<int>& floors, qint64 excess) {
    qint64 room = 0;
    for (qsizetype i = 0; i < sizes.size(); ++i) {
        room += sizes[i] - floors[i];
    }
    if (room <= 0 || excess <= 0) {
        return sizes;
    }
    qint64 taken = 0;
    QVector<int> after(sizes);
    for (qsizetype i = 0; i < sizes.size(); ++i) {
        const qint64 part = excess * (sizes[i] - floors[i]) / room;
        after[i] -= static_cast<int>(part);
        taken += part;
    }
    for (qsizetype i = 0; i < sizes.size() && taken < excess; ++i) {
        if (after[i] > floors[i]) {
            --after[i];
            ++taken;
        }
    }
    return after;
}

// Takes `excess` pixels from the widest of the `shrinkable` columns first: they are cut to one common
// width, never below their `floor`. The caller makes sure the floors leave that much.
QVector<int> shrink_widest_first(QVector<int> sizes, const QVector<int>& floors,
                                 const QVector<bool>& shrinkable, qint64 excess) {
    const auto taken_at = [&](int cap) {
        qint64 taken = 0;
        for (qsizetype i = 0; i < sizes.size(); ++i) {
            if (shrinkable[i]) {
                taken += sizes[i] - std::max(floors[i], std::min(sizes[i], cap));
            }
        }
        return taken;
    };
    // The widest common width that takes enough.
    int low = 0;
    int high = *std::max_element(sizes.begin(), sizes.end());
    while (low < high) {
        const int middle = low + (high - low + 1) / 2;
        if (taken_at(middle) >= excess) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    const int cap = low;
    qint64 spare = taken_at(cap) - excess;
    for (qsizetype i = 0; i < sizes.size(); ++i) {
        if (!shrinkable[i]) {
            continue;
        }
        const int cut = std::max(floors[i], std::min(sizes[i], cap));
        // Columns cut exactly to the common width get back, one pixel each, what was taken too much.
        const bool at_cap = cut == cap && sizes[i] > cap;
        sizes[i] = cut + (at_cap && spare > 0 ? 1 : 0);
        if (at_cap && spare > 0) {
            --spare;
        }
    }
    return sizes;
}

// The widths that fill `width` exactly, for columns that ask for `wanted` and hold `contents`. With room
// to spare every column gets what it asks for plus a share of the rest. With too little, in this order:
// columns give what they ask for beyond their contents; long columns give, widest first, down to the long
// floor (never below its title while the others can give); then every column down to its title; and only
// then does every column give, in proportion to what it still has above the minimum.
QVector<int> fitted_widths(QVector<int> wanted, const QVector<int>& contents, const QVector<int>& titles,
                           int width, const ColumnLimits& limits) {
    for (int& size : wanted) {
        size = std::max(size, limits.minimum);
    }
    if (sum_of(wanted) <= width) {
        return share_above_minimum(wanted, width, limits.minimum);
    }
    const qsizetype n = wanted.size();
    QVector<int> whole(n);
    QVector<int> floors(n);
    QVector<bool> long_column(n);
    for (qsizetype i = 0; i < n; ++i) {
        whole[i] = std::max(limits.minimum, std::min(wanted[i], contents[i]));
        long_column[i] = contents[i] > limits.short_limit;
        const int floor = std::max(limits.long_floor, titles.value(i));
        floors[i] = long_column[i] ? std::max(limits.minimum, std::min(whole[i], floor)) : whole[i];
    }
    if (sum_of(whole) <= width) {
        return shrink_in_proportion(wanted, whole, sum_of(wanted) - width);
    }
    if (sum_of(floors) <= width) {
        return shrink_widest_first(whole, floors, long_column, sum_of(whole) - width);
    }
    // Cells elide before titles do: every column gives what it has beyond its title.
    QVector<int> titled(n);
    for (qsizetype i = 0; i < n; ++i) {
        titled[i] = std::max(limits.minimum, std::min(floors[i], titles.value(i)));
    }
    const bool titles_matter =
        std::any_of(titled.begin(), titled.end(), [&](int size) { return size > limits.minimum; });
    if (titles_matter && sum_of(titled) <= width) {
        return shrink_in_proportion(floors, titled, sum_of(floors) - width);
    }
    return share_above_minimum(floors, width, limits.minimum);
}

ColumnLimits limits_for(const QAbstractItemView& view, int minimum) {
    const int character = std::max(1, view.fontMetrics().averageCharWidth());
    ColumnLimits limits;
    limits.minimum = minimum;
    limits.long_floor = std::max(InteractiveHeaderPolicy::MINIMUM_SECTION_SIZE,
                                 character * InteractiveHeaderPolicy::LONG_COLUMN_FLOOR_CHARACTERS);
    limits.short_limit =
        std::max(limits.long_floor, character * InteractiveHeaderPolicy::SHORT_COLUMN_CHARACTERS);
    return limits;
}

}  // namespace

InteractiveHeaderPolicy::InteractiveHeaderPolicy(QObject* parent) : QObject(parent) {}

bool InteractiveHeaderPolicy::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::Show || type == QEvent::Polish || type == QEvent::Resize) {
        if (QAbstractItemView* view = watched_view(watched, type)) {
            configure(view, type == QEvent::Show && watched == view);
        }
    } else if (type == QEvent::LanguageChange) {
        // Translated headers and cells have other widths: size the columns to them again.
        if (QAbstractItemView* view = watched_view(watched, type)) {
            if (Entry* entry = entry_for(header_of(view)); entry != nullptr && entry->auto_sized) {
                schedule_size_to_contents(entry->header);
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

QHeaderView* InteractiveHeaderPolicy::header_of(QAbstractItemView* view) {
    if (auto* table = qobject_cast<QTableView*>(view)) {
        return table->horizontalHeader();
    }
    if (auto* tree = qobject_cast<QTreeView*>(view)) {
        return tree->header();
    }
    return nullptr;
}

QVector<int> InteractiveHeaderPolicy::visible_sections(const QHeaderView* header) {
    QVector<int> sections;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (logical >= 0 && !header->isSectionHidden(logical)) {
            sections.append(logical);
        }
    }
    return sections;
}

InteractiveHeaderPolicy::Entry* InteractiveHeaderPolicy::entry_for(QHeaderView* header) {
    const auto it = entries_.find(header);
    if (it == entries_.end() || it->second.header.isNull()) {
        return nullptr;
    }
    return &it->second;
}

InteractiveHeaderPolicy::Entry& InteractiveHeaderPolicy::remember(QHeaderView* header,
                                                                  QAbstractItemView* view) {
    if (Entry* known = entry_for(header)) {
        known->view = view;
        return *known;
    }
    Entry& entry = entries_[header];
    entry = Entry{};
    entry.header = header;
    entry.view = view;
    connect(header, &QHeaderView::sectionResized, this,
            [this, header](int logical, int old_size, int new_size) {
                on_section_resized(header, logical, old_size, new_size);
            });
    // A later header may be given the same address: forget this one when it goes.
    connect(header, &QObject::destroyed, this, [this, header] { entries_.erase(header); });
    return entry;
}

void InteractiveHeaderPolicy::configure(QAbstractItemView* view, bool auto_size) {
    QHeaderView* header = header_of(view);
    if (header == nullptr) {
        return;
    }
    Entry& entry = remember(header, view);
    watch_rows(entry);
    {
        const Adjusting adjusting(entry);
        if (view->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff) {
            view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        }
        header->setStretchLastSection(false);
        header->setMinimumSectionSize(MINIMUM_SECTION_SIZE);
        for (int logical = 0; logical < header->count(); ++logical) {
            if (header->sectionResizeMode(logical) != QHeaderView::Interactive) {
                header->setSectionResizeMode(logical, QHeaderView::Interactive);
            }
        }
    }
    if (auto_size && !entry.auto_sized) {
        entry.auto_sized = true;
        size_to_contents(entry);
    } else {
        fit(entry);
    }
}

void InteractiveHeaderPolicy::watch_rows(Entry& entry) {
    QAbstractItemModel* model = entry.view ? entry.view->model() : nullptr;
    if (model == entry.model) {
        return;
    }
    if (entry.model) {
        disconnect(entry.model, nullptr, this, nullptr);
    }
    entry.model = model;
    if (model == nullptr) {
        return;
    }
    QPointer<QHeaderView> header = entry.header;
    const auto rows_arrived = [this, header] {
        Entry* known = header ? entry_for(header) : nullptr;
        if (known != nullptr && known->sized_empty && known->model && known->model->rowCount() > 0) {
            known->sized_empty = false;
            schedule_size_to_contents(header);
        }
    };
    connect(model, &QAbstractItemModel::rowsInserted, this, rows_arrived);
    connect(model, &QAbstractItemModel::modelReset, this, rows_arrived);
    connect(model, &QAbstractItemModel::layoutChanged, this, rows_arrived);
}

void InteractiveHeaderPolicy::schedule_size_to_contents(QHeaderView* header) {
    Entry* entry = entry_for(header);
    if (entry == nullptr || entry->resize_pending) {
        return;
    }
    entry->resize_pending = true;
    QTimer::singleShot(0, this, [this, guarded = QPointer<QHeaderView>(header)] {
        if (Entry* known = guarded ? entry_for(guarded) : nullptr) {
            known->resize_pending = false;
            // What the user or an earlier fit asked for gives way to the new contents.
            known->wanted.assign(known->wanted.size(), 0);
            known->contents.assign(known->contents.size(), 0);
            size_to_contents(*known);
        }
    });
}

void InteractiveHeaderPolicy::size_to_contents(Entry& entry) {
    if (entry.model) {
        entry.sized_empty = entry.model->rowCount() == 0;
    }
    {
        const Adjusting adjusting(entry);
        if (auto* table = qobject_cast<QTableView*>(entry.view.data())) {
            table->resizeColumnsToContents();
        } else if (auto* tree = qobject_cast<QTreeView*>(entry.view.data())) {
            for (int logical : visible_sections(entry.header)) {
                tree->resizeColumnToContents(logical);
            }
        }
    }
    track_section_count(entry);
    for (int logical : visible_sections(entry.header)) {
        const int size = std::max(1, entry.header->sectionSize(logical));
        entry.wanted[static_cast<std::size_t>(logical)] = size;
        entry.contents[static_cast<std::size_t>(logical)] = size;
    }
    fit(entry);
}

void InteractiveHeaderPolicy::track_section_count(Entry& entry) {
    // Sections inserted or removed shift the logical indices: what was known no longer applies.
    const auto count = static_cast<std::size_t>(std::max(0, entry.header->count()));
    if (entry.wanted.size() != count) {
        entry.wanted.assign(count, 0);
        entry.contents.assign(count, 0);
    }
}

void InteractiveHeaderPolicy::fit_to_viewport(QHeaderView* header) {
    if (Entry* entry = entry_for(header)) {
        fit(*entry);
    }
}

void InteractiveHeaderPolicy::fit(Entry& entry) {
    QHeaderView* header = entry.header;
    QAbstractItemView* view = entry.view;
    if (entry.adjusting || header == nullptr || view == nullptr) {
        return;
    }
    const QVector<int> sections = visible_sections(header);
    const int width = view->viewport()->width();
    if (sections.isEmpty() || width <= 0) {
        return;
    }
    track_section_count(entry);
    QVector<int> wanted;
    QVector<int> contents;
    qint64 total = 0;
    for (int logical : sections) {
        const int size = std::max(1, header->sectionSize(logical));
        total += size;
        int& asked = entry.wanted[static_cast<std::size_t>(logical)];
        int& held = entry.contents[static_cast<std::size_t>(logical)];
        if (asked == 0) {
            asked = size;
        }
        if (held == 0) {
            held = asked;
        }
        wanted.append(asked);
        contents.append(held);
    }
    if (std::abs(total - width) <= 1) {
        scroll_fully_left(view);
        return;
    }
    const int n = static_cast<int>(sections.size());
    const int minimum = std::min(MINIMUM_SECTION_SIZE, std::max(1, width / n));
    {
        const Adjusting adjusting(entry);
        // The header refuses sections below its minimum, and raising the minimum again widens every
        // narrower section, so in a narrow viewport the minimum stays lowered until there is room again.
        if (width <= minimum * n) {
            header->setMinimumSectionSize(1);
            const int each = std::max(1, width / n);
            for (int i = 0; i + 1 < n; ++i) {
                header->resizeSection(sections[i], each);
            }
            header->resizeSection(sections.back(), std::max(1, width - each * (n - 1)));
        } else {
            header->setMinimumSectionSize(minimum);
            QVector<int> titles;
            for (int logical : sections) {
                // Only titles of the model's own: a bare section number may be cut like any cell.
                const QVariant title = header->model() != nullptr
                                           ? header->model()->headerData(logical, Qt::Horizontal)
                                           : QVariant();
                const bool titled = title.typeId() == QMetaType::QString && !title.toString().isEmpty();
                titles.append(titled ? header->sectionSizeHint(logical) : 0);
            }
            const QVector<int> sizes =
                fitted_widths(wanted, contents, titles, width, limits_for(*view, minimum));
            for (int i = 0; i < n; ++i) {
                header->resizeSection(sections[i], sizes[i]);
            }
        }
    }
    scroll_fully_left(view);
}

void InteractiveHeaderPolicy::on_section_resized(QHeaderView* header, int logical, int old_size,
                                                 int new_size) {
    Entry* entry = entry_for(header);
    if (entry == nullptr || entry->adjusting || header->isSectionHidden(logical)) {
        return;
    }
    if (old_size == 0 || new_size == 0) {
        // A section being hidden or shown again (the header reports it before it marks the section), not
        // a drag: fit the sections that are visible once the header is done.
        QMetaObject::invokeMethod(
            this, [this, watched = QPointer<QHeaderView>(header)] { fit_to_viewport(watched); },
            Qt::QueuedConnection);
        return;
    }
    const QVector<int> sections = visible_sections(header);
    const qsizetype position = sections.indexOf(logical);
    if (position < 0) {
        return;
    }
    {
        const Adjusting adjusting(*entry);
        if (position == sections.size() - 1) {
            // The right edge of the table stays where it is.
            header->resizeSection(logical, old_size);
        } else {
            const int next = sections[position + 1];
            const int next_size = header->sectionSize(next);
            const int wanted = next_size - (new_size - old_size);
            const int floor = header->minimumSectionSize();
            if (wanted < floor) {
                const int given = std::max(0, next_size - floor);
                header->resizeSection(next, floor);
                header->resizeSection(logical, old_size + given);
            } else {
                header->resizeSection(next, wanted);
            }
        }
        // What the user arranged is kept through later fits: it becomes what the columns ask for.
        track_section_count(*entry);
        for (int section : sections) {
            entry->wanted[static_cast<std::size_t>(section)] = std::max(1, header->sectionSize(section));
        }
    }
    fit(*entry);
}

}  // namespace almacenario
