// The reference for the idle and start-up benchmarks: a minimal Qt Widgets
// program showing two windows (a framed one and a small frameless one), each
// with a line of Chinese text, so that both programs pay for a CJK font.
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLabel main("主页 控制 其他 关于");
    main.setWindowTitle("MinimalQt");
    main.resize(499, 466);
    main.show();
    QLabel tile("日程 2027-01-01 16天");
    tile.setWindowFlags(Qt::FramelessWindowHint | Qt::Tool | Qt::WindowStaysOnTopHint);
    tile.setGeometry(20, 20, 300, 84);
    tile.show();
    return app.exec();
}
