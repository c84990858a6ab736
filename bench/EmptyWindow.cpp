// The floors for start-up: an empty Qt Widgets window, ended by the frame clock once it has shown its
// first frame, and with --label the same window showing one label in the trainer's font, since text
// alone costs a start-up its fonts.

#include "FrameClock.h"

#include <QApplication>
#include <QByteArray>
#include <QFont>
#include <QLabel>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.resize(525, 530);
    new FrameClock(&window); // the window owns it
    if (argc > 1 && QByteArray(argv[1]) == "--label") {
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(12);
        QApplication::setFont(font);
        auto* label = new QLabel(QStringLiteral("Ловремина"), &window);
        label->move(10, 10);
    }
    window.show();
    return QApplication::exec();
}
