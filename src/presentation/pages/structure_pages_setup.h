#pragma once

namespace almacenario {

class MainWindow;

// Creates the locations and catalogues pages with the window's services and installs them into their
// slots, connecting their article requests to the articles page.
void install_structure_pages(MainWindow& window);

}  // namespace almacenario
