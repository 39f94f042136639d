// The language file: its grammar and lookups, the split of list entries, the choice of the file
// for the user's language, and the shipped English and German files.
#include "frame/language.h"
#include "frame/system_init.h"
#include "qstring_print.h"
#include "test_env.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <utility>

using namespace language;

namespace {

class LanguageFile : public ::testing::Test {
protected:
    void TearDown() override {
        OBJECT_LIST.clear();
        LOADED_FILE.clear();
    }

    // Loads TEXT, written as a file, as the table in use.
    void load(const QByteArray &text) {
        const QString path = mrtest::freshDir("lng") + "/test.lng";
        ASSERT_TRUE(mrtest::writeFile(path, text));
        OBJECT_LIST = READ_LANGUAGE(path);
    }
};

TEST_F(LanguageFile, GrammarAndLookups) {
    load("\xEF\xBB\xBF"
         "[main_view]\r\n"
         "l_status=Zustand\r\n"
         "B_GoTo = Anfahren\r\n"
         "Formula=a=b+c\r\n"
         "Empty=\r\n"
         "%buttons\r\n"
         "Twice=first\r\n"
         "\r\n"
         "Twice=second\r\n"
         "a line without an equals sign\n"
         "[F_Manual]\n"
         "Button1=Auf\n"
         "[no closing bracket\n"
         "Orphan=in the empty section\n"
         "[]\n"
         "Button1=also the empty section\n"
         "[planets]stray text\n"
         "planets=Sonne;Merkur\n");
    const struct {
        const char *form, *name, *expected;
    } cases[] = {
        // Sections and names match without regard to case; a byte-order mark is no part of the
        // first section line.
        {"Main_View", "L_Status", "Zustand"},
        {"MAIN_VIEW", "l_STATUS", "Zustand"},
        // Blanks around "=" belong to the name and the caption: no match for the plain name.
        {"Main_View", "B_GoTo", "(none)"},
        {"Main_View", "B_GoTo ", " Anfahren"},
        // Everything after the first "=" is the caption; an empty caption is a caption.
        {"Main_View", "Formula", "a=b+c"},
        {"Main_View", "Empty", ""},
        // The later entry wins, across "%" and empty lines.
        {"Main_View", "Twice", "second"},
        // A line without "=" is an entry with an empty name.
        {"Main_View", "", "a line without an equals sign"},
        {"F_Manual", "Button1", "Auf"},
        {"Main_View", "Button1", "(none)"},
        // "[" without "]", and "[]", start the empty section.
        {"", "Orphan", "in the empty section"},
        {"", "Button1", "also the empty section"},
        {"no closing bracket", "Orphan", "(none)"},
        // Text after "]" is ignored.
        {"PLANETS", "planets", "Sonne;Merkur"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GETCAPTION(c.form, c.name, "(none)"), QString::fromUtf8(c.expected))
            << c.form << "/" << c.name;

    // Type lines are no entries; the entries after one carry its text.
    int twice = 0;
    for (const TObject_r &entry : OBJECT_LIST) {
        if (entry.NAME == "TWICE") {
            ++twice;
            EXPECT_EQ(entry.TYP, "BUTTONS");
            EXPECT_EQ(entry.FORM, "MAIN_VIEW");
        }
        EXPECT_FALSE(entry.CAPTION.startsWith('%'));
    }
    EXPECT_EQ(twice, 2);

    QString text = "kept";
    SETSTRING("Main_View", "No_such_entry", text);
    EXPECT_EQ(text, "kept");
    SETSTRING("main_view", "empty", text);
    EXPECT_EQ(text, "");
}

TEST_F(LanguageFile, MissingFileGivesAnEmptyTable) {
    EXPECT_TRUE(READ_LANGUAGE(mrtest::homeDir() + "/no/such.lng").empty());
    load("");
    EXPECT_TRUE(OBJECT_LIST.empty());
    EXPECT_EQ(GETCAPTION("Main_View", "L_Status", "Status"), "Status");
}

// A language file is read up to its limit and only when it is a regular file: a FIFO would
// block the start, a device such as /dev/zero would fill the memory. What is not read is named,
// and the file is left as it was.
TEST_F(LanguageFile, OnlyRegularFilesUpToTheLimitAreReadAndTheOthersNamed) {
    const QString dir = mrtest::freshDir("lng-limit");
    const QString largest = dir + "/largest.lng";
    ASSERT_TRUE(mrtest::writeFile(largest, "[Main_View]\nL_Status=Zustand\n"));
    ASSERT_TRUE(QFile(largest).resize(MAX_FILE_BYTES));
    EXPECT_EQ(INIT(largest), QString());
    EXPECT_EQ(GETCAPTION("Main_View", "L_Status", "Status"), "Zustand");
    EXPECT_EQ(LOADED_FILE, largest);

    const QString over = dir + "/over.lng";
    ASSERT_TRUE(mrtest::writeFile(over, "[Main_View]\nL_Status=Zustand\n"));
    ASSERT_TRUE(QFile(over).resize(MAX_FILE_BYTES + 1));
    const QString fifo = dir + "/fifo.lng";
    ASSERT_TRUE(mrtest::makeFifo(fifo));
    const struct {
        QString file, why;
    } cases[] = {{over, "is larger than 1 MB"},
                 {fifo, "is not a regular file"},
                 {"/dev/zero", "is not a regular file"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const QString before = mrtest::fileStamp(c.file);
        EXPECT_EQ(INIT(c.file), "The language file " + c.file + " " + c.why +
                                    ": the windows keep their built-in texts.");
        EXPECT_TRUE(OBJECT_LIST.empty());
        EXPECT_EQ(LOADED_FILE, QString());
        EXPECT_EQ(mrtest::fileStamp(c.file), before);
    }
    // A missing file is passed over without a word, as it always was.
    EXPECT_EQ(INIT(dir + "/missing.lng"), QString());
}

// The file the parameter Language names "does not exist" only when nothing is there: a FIFO is
// named as no regular file, and is neither opened nor taken for missing.
TEST_F(LanguageFile, AChosenFileThatIsThereButUnfitIsNamedForWhatItIs) {
    const QString dir = mrtest::freshDir("lng-chosen");
    const QString fifo = dir + "/fifo.lng";
    ASSERT_TRUE(mrtest::makeFifo(fifo));
    EXPECT_EQ(initChosen(fifo, "mountrix_remote.lng"),
              "The language file " + fifo +
                  " is not a regular file: the windows keep their built-in texts.");
    EXPECT_EQ(LOADED_FILE, QString());
    const QString missing = initChosen(dir + "/none.lng", "no-such-default.lng");
    EXPECT_TRUE(missing.contains(dir + "/none.lng (parameter Language) does not exist"))
        << missing.toStdString();
}

TEST(SplitStr, PiecesFillTheArrayFromTheStart) {
    const QString longPiece(300, 'x');
    const struct {
        QString line;
        std::array<const char *, 5> expected;
    } cases[] = {
        {"A;B;;D", {"A", "B", "", "D", "old4"}},
        {"A;B;", {"A", "B", "old2", "old3", "old4"}}, // no empty last piece
        {"A", {"A", "old1", "old2", "old3", "old4"}},
        {"", {"old0", "old1", "old2", "old3", "old4"}},
        {";", {"", "old1", "old2", "old3", "old4"}},
        {"1;2;3;4;5;6;7", {"1", "2", "3", "4", "5"}}, // pieces beyond the array are ignored
    };
    for (const auto &c : cases) {
        std::array<QString, 5> ar = {"old0", "old1", "old2", "old3", "old4"};
        SPLITSTR(ar, c.line);
        for (size_t k = 0; k < ar.size(); ++k)
            EXPECT_EQ(ar[k], QString::fromUtf8(c.expected[k])) << c.line.toStdString() << " " << k;
    }
    // A long list loses nothing: every piece counts, however far after the first ";".
    std::array<QString, 3> ar;
    SPLITSTR(ar, "a;" + longPiece + ";c");
    EXPECT_EQ(ar[1], longPiece);
    EXPECT_EQ(ar[2], "c");
}

TEST(LanguageChoice, FileForTheUsersLanguage) {
    const QString dir = mrtest::freshDir("choice");
    for (const char *name :
         {"/mountrix_remote.lng", "/mountrix_remote.de.lng", "/mountrix_remote.pt_BR.lng"})
        ASSERT_TRUE(mrtest::writeFile(dir + name, "[x]\n"));
    const QString base = dir + "/mountrix_remote.lng";
    const std::pair<QStringList, const char *> cases[] = {
        {{"de_DE.UTF-8"}, "mountrix_remote.de.lng"},
        {{"de"}, "mountrix_remote.de.lng"},
        {{"de-AT"}, "mountrix_remote.de.lng"},
        {{"de_CH.UTF-8@euro"}, "mountrix_remote.de.lng"},
        {{"pt_BR.UTF-8"}, "mountrix_remote.pt_BR.lng"},
        {{"pt_PT.UTF-8"}, "mountrix_remote.lng"},
        {{"fr", "de_DE.UTF-8"}, "mountrix_remote.de.lng"}, // the next language with a file
        {{"en_GB.UTF-8", "de"}, "mountrix_remote.lng"},    // English is the base file
        {{"C.UTF-8"}, "mountrix_remote.lng"},
        {{"POSIX", "de"}, "mountrix_remote.de.lng"},
        {{}, "mountrix_remote.lng"},
    };
    for (const auto &[languages, expected] : cases)
        EXPECT_EQ(localFileName(base, languages), dir + "/" + expected)
            << languages.join(",").toStdString();
}

TEST(LanguageChoice, UserLanguagesFromTheEnvironment) {
    mrtest::ScopedEnv language("LANGUAGE", QByteArray("fr:de_AT"));
    mrtest::ScopedEnv all("LC_ALL", std::nullopt);
    mrtest::ScopedEnv messages("LC_MESSAGES", QByteArray("it_IT.UTF-8"));
    mrtest::ScopedEnv lang("LANG", QByteArray("de_DE.UTF-8"));
    EXPECT_EQ(userLanguages(), QStringList({"fr", "de_AT", "it_IT.UTF-8"}));
    mrtest::ScopedEnv noList("LANGUAGE", std::nullopt);
    mrtest::ScopedEnv noMessages("LC_MESSAGES", std::nullopt);
    EXPECT_EQ(userLanguages(), QStringList({"de_DE.UTF-8"}));
}

// The shipped files: both read, and the German one has an entry for every English one (and no
// other), with as many pieces in each list and the same places for the values filled in.
TEST(ShippedLanguageFiles, GermanCoversEveryEnglishEntry) {
    const auto table = [](const char *name) {
        std::map<std::pair<QString, QString>, QString> entries;
        for (const TObject_r &e : READ_LANGUAGE(system_init::EXTEND_PATH(name)))
            entries[{e.FORM, e.NAME}] = e.CAPTION;
        return entries;
    };
    const auto english = table("mountrix_remote.lng");
    const auto german = table("mountrix_remote.de.lng");
    ASSERT_GT(english.size(), 80u);
    // The numbered places (%1, %2...) a text is filled in, with how often each occurs.
    const auto places = [](const QString &text) {
        static const QRegularExpression place(QStringLiteral("%[1-9]"));
        QStringList found;
        for (auto it = place.globalMatch(text); it.hasNext();)
            found << it.next().captured();
        found.sort();
        return found;
    };
    for (const auto &[key, caption] : english) {
        ASSERT_TRUE(german.count(key))
            << key.first.toStdString() << "/" << key.second.toStdString();
        EXPECT_EQ(german.at(key).count(';'), caption.count(';')) << key.second.toStdString();
        EXPECT_EQ(places(german.at(key)), places(caption)) << key.second.toStdString();
        EXPECT_FALSE(caption.isEmpty()) << key.second.toStdString();
    }
    EXPECT_EQ(german.size(), english.size());
    EXPECT_EQ(english.at({"MAIN_VIEW", "CONTROL_STATUS"}).count(';'), 10);
    EXPECT_EQ(german.at({"PLANETS", "PLANETS"}),
              "Sonne;Merkur;Venus;Mars;Jupiter;Saturn;Uranus;Neptun;Pluto");
    EXPECT_EQ(german.at({"MAIN_VIEW", "B_TRACK"}), "Nachführen"); // read as UTF-8
}

// The desktop entry names and describes the console in German as well: every text the desktop
// shows has a German form, and it is not the English one where the words are the program's.
TEST(ShippedLanguageFiles, DesktopEntryHasGermanTexts) {
    QFile file(MR_SOURCE_DIR "/packaging/org.mountrix.Remote.desktop");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    std::map<QString, QString> entry;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n'))
        if (const qsizetype at = line.indexOf(u'='); at > 0)
            entry[line.left(at)] = line.mid(at + 1);
    for (const char *key : {"Name", "GenericName", "Comment", "Keywords"}) {
        SCOPED_TRACE(key);
        const QString german = QString(key) + "[de]";
        ASSERT_TRUE(entry.count(key));
        ASSERT_TRUE(entry.count(german));
        EXPECT_FALSE(entry.at(german).isEmpty());
        if (QString(key) != "Name") { // the program's name is the same in both
            EXPECT_NE(entry.at(german), entry.at(key));
        }
    }
}

} // namespace
