#include "fit_label.h"

#include <QFontMetricsF>
#include <QPainter>

FitLabel::FitLabel(QWidget *parent) : QLabel(parent) {
    // Scaled and translated as the label it is.
    setProperty("kind", QStringLiteral("TLabel"));
}

namespace {

// Kept free at the ends of a text drawn smaller to fit, as a line edit keeps them (pixels).
constexpr int H_MARGIN = 2;
constexpr int END_SPARE = 3;

} // namespace

void FitLabel::paintEvent(QPaintEvent *event) {
    const QRectF inside = QRectF(contentsRect()).adjusted(margin(), margin(), -margin(), -margin());
    const QFontMetricsF metrics(font());
    const qreal wanted = metrics.horizontalAdvance(text());
    if (wanted <= inside.width() || !pixmap().isNull()) {
        QLabel::paintEvent(event);
        return;
    }
    // Scaled as a whole about the left end of the middle line: the text keeps its proportions
    // and its place at the start of the line.
    const qreal room = inside.width() - 2 * H_MARGIN - END_SPARE;
    const qreal fit = room / wanted;
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    painter.setClipRect(inside);
    painter.translate(inside.left() + H_MARGIN, inside.center().y());
    painter.scale(fit, fit);
    painter.drawText(QPointF(0, metrics.ascent() - metrics.height() / 2), text());
}
