/*
 * Ties a whole-number spin box to a Qt widget made of a line edit and two step buttons. Typed text
 * stays in the editor until editing finishes or a step is requested; Commit then parses it and
 * either stores the number or puts the current value's text back. Buttons, keys and wheel all end
 * in Step, which commits first, and new values pass through SetValue, which rounds, clamps and
 * refreshes the editor. The widget refers back to its control, while the control reaches the
 * widget through NativeWidget.
 */
#include "TSpinBox.h"

#include "NativeWidget.h"

#include "Accessibility.h"
#include "NumberTexts.h"
#include "QtBridge.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValidator>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

// Drops every character that a spin box does not take, whether typed or pasted.
class SpinBoxCharacters : public QValidator {
public:
    using QValidator::QValidator;
    // The text is filtered in place and then reported as acceptable, even when it is empty or just
    // "-", because QLineEdit holds back editingFinished while its validator is not satisfied, and
    // Commit depends on that signal. The cursor moves back by the number of characters dropped
    // before it: "1a2" with the cursor at 3 becomes "12" with the cursor at 2.
    State validate(QString& input, int& pos) const override {
        QString kept;
        int keptPos = 0;
        for (int i = 0; i < input.size(); ++i) {
            if (QStringLiteral("0123456789-+").contains(input[i])) {
                kept.append(input[i]);
                if (i < pos) {
                    ++keptPos;
                }
            }
        }
        if (kept.size() != input.size()) {
            input = kept;
            pos = keptPos;
        }
        return Acceptable;
    }
};

// A spin box with its value to assistive technology, which can also set it.
class SpinBoxAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    SpinBoxAccessible(QWidget* widget, TSpinBox& control, const QLineEdit* edit)
        : QAccessibleWidget(widget, QAccessible::SpinBox), m_control(control), m_edit(edit) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface) {
            // The caller gets an untyped pointer, so the cast must pick out the value interface's
            // own base subobject; a plain this would point at the wrong one.
            return static_cast<QAccessibleValueInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text type) const override {
        // This reads the editor, so it includes typing that is not committed yet, while
        // currentValue gives the stored number.
        return type == QAccessible::Value ? m_edit->text() : QAccessibleWidget::text(type);
    }
    QVariant currentValue() const override { return m_control.Value(); }
    void setCurrentValue(const QVariant& value) override { m_control.SetValue(value.toDouble()); }
    QVariant maximumValue() const override { return m_control.Max(); }
    QVariant minimumValue() const override { return m_control.Min(); }
    QVariant minimumStepSize() const override { return 1.0; }

private:
    TSpinBox& m_control;
    const QLineEdit* m_edit;
};

} // namespace

class SpinBoxWidget : public QWidget, public AccessibleWidget {
public:
    explicit SpinBoxWidget(TSpinBox& control) : m_control(control) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        m_edit = new QLineEdit;
        m_edit->setObjectName(QStringLiteral("edit"));
        m_edit->setValidator(new SpinBoxCharacters(m_edit));
        row->addWidget(m_edit, 1);
        auto* buttons = new QVBoxLayout;
        buttons->setSpacing(0);
        m_up = MakeButton(Qt::UpArrow, QStringLiteral("up"), +1);
        m_down = MakeButton(Qt::DownArrow, QStringLiteral("down"), -1);
        buttons->addWidget(m_up);
        buttons->addWidget(m_down);
        row->addLayout(buttons);
        setFocusProxy(m_edit);
        setFocusPolicy(Qt::StrongFocus);
        QObject::connect(m_edit, &QLineEdit::editingFinished, m_edit, [this] { m_control.Commit(); });
        // The wheel works over the whole box, the field and its buttons alike.
        for (QWidget* part :
             {static_cast<QWidget*>(m_edit), static_cast<QWidget*>(m_up), static_cast<QWidget*>(m_down)}) {
            part->installEventFilter(this);
        }
    }

    QLineEdit* Edit() const { return m_edit; }
    QToolButton* Up() const { return m_up; }
    QToolButton* Down() const { return m_down; }
    QAccessibleInterface* CreateAccessible() override {
        return new SpinBoxAccessible(this, m_control, m_edit);
    }

protected:
    // The arrow and page keys step the value as the buttons do; a page is ten steps.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Wheel && (watched == m_edit || watched == m_up || watched == m_down)) {
            wheelEvent(static_cast<QWheelEvent*>(event));
            // Consuming the event keeps the part from handling the same wheel movement again.
            return true;
        }
        if (watched == m_edit && event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const int steps = key->key() == Qt::Key_Up         ? 1
                              : key->key() == Qt::Key_Down     ? -1
                              : key->key() == Qt::Key_PageUp   ? kPageSteps
                              : key->key() == Qt::Key_PageDown ? -kPageSteps
                                                               : 0;
            // Arrow keys may carry the keypad modifier, so it is ignored. With Shift, Ctrl or Alt
            // held the key goes on to the line edit, which keeps selection by keyboard working.
            if (steps != 0 && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
                m_control.Step(steps);
                return true;
            }
        }
        return QWidget::eventFilter(watched, event);
    }

    // A wheel notch is one step; a touchpad's finer movement adds up to whole steps.
    void wheelEvent(QWheelEvent* event) override {
        m_wheelEighths += event->angleDelta().y();
        const int steps = m_wheelEighths / kNotch;
        // The remainder waits for the next event: three movements of 50 add up to 150, which gives
        // one step and leaves 30. Division truncates toward zero, so downward movement behaves the
        // same way with negative numbers.
        m_wheelEighths -= steps * kNotch;
        if (steps != 0) {
            m_control.Step(steps);
        }
        // An unaccepted wheel event would pass to the parent, which might scroll as well, even
        // when the movement was too small for a step.
        event->accept();
    }

private:
    static constexpr int kPageSteps = 10;
    static constexpr int kNotch = 120;

    QToolButton* MakeButton(Qt::ArrowType arrow, const QString& name, int direction) {
        auto* button = new QToolButton;
        button->setObjectName(name);
        button->setArrowType(arrow);
        // Focus stays in the editor during a click, so editingFinished does not fire; Step commits
        // the typed text itself.
        button->setFocusPolicy(Qt::NoFocus);
        // While a button is held down, auto-repeat emits clicked again and again, and so steps
        // repeatedly.
        button->setAutoRepeat(true);
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        button->setFixedWidth(18);
        QObject::connect(button, &QToolButton::clicked, button,
                         [this, direction] { m_control.Step(direction); });
        return button;
    }

    TSpinBox& m_control;
    QLineEdit* m_edit = nullptr;
    QToolButton* m_up = nullptr;
    QToolButton* m_down = nullptr;
    int m_wheelEighths = 0;
};

void TSpinBox::SetStepNames(const std::string& up, const std::string& down) {
    auto* widget = static_cast<SpinBoxWidget*>(NativeWidget(this));
    widget->Up()->setAccessibleName(ToQt(up));
    widget->Down()->setAccessibleName(ToQt(down));
}

TSpinBox::TSpinBox(TComponent* AOwner) : TNativeControl(AOwner) {
    // The widget must be in place before ShowValue, which writes to its editor.
    SetNativeWidget(*this, new SpinBoxWidget(*this));
    SetSize(100, 22);
    ShowValue();
}

// Takes an optional leading sign followed by digits alone, so "", "-" and "1-2" give no value
// although the character filter lets them through. "-12" builds 1, then 12, and is negated at the
// end. Accumulating in a double means that a very long entry loses precision instead of
// overflowing an integer.
std::optional<double> TSpinBox::ReadEntry(const std::string& text) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i == text.size()) {
        return std::nullopt;
    }
    double value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return std::nullopt;
        }
        value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

void TSpinBox::SetValue(double value) {
    const double before = m_value;
    m_value = std::clamp(std::round(value), m_min, m_max);
    ShowValue();
    if (m_value != before) {
        NotifyAccessibleValue(NativeWidget(this), m_value);
    }
}

// The minimum must not exceed the maximum, as std::clamp requires. Setting the current value again
// pulls it into the new range.
void TSpinBox::SetRange(double min, double max) {
    m_min = min;
    m_max = max;
    SetValue(m_value);
}

void TSpinBox::ShowValue() {
    auto* widget = static_cast<SpinBoxWidget*>(NativeWidget(this));
    const QString text = ToQt(FloatToStr(m_value));
    // Calling setText moves the cursor and drops the selection and undo history, so matching text
    // is left alone.
    if (widget->Edit()->text() != text) {
        widget->Edit()->setText(text);
    }
}

void TSpinBox::Commit() {
    const auto* widget = static_cast<SpinBoxWidget*>(NativeWidget(this));
    if (const auto entry = ReadEntry(FromQt(widget->Edit()->text()))) {
        SetValue(*entry);
    } else {
        ShowValue();
    }
}

void TSpinBox::Step(int steps) {
    // Stepping starts from what the user sees: with "41" typed and an increment of 1, one step up
    // gives 42 whatever was stored before.
    Commit();
    SetValue(m_value + steps * m_increment);
}

QWidget* SpinBoxPart(const TSpinBox* box, TSpinBoxPart part) {
    const auto* widget = static_cast<const SpinBoxWidget*>(NativeWidget(box));
    if (!widget) {
        return nullptr;
    }
    switch (part) {
    case TSpinBoxPart::Editor:
        return widget->Edit();
    case TSpinBoxPart::Up:
        return widget->Up();
    case TSpinBoxPart::Down:
        return widget->Down();
    }
    return nullptr;
}
