#include "form_language.h"

#include "control_kinds.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>

namespace language {

namespace {

// The kinds whose captions come from the language file.
bool translated(const QString &kind) {
    return kind == QLatin1String("TLabel") || kind == QLatin1String("TButton") ||
           kind == QLatin1String("TStaticText") || kind == QLatin1String("TCheckBox");
}

// A menu's direct entries, from the last to the first. A nameless entry (a separator) has no
// entry of its own: a line without "=" in the file would otherwise give it a caption.
void translateEntries(QMenu *menu, const QString &section) {
    const QList<QAction *> items = menu->actions();
    // Reverse iterators, not std::views::reverse: clang 14 (the checked builds) cannot use the
    // standard library's ranges.
    for (auto it = items.crbegin(); it != items.crend(); ++it) {
        QAction *item = *it;
        if (QMenu *sub = item->menu())
            SETCAPTION(sub, section);
        else if (!item->objectName().isEmpty())
            SETCAPTION(item, section);
    }
}

} // namespace

void SETALL(QWidget *FORM) {
    const QString section = FORM->objectName();
    FORM->setWindowTitle(GETCAPTION(section, section, FORM->windowTitle()));
    for (QWidget *control : control_kinds::controls(FORM))
        if (!control->objectName().isEmpty() && translated(control_kinds::kind(control)))
            SETCAPTION(control);
    QMenuBar *bar = control_kinds::menuBar(FORM);
    if (!bar)
        return;
    const QList<QAction *> items = bar->actions();
    for (auto it = items.crbegin(); it != items.crend(); ++it) {
        QAction *item = *it;
        if (QMenu *menu = item->menu()) {
            SETCAPTION(menu, section);
            translateEntries(menu, section);
        } else if (!item->objectName().isEmpty()) {
            SETCAPTION(item, section);
        }
    }
}

void SETCAPTION(QWidget *CONTROL) {
    const QString section = CONTROL->window()->objectName();
    const QString name = CONTROL->objectName();
    if (auto *label = qobject_cast<QLabel *>(CONTROL))
        label->setText(GETCAPTION(section, name, label->text()));
    else if (auto *button = qobject_cast<QAbstractButton *>(CONTROL))
        button->setText(GETCAPTION(section, name, button->text()));
}

void SETCAPTION(QAction *ITEM, const QString &SECTION) {
    ITEM->setText(GETCAPTION(SECTION, ITEM->objectName(), ITEM->text()));
}

void SETCAPTION(QMenu *MENU, const QString &SECTION) {
    MENU->setTitle(GETCAPTION(SECTION, MENU->objectName(), MENU->title()));
}

void SETMULTI(std::span<QString> LST, const QWidget *CONTROL) {
    SPLITSTR(LST, GETCAPTION(CONTROL->window()->objectName(), CONTROL->objectName(), QString()));
}

} // namespace language
