/*
 * Scales windows from records of their design instead of from the geometry now on the screen, so
 * that repeated scaling does not add up rounding errors. GET_OBJECTS has to run first: it stores
 * the records under the window's object name, by which the other steps find them again.
 * SET_OBJECTS takes its factors from the present client size, RESIZE_WIN sets the window's size
 * from the main scale, and both leave the controls to RESIZE_ALL. scaledRect and scaledFont use no
 * records.
 */
#include "form_size.h"

#include "control_kinds.h"
#include "readout.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>
#include <cmath>

namespace size {

namespace {

// The font size in pixels, also of a font given in points.
qint32 fontPixels(const QWidget *control) {
    const QFont &font = control->font();
    // pixelSize() is -1 for a font set in points; QFontInfo then gives the pixel size of the font
    // in use.
    return font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
}

QString textOf(const QWidget *control) {
    if (const auto *label = qobject_cast<const QLabel *>(control))
        return label->text();
    if (const auto *button = qobject_cast<const QAbstractButton *>(control))
        return button->text();
    if (const auto *edit = qobject_cast<const QLineEdit *>(control))
        return edit->text();
    if (const auto *readout = qobject_cast<const Readout *>(control))
        return readout->text();
    if (const auto *combo = qobject_cast<const QComboBox *>(control))
        return combo->currentText();
    // The rows become one string: "A" and "B" are recorded as "A;B".
    if (const auto *list = qobject_cast<const QListWidget *>(control)) {
        QStringList items;
        for (int i = 0; i < list->count(); ++i)
            items << list->item(i)->text();
        return items.join(QLatin1Char(';'));
    }
    return QString();
}

win_obj record(const QWidget *control) {
    win_obj record;
    record.NAME = control->objectName();
    record.TOP = control->y();
    record.LEFT = control->x();
    record.WIDTH = control->width();
    record.HEIGHT = control->height();
    if (recordsFont(control_kinds::kind(control))) {
        record.FONTSIZE = fontPixels(control);
        record.TEXT = textOf(control);
    }
    return record;
}

// The menu items depth first: an item, then its sub-items, then the next item.
void menuRecords(const QList<QAction *> &items, std::vector<win_obj> &out) {
    for (QAction *item : items) {
        win_obj record;
        QMenu *menu = item->menu();
        record.NAME = menu ? menu->objectName() : item->objectName();
        // Tested before the descent, so a menu without a name is left out with everything below
        // it.
        if (record.NAME.isEmpty())
            continue; // a separator
        record.TEXT = item->text();
        out.push_back(record);
        if (menu)
            menuRecords(menu->actions(), out);
    }
}

// The client area's size now; a main window lays out its central widget first, so that a window
// recorded before it was ever shown gives the size it will open with.
QSize clientSize(QWidget *form) {
    QWidget *client = control_kinds::client(form);
    if (client != form && form->layout())
        form->layout()->activate();
    return client->size();
}

} // namespace

void GET_OBJECTS(QWidget *FORM) {
    win_list records;
    win_obj window;
    window.NAME = FORM->objectName();
    const QSize client = clientSize(FORM);
    window.WIDTH = client.width();
    window.HEIGHT = client.height();
    records.FORM.push_back(window);
    for (const QWidget *control : control_kinds::controls(FORM))
        records.FORM.push_back(record(control));
    // Counts the window's own entry too, and is taken before the menu items are added: a window
    // with 5 controls gives 6, and with 4 menu items the list ends at 10, so 4 is passed on.
    const size_t controls = records.FORM.size();
    if (QMenuBar *bar = control_kinds::menuBar(FORM))
        menuRecords(bar->actions(), records.FORM);
    storeForm(records, int(records.FORM.size() - controls));
}

void SET_OBJECTS(QWidget *FORM) {
    const int index = findForm(FORM->objectName());
    if (index < 0)
        return; // not recorded: nothing to scale from
    double h = 1, w = 1, r = 1;
    const QSize client = control_kinds::client(FORM)->size();
    if (factors(FORM_LIST[size_t(index)].FORM[0], client.height(), client.width(), h, w, r))
        RESIZE_ALL(FORM, h, w, r);
}

void RESIZE_ALL(QWidget *FORM, double H_VAL, double W_VAL, double RESIZE) {
    const int index = findForm(FORM->objectName());
    if (index < 0)
        return;
    const std::vector<win_obj> &records = FORM_LIST[size_t(index)].FORM;
    const QList<QWidget *> controls = control_kinds::controls(FORM);
    // Record 0 is the window, so record k belongs to control k - 1. The pairing is by position; a
    // control inserted since the recording shifts those after it, and the name test below then
    // skips them.
    for (size_t k = 1; k < records.size() && k <= size_t(controls.size()); ++k) {
        const win_obj &design = records[k];
        QWidget *control = controls[qsizetype(k - 1)];
        if (!RESIZEABLE(design.NAME) || control->objectName() != design.NAME)
            continue;
        const TScaled scaled = scale(design, control_kinds::kind(control), H_VAL, W_VAL, RESIZE);
        control->setGeometry(scaled.LEFT, scaled.TOP, scaled.WIDTH, scaled.HEIGHT);
        if (scaled.FONTSIZE > 0) {
            QFont font = control->font();
            font.setPixelSize(scaled.FONTSIZE);
            control->setFont(font);
        }
    }
}

void RESIZE_WIN(QWidget *FORM) {
    if (!WIN_SCALE)
        return;
    // The window's own entry carries the window's name, hence the same name twice.
    const win_obj design = GET_CTRL(FORM->objectName(), FORM->objectName());
    if (design.WIDTH <= 0 || design.HEIGHT <= 0)
        return;
    // The frame around the client area (a main window's menu bar) keeps its size.
    const QSize extra = FORM->size() - clientSize(FORM);
    // With a design of 400 x 300, a scale of 1.5 and a menu bar 20 high, the window becomes 600 x
    // 470.
    FORM->resize(int(std::nearbyint(design.WIDTH * WIN_RESIZE)) + extra.width(),
                 int(std::nearbyint(design.HEIGHT * WIN_RESIZE)) + extra.height());
    // The factor is passed on as it is, not measured from the client area, which may not have its
    // new size yet.
    RESIZE_ALL(FORM, WIN_RESIZE, WIN_RESIZE, WIN_RESIZE);
}

// Position and size are rounded separately, so neighbours can overlap by a pixel: at 1.5, x 5 with
// width 5 becomes 8 and 8, ending at 16, while a neighbour at 10 moves to 15.
QRect scaledRect(const QRect &rect, double factor) {
    const auto px = [factor](int design) { return int(std::lround(design * factor)); };
    return QRect(px(rect.x()), px(rect.y()), px(rect.width()), px(rect.height()));
}

QFont scaledFont(QFont font, double factor) {
    // At least 1, since setPixelSize() takes no 0: 4 pixels at 0.1 would round to that. Sizes in
    // points stay fractional.
    if (font.pixelSize() > 0)
        font.setPixelSize(std::max(1, int(std::lround(font.pixelSize() * factor))));
    else
        font.setPointSizeF(font.pointSizeF() * factor);
    return font;
}

} // namespace size
