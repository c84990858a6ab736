#include "RandomInputs.h"

#include "Exception.h"
#include "NumberTexts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QMessageBox>
#include <QTest>

#include <cmath>
#include <cstdlib>
#include <iterator>

namespace {

constexpr int kNeverTicks = 1000 * 1000 * 1000;

const char* const kLineTexts[] = {
    "7",   "12", "-3", "$A",  "0x1F",        " 41", "2147483647", "-2147483648", "abc",  "7 ", "Галс 2",
    "1.5", "+9", "x",  "--1", "99999999999", "0",   "$FFFF",      "г",           "ЩЁ&;", "q1", "00012"};

} // namespace

RandomInputs::RandomInputs(TestWindow& window, std::uint64_t seed) : w(window), m_random(seed) {
    w.Form().Timer1->SetInterval(kNeverTicks);
    m_answer.setInterval(0);
    QObject::connect(&m_answer, &QTimer::timeout, [this] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            ++m_boxes;
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        }
    });
}

void RandomInputs::Next() {
    TForm1& f = w.Form();
    const long kind = Pick(100);
    if (kind < 40) { // a tick, when the vessel runs; else the switch
        if (f.Timer1->Enabled()) {
            w.Tick();
        } else {
            w.ClickSwitch();
        }
    } else if (kind < 48) { // the switch, by the mouse or from code
        Pick(3) ? w.ClickSwitch() : f.Switch1->SetIsChecked(!f.Switch1->IsChecked());
    } else if (kind < 62) { // the dial, dragged or set from code, now and then exactly to 0
        if (Pick(5) < 3) {
            const double angle = Uniform(0, 6.283185307179586);
            const double radius = Uniform(15, 400);
            w.DragDial(QPointF(radius * std::sin(angle), -radius * std::cos(angle)));
        } else {
            f.ArcDial1->SetValue(Pick(6) == 0 ? 0.0 : Uniform(-180, 180));
        }
    } else if (kind < 70) { // the speed, typed (also out of range) or set from code
        if (Pick(2)) {
            w.TypeSpeed(QString::number(Pick(16)), true);
        } else {
            f.SpinBox2->SetValue(double(1 + Pick(10)));
        }
    } else if (kind < 90) { // a fix, by the button or from code, now and then with a typed line
        if (Pick(8) == 0) {
            w.TypeLineNumber(QString::fromUtf8(kLineTexts[Pick(std::size(kLineTexts))]));
        }
        Pick(4) ? w.TakeFix() : w.S().TakeFix();
    } else { // an end of line, often with a typed line number that may be no number at all
        if (Pick(3)) {
            const char* text = kLineTexts[Pick(std::size(kLineTexts))];
            w.TypeLineNumber(QString::fromUtf8(text));
        }
        try {
            StrToInt(f.Edit1->Text());
        } catch (const EConvertError&) {
            ++m_failingEnds;
        }
        m_answer.start();
        w.EndLine();
        m_answer.stop();
    }
}

std::uint64_t SeedFrom(const char* variable) {
    const char* env = std::getenv(variable);
    return env && *env ? std::strtoull(env, nullptr, 10) : std::uint64_t(QDateTime::currentMSecsSinceEpoch());
}

std::vector<SurveyRules::ModelItem> RulesItems(const TControl* panel) {
    using SurveyRules::ModelItem;
    std::vector<ModelItem> items;
    const TItemStore& store = dynamic_cast<const TPanel&>(*panel).Items();
    for (std::size_t n = 0; n < store.Size(); ++n) {
        ModelItem i;
        i.kind = store.Kind(n) == TItemKind::Circle ? ModelItem::Kind::Mark
                 : store.Kind(n) == TItemKind::Line ? ModelItem::Kind::Track
                                                    : ModelItem::Kind::Label;
        i.position = {store.Position(n).X, store.Position(n).Y};
        i.rotation = store.RotationAngle(n);
        if (i.kind != ModelItem::Kind::Label) {
            i.width = store.Width(n);
            i.height = store.Height(n);
        } else {
            i.text = store.Text(n);
        }
        items.push_back(std::move(i));
    }
    return items;
}
