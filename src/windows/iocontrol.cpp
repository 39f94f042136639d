#include "iocontrol.h"

#include "file_words.h"
#include "form_language.h"
#include "frame/safe_file.h"
#include "frame/signals.h"
#include "frame/system_init.h"
#include "links/ctrl_session.h"
#include "ui_iocontrol.h"
#include "windows/form_size.h"

#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

#include <cmath>
#include <optional>
#include <utility>

namespace iocontrol {

namespace {

// Reads the configuration file into CONTENT; what to tell the user when it cannot be used. Only
// a regular file of a sane size is read: a FIFO would block the console, a device such as
// /dev/zero would fill its memory.
// The panel's words in the operator's language.
QString words(const char *name, const char *english) {
    return language::GETCAPTION(QStringLiteral("IO_Control"), QLatin1String(name),
                                QString::fromUtf8(english));
}

QString readConfig(const QString &path, QByteArray &content) {
    QString why;
    switch (safe_file::readFile(path, io_config::MAX_FILE_BYTES, content, &why,
                                file_words::readWords())) {
    case safe_file::TReadResult::OK:
        return QString();
    case safe_file::TReadResult::MISSING:
        return words("Not_found_msg", "The file was not found.");
    default:
        return words("Unusable_msg", "The file %1.").arg(why);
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

qint32 strtoint(const QString &TEXT) {
    qint32 value = 0;
    if (!io_config::toBits(TEXT, value))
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
    : QWidget(parent), directionTimer(new QTimer(this)), notice_(new QLabel(this)) {
    Ui::IO_Control form;
    form.setupUi(this);
    reloadBtn = form.B_Reload;
    reloadDesign = reloadBtn->size();
    reloadFont = reloadBtn->font();
    guard::connect(
        reloadBtn, &QPushButton::clicked, this, [this] { reload(); }, &report);
    notice_->setObjectName(QStringLiteral("NOTICE"));
    notice_->setTextInteractionFlags(Qt::TextSelectableByMouse); // the path can be copied
    notice_->hide();
    setObjectName(QStringLiteral("IO_Control"));
    directionTimer->setSingleShot(true);
    directionTimer->setInterval(DIRECTION_DELAY_MS);
    guard::connect(
        directionTimer, &QTimer::timeout, this,
        [this] {
            // The wait after a direction packet is over. The block keeps the value the build
            // gave it: setting it to 0 here would make its next packet switch off every output
            // the panel does not hold down.
            ++nextBlock;
            sendDirection();
        },
        &report);
}

TIO_Control::~TIO_Control() {}

bool TIO_Control::announcing() const {
    return directionTimer->isActive();
}

void TIO_Control::clearPanel() {
    directionTimer->stop();
    notice_->hide();
    for (TItem &item : ITEMLIST)
        item = TItem();
    itemCount = 0;
    qDeleteAll(GROUPLIST); // the items' controls go with their groups
    GROUPLIST.clear();
}

void TIO_Control::FormActivate() {
    language::SETALL(this); // the title and the Reload button
    build(false);
}

void TIO_Control::reload() {
    build(true);
}

void TIO_Control::build(bool forced) {
    const QString path = configFile.isEmpty()
                             ? system_init::EXTEND_PATH(QStringLiteral("ioconfig.txt"))
                             : configFile;
    const QFileInfo where(path);
    QByteArray content;
    const QString problem = readConfig(path, content);
    if (!problem.isEmpty()) {
        // An earlier build stays as it is; an empty window says what is wrong with the file,
        // and the file is built again once it can be read.
        if (itemCount == 0) {
            built = false;
            showNotice(where, problem);
        }
        return;
    }
    // The file as last built: the panel stays, with its toggles and block values. This holds
    // for a build that stopped on a bad bits field too: closing the error report activates this
    // window again, and every activation would report it anew.
    if (!forced && built && path == builtPath && content == builtContent)
        return;
    built = true;
    builtPath = path;
    builtContent = content;

    clearPanel();
    TLayout at;
    directionMask.fill(0);
    highestBlock = 0;
    const auto finish = [&] {
        restoreOutputs();
        scaleBuilt();
        const double scale = size::WIN_SCALE ? size::WIN_RESIZE : 1.0;
        int bottom = 0;
        int widest = 0;
        for (const QGroupBox *group : std::as_const(GROUPLIST)) {
            bottom = std::max(bottom, group->geometry().bottom() + 1);
            widest = std::max(widest, group->geometry().right() + 1 + int(std::lround(15 * scale)));
        }
        placeReload(widest, bottom);
    };
    try {
        for (const io_config::TConfigLine &line : io_config::parse(content))
            layOutLine(line, at);
    } catch (const EIntegerError &) {
        finish(); // the items built so far stay, and show the controller's outputs
        throw;
    }
    builtSize_ = QSize(at.widest, at.lowest);
    finish();
    if (builtSize_.isEmpty())
        showNotice(where, words("No_items_msg", "The file holds no IO items."));
    nextBlock = 1;
    sendDirection();
}

void TIO_Control::layOutLine(const io_config::TConfigLine &line, TLayout &at) {
    switch (line.kind) {
    case io_config::TLineKind::GROUP:
        if (GROUPLIST.size() >= MAX_GROUPS) {
            at.group = nullptr; // its items have nowhere to go
            return;
        }
        if (!at.firstOfColumn && at.group)
            at.groupTop += at.group->height();
        at.group = new QGroupBox(line.CAPTION, this);
        at.group->setGeometry(at.columnLeft, at.groupTop, 100, 50);
        at.group->show();
        at.group->raise();
        GROUPLIST << at.group;
        at.firstOfColumn = false;
        at.itemTop = 2;
        at.itemLeft = 5;
        return;
    case io_config::TLineKind::GroupColumn:
        at.columnLeft = at.widest;
        at.groupTop = 10;
        at.firstOfColumn = true;
        return;
    case io_config::TLineKind::ItemColumn:
        if (at.group) {
            at.itemLeft = at.group->width() - 5;
            at.itemTop = 2;
        }
        return;
    default:
        layOutItem(line, at);
    }
}

void TIO_Control::layOutItem(const io_config::TConfigLine &line, TLayout &at) {
    // Without a group an item has nowhere to go; past the table it is dropped.
    QGroupBox *group = at.group;
    if (!group || itemCount >= MAX_ITEMS)
        return;
    const QStringList &fields = line.fields;
    if (!line.bitsOk)
        throw EIntegerError(fields[3]);
    if (line.device < 0)
        return; // not a device of ours: no block to put it in
    TItem item = GENITEM(group, at.itemTop, at.itemLeft, fields[0], fields[1], fields[2]);
    item.BITLIST = line.bits;
    item.BLOCKNUM = line.device + 1;
    highestBlock = std::max(highestBlock, item.BLOCKNUM);
    qint32 &mask = directionMask[size_t(item.BLOCKNUM)];
    QWidget *control = nullptr;
    if (item.BUTTON || item.TOGGLE) {
        mask &= ~line.bits;
        if (item.TOGGLE)
            TOGGLETEXT(item.TOGGLE, item.DATALIST);
        control =
            item.BUTTON ? static_cast<QWidget *>(item.BUTTON) : static_cast<QWidget *>(item.TOGGLE);
    } else if (item.CHK) {
        mask |= line.bits;
        control = item.CHK;
    }
    ITEMLIST[size_t(itemCount++)] = item;
    if (!control)
        return;
    const int top = logicalTop(control);
    const int neededWidth = control->x() + control->width() + 15;
    const int neededHeight = top + control->height() + 35;
    at.itemTop += control->height() + 12;
    if (group->width() < neededWidth)
        group->resize(neededWidth, group->height());
    if (group->height() < neededHeight)
        group->resize(group->width(), neededHeight);
    at.widest = std::max(at.widest, group->x() + group->width() + 15);
    at.lowest = std::max(at.lowest, group->y() + group->height() + 35);
}

// A build shows the outputs as the controller last reported them and sends nothing for it. A
// block's value is the session's last report of the block, or without one the value the panel
// last sent; the block's toggles show that value, its inputs the report. The toggles' own
// handler is kept out: it would send the value back.
void TIO_Control::restoreOutputs() {
    std::array<std::optional<quint16>, BLOCK_COUNT> reported{};
    for (int block = 0; block < BLOCK_COUNT; ++block) {
        if (session)
            reported[size_t(block)] = session->reportedIo(block);
        if (reported[size_t(block)])
            IODATA[size_t(block)] = *reported[size_t(block)];
    }
    for (int i = 0; i < itemCount; ++i) {
        const TItem &item = ITEMLIST[size_t(i)];
        const size_t block = size_t(item.BLOCKNUM);
        const bool on = (IODATA[block] & item.BITLIST) != 0;
        if (item.TOGGLE) {
            const QSignalBlocker quiet(item.TOGGLE);
            item.TOGGLE->setChecked(on);
            TOGGLETEXT(item.TOGGLE, item.DATALIST);
        }
        if (item.CHK && reported[block])
            item.CHK->setChecked(on);
    }
}

void TIO_Control::scaleBuilt() {
    // Laid out at the design size, then every group with its items grows with the main window
    // (positions, sizes and the font they share).
    const double scale = size::WIN_SCALE ? size::WIN_RESIZE : 1.0;
    const QFont font = size::scaledFont(reloadFont, scale);
    reloadBtn->setFont(font);
    reloadBtn->resize(int(std::lround(reloadDesign.width() * scale)),
                      int(std::lround(reloadDesign.height() * scale)));
    if (scale == 1.0)
        return;
    for (QGroupBox *group : std::as_const(GROUPLIST)) {
        group->setFont(font);
        for (QWidget *item : group->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            item->setGeometry(size::scaledRect(item->geometry(), scale));
        group->setGeometry(size::scaledRect(group->geometry(), scale));
    }
}

// The Reload button goes under what the window shows, at its left; the window grows by its row.
void TIO_Control::placeReload(int width, int bottom) {
    constexpr int MARGIN = 10;
    reloadBtn->move(MARGIN, bottom + MARGIN);
    reloadBtn->raise();
    resize(std::max(width, reloadBtn->width() + 2 * MARGIN),
           reloadBtn->y() + reloadBtn->height() + MARGIN);
}

void TIO_Control::showNotice(const QFileInfo &FILE, const QString &WHAT) {
    constexpr int MARGIN = 10;     // pixels around the text
    constexpr int MIN_WIDTH = 320; // the form's design width
    // The folder on a line of its own: a path is not broken at its slashes.
    // A line break in the language file is written "\n".
    notice_->setText(
        words("Built_from_msg", "The IO panel is built from the file %1 in the folder\\n%2\\n%3")
            .replace(QLatin1String("\\n"), QLatin1String("\n"))
            .arg(FILE.fileName(), QDir::toNativeSeparators(FILE.absolutePath()), WHAT));
    notice_->adjustSize();
    notice_->move(MARGIN, MARGIN);
    notice_->show();
    notice_->raise();
    placeReload(std::max(MIN_WIDTH, notice_->width() + 2 * MARGIN),
                notice_->geometry().bottom() + 1);
}

void TIO_Control::sendDirection() {
    if (nextBlock < 1 || nextBlock > highestBlock)
        return;
    if (session)
        session->announceInputs(nextBlock, quint16(directionMask[size_t(nextBlock)]));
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
        guard::connect(
            toggle, &QPushButton::toggled, this, [this, toggle] { ToggleBox1Click(toggle); },
            &report);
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

int TIO_Control::findItem(QObject *SENDER) const {
    if (!SENDER)
        return -1;
    for (int i = 0; i < MAX_ITEMS; ++i) {
        const TItem &item = ITEMLIST[size_t(i)];
        if (item.BUTTON == SENDER || item.TOGGLE == SENDER || item.CHK == SENDER)
            return i;
    }
    return -1;
}

// Refused by the session while the link is down or the controller is not responding: nothing
// waits for later. The block's value stays as the operator set it.
void TIO_Control::sendIoSet(int BLOCK) {
    if (session)
        session->setOutputs(BLOCK, quint16(IODATA[size_t(BLOCK)]));
}

// Releasing clears exactly the item's bits. (Masking with bits xor 255 would leave bits above
// the eighth switched on for good in a 16-bit block.)
void TIO_Control::Button1MouseDown(QObject *SENDER) {
    const int i = findItem(SENDER);
    if (i < 0 || !ITEMLIST[size_t(i)].BUTTON)
        return;
    const TItem &item = ITEMLIST[size_t(i)];
    IODATA[size_t(item.BLOCKNUM)] |= item.BITLIST;
    sendIoSet(item.BLOCKNUM);
}

void TIO_Control::Button1MouseUp(QObject *SENDER) {
    const int i = findItem(SENDER);
    if (i < 0 || !ITEMLIST[size_t(i)].BUTTON)
        return;
    const TItem &item = ITEMLIST[size_t(i)];
    IODATA[size_t(item.BLOCKNUM)] &= ~item.BITLIST;
    sendIoSet(item.BLOCKNUM);
}

void TIO_Control::ToggleBox1Click(QObject *SENDER) {
    const int i = findItem(SENDER);
    if (i < 0 || !ITEMLIST[size_t(i)].TOGGLE)
        return;
    const TItem &item = ITEMLIST[size_t(i)];
    qint32 &value = IODATA[size_t(item.BLOCKNUM)];
    if (item.TOGGLE->isChecked())
        value |= item.BITLIST;
    else
        value &= ~item.BITLIST;
    sendIoSet(item.BLOCKNUM);
    TOGGLETEXT(item.TOGGLE, item.DATALIST);
}

void TIO_Control::IO_SHOW(qint32 MESSAGE, qint32 PARAM) {
    for (int i = 0; i < itemCount; ++i) {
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
    // Built as it is shown too, not only at its activation (which comes once it is on the
    // screen): it opens at the size it is placed with.
    if (e->type() == QEvent::WindowActivate || (e->type() == QEvent::Show && !e->spontaneous()))
        FormActivate();
    return QWidget::event(e);
}

bool TIO_Control::inputCheck(QObject *WATCHED) const {
    const int i = findItem(WATCHED);
    return i >= 0 && ITEMLIST[size_t(i)].CHK == WATCHED;
}

bool TIO_Control::eventFilter(QObject *watched, QEvent *e) {
    const QEvent::Type type = e->type();
    if (dynamic_cast<QInputEvent *>(e) && inputCheck(watched))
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
