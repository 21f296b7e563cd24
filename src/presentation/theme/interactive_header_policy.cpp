#include "presentation/theme/interactive_header_policy.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTreeView>
#include <algorithm>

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

}  // namespace

InteractiveHeaderPolicy::InteractiveHeaderPolicy(QObject* parent) : QObject(parent) {}

bool InteractiveHeaderPolicy::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::Show || type == QEvent::Polish || type == QEvent::Resize) {
        if (QAbstractItemView* view = watched_view(watched, type)) {
            configure(view, type == QEvent::Show && watched == view);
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
    entry = Entry{header, view, false, false};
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

void InteractiveHeaderPolicy::size_to_contents(Entry& entry) {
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
    fit(entry);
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
    QVector<int> sizes;
    qint64 total = 0;
    for (int logical : sections) {
        sizes.append(std::max(1, header->sectionSize(logical)));
        total += sizes.back();
    }
    if (std::abs(total - width) <= 1) {
        scroll_fully_left(view);
        return;
    }
    const int n = static_cast<int>(sections.size());
    const int minimum = std::min(MINIMUM_SECTION_SIZE, std::max(1, width / n));
    const int base = minimum * n;
    {
        const Adjusting adjusting(entry);
        // The header refuses sections below its minimum, and raising the minimum again widens every
        // narrower section, so in a narrow viewport the minimum stays lowered until there is room again.
        if (width <= base) {
            header->setMinimumSectionSize(1);
            const int each = std::max(1, width / n);
            for (int i = 0; i + 1 < n; ++i) {
                header->resizeSection(sections[i], each);
            }
            header->resizeSection(sections.back(), std::max(1, width - each * (n - 1)));
        } else {
            header->setMinimumSectionSize(minimum);
            const qint64 extra = width - base;
            QVector<qint64> weights;
            qint64 weight_sum = 0;
            for (int size : sizes) {
                weights.append(std::max(1, size - minimum));
                weight_sum += weights.back();
            }
            int used = 0;
            for (int i = 0; i + 1 < n; ++i) {
                const int size = minimum + static_cast<int>(extra * weights[i] / weight_sum);
                header->resizeSection(sections[i], size);
                used += size;
            }
            header->resizeSection(sections.back(), std::max(minimum, width - used));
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
    }
    fit(*entry);
}

}  // namespace almacenario
