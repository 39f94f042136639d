// The preselect list and its add dialog: GoTo and Next (also by message 1034) with their wrap,
// planets sent with the position of the moment, moves and delete at the ends, the add dialog's
// checks and colours, manual add and edit, the planetarium's candidate (message 1035), adding
// from the catalogue, and Save / Load of preselect files.
#include "preselect_fixture.h"

using namespace preselect_test;

TEST_F(PreselectWindow, GoToAndNextWalkTheListAndWrapAround) {
    // Without a site nothing is judged up or down: the advance walks the list as it stands.
    params::SET_PARAM("Lat", "");
    // An empty list sends nothing, whatever asks.
    window.B_Left()->click();
    window.B_Right()->click();
    window.ONNEXT();
    EXPECT_EQ(sent(), QStringList());

    fill(kABC);
    EXPECT_EQ(selected(), -1);
    const struct {
        const char *what;
        int before; // selection before; -2 keeps the current one
        int after;
        const char *name;
    } steps[] = {
        {"GoTo without a selection", -1, 0, "A"},
        {"Next", -2, 1, "B"},
        {"Next", -2, 2, "C"},
        {"Next on the last", -2, 0, "A"},
        {"GoTo", 2, 2, "C"},
        {"Next without a selection", -1, 0, "A"},
        {"advance", -2, 1, "B"},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.what);
        if (s.before != -2)
            select(s.before);
        const QString what = QString::fromLatin1(s.what);
        if (what.startsWith("GoTo"))
            window.B_Left()->click();
        else if (what.startsWith("Next"))
            window.B_Right()->click();
        else
            window.ONNEXT(); // the main window's advance after a lock
        EXPECT_EQ(sent(), QStringList({QString::fromLatin1(s.name)}));
        EXPECT_EQ(selected(), s.after);
    }

    // What goes out: the name without blanks around it, the converted position, from the list.
    window.append({"  M 31  ", "  0h42m44.3s", "    41d16'09.0\""});
    select(3);
    window.B_Left()->click();
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(main.points.size(), 1);
    EXPECT_EQ(main.points[0].NAME, "M 31");
    EXPECT_DOUBLE_EQ(main.points[0].RA, convert::HOURTOREAL("0h42m44.3s"));
    EXPECT_DOUBLE_EQ(main.points[0].DE, convert::DEGTOREAL("41d16'09.0\""));
    EXPECT_EQ(main.points[0].SRC, signals_::SRCPRE);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(PreselectWindow, PlanetsGoWithThePositionOfTheMomentAndEmptyTextsAreReported) {
    fill({{" mars ", "1h00m00.0s", "1d00'00.0\""}, {"Vega", "", ""}});
    window.B_Left()->click();
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(main.points.size(), 1);
    const planets::Tp_row mars = planets::PLANET_LIST()[3];
    ASSERT_EQ(mars[0], "Mars");
    // Mars moves far less than a minute of arc in the minute the two may lie apart.
    EXPECT_NEAR(main.points[0].RA, convert::HOURTOREAL(mars[1]), 60);
    EXPECT_NEAR(main.points[0].DE, convert::DEGTOREAL(mars[2]), 60);
    main.points.clear();

    // One word: no position to send; the conversion error reaches the error report.
    window.B_Right()->click();
    EXPECT_EQ(sent(), QStringList());
    EXPECT_EQ(errors.size(), 1);
}

TEST_F(PreselectWindow, MovesAndDeleteKeepTheEndsAndTheSelection) {
    const struct {
        int row;
        const char *action;
        QStringList order;
        int after;
    } cases[] = {
        {0, "UpMove1", {"A", "B", "C"}, 0},   {2, "DownMove1", {"A", "B", "C"}, 2},
        {-1, "UpMove1", {"A", "B", "C"}, -1}, {-1, "DownMove1", {"A", "B", "C"}, -1},
        {1, "UpMove1", {"B", "A", "C"}, 0},   {1, "DownMove1", {"A", "C", "B"}, 2},
        {0, "DownMove1", {"B", "A", "C"}, 1}, {2, "UpMove1", {"A", "C", "B"}, 1},
        {-1, "Delete1", {"A", "B", "C"}, -1}, {1, "Delete1", {"A", "C"}, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + " " + c.action);
        TF_preselect fresh(&catalogueWindow, &addDialog);
        for (const TEntry &e : kABC)
            fresh.append(e);
        if (c.row >= 0)
            fresh.ListBox1()->setCurrentRow(c.row);
        fresh.menuItem(QString::fromLatin1(c.action))->trigger();
        QStringList order;
        for (const TEntry &e : fresh.entries())
            order << e.NAME;
        EXPECT_EQ(order, c.order);
        EXPECT_EQ(list::selectedRow(fresh.ListBox1()), c.after);
        ASSERT_EQ(fresh.ListBox1()->count(), c.order.size());
        EXPECT_EQ(fresh.ListBox1()->item(0)->text().section(QStringLiteral("  "), 0, 0),
                  c.order.front());
    }
}

TEST_F(PreselectWindow, AddDialogTakesOnlyWhatCanBeSentAndSaysWhyItRefuses) {
    const QColor red = colors::color(colors::CL_RED);
    const QColor normal = colors::color(colors::CL_WINDOW);
    const auto colour = [](const QLineEdit *box) { return box->palette().color(QPalette::Base); };
    // kept: the texts taken (as typed when in the console's forms, else converted to them);
    // refused: the reason shown in the dialog; redBoxes: which of name, RA and Dec turn red.
    const struct {
        const char *name, *ra, *dec;
        const char *keptRa, *keptDec, *refused, *redBoxes;
    } cases[] = {
        {"M 31", "0h42m44.3s", "41d16'09.0\"", "0h42m44.3s", "41d16'09.0\"", nullptr, "---"},
        {"M 31", "23h59m59.9s", "-89d59'59.9\"", "23h59m59.9s", "-89d59'59.9\"", nullptr, "---"},
        {"M 42", "5 35 17", "-5:23:28", "5h35m17.0s", "-5d23'28.0\"", nullptr, "---"},
        {"M 42", "23h59m59.9999s", "+5.5", "0h00m00.0s", "5d30'00.0\"", nullptr, "---"},
        {"M 42", "24h", "+5.5", nullptr, nullptr, "RA \"24h\" cannot be read as a position", "-x-"},
        {"", "0h42m44.3s", "41d16'09.0\"", nullptr, nullptr, "Name is empty", "x--"},
        {" ", "0h42m44.3s", "41d16'09.0\"", nullptr, nullptr, "Name is empty", "x--"},
        {"M 31", "abc", "41d16'09.0\"", nullptr, nullptr, "RA \"abc\" cannot be read as a position",
         "-x-"},
        {"M 31", "0h42m44.3s", "", nullptr, nullptr, "Dec is empty", "--x"},
        {"M 31", "0h42m44.3s", "91d00'00.0\"", nullptr, nullptr,
         "Dec \"91d00'00.0\"\" lies beyond \u00b190\u00b0", "--x"},
        {"M 31", "0h42m44.3s", "52d-4'54.0\"", nullptr, nullptr,
         "Dec \"52d-4'54.0\"\" cannot be read as a position", "--x"},
        // Everything at once, as a fresh dialog confirmed at once: every reason, every box red.
        {"", "", "", nullptr, nullptr, "Name is empty\nRA is empty\nDec is empty", "xxx"},
    };
    // The captions name the fields, as the shipped English file gives them.
    language::OBJECT_LIST =
        language::READ_LANGUAGE(QStringLiteral(MR_SOURCE_DIR "/data/mountrix_remote.lng"));
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.name) + "|" + c.ra + "|" + c.dec);
        addDialog.setResult(0);
        addDialog.show();
        addDialog.Object_Name()->setText(QString::fromUtf8(c.name));
        addDialog.Object_RA()->setText(QString::fromUtf8(c.ra));
        addDialog.Object_Decl()->setText(QString::fromUtf8(c.dec));
        addDialog.Button1()->click();
        QString red3;
        for (const QLineEdit *box :
             {addDialog.Object_Name(), addDialog.Object_RA(), addDialog.Object_Decl()})
            red3 += colour(box) == red ? u'x' : colour(box) == normal ? u'-' : u'?';
        EXPECT_EQ(red3, QString::fromLatin1(c.redBoxes));
        EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
        if (c.refused) {
            EXPECT_NE(addDialog.result(), QDialog::Accepted);
            EXPECT_TRUE(addDialog.isVisible());
            EXPECT_EQ(addDialog.lWhy()->text(), QString::fromUtf8(c.refused));
            // Every reason in view: the dialog grows to hold them.
            const QLabel *why = addDialog.lWhy();
            EXPECT_LE(why->heightForWidth(why->width()), why->height());
            EXPECT_LE(why->geometry().bottom(), addDialog.height());
            continue;
        }
        EXPECT_EQ(addDialog.result(), QDialog::Accepted);
        EXPECT_FALSE(addDialog.isVisible());
        EXPECT_EQ(addDialog.Object_RA()->text(), QString::fromUtf8(c.keptRa));
        EXPECT_EQ(addDialog.Object_Decl()->text(), QString::fromUtf8(c.keptDec));
    }
    // The boxes are red while their texts cannot be read; typing a name takes the red away.
    addDialog.show();
    addDialog.Object_Name()->clear();
    addDialog.Button1()->click();
    EXPECT_EQ(colour(addDialog.Object_Name()), red);
    addDialog.Object_Name()->setText("M");
    EXPECT_EQ(colour(addDialog.Object_Name()), normal);
    addDialog.Object_RA()->setText("5h35m");
    addDialog.Object_Decl()->setText("95");
    EXPECT_EQ(colour(addDialog.Object_RA()), normal);
    EXPECT_EQ(colour(addDialog.Object_Decl()), red);
    addDialog.Button2()->click();
    EXPECT_EQ(addDialog.result(), QDialog::Rejected);
    EXPECT_FALSE(addDialog.isVisible());
    // Shown again: the last reason is gone, the boxes coloured for what they hold.
    addDialog.show();
    EXPECT_EQ(addDialog.lWhy()->text(), QString());
    EXPECT_EQ(colour(addDialog.Object_Decl()), red);
    addDialog.Button2()->click();
    language::OBJECT_LIST.clear();
}

// A fresh dialog shows no text but its hints, and the hints and reasons come from the language
// file: German here.
TEST_F(PreselectWindow, AddDialogOpensEmptyWithHintsAndRefusesInTheLanguageOfTheFile) {
    language::OBJECT_LIST =
        language::READ_LANGUAGE(QStringLiteral(MR_SOURCE_DIR "/data/mountrix_remote.de.lng"));
    addDialog.show();
    QStringList texts, hints;
    for (const QLineEdit *box :
         {addDialog.Object_Name(), addDialog.Object_RA(), addDialog.Object_Decl()}) {
        texts << box->text();
        hints << box->placeholderText();
    }
    EXPECT_EQ(texts, QStringList({"", "", ""}));
    EXPECT_EQ(hints, QStringList({"z. B. M 42", "5h35m17s", "-5d23'28\""}));
    addDialog.Object_Name()->setText("M 31");
    addDialog.Object_RA()->setText("abc");
    addDialog.Button1()->click();
    EXPECT_TRUE(addDialog.isVisible());
    EXPECT_EQ(addDialog.lWhy()->text(),
              QString::fromUtf8("RA \u201eabc\u201c ist keine lesbare Position\nDekl. ist leer"));
    addDialog.Button2()->click();
    language::OBJECT_LIST.clear();
}

TEST_F(PreselectWindow, ManualAddAppendsAsTypedAndADoubleClickEditsTheSelectedEntry) {
    fill({kABC[0]});
    answerAddDialog("M 42", " 5h35m17.3s", "-5d23'28.0\"", nullptr);
    window.menuItem("ManualAdd1")->trigger();
    EXPECT_EQ(window.entries().back(), (TEntry{"M 42", " 5h35m17.3s", "-5d23'28.0\""}));
    answerAddDialog(nullptr, nullptr, nullptr, nullptr);
    window.menuItem("ManualAdd1")->trigger();
    EXPECT_EQ(window.entries().size(), 2);

    // The edit starts from the entry's texts without blanks around them.
    window.append({"  M 31 ", "  0h42m44.3s", "    41d16'09.0\""});
    select(2);
    QStringList shown;
    answerAddDialog("Andromeda", "0h42m44.3s", "41d16'09.0\"", &shown);
    window.ListBox1DblClick();
    EXPECT_EQ(shown, QStringList({"M 31", "0h42m44.3s", "41d16'09.0\""}));
    EXPECT_EQ(window.entries()[2], (TEntry{"Andromeda", "0h42m44.3s", "41d16'09.0\""}));
    EXPECT_EQ(selected(), 2);
    EXPECT_TRUE(window.ListBox1()->item(2)->text().simplified().startsWith(
        "Andromeda 0h42m44.3s 41d16'09.0\""));
    // Cancelled: unchanged.
    answerAddDialog(nullptr, nullptr, nullptr, nullptr);
    window.ListBox1DblClick();
    EXPECT_EQ(window.entries()[2].NAME, "Andromeda");
}

TEST_F(PreselectWindow, APlanetariumGoToWhileVisibleOpensTheAddDialog) {
    // As the main window's pointForPreselect signal delivers it, queued.
    const auto post = [this](signals_::TSRC src, double ra = 12 * 54000.0) {
        signals_::Tpoint_data point;
        point.RA = ra;
        point.DE = -5.5 * 3600;
        point.SRC = src;
        QMetaObject::invokeMethod(
            &window, [this, point] { window.ONPOINT(point); }, Qt::QueuedConnection);
    };
    // Hidden, or not from the planetarium: ignored.
    post(signals_::SRCTCP);
    QCoreApplication::sendPostedEvents();
    window.show();
    post(signals_::SRCMAIN);
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(window.entries().isEmpty());

    QStringList shown;
    answerAddDialog(nullptr, nullptr, nullptr, &shown);
    post(signals_::SRCTCP);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.isEmpty(); }));
    // Name empty, Dec without the blanks of its text form.
    EXPECT_EQ(shown, QStringList({"", "12h00m00.0s", "-5d30'00.0\""}));
    EXPECT_TRUE(window.entries().isEmpty());

    // A second go-to while the dialog is open leaves the dialog's texts alone.
    QString raWhileOpen;
    mrtest::onModal<TF_presel_add>([&](TF_presel_add *dialog) {
        dialog->Object_Name()->setText("Candidate");
        post(signals_::SRCTCP, 6 * 54000.0);
        QCoreApplication::sendPostedEvents();
        raWhileOpen = dialog->Object_RA()->text();
        dialog->Button1()->click();
    });
    post(signals_::SRCTCP);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.entries().size() == 1; }));
    EXPECT_EQ(raWhileOpen, "12h00m00.0s");
    EXPECT_EQ(window.entries()[0], (TEntry{"Candidate", "12h00m00.0s", "-5d30'00.0\""}));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(window.entries().size(), 1);
    window.menuItem("Exit1")->trigger();
    EXPECT_FALSE(window.isVisible());
}

TEST_F(PreselectWindow, AddTakesTheObjectChosenInTheCatalogue) {
    ASSERT_TRUE(mrtest::writeFile(system_init::DOCPATH + "test.lst",
                                  "[Messier]\r\nM_42 5h35m17.3s -5d23'28.0\"\r\n"));
    params::SET_PARAM("Object_File", system_init::DOCPATH + "test.lst");
    const auto choose = [](bool confirm) {
        mrtest::onModal<TF_list>([confirm](TF_list *catalogue) {
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return catalogue->ListBox1()->model()->rowCount() == 1; }));
            catalogue->ListBox1()->selectRow(0);
            (confirm ? catalogue->Button1() : catalogue->Button2())->click();
        });
    };
    choose(false);
    window.menuItem("Add1")->trigger();
    EXPECT_TRUE(window.entries().isEmpty());

    choose(true);
    window.menuItem("Add1")->trigger();
    ASSERT_EQ(window.entries().size(), 1);
    EXPECT_EQ(window.entries()[0],
              (TEntry{QString("M 42").leftJustified(50),
                      convert::REALTOHOUR(convert::HOURTOREAL("5h35m17.3s")),
                      convert::REALTODEG(convert::DEGTOREAL("-5d23'28.0\""))}));
}

TEST_F(PreselectWindow, SaveAndLoadPreselectFiles) {
    const QString docs = system_init::DOCPATH;
    fill({{"M 31", "  0h42m44.3s", "    41d16'09.0\""}, {"my_star", "", ""}, {"", "", ""}});

    // Save writes every entry; the default extension is added.
    mrtest::answerFileDialog(docs + "night");
    window.menuItem("Save1")->trigger();
    EXPECT_EQ(mrtest::readFile(docs + "night.psl"),
              "M_31 0h42m44.3s       41d16'09.0\"\r\nmy_star \r\n \r\n");
    EXPECT_EQ(window.listFile(), "");

    // Cancelled Load: nothing changes.
    mrtest::answerFileDialog(QString());
    EXPECT_FALSE(window.SELECT_FILE());

    // Load replaces the entries, without selection, and is remembered for Save.
    select(1);
    mrtest::answerFileDialog(docs + "night.psl");
    EXPECT_TRUE(window.SELECT_FILE());
    EXPECT_EQ(window.listFile(), docs + "night.psl");
    EXPECT_EQ(
        window.entries(),
        (TEntries{{"M 31", "0h42m44.3s", "41d16'09.0\""}, {"my star", "", ""}, {"", "", ""}}));
    EXPECT_TRUE(window.ListBox1()->item(2)->text().trimmed().isEmpty());
    EXPECT_EQ(selected(), -1);

    // A name that does not exist: created empty, the entries stay.
    mrtest::answerFileDialog(docs + "new.psl");
    window.menuItem("Load1")->trigger();
    EXPECT_TRUE(QFileInfo(docs + "new.psl").isFile());
    EXPECT_EQ(mrtest::readFile(docs + "new.psl"), "");
    EXPECT_EQ(window.entries().size(), 3);
    EXPECT_EQ(window.listFile(), docs + "new.psl");

    // Save proposes the last loaded name.
    QString proposed;
    mrtest::onModal<QFileDialog>([&](QFileDialog *dialog) {
        proposed = dialog->findChild<QLineEdit *>("fileNameEdit")->text();
        dialog->reject();
    });
    window.menuItem("Save1")->trigger();
    EXPECT_EQ(proposed, "new.psl");
    EXPECT_EQ(mrtest::readFile(docs + "new.psl"), "");
    EXPECT_TRUE(errors.isEmpty());
}
