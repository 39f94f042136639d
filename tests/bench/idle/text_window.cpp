// A second yardstick of the start-up benchmark: the least window that shows text, a menu bar,
// a label and a button, with the console's 10 ms timer. Any window with text pays for the
// font set-up, the first text shaping and the style before it is mapped; the empty window
// pays none of it.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Text window"));
    window.menuBar()->addMenu(QStringLiteral("&File"))->addAction(QStringLiteral("E&xit"));
    auto *centre = new QWidget(&window);
    auto *layout = new QVBoxLayout(centre);
    layout->addWidget(new QLabel(QStringLiteral("0h00m00.0s"), centre));
    layout->addWidget(new QPushButton(QStringLiteral("GoTo"), centre));
    window.setCentralWidget(centre);
    window.resize(495, 423);
    window.show();
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(10);
    return app.exec();
}
