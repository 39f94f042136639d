// The sky files that the user names or replaces (catalogues, observing lists, the elements
// file) are read only when they are regular files of at most their size limit: a FIFO would
// block the console, a device such as /dev/zero would fill its memory. The error names the
// file and why, and the file is left as it was.
#include "sky/catalogue.h"
#include "sky/planets.h"
#include "sky/preselect_list.h"

#include "qstring_print.h"
#include "test_env.h"

#include <QDir>
#include <gtest/gtest.h>

#include <exception>
#include <functional>

namespace {

// The text of what READ throws for FILE; empty when it throws nothing.
QString errorOf(const std::function<void(const QString &)> &read, const QString &file) {
    try {
        read(file);
    } catch (const std::exception &error) {
        return QString::fromLocal8Bit(error.what());
    }
    return QString();
}

TEST(SkyFileLimits, OversizedAndIrregularFilesAreNamedAndLeftAlone) {
    const QString dir = mrtest::freshDir("sky-limits");
    const QString fifo = dir + "/fifo";
    ASSERT_TRUE(mrtest::makeFifo(fifo));
    struct Reader {
        const char *name;
        std::function<void(const QString &)> read;
        qint64 limit;
        QString message; // %1 the file, %2 why
    };
    const Reader readers[] = {
        {"catalogue", [](const QString &f) { catalogue::readCatalogue(f); },
         catalogue::MAX_FILE_BYTES, "Cannot read the file \"%1\": it %2"},
        {"observing list", [](const QString &f) { preselect_list::readPreselect(f); },
         preselect_list::MAX_FILE_BYTES, "Cannot read the file \"%1\": it %2"},
        {"elements",
         [](const QString &f) {
             planets::T_ELEMENT elements;
             planets::GET_ELEMENTS(f, QStringLiteral("Mars"), elements);
         },
         planets::MAX_FILE_BYTES, "File not open: the elements file %1 %2"},
    };
    for (const Reader &reader : readers) {
        SCOPED_TRACE(reader.name);
        const QString over = dir + "/" + reader.name;
        ASSERT_TRUE(mrtest::makeSparseFile(over, reader.limit + 1));
        const QString tooLarge =
            reader.limit % (1 << 20) == 0
                ? QStringLiteral("is larger than %1 MB").arg(reader.limit >> 20)
                : QStringLiteral("is larger than %1 kB").arg(reader.limit >> 10);
        const struct {
            QString file, why;
        } cases[] = {{over, tooLarge},
                     {fifo, "is not a regular file"},
                     {"/dev/zero", "is not a regular file"}};
        for (const auto &c : cases) {
            SCOPED_TRACE(c.file.toStdString());
            const QString before = mrtest::fileStamp(c.file);
            EXPECT_EQ(errorOf(reader.read, c.file),
                      QString(reader.message).arg(QDir::toNativeSeparators(c.file), c.why));
            EXPECT_EQ(mrtest::fileStamp(c.file), before);
        }
    }
}

} // namespace
