#pragma once

#include <QList>
#include <QWidget>

class QAction;

namespace almacenario {

// A page of the main window's stack. The window calls refresh() whenever the page is shown and after
// a change elsewhere; a page emits changed() after each successful write of its own.
class Page : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;

    // Reloads from the services and rebuilds the view.
    virtual void refresh() = 0;

    // Actions the window offers whatever page is shown (shortcuts such as a new article); the window
    // adds them to itself when the page is installed. The page keeps ownership.
    virtual QList<QAction*> window_actions() { return {}; }

signals:
    void changed();
};

}  // namespace almacenario
