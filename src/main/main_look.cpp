#include "main_look.h"

#include "console/console_model.h"
#include "frame/colors.h"
#include "frame/settings.h"
#include "frame/size.h"
#include "ui_main_view.h"
#include "windows/form_size.h"
#include "windows/night_view.h"

#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>

#include <algorithm>

namespace {

// Marks a control whose value is not current (the last known position): its text is greyed.
const char *const GREYED = "mr_greyed";

// The text colour of a control for its day background (the night view shows it in red);
// greyed text lies half-way between the readable colour and the background.
void setTextColour(QWidget *w) {
    QPalette palette = w->palette();
    const QColor bg = night_view::dayColour(w, w->backgroundRole());
    const QColor text = colors::contrastText(bg);
    const QColor greyed((text.red() + bg.red()) / 2, (text.green() + bg.green()) / 2,
                        (text.blue() + bg.blue()) / 2);
    const QColor shown = w->property(GREYED).toBool() ? greyed : text;
    palette.setColor(QPalette::Active, w->foregroundRole(), shown);
    palette.setColor(QPalette::Inactive, w->foregroundRole(), shown);
    palette.setColor(QPalette::Disabled, w->foregroundRole(), greyed);
    w->setPalette(palette);
}

// An indicator lamp of 20 x 20 pixels.
QPixmap lampPicture(const QColor &colour) {
    QPixmap pixmap(20, 20);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(40, 40, 40), 1.5));
    QRadialGradient shade(QPointF(7, 7), 12);
    shade.setColorAt(0, colour.lighter(160));
    shade.setColorAt(1, colour);
    painter.setBrush(shade);
    painter.drawEllipse(QRectF(2, 2, 16, 16));
    return pixmap;
}

// An indicator lamp of 20 x 20 pixels as the night view shows it, where every colour is red:
// a lit lamp is a filled shape, a dark one only its outline, and the link (a disc) and the
// flip (a square) have shapes of their own, so that neither is read by its colour.
QPixmap nightLamp(bool square, bool lit) {
    QPixmap pixmap(20, 20);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(240, 0, 0), 2));
    painter.setBrush(lit ? QBrush(QColor(255, 0, 0)) : QBrush(Qt::NoBrush));
    const QRectF shape(3, 3, 14, 14);
    square ? painter.drawRect(shape) : painter.drawEllipse(shape);
    return pixmap;
}

// Sets a lamp's picture for the day and the one the night view shows.
void setLamp(QLabel *lamp, const QColor &colour, bool square, bool lit) {
    lamp->setPixmap(lampPicture(colour));
    lamp->setProperty(night_view::NIGHT_DRAWING, nightLamp(square, lit));
}

// The form gives font sizes in points at 96 dots per inch; the design sizes are character cell
// heights in pixels (24 and 16). Each font gets the pixel size whose line height fits that cell,
// whatever the screen's resolution and the font's own proportions.
void pixelFonts(QWidget *root) {
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (!w->testAttribute(Qt::WA_SetFont))
            continue;
        QFont font = w->font();
        if (font.pointSizeF() <= 0)
            continue;
        const int cell = qRound(font.pointSizeF() * 4 / 3);
        font.setPixelSize(cell);
        const int height = QFontMetrics(font).height();
        if (height > cell)
            font.setPixelSize(qMax(1, cell * cell / height));
        w->setFont(font);
    }
}

// The window's design record, which the scale is taken from.
size::win_obj designRecord() {
    return size::GET_CTRL(QStringLiteral("Main_view"), QStringLiteral("Main_view"));
}

} // namespace

namespace telescope {

void setBackground(QWidget *w, quint32 colour) {
    QPalette palette = w->palette();
    palette.setColor(w->backgroundRole(), colors::color(colour));
    w->setPalette(palette);
    setTextColour(w);
}

} // namespace telescope

using telescope::setBackground;

MainLook::MainLook(QMainWindow *window, Ui::Main_View *ui) : window(window), ui(ui) {
    pixelFonts(window);
    setLamp(ui->conn_led_off, QColor(70, 70, 70), false, false);
    setLamp(ui->conn_led_on, QColor(0, 200, 0), false, true);
    setLamp(ui->data_led_off, QColor(70, 70, 70), true, false);
    setLamp(ui->data_led_on, QColor(255, 190, 0), true, true);
    ui->conn_led_on->hide();
    ui->data_led_on->hide();
    setBackground(ui->L_Object, colors::CL_BTNFACE);
}

void MainLook::rememberDesign() {
    // The Version label keeps its own geometry (resize keeps it at the bottom edge).
    size::GET_OBJECTS(window);
    size::ADD_NONRESIZE(QStringLiteral("version"));
    menuFont = window->menuBar()->font();
    menuHeight = window->menuBar()->sizeHint().height();
}

void MainLook::showStale(bool STALE) {
    for (Readout *field : {ui->tele_RA, ui->tele_dec}) {
        field->setProperty(GREYED, STALE);
        setTextColour(field);
    }
    staleShown = STALE;
}

void MainLook::resize() {
    // The size of the window is that of its client area, below the menu bar.
    if (settings::windowScale()) {
        scaleMenuBar();
        size::SET_OBJECTS(window);
        const size::win_obj design = designRecord();
        const QSize client = ui->centralwidget->size();
        if (design.HEIGHT > 0 && design.WIDTH > 0) {
            size::WIN_RESIZE = std::min(double(client.height()) / design.HEIGHT,
                                        double(client.width()) / design.WIDTH);
            size::WIN_SCALE = true;
        }
    }
    placeVersion();
}

void MainLook::scaleMenuBar() {
    // Taken from the whole window less the menu bar's design height, not from the client area
    // (which the grown menu bar makes smaller): a scale taken from the client would shrink the
    // font it grew, and the two would chase each other at every layout.
    const size::win_obj design = designRecord();
    if (design.HEIGHT <= 0 || design.WIDTH <= 0)
        return;
    const double scale = std::min(double(window->height() - menuHeight) / design.HEIGHT,
                                  double(ui->centralwidget->width()) / design.WIDTH);
    const QFont font = size::scaledFont(menuFont, std::max(scale, 0.1));
    QMenuBar *bar = window->menuBar();
    if (bar->font() == font)
        return;
    bar->setFont(font);
    // The drop-down menus are windows of their own, which take no font from the bar.
    for (QMenu *menu : bar->findChildren<QMenu *>())
        menu->setFont(font);
}

void MainLook::placeVersion() {
    // The Version label follows the bottom edge of the client area; with Window_Scale it
    // grows with the controls (its design record, at the smaller factor).
    QLabel *version = ui->Version;
    const size::win_obj form = designRecord();
    const size::win_obj design = size::GET_CTRL(QStringLiteral("Main_view"), version->objectName());
    const QSize client = ui->centralwidget->size();
    double h = 1, w = 1, r = 1;
    if (settings::windowScale() && design.WIDTH > 0 &&
        size::factors(form, client.height(), client.width(), h, w, r)) {
        const size::TScaled scaled = size::scale(design, QStringLiteral("TLabel"), h, w, r);
        version->resize(scaled.WIDTH, scaled.HEIGHT);
        if (scaled.FONTSIZE > 0) {
            QFont font = version->font();
            font.setPixelSize(scaled.FONTSIZE);
            version->setFont(font);
        }
        version->move(scaled.LEFT, version->y());
    }
    version->move(version->x(), client.height() - (version->height() + 2));
}

void MainLook::setNightView(bool NIGHT) {
    night_view::setNightView(NIGHT);
    ui->NightView1->setChecked(NIGHT);
}

void MainLook::showObjectLine(const console::ConsoleModel &model) {
    if (ui->L_Object->text() != model.objectLine())
        ui->L_Object->setText(model.objectLine());
    setBackground(ui->L_Object, model.objectLineColour());
}

void MainLook::showPositionState(const console::ConsoleModel &model) {
    const bool enabled = model.fieldsEnabled();
    for (QWidget *field :
         std::initializer_list<QWidget *>{ui->tele_RA, ui->tele_dec, ui->GoTo_RA, ui->GoTo_Dec})
        field->setEnabled(enabled);
    setBackground(ui->tele_RA, model.positionColour());
    setBackground(ui->tele_dec, model.positionColour());
}
