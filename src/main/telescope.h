#pragma once
// The main window. Its creation runs the start-up routine; closing it ends the program.
#include <QMainWindow>

class TMain_View : public QMainWindow {
    Q_OBJECT
public:
    explicit TMain_View(QWidget *parent = nullptr);
    ~TMain_View() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
};

// The main window, set while it is created at program start.
extern TMain_View *Main_View;
