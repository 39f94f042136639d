#include "night_view.h"

#include "frame/colors.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPixmap>
#include <QWidget>

namespace night_view {

namespace {

// Dynamic properties of a control with colours of its own.
constexpr const char *DAY_COLOURS = "mrDayColours";     // QPalette: what the window meant
constexpr const char *DAY_ROLES = "mrDayRoles";         // quint64: the roles the window set
constexpr const char *NIGHT_COLOURS = "mrNightColours"; // QPalette: what is shown at night
constexpr const char *DAY_PICTURE = "mrDayPicture";     // QPixmap of a label
constexpr const char *NIGHT_PICTURE = "mrNightPicture";

constexpr QPalette::ColorRole FILL_ROLES[] = {
    QPalette::Window, QPalette::Base,      QPalette::AlternateBase, QPalette::Button,
    QPalette::Light,  QPalette::Midlight,  QPalette::Mid,           QPalette::Dark,
    QPalette::Shadow, QPalette::Highlight, QPalette::ToolTipBase};

QPalette DAY_PALETTE; // the application palette before the night view

quint64 bit(int role) {
    return quint64(1) << role;
}

bool isFill(QPalette::ColorRole role) {
    return std::find(std::begin(FILL_ROLES), std::end(FILL_ROLES), role) != std::end(FILL_ROLES);
}

// The roles a control's palette sets itself (those not taken from its parent).
quint64 setRoles(const QPalette &palette) {
    quint64 roles = 0;
    for (int r = 0; r < QPalette::NColorRoles; ++r)
        if (palette.isBrushSet(QPalette::Active, QPalette::ColorRole(r)))
            roles |= bit(r);
    return roles;
}

// The day colour behind a colour a window set at night: a colour of the night palette (the
// window asked the application palette) stands for the day palette's colour of the same role,
// or of a role of the same kind: a text colour never stands for a background, so black text is
// black and not the night window's black.
QColor dayOf(const QColor &colour, QPalette::ColorRole role) {
    const QPalette night = colors::nightPalette();
    if (night.color(role) == colour)
        return DAY_PALETTE.color(role);
    for (int r = 0; r < QPalette::NColorRoles; ++r)
        if (isFill(QPalette::ColorRole(r)) == isFill(role) &&
            night.color(QPalette::ColorRole(r)) == colour)
            return DAY_PALETTE.color(QPalette::ColorRole(r));
    return colour;
}

// Sets a role in every colour group, each from the same group of the source.
void copyRole(QPalette &to, const QPalette &from, QPalette::ColorRole role) {
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        to.setColor(group, role, from.color(group, role));
}

// The day colours behind what a control shows now, in every group.
void dayRole(QPalette &day, const QPalette &now, QPalette::ColorRole role) {
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        day.setColor(group, role, dayOf(now.color(group, role), role));
}

// True when the day colour is the day palette's own colour of that role (not a signal).
bool isPaletteColour(const QColor &day, QPalette::ColorRole role) {
    return DAY_PALETTE.color(role) == day;
}

QColor nightOf(const QColor &day, QPalette::ColorRole role) {
    if (isPaletteColour(day, role))
        return colors::nightPalette().color(role);
    return isFill(role) ? colors::nightFill(day) : colors::nightInk(day);
}

// The night colours for the day colours a control set; text on a signal fill is made readable.
QPalette nightColoursFor(const QWidget *w, const QPalette &day, quint64 roles) {
    QPalette night;
    for (int r = 0; r < QPalette::NColorRoles; ++r)
        if (roles & bit(r))
            night.setColor(QPalette::ColorRole(r),
                           nightOf(day.color(QPalette::ColorRole(r)), QPalette::ColorRole(r)));
    const QPalette::ColorRole fill = w->backgroundRole();
    if ((roles & bit(fill)) && !isPaletteColour(day.color(fill), fill)) {
        const QColor ink = colors::inkOn(night.color(fill));
        for (QPalette::ColorRole text : {w->foregroundRole(), QPalette::Text})
            if (!(roles & bit(text)))
                night.setColor(text, ink);
    }
    return night;
}

// Takes what the control's palette says now as the window's meaning (keeping the day colours
// behind the night colours shown so far) and shows it at night.
void toNight(QWidget *w) {
    const QPalette now = w->palette();
    const quint64 roles = setRoles(now);
    const QVariant shown = w->property(NIGHT_COLOURS);
    if (roles == 0 && !shown.isValid())
        return;
    const QPalette night = shown.value<QPalette>();
    const QPalette dayBefore = w->property(DAY_COLOURS).value<QPalette>();
    const quint64 dayRolesBefore = w->property(DAY_ROLES).toULongLong();
    QPalette day;
    quint64 dayRoles = 0;
    bool changed = !shown.isValid() || setRoles(night) != roles;
    for (int r = 0; r < QPalette::NColorRoles; ++r) {
        const auto role = QPalette::ColorRole(r);
        if (!(roles & bit(r)))
            continue;
        const QColor colour = now.color(role);
        if (shown.isValid() && night.isBrushSet(QPalette::Active, role) &&
            night.color(role) == colour) {
            if (dayRolesBefore & bit(r)) {
                copyRole(day, dayBefore, role);
                dayRoles |= bit(r);
            }
            continue; // else a readable text of ours
        }
        dayRole(day, now, role);
        dayRoles |= bit(r);
        changed = true;
    }
    if (!changed)
        return;
    const QPalette toShow = nightColoursFor(w, day, dayRoles);
    w->setProperty(DAY_COLOURS, day);
    w->setProperty(DAY_ROLES, dayRoles);
    w->setProperty(NIGHT_COLOURS, toShow);
    w->setPalette(toShow);
}

// Gives the control the day colours it was meant to have.
void toDay(QWidget *w) {
    const QVariant shown = w->property(NIGHT_COLOURS);
    if (!shown.isValid())
        return;
    const QPalette night = shown.value<QPalette>();
    const QPalette day = w->property(DAY_COLOURS).value<QPalette>();
    const quint64 dayRoles = w->property(DAY_ROLES).toULongLong();
    const QPalette now = w->palette();
    QPalette restored;
    for (int r = 0; r < QPalette::NColorRoles; ++r) {
        const auto role = QPalette::ColorRole(r);
        if (!now.isBrushSet(QPalette::Active, role))
            continue;
        if (night.isBrushSet(QPalette::Active, role) && night.color(role) == now.color(role)) {
            if (dayRoles & bit(r))
                copyRole(restored, day, role);
        } else {
            dayRole(restored, now, role);
        }
    }
    for (const char *name : {DAY_COLOURS, DAY_ROLES, NIGHT_COLOURS})
        w->setProperty(name, QVariant());
    w->setPalette(restored);
}

void picture(QLabel *label, bool night) {
    const QPixmap current = label->pixmap();
    if (night) {
        if (current.isNull())
            return;
        const QPixmap shown = label->property(NIGHT_PICTURE).value<QPixmap>();
        if (!shown.isNull() && shown.cacheKey() == current.cacheKey())
            return;
        const QVariant drawn = label->property(NIGHT_DRAWING);
        const QPixmap dark = drawn.isValid()
                                 ? drawn.value<QPixmap>()
                                 : QPixmap::fromImage(colors::nightImage(current.toImage()));
        label->setProperty(DAY_PICTURE, current);
        label->setProperty(NIGHT_PICTURE, dark);
        label->setPixmap(dark);
        return;
    }
    const QPixmap shown = label->property(NIGHT_PICTURE).value<QPixmap>();
    if (!shown.isNull() && shown.cacheKey() == current.cacheKey())
        label->setPixmap(label->property(DAY_PICTURE).value<QPixmap>());
    label->setProperty(DAY_PICTURE, QVariant());
    label->setProperty(NIGHT_PICTURE, QVariant());
}

// While the night view is on, every colour a window sets on a control is shown at night.
class TNightFilter : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *e) override {
        if (e->type() == QEvent::PaletteChange && watched->isWidgetType() && !busy) {
            busy = true;
            toNight(static_cast<QWidget *>(watched));
            busy = false;
        }
        return false;
    }

private:
    bool busy = false;
};

TNightFilter *FILTER = nullptr;

} // namespace

QColor dayColour(const QWidget *w, QPalette::ColorRole role) {
    const QColor now = w->palette().color(role);
    if (!colors::NIGHT_VIEW)
        return now;
    const QPalette night = w->property(NIGHT_COLOURS).value<QPalette>();
    const quint64 dayRoles = w->property(DAY_ROLES).toULongLong();
    if ((dayRoles & bit(role)) && night.color(role) == now)
        return w->property(DAY_COLOURS).value<QPalette>().color(role);
    return dayOf(now, role);
}

void setNightView(bool ON) {
    if (ON == colors::NIGHT_VIEW)
        return;
    if (ON) {
        DAY_PALETTE = QApplication::palette();
        colors::NIGHT_VIEW = true;
        if (!FILTER)
            FILTER = new TNightFilter;
        qApp->installEventFilter(FILTER);
        QApplication::setPalette(colors::nightPalette());
    } else {
        colors::NIGHT_VIEW = false;
        qApp->removeEventFilter(FILTER);
        QApplication::setPalette(DAY_PALETTE);
    }
    for (QWidget *w : QApplication::allWidgets()) {
        ON ? toNight(w) : toDay(w);
        if (auto *label = qobject_cast<QLabel *>(w))
            picture(label, ON);
        w->update();
    }
}

} // namespace night_view
