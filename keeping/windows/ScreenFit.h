#pragma once

#include <QScrollArea>
#include <QString>

class QWidget;

// Keeps a secondary window within the available area of its screen (the screen less its panels), as a
// small screen at a large scale needs: 1024×768 at 2× is 512×384 in the program's units, less than some
// windows ask for.
//
// Before the window shows for the first time, FitOnScreen makes it no larger than that area, less the
// frame its owner has; once it shows, it also moves it in where it stands out, frame and all. A window
// that fits where it opens keeps the size it asked for and the place the window manager gave it. What a
// window holds must be able to shrink to the area: scrolled, or laid out to fit.
void FitOnScreen(QWidget* window);

// A dialog's fields, which scroll where the screen has no room for them all (1024×768 at 2× has 384
// units of height), while its buttons stay in sight below them. Where there is room it is as large as
// the fields and shows no scroll bar; it is never narrower than the fields and the scroll bar beside
// them, so it scrolls up and down only.
class TFieldsArea : public QScrollArea {
public:
    TFieldsArea(QWidget* parent, const QString& name);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    int Bar() const;
};
