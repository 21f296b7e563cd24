#pragma once

namespace almacenario {

class MainWindow;

// Creates the summary, articles and movements pages with the window's services and installs them in
// their slots; "Ver artículos" on the summary shows the articles page.
void install_material_pages(MainWindow& window);

}  // namespace almacenario
