// The start-up benchmark's peer: a bare Qt main window with a menu bar of the
// program's size and menus (the file the program's side wrote: the window's
// size, then per menu its item count and title), shown, ended once its first
// paint is drawn.
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QString>

#include <fstream>
#include <sstream>
#include <string>

#include "bench/benchFirstPaint.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    std::ifstream in(argv[1]);
    int width = 0, height = 0;
    if (!(in >> width >> height)) return 2;
    QApplication app(argc, argv);
    benchExitAfterFirstPaint();
    QMainWindow window;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream words(line);
        int items = 0;
        std::string title;
        words >> items;
        std::getline(words >> std::ws, title);
        QMenu* menu = window.menuBar()->addMenu(QString::fromStdString(title));
        for (int i = 0; i < items; ++i) menu->addAction(QString("Item %1").arg(i + 1));
    }
    window.resize(width, height);
    window.show();
    app.exec();
    return 1;  // ended without a paint
}
