// The floor of start-up: a bare Qt 6 window of the given size, nothing in it.
// floor_window WIDTH HEIGHT
#include <QApplication>
#include <QWidget>

#include <cstdlib>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("floor"));
    window.setFixedSize(argc > 2 ? std::atoi(argv[1]) : 623, argc > 2 ? std::atoi(argv[2]) : 250);
    window.show();
    return app.exec();
}
