#pragma once
// A read-only field for values that change several times a second: the telescope position,
// the sidereal time and the mount's state. It looks like a read-only line edit, but a new value
// costs no text layout: each character is laid out once (per font) and placed by its advance,
// and only the field itself is drawn again, over a cached frame. A text wider than the field is
// drawn smaller so that it is seen whole.
#include <QHash>
#include <QPixmap>
#include <QStaticText>
#include <QWidget>

class Readout : public QWidget {
    Q_OBJECT
public:
    explicit Readout(QWidget *parent = nullptr);

    QString text() const { return shown; }
    // Draws the field again only when the text differs.
    void setText(const QString &text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void textChanged(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Glyph {
        QStaticText text;
        qreal advance = 0;
    };
    const Glyph &glyph(QChar c);
    const QPixmap &frame();
    QRect textArea() const;

    QString shown;
    QHash<QChar, Glyph> glyphs; // for the current font
    struct FrameKey {
        qint64 palette = -1;
        bool enabled = false;
        QSize size;
        qreal ratio = 0;
        bool operator==(const FrameKey &) const = default;
    };
    QPixmap frameCache; // the empty field for the current size, palette and state
    FrameKey frameKey;
};
