#pragma once
// A one-line label that shows a text too wide for it whole and smaller, instead of cutting it at
// its edge: the main window's object line, which carries alerts, hints and refusals of any
// length in any language and at any window scale. A text that fits is drawn as any label draws
// it.
#include <QLabel>

class FitLabel : public QLabel {
    Q_OBJECT
public:
    explicit FitLabel(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
