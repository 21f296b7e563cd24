#pragma once

#include <QObject>
#include <QPointer>
#include <QVector>
#include <unordered_map>

class QAbstractItemView;
class QHeaderView;

namespace almacenario {

// Application-wide event filter that makes the columns of every table and tree fill their viewport exactly:
// sized to their contents the first time a view is shown, then fitted on every polish, show or resize, and
// a dragged border only trades width with the next column. It never consumes events.
class InteractiveHeaderPolicy : public QObject {
    Q_OBJECT

public:
    static constexpr int MINIMUM_SECTION_SIZE = 24;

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
    void fit(Entry& entry);
    void on_section_resized(QHeaderView* header, int logical, int old_size, int new_size);

    // Node-based, so an entry stays where it is while other headers come and go.
    std::unordered_map<QHeaderView*, Entry> entries_;
};

}  // namespace almacenario
