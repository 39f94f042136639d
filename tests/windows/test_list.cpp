// The object catalogue window: sections by runs, the computed planets, the search, choosing a
// line (POINT), the default button, and finding, asking for and reading the catalogue file.
#include "frame/params.h"
#include "frame/system_init.h"
#include "main/application.h"
#include "modal.h"
#include "sky/convert.h"
#include "test_env.h"
#include "windows/list.h"

#include <QComboBox>
#include <QFile>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Objects before the first header, a header without objects, a section called Planets with an
// object of its own, two runs of Messier, a name with "_", an RA text that is no position, a
// name longer than its column, and a last line without a line end.
const QByteArray kCatalogue = "Loose 1h00m00.0s 1d00'00.0\"\r\n"
                              "[Empty]\r\n"
                              "[Messier]\r\n"
                              "M3 13h42m11.6s 28d22'38.2\"\r\n"
                              "M31 0h42m44.3s 41d16'09.0\" Andromeda\r\n"
                              "[Planets]\r\n"
                              "Fake 3h00m00.0s 3d00'00.0\"\r\n"
                              "\r\n"
                              "[NGC]\r\n"
                              "NGC_5272 13h42m11.6s 28d22'38.2\" M3\r\n"
                              "[Messier]\r\n"
                              "M32 0h42m41.8s 40d51'55.0\"\r\n"
                              "[Odd]\r\n"
                              "Bad_RA 5x35m 1d00'00.0\"\r\n" +
                              QByteArray(55, 'n') +
                              " 6h00m00.0s -6d30'00.0\"\r\n"
                              "[Last]\r\n"
                              "Only 2h00m00.0s 2d00'00.0\"";

class CatalogueWindow : public ::testing::Test {
protected:
    void SetUp() override {
        params::clearParams();
        params::INIT_PARAM();
        system_init::DOCPATH = mrtest::freshDir("docs") + "/";
        window.forgetCatalogue();
        window.report = [this](const QString &text) { errors << text; };
    }

    QString writeCatalogue(const QString &name, const QByteArray &content = kCatalogue) {
        const QString path = system_init::DOCPATH + name;
        EXPECT_TRUE(mrtest::writeFile(path, content));
        return path;
    }
    // Waits until the table shows what was last asked for (the file read, the rows worked
    // out off the window thread).
    void settle() {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window.busy(); }));
    }
    void activateWith(const QString &path) {
        params::SET_PARAM("Object_File", path);
        window.FormActivate();
        settle();
    }
    QStringList sections() const {
        QStringList out;
        for (int i = 0; i < window.ComboBox1()->count(); ++i)
            out << window.ComboBox1()->itemText(i);
        return out;
    }
    int rows() const { return window.ListBox1()->model()->rowCount(); }
    QString cell(int row, int column) const {
        const QAbstractItemModel *model = window.ListBox1()->model();
        return model->data(model->index(row, column)).toString();
    }
    // The name column of every row.
    QStringList shownNames() const {
        QStringList out;
        for (int i = 0; i < rows(); ++i)
            out << cell(i, 0);
        return out;
    }
    void select(const QString &name) {
        const int row = int(shownNames().indexOf(name));
        ASSERT_GE(row, 0) << name.toStdString();
        window.ListBox1()->selectRow(row);
    }

    TF_list window;
    QStringList errors;
};

TEST_F(CatalogueWindow, SectionsByRunsAndEachSectionsObjects) {
    activateWith(writeCatalogue("test.lst"));
    EXPECT_EQ(sections(), QStringList({"", "Messier", "Planets", "NGC", "Messier", "Odd", "Last"}));
    // The first section is shown at once, in a fixed-pitch font so the digits line up.
    EXPECT_EQ(window.ComboBox1()->currentIndex(), 0);
    EXPECT_EQ(shownNames(), QStringList({"Loose"}));
    const QFontMetrics metrics(window.ListBox1()->font());
    EXPECT_EQ(metrics.horizontalAdvance("iiii"), metrics.horizontalAdvance("WWWW"));
    EXPECT_EQ(cell(0, 1), "1h00m00.0s");
    EXPECT_EQ(cell(0, 2), "1d00'00.0\"");

    const struct {
        int index;
        QStringList names;
    } cases[] = {
        {1, {"M3", "M31", "M32"}}, // either run shows both
        {4, {"M3", "M31", "M32"}},
        {3, {"NGC 5272"}},
        {6, {"Only"}}, // the last line of the file
        // Planets in any case: the nine computed bodies, not the section's own line.
        {2, {"Sun", "Mercury", "Venus", "Mars", "Jupiter", "Saturn", "Uranus", "Neptune", "Pluto"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.index);
        window.ComboBox1()->setCurrentIndex(c.index);
        settle();
        EXPECT_EQ(shownNames(), c.names);
    }
    for (int row = 0; row < rows(); ++row) {
        EXPECT_NO_THROW(convert::HOURTOREAL(cell(row, 1)));
        EXPECT_NO_THROW(convert::DEGTOREAL(cell(row, 2)));
        EXPECT_FALSE(cell(row, 3).isEmpty()); // the planets have an altitude too
    }
    EXPECT_TRUE(errors.isEmpty());
}

// The search's own rules are tested with the catalogue; here the window shows what it finds.
TEST_F(CatalogueWindow, SearchAcrossSectionsOnlyInTheFilesRecords) {
    activateWith(writeCatalogue("test.lst"));
    window.ComboBox1()->setCurrentIndex(3);
    const struct {
        const char *text;
        QStringList names;
    } cases[] = {
        // The equal name, the names that start with it, then the common name "M3".
        {"m3", {"M3", "M31", "M32", "NGC 5272"}},
        {"M 3", {"M3", "M31", "M32", "NGC 5272"}},
        {"ngc 5", {"NGC 5272"}},
        {"andromeda", {"M31"}},
        {"fake", {"Fake"}}, // a record of the planets section is a record like any other
        {"mars", {}},       // the computed rows are not searched
        {"", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        window.SearchStr()->setText(QString::fromLatin1(c.text));
        window.Button3()->click();
        settle();
        EXPECT_EQ(shownNames(), c.names);
        EXPECT_EQ(window.ComboBox1()->currentIndex(), 3); // the section box keeps its choice
    }
}

TEST_F(CatalogueWindow, ChoosingHandsOverTheNameColumnAndTheConvertedPosition) {
    activateWith(writeCatalogue("test.lst"));
    window.ComboBox1()->setCurrentIndex(3);
    settle();

    // Nothing selected: nothing happens.
    window.Button1()->click();
    EXPECT_EQ(window.result(), 0);
    EXPECT_EQ(window.POINT.NAME, "");

    select("NGC 5272");
    window.Button1()->click();
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_EQ(window.POINT.NAME, QString("NGC 5272").leftJustified(50)); // "_" became a blank
    EXPECT_DOUBLE_EQ(window.POINT.RA, convert::HOURTOREAL("13h42m11.6s"));
    EXPECT_DOUBLE_EQ(window.POINT.DE, convert::DEGTOREAL("28d22'38.2\""));
    EXPECT_EQ(window.POINT.SRC, signals_::SRCLIST);

    // A double click chooses too; a name longer than its column keeps the position right.
    window.setResult(0);
    window.ComboBox1()->setCurrentIndex(5);
    settle();
    window.ListBox1()->selectRow(1);
    window.ListBox1DblClick();
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_EQ(window.POINT.NAME, QString(55, u'n'));
    EXPECT_DOUBLE_EQ(window.POINT.RA, 6 * 54000.0);
    EXPECT_DOUBLE_EQ(window.POINT.DE, -6.5 * 3600);

    // A text that is no position reaches the error report; the window stays open.
    window.setResult(0);
    select("Bad RA");
    window.Button1()->click();
    EXPECT_EQ(window.result(), 0);
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(window.POINT.NAME, QString(55, u'n'));
}

TEST_F(CatalogueWindow, EnterFollowsTheLastThingTouched) {
    activateWith(writeCatalogue("test.lst"));
    EXPECT_FALSE(window.Button1()->isDefault());
    EXPECT_FALSE(window.Button3()->isDefault());
    window.SearchStr()->setText("m");
    EXPECT_TRUE(window.Button3()->isDefault());
    EXPECT_FALSE(window.Button1()->isDefault());
    window.ListBox1Click();
    EXPECT_TRUE(window.Button1()->isDefault());
    EXPECT_FALSE(window.Button3()->isDefault());
}

// The default bare name finds the user's copy, else the catalogue shipped with the program;
// showing the window loads it.
TEST_F(CatalogueWindow, TheDefaultNameWorksAtTheFirstShowing) {
    ASSERT_EQ(params::GET_PARAM("Object_File"), "objects.lst");
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.ListBox1()->model()->rowCount() > 0; }));
    EXPECT_EQ(sections(), QStringList({"PLANETS", "Messier", "NGC", "IC"}));
    EXPECT_EQ(rows(), 9);
    EXPECT_GT(window.loadedCatalogue()->objects.size(), 13000);
    window.hide();

    writeCatalogue("objects.lst");
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sections().size() == 7; }));
    settle();
    EXPECT_EQ(shownNames(), QStringList({"Loose"}));
    window.hide();
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(CatalogueWindow, ObjectFileNotSetOrNotFoundAsksForAFile) {
    const QString chosen = writeCatalogue("chosen.lst");
    const struct {
        const char *value, *complaint;
        bool choose;
    } cases[] = {
        {"", "config: objects file not set", false},
        {"missing.lst", "config: objects file not found", false},
        {"/no/such/folder/objects.lst", "config: objects file not found", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        window.forgetCatalogue();
        QStringList seen;
        mrtest::answerMessageBox(&seen);
        mrtest::answerFileDialog(c.choose ? chosen : QString());
        activateWith(QString::fromLatin1(c.value));
        EXPECT_EQ(seen, QStringList({QString::fromLatin1(c.complaint)}));
        EXPECT_FALSE(window.selectingFile());
        if (!c.choose) {
            // Cancelled: the window stays empty and nothing is stored.
            EXPECT_EQ(params::GET_PARAM("Object_File"), QString::fromLatin1(c.value));
            EXPECT_TRUE(sections().isEmpty());
            EXPECT_EQ(rows(), 0);
            continue;
        }
        EXPECT_EQ(params::GET_PARAM("Object_File"), chosen);
        EXPECT_EQ(params::PARAM_LIST[size_t(params::GET_PARAM_INDEX("Object_File"))].SECTION,
                  "Objects");
        EXPECT_EQ(sections().size(), 7);
        EXPECT_EQ(shownNames(), QStringList({"Loose"}));
    }
}

TEST_F(CatalogueWindow, OpenChoosesAnotherFileAndAnUnreadableFileKeepsTheLoadedOne) {
    activateWith(writeCatalogue("test.lst"));
    const QString other =
        writeCatalogue("other.lst", "[Mine]\r\nStar_A 1h00m00.0s 1d00'00.0\"\r\n");
    mrtest::answerFileDialog(other);
    window.open1()->trigger();
    settle();
    EXPECT_EQ(params::GET_PARAM("Object_File"), other);
    EXPECT_EQ(sections(), QStringList({"Mine"}));
    EXPECT_EQ(shownNames(), QStringList({"Star A"}));

    // Cancelled: nothing changes.
    mrtest::answerFileDialog(QString());
    window.open1()->trigger();
    EXPECT_EQ(params::GET_PARAM("Object_File"), other);

    const QString gone = system_init::DOCPATH + "gone.lst";
    window.LOAD_FILE(gone);
    settle();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.front().contains(gone)) << errors.front().toStdString();
    EXPECT_EQ(window.loadedCatalogue()->objects.size(), 1);
    EXPECT_EQ(sections(), QStringList({"Mine"}));
}

} // namespace

namespace {

// The section box lists the first MAX_SECTIONS sections; the objects of the others are found by
// the search.
TEST_F(CatalogueWindow, SectionsPastTheBoxAreFoundByTheSearch) {
    QByteArray text;
    for (int i = 0; i < list::MAX_SECTIONS + 5; ++i)
        text += "[S" + QByteArray::number(i) + "]\nO_" + QByteArray::number(i) +
                " 1h00m00.0s 1d00'00.0\"\n";
    activateWith(writeCatalogue("sections.lst", text));
    EXPECT_EQ(window.ComboBox1()->count(), list::MAX_SECTIONS);
    EXPECT_EQ(window.ComboBox1()->itemText(list::MAX_SECTIONS - 1),
              QStringLiteral("S%1").arg(list::MAX_SECTIONS - 1));
    window.SearchStr()->setText(QStringLiteral("o %1").arg(list::MAX_SECTIONS + 4));
    settle();
    EXPECT_EQ(shownNames(), QStringList({QStringLiteral("O %1").arg(list::MAX_SECTIONS + 4)}));
    EXPECT_TRUE(errors.isEmpty());
}

} // namespace

namespace {

// The file is read once: showing the window again reads it only when its size or its time of
// change differs from the reading before.
TEST_F(CatalogueWindow, TheFileIsReadAgainOnlyWhenItChanged) {
    const QString path = writeCatalogue("once.lst", "[A]\nOne 1h00m00.0s 1d00'00.0\"\n");
    activateWith(path);
    const catalogue::CataloguePtr first = window.loadedCatalogue();
    ASSERT_TRUE(first);
    window.FormActivate();
    settle();
    EXPECT_EQ(window.loadedCatalogue(), first);

    // The same size, another time of change.
    ASSERT_TRUE(mrtest::writeFile(path, "[B]\nTwo 1h00m00.0s 1d00'00.0\"\n"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(
        file.setFileTime(first->fileModified.addSecs(-60), QFileDevice::FileModificationTime));
    file.close();
    window.FormActivate();
    settle();
    EXPECT_NE(window.loadedCatalogue(), first);
    EXPECT_EQ(sections(), QStringList({"B"}));
    EXPECT_EQ(shownNames(), QStringList({"Two"}));

    // Another size.
    const catalogue::CataloguePtr second = window.loadedCatalogue();
    ASSERT_TRUE(mrtest::writeFile(path, "[B]\nTwo 1h00m00.0s 1d00'00.0\"\nThree 1h 1d\n"));
    window.FormActivate();
    settle();
    EXPECT_NE(window.loadedCatalogue(), second);
    EXPECT_EQ(shownNames(), QStringList({"Two", "Three"}));
    EXPECT_TRUE(errors.isEmpty());
}

} // namespace
