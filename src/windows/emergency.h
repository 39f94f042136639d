#pragma once
// The emergency window: a large stop button floating above every window. A click on the
// picture asks the main window to send the emergency stop; the window then turns red and its
// Unlock entry releases the stop again. It also follows the emergency state reported by the
// controller (message 1052 posted to "Emergency").
#include "frame/guard.h"
#include <QColor>
#include <QMainWindow>

#include <memory>

namespace Ui {
class F_Emergency;
}
class QAction;
class QFrame;
class QLabel;

class TF_Emergency : public QMainWindow {
    Q_OBJECT
public:
    explicit TF_Emergency(QWidget *parent = nullptr);
    ~TF_Emergency() override;

    // File name of the picture in the program folder.
    static inline const QString PICTURE_FILE = QStringLiteral("emergency.png");

    // Receives the text of an exception that left one of this window's handlers.
    guard::TReporter REPORT;
    void FormCreate();
    void FormActivate();
    void FormResize();
    void Image1Click();
    void Unlock1Click();
    // Message 1052 from the controller link: above 0 stops, anything else releases.
    void ONEMERGNECYMSG(qint64 PARAM);
    // The console's stop (1) or release (0) has reached the link.
    void ONSTOPSENT(int VALUE);
    // It waits for the link: shown amber until ONSTOPSENT.
    void SHOW_PENDING(int VALUE);
    bool PENDING() const { return pending; }

    // Stopped state: the Unlock entry is enabled.
    bool STOPPED() const;
    // The background colour shown behind the picture.
    QColor BACKGROUND() const;

    QFrame *Shape1() const;
    QLabel *Image1() const;
    QAction *UnlockEnable1() const;
    QAction *Unlock1() const;

protected:
    bool event(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void SET_BACKGROUND(const QColor &colour);
    std::unique_ptr<Ui::F_Emergency> ui;
    bool pending = false;
    QString title; // the caption while nothing waits
    bool resizing = false;
};

// The one window of this class, set while it is created at program start.
extern TF_Emergency *F_Emergency;
