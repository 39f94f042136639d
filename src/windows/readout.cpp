#include "readout.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace {

// The space between the frame and the text, as a line edit keeps it (pixels).
constexpr int H_MARGIN = 2;
constexpr int V_MARGIN = 1;
// Left free after a text drawn smaller to fit, so that it does not touch the frame (pixels).
constexpr int END_SPARE = 3;

} // namespace

Readout::Readout(QWidget *parent) : QWidget(parent) {
    // Colours are set as for a line edit: the field's background and its text.
    setBackgroundRole(QPalette::Base);
    setForegroundRole(QPalette::Text);
    // Everything in the rectangle is drawn here: what lies below is not drawn first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Scaled and translated as the edit field it stands for.
    setProperty("kind", QStringLiteral("TEdit"));
}

void Readout::setText(const QString &text) {
    if (text == shown)
        return;
    shown = text;
    // Only the text area: the frame stays, and a caption that touches the frame is not drawn
    // again with every new value.
    update(textArea());
    Q_EMIT textChanged(shown);
}

QRect Readout::textArea() const {
    const int frameWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    return rect().adjusted(frameWidth + H_MARGIN, frameWidth + V_MARGIN, -frameWidth - H_MARGIN,
                           -frameWidth - V_MARGIN);
}

QSize Readout::sizeHint() const {
    const QFontMetrics metrics(font());
    const int frameWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    return {metrics.horizontalAdvance(QLatin1Char('x')) * 17 + 2 * (H_MARGIN + frameWidth),
            metrics.height() + 2 * (V_MARGIN + frameWidth)};
}

QSize Readout::minimumSizeHint() const {
    return sizeHint();
}

const Readout::Glyph &Readout::glyph(QChar c) {
    auto found = glyphs.find(c);
    if (found != glyphs.end())
        return *found;
    Glyph made;
    made.text = QStaticText(QString(c));
    made.text.setTextFormat(Qt::PlainText);
    made.text.prepare(QTransform(), font());
    made.advance = QFontMetricsF(font()).horizontalAdvance(c);
    return *glyphs.insert(c, made);
}

const QPixmap &Readout::frame() {
    const FrameKey key{palette().cacheKey(), isEnabled(), size(), devicePixelRatioF()};
    if (key == frameKey)
        return frameCache;
    frameCache = QPixmap(size() * devicePixelRatioF());
    frameCache.setDevicePixelRatio(devicePixelRatioF());
    QWidget *under = parentWidget();
    frameCache.fill(under ? under->palette().color(under->backgroundRole())
                          : palette().color(QPalette::Window));
    QPainter painter(&frameCache);
    QStyleOptionFrame option;
    option.initFrom(this);
    option.rect = rect();
    option.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken | QStyle::State_ReadOnly;
    option.features = QStyleOptionFrame::None;
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);
    frameKey = key;
    return frameCache;
}

void Readout::paintEvent(QPaintEvent *event) {
    QPainter painter(this);
    const QRect dirty = event->rect();
    const QPixmap &panel = frame();
    const qreal ratio = panel.devicePixelRatio();
    painter.drawPixmap(dirty, panel,
                       QRectF(QPointF(dirty.topLeft()) * ratio, QSizeF(dirty.size()) * ratio));
    const QRect inside = textArea();
    const QFontMetricsF metrics(font());
    qreal wanted = 0;
    for (const QChar c : std::as_const(shown))
        wanted += glyph(c).advance;
    // A text wider than the field is drawn smaller, whole: a state or a message in a long
    // language, or at a small window scale, is read entire rather than cut at the edge.
    const qreal room = inside.width() - END_SPARE;
    const qreal fit = wanted > room ? room / wanted : 1.0;
    painter.setFont(font());
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    painter.setClipRect(inside);
    painter.translate(inside.left(), inside.top() + inside.height() / 2.0);
    painter.scale(fit, fit);
    qreal x = 0;
    const qreal y = -metrics.height() / 2;
    for (const QChar c : std::as_const(shown)) {
        const Glyph &g = glyph(c);
        painter.drawStaticText(QPointF(x, y), g.text);
        x += g.advance;
    }
}

void Readout::changeEvent(QEvent *event) {
    if (event->type() == QEvent::FontChange)
        glyphs.clear();
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange ||
        event->type() == QEvent::EnabledChange || event->type() == QEvent::StyleChange)
        frameKey = FrameKey();
    QWidget::changeEvent(event);
}
