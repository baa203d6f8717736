// A bare Qt window, shown and closed: bench/run-all.sh times its first window
// as the floor for the program's own.
#include <QApplication>
#include <QTimer>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1100, 700);
    window.show();
    QTimer::singleShot(1000, &window, &QWidget::close);
    return app.exec();
}
