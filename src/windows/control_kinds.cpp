#include "control_kinds.h"

#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>

#include <utility>

namespace control_kinds {

QString kind(const QWidget *CONTROL) {
    static const std::pair<const char *, const char *> table[] = {
        {"QPushButton", "TButton"},    {"QLabel", "TLabel"},       {"QLineEdit", "TEdit"},
        {"QComboBox", "TComboBox"},    {"QCheckBox", "TCheckBox"}, {"QListWidget", "TListBox"},
        {"QFrame", "TBevel"},          {"QTabBar", "TTabControl"}, {"QGroupBox", "TGroupBox"},
        {"QScrollArea", "TScrollBox"}, {"QWidget", "TPanel"}};
    const QString marked = CONTROL->property("kind").toString();
    if (!marked.isEmpty())
        return marked;
    const char *className = CONTROL->metaObject()->className();
    for (const auto &[qtClass, kind] : table) {
        if (qstrcmp(className, qtClass) != 0)
            continue;
        if (const auto *label = qobject_cast<const QLabel *>(CONTROL);
            label && !label->pixmap().isNull())
            return QStringLiteral("TImage");
        if (const auto *button = qobject_cast<const QPushButton *>(CONTROL);
            button && button->isCheckable())
            return QStringLiteral("TToggleBox");
        return QString::fromLatin1(kind);
    }
    return QString::fromLatin1(className);
}

QWidget *client(QWidget *FORM) {
    if (auto *main = qobject_cast<QMainWindow *>(FORM); main && main->centralWidget())
        return main->centralWidget();
    // A dialog laid out as a main window (the catalogue): a menu bar above a central panel
    // that holds the controls. Seen as the panel alone, its buttons were neither translated
    // nor scaled.
    if (menuBar(FORM))
        if (auto *panel = FORM->findChild<QWidget *>(QStringLiteral("centralwidget"),
                                                     Qt::FindDirectChildrenOnly))
            return panel;
    return FORM;
}

QList<QWidget *> controls(QWidget *FORM) {
    QList<QWidget *> controls;
    QWidget *area = client(FORM);
    for (QObject *child : area->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        // A menu bar of a window without a central widget is the menu, not a control.
        if (widget && !widget->isWindow() && !qobject_cast<QMenuBar *>(widget))
            controls << widget;
    }
    return controls;
}

QMenuBar *menuBar(QWidget *FORM) {
    if (auto *main = qobject_cast<QMainWindow *>(FORM))
        return qobject_cast<QMenuBar *>(main->menuWidget());
    return FORM->findChild<QMenuBar *>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace control_kinds
