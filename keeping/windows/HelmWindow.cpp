/*
 * Builds the helmsman's window on demand and redraws it from a reading fetched through a callback.
 * Showing the window makes its widgets on the first call, fills them and brings it to the front;
 * later updates fetch a fresh reading while it is visible. One reading feeds both the text labels
 * and a painted bar, so they agree with each other. Steering keys go the other way, through a
 * second callback that receives signed degrees.
 */
#include "HelmWindow.h"

#include "CommandBinding.h"
#include "NativeWidget.h"
#include "QtBridge.h"
#include "ScreenFit.h"
#include "TForm.h"

#include <QFont>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Drops the sign, since the caller's words already tell the side or direction: -3.24 gives "3,2
// м".
QString Metres(double metres) {
    return QLocale(QLocale::Russian).toString(std::fabs(metres), 'f', 1) + QStringLiteral(" м");
}

// The vessel's place across the line: the line down the middle, the tolerance marked either side,
// the vessel as a bar from the middle, to two tolerances each way (further off, it stays at the edge).
class OffTrackBar : public QWidget {
public:
    OffTrackBar() {
        setMinimumHeight(48);
        setAccessibleName(QStringLiteral("Отклонение от галса"));
    }
    void Set(bool shown, double offset, double tolerance) {
        m_shown = shown;
        m_offset = offset;
        m_tolerance = tolerance;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), palette().base());
        // Written as a negated comparison so that a zero, negative or NaN tolerance leaves the bar
        // blank before the division below.
        if (!m_shown || !(m_tolerance > 0)) {
            return;
        }
        const double half = width() / 2.0;
        // Half the width stands for two tolerances. At 400 pixels and a tolerance of 5 m, that is
        // 200 / 10 = 20 pixels a metre, with the marks at 100 and 300.
        const double perMetre = half / (2 * m_tolerance);
        // With those figures, 3 m right fills 200 to 260, while 12 m left is held at -10 m and
        // fills 0 to 200.
        const double off = std::clamp(m_offset, -2 * m_tolerance, 2 * m_tolerance) * perMetre;
        // Judged on the unclamped offset; exactly at the tolerance still counts as within.
        const bool within = std::fabs(m_offset) <= m_tolerance;
        p.fillRect(QRectF(std::min(half, half + off), 8, std::fabs(off), height() - 16),
                   within ? QColor(0x2e, 0x7d, 0x32) : QColor(0xc6, 0x28, 0x28));
        // The middle line and the marks are drawn after the bar so that it doesn't cover them.
        p.setPen(QPen(palette().text().color(), 2));
        p.drawLine(QPointF(half, 0), QPointF(half, height()));
        p.setPen(QPen(palette().text().color(), 1, Qt::DashLine));
        for (const double side : {-1.0, 1.0}) {
            const double x = half + side * m_tolerance * perMetre;
            p.drawLine(QPointF(x, 0), QPointF(x, height()));
        }
    }

private:
    bool m_shown = false;
    double m_offset = 0;
    double m_tolerance = 0;
};

} // namespace

struct THelmWindow::Impl {
    Impl(TForm& owner, std::function<THelmReading()> reading, std::function<void(double)> steer)
        : owner(owner), reading(std::move(reading)), steer(std::move(steer)) {}

    TForm& owner;
    std::function<THelmReading()> reading;
    std::function<void(double)> steer;
    std::unique_ptr<QWidget> window;
    // The widget pointers are null until Make runs; afterwards the window owns the widgets through
    // its layout.
    QLabel* line = nullptr;
    QLabel* side = nullptr;
    OffTrackBar* bar = nullptr;
    QLabel* course = nullptr;
    QLabel* toEnd = nullptr;
    QLabel* toFix = nullptr;

    void Make() {
        window = std::make_unique<QWidget>(NativeWidget(&owner), Qt::Window);
        window->setWindowTitle(QStringLiteral("Указатель рулевого"));
        auto* layout = new QVBoxLayout(window.get());
        QFont big = window->font();
        big.setPointSizeF(big.pointSizeF() * 2.5);
        big.setBold(true);
        const auto label = [&](const char* name) {
            auto* l = new QLabel;
            l->setObjectName(QLatin1String(name));
            l->setFont(big);
            l->setAlignment(Qt::AlignCenter);
            layout->addWidget(l);
            return l;
        };
        line = label("line");
        side = label("side");
        bar = new OffTrackBar;
        layout->addWidget(bar);
        course = label("course");
        toEnd = label("toEnd");
        toFix = label("toFix");
        // The steering keys of the main window, here too.
        const std::pair<const char*, double> keys[] = {
            {"Ctrl+Right", 1}, {"Ctrl+Left", -1}, {"Ctrl+Shift+Right", 10}, {"Ctrl+Shift+Left", -10}};
        for (const auto& [keyText, clockwise] : keys) {
            auto* shortcut = new QShortcut(QKeySequence(QLatin1String(keyText)), window.get());
            // The init-capture copies the degrees, so each shortcut keeps its own value after the
            // loop ends: Ctrl+Shift+Left passes -10.
            ConnectCommand(shortcut, &QShortcut::activated, shortcut, [this, turn = clockwise] {
                if (steer) {
                    steer(turn);
                }
            });
        }
    }

    void Show() {
        // Called without a check, so the callback must not be empty, unlike steer.
        const THelmReading r = reading();
        line->setText(ToQt(r.line));
        // Set before the early return, so that losing guidance also blanks the bar.
        bar->Set(r.guided, r.crossTrackM, r.toleranceM);
        if (!r.guided) {
            side->clear();
            course->clear();
            toEnd->clear();
            toFix->clear();
            return;
        }
        side->setText(r.crossTrackM == 0  ? QStringLiteral("На линии")
                      : r.crossTrackM > 0 ? QStringLiteral("Правее на ") + Metres(r.crossTrackM)
                                          : QStringLiteral("Левее на ") + Metres(r.crossTrackM));
        // The remainder comes after rounding, so 359.6 becomes 360 and shows as 0°.
        course->setText(QStringLiteral("Курс на линию %1°").arg(std::lround(r.steer) % 360));
        toEnd->setText(r.toEndM >= 0 ? QStringLiteral("До конца ") + Metres(r.toEndM)
                                     : QStringLiteral("За концом ") + Metres(r.toEndM));
        toFix->setText(r.toFix ? QStringLiteral("До отметки %1 с").arg(*r.toFix) : QString());
    }
};

THelmWindow::THelmWindow(TForm& owner, std::function<THelmReading()> reading,
                         std::function<void(double)> steer)
    : m_impl(std::make_unique<Impl>(owner, std::move(reading), std::move(steer))) {}

// Defined here, where Impl is complete, as unique_ptr needs to delete it.
THelmWindow::~THelmWindow() = default;

void THelmWindow::Show() {
    if (!m_impl->window) {
        m_impl->Make();
    }
    // Filled before it is shown, which also catches up on updates skipped while hidden.
    m_impl->Show();
    FitOnScreen(m_impl->window.get());
    m_impl->window->show();
    m_impl->window->raise();
    m_impl->window->activateWindow();
}

void THelmWindow::Update() {
    if (Visible()) {
        m_impl->Show();
    }
}

bool THelmWindow::Visible() const {
    return m_impl->window && m_impl->window->isVisible();
}
