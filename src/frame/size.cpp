/*
 * Holds the recorded design geometry of windows in FORM_LIST and derives rescaled geometry from
 * it. storeForm fills the table, factors turns a window's present size into scale factors, and
 * scale applies those to one control record at a time. scale does not consult RESIZEABLE, so a
 * caller that honours the exempt names has to ask first. The tables and the shared scale live at
 * namespace level and last until clear.
 */
#include "size.h"

#include <algorithm>
#include <cmath>

namespace size {

std::vector<win_list> FORM_LIST;
bool WIN_SCALE = false;
double WIN_RESIZE = 1.0;

namespace {

// The names ADD_NONRESIZE was given.
QStringList NON_RESIZE;

// Nearest integer, halves to even (the default rounding mode).
qint32 round(double value) {
    return qint32(std::nearbyint(value));
}

} // namespace

void ADD_NONRESIZE(const QString &NAME) {
    NON_RESIZE.append(NAME);
}

bool RESIZEABLE(const QString &NAME) {
    return !NON_RESIZE.contains(NAME, Qt::CaseInsensitive);
}

int findForm(const QString &FORM) {
    for (int i = int(FORM_LIST.size()) - 1; i >= 0; --i)
        if (!FORM_LIST[size_t(i)].FORM.empty() && FORM_LIST[size_t(i)].FORM[0].NAME == FORM)
            return i;
    return -1;
}

void storeForm(const win_list &RECORDS, int MENU_COUNT) {
    if (RECORDS.FORM.empty())
        return;
    // Recording a window again overwrites its slot, so its place in FORM_LIST stays. Menu names
    // from the earlier recording remain in NON_RESIZE.
    const int index = findForm(RECORDS.FORM[0].NAME);
    if (index < 0)
        FORM_LIST.push_back(RECORDS);
    else
        FORM_LIST[size_t(index)] = RECORDS;
    const int count = int(RECORDS.FORM.size());
    // Starting no lower than 1 keeps the window's own name out of NON_RESIZE, even when MENU_COUNT
    // covers all records. With 5 records and 2 menu items, k takes 3 and 4.
    for (int k = std::max(1, count - MENU_COUNT); k < count; ++k)
        ADD_NONRESIZE(RECORDS.FORM[size_t(k)].NAME);
}

win_obj GET_CTRL(const QString &FORM, const QString &NAME) {
    for (const win_list &window : FORM_LIST) {
        if (window.FORM.empty() || window.FORM[0].NAME.compare(FORM, Qt::CaseInsensitive) != 0)
            continue;
        for (const win_obj &record : window.FORM)
            if (record.NAME.compare(NAME, Qt::CaseInsensitive) == 0)
                return record;
        // The first window that matches decides; later ones are not searched for the control.
        return win_obj();
    }
    return win_obj();
}

bool recordsFont(const QString &KIND) {
    static const QStringList kinds = {QStringLiteral("TButton"),   QStringLiteral("TLabel"),
                                      QStringLiteral("TEdit"),     QStringLiteral("TStaticText"),
                                      QStringLiteral("TComboBox"), QStringLiteral("TCheckBox"),
                                      QStringLiteral("TListBox")};
    return kinds.contains(KIND);
}

TScaled scale(const win_obj &DESIGN, const QString &KIND, double H_VAL, double W_VAL,
              double RESIZE) {
    TScaled scaled;
    scaled.TOP = round(DESIGN.TOP * H_VAL);
    scaled.LEFT = round(DESIGN.LEFT * W_VAL);
    if (KIND == QLatin1String("TBevel")) {
        scaled.HEIGHT = round(DESIGN.HEIGHT * H_VAL);
        scaled.WIDTH = round(DESIGN.WIDTH * W_VAL);
        return scaled;
    }
    // With H_VAL 2.0 and RESIZE 1.5, a button at TOP 10 with HEIGHT 25 moves to 20 and grows to 38
    // (37.5 rounded to even).
    scaled.HEIGHT = round(DESIGN.HEIGHT * RESIZE);
    scaled.WIDTH = round(DESIGN.WIDTH * RESIZE);
    // A check box records its font but keeps it, as images and containers do.
    if (recordsFont(KIND) && KIND != QLatin1String("TCheckBox") && DESIGN.FONTSIZE > 0)
        scaled.FONTSIZE = std::max(MIN_FONT_PIXELS, round(DESIGN.FONTSIZE * RESIZE));
    return scaled;
}

bool factors(const win_obj &WINDOW, int HEIGHT, int WIDTH, double &H_VAL, double &W_VAL,
             double &RESIZE) {
    // Tested before the divisions, so on false the caller's three factors are left untouched.
    if (WINDOW.HEIGHT <= 0 || WINDOW.WIDTH <= 0)
        return false;
    // A 400 high, 600 wide design now 800 by 900 gives 2.0 and 1.5, hence RESIZE 1.5.
    H_VAL = double(HEIGHT) / WINDOW.HEIGHT;
    W_VAL = double(WIDTH) / WINDOW.WIDTH;
    RESIZE = H_VAL > W_VAL ? W_VAL : H_VAL;
    return true;
}

void clear() {
    FORM_LIST.clear();
    NON_RESIZE.clear();
    WIN_SCALE = false;
    WIN_RESIZE = 1.0;
}

} // namespace size
