#include "iocontrol.h"

#include "frame/safe_file.h"
#include "frame/signals.h"
#include "frame/system_init.h"
#include "links/ctrl_protocol.h"
#include "ui_iocontrol.h"

#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

TIO_Control *IO_Control = nullptr;

namespace iocontrol {

namespace {

// Reads the configuration file into CONTENT; what to tell the user when it cannot be used. Only
// a regular file of a sane size is read: a FIFO would block the console, a device such as
// /dev/zero would fill its memory.
QString readConfig(const QString &path, QByteArray &content) {
    QString why;
    switch (safe_file::readFile(path, io_config::MAX_FILE_BYTES, content, &why)) {
    case safe_file::TReadResult::OK:
        return QString();
    case safe_file::TReadResult::MISSING:
        return QStringLiteral("The file was not found.");
    default:
        return QStringLiteral("The file %1.").arg(why);
    }
}

QString invalidText(const QString &field) {
    return QStringLiteral("\"%1\" is an invalid integer").arg(field);
}

// Item positions are given inside the group's client area, below its caption and frame.
int clientTop(const QGroupBox *group) {
    return group->contentsRect().top();
}
int clientLeft(const QGroupBox *group) {
    return group->contentsRect().left();
}

// A control's top in client coordinates of its group.
int logicalTop(const QWidget *control) {
    return control->y() - clientTop(static_cast<const QGroupBox *>(control->parentWidget()));
}
} // namespace

EIntegerError::EIntegerError(const QString &field)
    : std::runtime_error(invalidText(field).toStdString()) {}

qint32 STRTOINT(const QString &TEXT) {
    qint32 value = 0;
    if (!io_config::TO_BITS(TEXT, value))
        throw EIntegerError(TEXT);
    return value;
}

void TOGGLETEXT(QPushButton *TOGGLE, const QString &DATALIST) {
    if (!TOGGLE)
        return;
    const qsizetype semi = DATALIST.indexOf(QLatin1Char(';'));
    if (TOGGLE->isChecked())
        TOGGLE->setText(semi < 0 ? DATALIST : DATALIST.mid(semi + 1));
    else
        TOGGLE->setText(semi < 0 ? QString() : DATALIST.left(semi));
}

} // namespace iocontrol

using namespace iocontrol;

TIO_Control::TIO_Control(QWidget *parent)
    : QWidget(parent), directionTimer(new QTimer(this)), notice(new QLabel(this)) {
    Ui::IO_Control form;
    form.setupUi(this);
    notice->setObjectName(QStringLiteral("NOTICE"));
    notice->setTextInteractionFlags(Qt::TextSelectableByMouse); // the path can be copied
    notice->hide();
    setObjectName(QStringLiteral("IO_Control"));
    IO_Control = this;
    directionTimer->setSingleShot(true);
    directionTimer->setInterval(DIRECTION_DELAY_MS);
    guard::CONNECT(
        directionTimer, &QTimer::timeout, this,
        [this] {
            // The wait after a direction packet is over: the block starts from no outputs set.
            IODATA[size_t(nextBlock)] = 0;
            ++nextBlock;
            SEND_DIRECTION();
        },
        &REPORT);
    signals_::ADD_HANDLE(QStringLiteral("IO_Control"), this);
}

TIO_Control::~TIO_Control() {
    if (IO_Control == this)
        IO_Control = nullptr;
}

bool TIO_Control::ANNOUNCING() const {
    return directionTimer->isActive();
}

void TIO_Control::CLEAR_PANEL() {
    directionTimer->stop();
    notice->hide();
    for (TItem &item : ITEMLIST)
        item = TItem();
    ITEMCOUNT = 0;
    qDeleteAll(GROUPLIST); // the items' controls go with their groups
    GROUPLIST.clear();
}

void TIO_Control::FormActivate() {
    const QString path = CONFIG_FILE.isEmpty()
                             ? system_init::EXTEND_PATH(QStringLiteral("ioconfig.txt"))
                             : CONFIG_FILE;
    const QFileInfo where(path);
    QByteArray content;
    const QString problem = readConfig(path, content);
    if (!problem.isEmpty()) {
        // An earlier build stays as it is; an empty window says what is wrong with the file.
        if (ITEMCOUNT == 0)
            SHOW_NOTICE(where, problem);
        return;
    }
    // A build that stopped on a bad bits field is not repeated for the same file: closing the
    // error report activates this window again, and every activation would report it anew.
    if (!failedContent.isNull() && content == failedContent)
        return;
    failedContent = QByteArray();

    CLEAR_PANEL();
    int groupTop = 10, columnLeft = 10, widest = 0, lowest = 0;
    int itemTop = 2, itemLeft = 5;
    bool firstOfColumn = true;
    QGroupBox *group = nullptr;
    directionMask.fill(0);
    highestBlock = 0;

    for (const io_config::TConfigLine &line : io_config::PARSE(content)) {
        if (line.KIND == io_config::TLineKind::GROUP) {
            if (!firstOfColumn && group)
                groupTop += group->height();
            group = new QGroupBox(line.CAPTION, this);
            group->setGeometry(columnLeft, groupTop, 100, 50);
            group->show();
            group->raise();
            GROUPLIST << group;
            firstOfColumn = false;
            itemTop = 2;
            itemLeft = 5;
            continue;
        }
        if (line.KIND == io_config::TLineKind::GROUP_COLUMN) {
            columnLeft = widest;
            groupTop = 10;
            firstOfColumn = true;
            continue;
        }
        if (line.KIND == io_config::TLineKind::ITEM_COLUMN) {
            if (group) {
                itemLeft = group->width() - 5;
                itemTop = 2;
            }
            continue;
        }
        // An item line. Without a group it has nowhere to go; past the table it is dropped.
        if (!group || ITEMCOUNT >= MAX_ITEMS)
            continue;
        const QStringList &fields = line.FIELDS;
        if (!line.BITS_OK) {
            failedContent = content;
            throw EIntegerError(fields[3]);
        }
        const qint32 bits = line.BITS;
        const int device = line.DEVICE;
        if (device < 0)
            continue; // not a device of ours: no block to put it in
        TItem item = GENITEM(group, itemTop, itemLeft, fields[0], fields[1], fields[2]);
        item.BITLIST = bits;
        item.BLOCKNUM = device + 1;
        highestBlock = std::max(highestBlock, item.BLOCKNUM);
        qint32 &mask = directionMask[size_t(item.BLOCKNUM)];
        QWidget *control = nullptr;
        if (item.BUTTON || item.TOGGLE) {
            mask &= ~bits;
            if (item.TOGGLE)
                TOGGLETEXT(item.TOGGLE, item.DATALIST);
            control = item.BUTTON ? static_cast<QWidget *>(item.BUTTON)
                                  : static_cast<QWidget *>(item.TOGGLE);
        } else if (item.CHK) {
            mask |= bits;
            control = item.CHK;
        }
        ITEMLIST[size_t(ITEMCOUNT++)] = item;
        if (!control)
            continue;
        const int top = logicalTop(control);
        const int neededWidth = control->x() + control->width() + 15;
        const int neededHeight = top + control->height() + 35;
        itemTop += control->height() + 12;
        if (group->width() < neededWidth)
            group->resize(neededWidth, group->height());
        if (group->height() < neededHeight)
            group->resize(group->width(), neededHeight);
        widest = std::max(widest, group->x() + group->width() + 15);
        lowest = std::max(lowest, group->y() + group->height() + 35);
    }

    builtSize = QSize(widest, lowest);
    resize(builtSize);
    if (builtSize.isEmpty())
        SHOW_NOTICE(where, QStringLiteral("The file holds no IO items."));
    nextBlock = 1;
    SEND_DIRECTION();
}

void TIO_Control::SHOW_NOTICE(const QFileInfo &FILE, const QString &WHAT) {
    constexpr int MARGIN = 10;     // pixels around the text
    constexpr int MIN_WIDTH = 320; // the form's design width
    // The folder on a line of its own: a path is not broken at its slashes.
    notice->setText(QStringLiteral("The IO panel is built from the file %1 in the folder\n%2\n%3")
                        .arg(FILE.fileName(), QDir::toNativeSeparators(FILE.absolutePath()), WHAT));
    notice->adjustSize();
    notice->move(MARGIN, MARGIN);
    notice->show();
    notice->raise();
    resize(std::max(MIN_WIDTH, notice->width() + 2 * MARGIN), notice->height() + 2 * MARGIN);
}

void TIO_Control::SEND_DIRECTION() {
    if (nextBlock < 1 || nextBlock > highestBlock)
        return;
    const QByteArray packet = ctrl_protocol::ENCODE_IO_DIRECTION(
        quint16(nextBlock), quint16(directionMask[size_t(nextBlock)]));
    if (CTRL)
        CTRL->SEND_DIRECT(packet, ctrl_protocol::CONSOLE_MSG_LEN);
    // The next block follows after the wait, with the window running meanwhile.
    directionTimer->start();
}

TItem TIO_Control::GENITEM(QGroupBox *GROUP, int TOP, int LEFT, const QString &TEXT,
                           const QString &KIND, const QString &DATA) {
    TItem item;
    const int offset = clientTop(GROUP);
    LEFT += clientLeft(GROUP);
    item.LAB = new QLabel(TEXT, GROUP);
    item.LAB->move(LEFT, TOP + offset);
    item.LAB->adjustSize();
    item.LAB->show();
    item.DATALIST = DATA;
    if (KIND.startsWith(QLatin1String("button"), Qt::CaseInsensitive)) {
        auto *button = new QPushButton(DATA, GROUP);
        button->setGeometry(LEFT + 100, TOP - 2 + offset, 60, button->sizeHint().height());
        button->installEventFilter(this);
        button->show();
        item.BUTTON = button;
    } else if (KIND.startsWith(QLatin1String("toggle"), Qt::CaseInsensitive)) {
        auto *toggle = new QPushButton(GROUP);
        toggle->setCheckable(true);
        toggle->setChecked(false);
        // Room for a short caption: the caption is set after creation.
        toggle->setGeometry(LEFT + 100, TOP + offset, 75, toggle->sizeHint().height());
        guard::CONNECT(
            toggle, &QPushButton::toggled, this, [this, toggle] { ToggleBox1Click(toggle); },
            &REPORT);
        toggle->show();
        item.TOGGLE = toggle;
    } else if (KIND.startsWith(QLatin1String("input"), Qt::CaseInsensitive)) {
        auto *check = new QCheckBox(GROUP);
        check->setChecked(false);
        // It shows what the controller reports: the operator cannot tick it.
        check->setFocusPolicy(Qt::NoFocus);
        check->installEventFilter(this);
        check->setGeometry(QRect(QPoint(LEFT + 100, TOP + offset), check->sizeHint()));
        check->show();
        item.CHK = check;
    }
    return item;
}

int TIO_Control::FIND_ITEM(QObject *SENDER) const {
    if (!SENDER)
        return -1;
    for (int i = 0; i < MAX_ITEMS; ++i) {
        const TItem &item = ITEMLIST[size_t(i)];
        if (item.BUTTON == SENDER || item.TOGGLE == SENDER || item.CHK == SENDER)
            return i;
    }
    return -1;
}

void TIO_Control::SEND_IO_SET(int BLOCK, bool DIRECT) {
    const QByteArray packet =
        ctrl_protocol::ENCODE_IO_SET(quint16(BLOCK), quint16(IODATA[size_t(BLOCK)]));
    if (!CTRL)
        return;
    if (DIRECT)
        CTRL->SEND_DIRECT(packet, ctrl_protocol::CONSOLE_MSG_LEN);
    else
        CTRL->TCPSEND(packet, ctrl_protocol::CONSOLE_MSG_LEN);
}

// Releasing clears exactly the item's bits. (Masking with bits xor 255 would leave bits above
// the eighth switched on for good in a 16-bit block.)
void TIO_Control::Button1MouseDown(QObject *SENDER) {
    const int i = FIND_ITEM(SENDER);
    if (i < 0 || !ITEMLIST[size_t(i)].BUTTON)
        return;
    const TItem &item = ITEMLIST[size_t(i)];
    IODATA[size_t(item.BLOCKNUM)] |= item.BITLIST;
    SEND_IO_SET(item.BLOCKNUM, true);
}

void TIO_Control::Button1MouseUp(QObject *SENDER) {
    const int i = FIND_ITEM(SENDER);
    if (i < 0 || !ITEMLIST[size_t(i)].BUTTON)
        return;
    const TItem &item = ITEMLIST[size_t(i)];
    IODATA[size_t(item.BLOCKNUM)] &= ~item.BITLIST;
    SEND_IO_SET(item.BLOCKNUM, true);
}

void TIO_Control::ToggleBox1Click(QObject *SENDER) {
    const int i = FIND_ITEM(SENDER);
    if (i < 0 || !ITEMLIST[size_t(i)].TOGGLE)
        return;
    const TItem &item = ITEMLIST[size_t(i)];
    qint32 &value = IODATA[size_t(item.BLOCKNUM)];
    if (item.TOGGLE->isChecked())
        value |= item.BITLIST;
    else
        value &= ~item.BITLIST;
    SEND_IO_SET(item.BLOCKNUM, false);
    TOGGLETEXT(item.TOGGLE, item.DATALIST);
}

void TIO_Control::IO_SHOW(qint32 MESSAGE, qint32 PARAM) {
    for (int i = 0; i < ITEMCOUNT; ++i) {
        const TItem item = ITEMLIST[size_t(i)];
        if (item.BLOCKNUM != MESSAGE)
            continue;
        const bool on = (PARAM & item.BITLIST) != 0;
        if (item.CHK)
            item.CHK->setChecked(on);
        // A toggle whose state changes reacts as if clicked: its packet goes back out.
        if (item.TOGGLE)
            item.TOGGLE->setChecked(on);
    }
}

bool TIO_Control::event(QEvent *e) {
    if (auto *msg = signals_::MESSAGE(e, signals_::WM_IO_IN_MESSAGE)) {
        if (std::unique_ptr<signals_::TSig_data> data = msg->TAKE_PAYLOAD<signals_::TSig_data>())
            IO_SHOW(data->MESSAGE, data->PARAM);
        return true;
    }
    if (e->type() == QEvent::WindowActivate)
        FormActivate();
    return QWidget::event(e);
}

bool TIO_Control::INPUT_CHECK(QObject *WATCHED) const {
    const int i = FIND_ITEM(WATCHED);
    return i >= 0 && ITEMLIST[size_t(i)].CHK == WATCHED;
}

bool TIO_Control::eventFilter(QObject *watched, QEvent *e) {
    const QEvent::Type type = e->type();
    if (dynamic_cast<QInputEvent *>(e) && INPUT_CHECK(watched))
        return true; // mouse and keys never tick an input
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ||
        type == QEvent::MouseButtonRelease) {
        if (static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton) {
            if (type == QEvent::MouseButtonRelease)
                Button1MouseUp(watched);
            else
                Button1MouseDown(watched);
        }
    }
    return QWidget::eventFilter(watched, e);
}
