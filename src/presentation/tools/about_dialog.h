#pragma once

#include <QDialog>

namespace almacenario {

// The program's name, version and links to the product and help pages.
class AboutDialog : public QDialog {
    Q_OBJECT

public:
    explicit AboutDialog(QWidget* parent = nullptr);
};

// The built-in help: one tab per area of the program and a link to the online help.
class HelpDialog : public QDialog {
    Q_OBJECT

public:
    explicit HelpDialog(QWidget* parent = nullptr);
};

}  // namespace almacenario
