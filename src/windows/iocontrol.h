#pragma once
// The IO control panel, built from "ioconfig.txt" in the program folder at the first activation
// and again at an activation that finds the file changed, or on Reload. The file arranges items
// in groups; an item is a momentary button, a latched toggle or an input check box, owning bits
// of one IO block of the controller. The panel keeps each block's output value and sends it whole
// through the controller session whenever one of its outputs changes; input reports of the
// controller (message 1058) set the items of the reported block. A build starts every block from
// the controller's last report of it, so that the next packet of a block repeats the outputs the
// controller has on instead of switching them off.
#include "frame/guard.h"
#include "links/io_config.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <stdexcept>

class QCheckBox;
class QFileInfo;
class QGroupBox;
class QLabel;
class QPushButton;
class QTimer;

namespace ctrl_session {
class CtrlSession;
}

namespace iocontrol {

constexpr int MAX_ITEMS = 101; // ITEMLIST indices 0..100
// Groups built at most: as many as items. A file at its size limit could name some 250,000
// groups, whose boxes take seconds to build; the headers past this many, and their items, are
// dropped as items past the table are.
constexpr int MAX_GROUPS = MAX_ITEMS;
constexpr int BLOCK_COUNT = 11; // IO blocks 0..10
constexpr int DIRECTION_DELAY_MS = 100;

// One item of the panel.
struct TItem {
    QPointer<QLabel> LAB;
    QPointer<QPushButton> BUTTON;
    QPointer<QPushButton> TOGGLE; // checkable
    QPointer<QCheckBox> CHK;
    qint32 BLOCKNUM = 0;
    qint32 SIZE = 0;     // reserved
    qint32 BLOCKPOS = 0; // reserved
    qint32 BYTEPOS = 0;  // reserved
    QString DATALIST;
    qint32 BITLIST = 0;
    QString POSLIST; // reserved
};

// The bits field of an item line is not an integer.
class EIntegerError : public std::runtime_error {
public:
    explicit EIntegerError(const QString &field);
};

// The configuration file's fields, read by the library (io_config).
using io_config::IO_DEVICE;
using io_config::LINE_LIMIT;
using io_config::splitItem;

// The bits field as a 32-bit integer: optional sign and decimal digits, nothing else.
// Throws EIntegerError otherwise.
qint32 strtoint(const QString &TEXT);

// Sets a toggle's caption from its data list: the part after the first ";" when on, the part
// before it when off; without ";" the whole text when on and nothing when off.
void TOGGLETEXT(QPushButton *TOGGLE, const QString &DATALIST);

} // namespace iocontrol

class TIO_Control : public QWidget {
    Q_OBJECT
public:
    explicit TIO_Control(QWidget *parent = nullptr);
    ~TIO_Control() override;

    // Receives the text of an exception that left one of this window's handlers.
    guard::TReporter report;
    // The controller session, set by the program start: every packet of the panel goes through
    // it, and a build takes the last IO report of each block from it. None: nothing is sent.
    QPointer<ctrl_session::CtrlSession> session;

    std::array<iocontrol::TItem, iocontrol::MAX_ITEMS> ITEMLIST;
    int itemCount = 0; // items of the current build
    QList<QGroupBox *> GROUPLIST;
    // Each block's output value: the last one sent, or the controller's report a build took.
    std::array<qint32, iocontrol::BLOCK_COUNT> IODATA{};

    // The configuration file; empty means "ioconfig.txt" in the program folder.
    QString configFile;

    // Translates the window's texts and builds the panel when the file's content (or the file)
    // differs from the last build's; an unchanged file leaves the panel, its toggles and block
    // values as they are. A build starts announcing the block directions. Throws EIntegerError
    // for a bits field that is not an integer (the build stops there, and the same content is
    // not built again at activation).
    void FormActivate();
    // Builds the panel from the file whatever its content (the Reload button).
    void reload();
    // Message 1058: the input bits PARAM of block MESSAGE.
    void IO_SHOW(qint32 MESSAGE, qint32 PARAM);

    // Creates an item's label and, by kind, its control in GROUP.
    iocontrol::TItem GENITEM(QGroupBox *GROUP, int TOP, int LEFT, const QString &TEXT,
                             const QString &KIND, const QString &DATA);

    // The extent of the last build's groups (widest and lowest); the window is as wide, or as
    // wide as the Reload row below them.
    QSize builtSize() const { return builtSize_; }
    // Shown in place of a panel when the file is missing or holds no items: which file, and
    // where it is looked for.
    QLabel *notice() const { return notice_; }
    // Direction packets of the last build still waiting for their turn.
    bool announcing() const;
    // The Reload button, below the panel (or below the notice).
    QPushButton *reloadButton() const { return reloadBtn; }

protected:
    bool event(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void Button1MouseDown(QObject *SENDER);
    void Button1MouseUp(QObject *SENDER);
    void ToggleBox1Click(QObject *SENDER);
    // Where the next group and item go while a build lays out the file's lines.
    struct TLayout {
        int groupTop = 10, columnLeft = 10, widest = 0, lowest = 0;
        int itemTop = 2, itemLeft = 5;
        bool firstOfColumn = true;
        QGroupBox *group = nullptr;
    };

    void build(bool forced);
    void layOutLine(const io_config::TConfigLine &line, TLayout &at);
    void layOutItem(const io_config::TConfigLine &line, TLayout &at);
    void restoreOutputs();
    void placeReload(int width, int bottom);
    // The built groups and the Reload button at the main window's scale.
    void scaleBuilt();
    void clearPanel();
    void showNotice(const QFileInfo &FILE, const QString &WHAT);
    bool inputCheck(QObject *WATCHED) const;
    void sendIoSet(int BLOCK);
    void sendDirection();
    int findItem(QObject *SENDER) const;

    QTimer *directionTimer;
    QLabel *notice_;
    QPushButton *reloadBtn;
    QSize reloadDesign; // the Reload button's size and font as designed
    QFont reloadFont;
    std::array<qint32, iocontrol::BLOCK_COUNT> directionMask{};
    int nextBlock = 0;
    int highestBlock = 0;
    QSize builtSize_;
    // The file and content of the last build, also of one that stopped with an error.
    bool built = false;
    QString builtPath;
    QByteArray builtContent;
};
