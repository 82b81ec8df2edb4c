// The reference for the idle and start-up benchmarks: a minimal Qt Widgets
// program showing two windows (a framed one titled like the main window and a
// small frameless one), nothing else.
#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget main;
    main.setWindowTitle("MinimalQt");
    main.resize(499, 466);
    main.show();
    QLabel tile("minimal");
    tile.setWindowFlags(Qt::FramelessWindowHint | Qt::Tool | Qt::WindowStaysOnTopHint);
    tile.setGeometry(20, 20, 300, 84);
    tile.show();
    return app.exec();
}
