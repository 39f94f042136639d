// A file dialog accepted with Enter while its name box's list of completions is open: the list
// goes with the dialog instead of staying on the screen, where it would take the next click.
#include "test_env.h"
#include "windows/file_dialog.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

QAbstractItemView *openCompletions(const QFileDialog &dialog) {
    for (QCompleter *completer : dialog.findChildren<QCompleter *>())
        if (completer->popup() && completer->popup()->isVisible())
            return completer->popup();
    return nullptr;
}

} // namespace

TEST(FileDialog, EnterWithTheCompletionsOpenTakesThemAway) {
    const QString folder = mrtest::freshDir(QStringLiteral("completions"));
    for (const char *name : {"m42.psl", "m45.psl", "m57.psl"})
        ASSERT_TRUE(mrtest::writeFile(folder + "/" + name, "x\r\n"));
    QFileDialog dialog(nullptr, QStringLiteral("Open"), folder);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::AnyFile); // as the observing list's Load: a new name is taken
    bool listShown = false;
    QTimer::singleShot(0, &dialog, [&] {
        auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(name);
        (void)QTest::qWaitForWindowActive(&dialog);
        name->setFocus();
        QTest::qWait(500); // the folder's names are read in the background
        QTest::keyClicks(name, QStringLiteral("m4"));
        listShown = QTest::qWaitFor([&] { return openCompletions(dialog) != nullptr; }, 5000);
        QTest::keyClick(name, Qt::Key_Return);
        if (dialog.isVisible())
            static_cast<QDialog &>(dialog).accept(); // the list took the Enter
    });
    EXPECT_EQ(file_dialog::run(dialog), QDialog::Accepted);
    ASSERT_TRUE(listShown) << "the name box never offered its completions";
    EXPECT_EQ(openCompletions(dialog), nullptr);
}
