#pragma once

#include <QObject>
#include <QPointer>
#include <QVector>
#include <unordered_map>
#include <vector>

class QAbstractItemModel;
class QAbstractItemView;
class QHeaderView;

namespace almacenario {

// Application-wide event filter that makes the columns of every table and tree fill their viewport exactly:
// sized to their contents the first time a view is shown, then fitted on every polish, show or resize, and
// a dragged border only trades width with the next column. It never consumes events.
//
// Every fit starts from the widths a header asks for (its contents, or what the user dragged it to), never
// from the widths of the previous fit, so narrowing and widening a window again gives the same columns back.
// Extra room is shared in proportion to how far each column is above the minimum. When room is short, long
// text columns give it first, down to a floor where they elide, while short columns (codes, quantities,
// units, status pills, dates) keep their whole contents for as long as a long column can still give.
class InteractiveHeaderPolicy : public QObject {
    Q_OBJECT

public:
    static constexpr int MINIMUM_SECTION_SIZE = 24;
    // Contents up to this many average characters of the view's font make a short column.
    static constexpr int SHORT_COLUMN_CHARACTERS = 22;
    // Long columns shrink to this many average characters before a short column loses any width.
    static constexpr int LONG_COLUMN_FLOOR_CHARACTERS = 6;

    explicit InteractiveHeaderPolicy(QObject* parent = nullptr);

    bool eventFilter(QObject* watched, QEvent* event) override;

    // What the event filter does for a table or tree view; callable directly.
    void configure(QAbstractItemView* view, bool auto_size);
    void fit_to_viewport(QHeaderView* header);

private:
    struct Entry {
        QPointer<QHeaderView> header;
        QPointer<QAbstractItemView> view;
        bool auto_sized = false;
        bool adjusting = false;
        // Sized to its contents while the view had no rows: sized again once the first rows arrive.
        bool sized_empty = false;
        bool resize_pending = false;
        QPointer<QAbstractItemModel> model;
        // Per logical section, 0 while not known yet: the width the column asks for, and the width of its
        // contents (what it was first seen with when never sized to its contents).
        std::vector<int> wanted;
        std::vector<int> contents;
    };

    // Marks a header as being adjusted, so the resize rule ignores the changes made meanwhile.
    class Adjusting {
    public:
        explicit Adjusting(Entry& entry) : entry_(entry), previous_(entry.adjusting) {
            entry_.adjusting = true;
        }
        ~Adjusting() { entry_.adjusting = previous_; }
        Adjusting(const Adjusting&) = delete;
        Adjusting& operator=(const Adjusting&) = delete;

    private:
        Entry& entry_;
        bool previous_;
    };

    static QHeaderView* header_of(QAbstractItemView* view);
    static QVector<int> visible_sections(const QHeaderView* header);
    Entry* entry_for(QHeaderView* header);
    Entry& remember(QHeaderView* header, QAbstractItemView* view);
    void size_to_contents(Entry& entry);
    // Sizes the header to its contents on the next turn of the event loop, once the rows or texts
    // that made it necessary are all in place.
    void schedule_size_to_contents(QHeaderView* header);
    void watch_rows(Entry& entry);
    void fit(Entry& entry);
    void on_section_resized(QHeaderView* header, int logical, int old_size, int new_size);
    static void track_section_count(Entry& entry);

    // Node-based, so an entry stays where it is while other headers come and go.
    std::unordered_map<QHeaderView*, Entry> entries_;
};

}  // namespace almacenario
