// The floors for start-up: an empty Qt Widgets window that quits once it has painted its first frame,
// and with --label the same window showing one label in the trainer's font, since text alone costs a
// start-up its fonts.

#include <QApplication>
#include <QByteArray>
#include <QFont>
#include <QLabel>
#include <QTimer>
#include <QWidget>

namespace {

class EmptyWindow : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        if (!m_painted) {
            m_painted = true;
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
    }

private:
    bool m_painted = false;
};

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    EmptyWindow window;
    window.resize(525, 530);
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
