// The search over the shipped catalogue, as the operator types into the catalogue window:
// written names with blanks, underscores or none, and common names.
#include "sky/catalogue.h"

#include "qstring_print.h"

#include <gtest/gtest.h>

namespace {

// The expected figures come from an independent reader of data/objects.lst, a Python script:
// headers and blank lines skipped, words split at blanks and tabs, the name is the first of two
// or more words ("_" made a blank), the common name the words after the third; a key is a text
// with blanks, tabs and "_" removed, lowered. It counts the objects whose name key contains the
// text's key or, failing that, whose common name key does, and takes the first hit from the
// equal names, else the prefixes, else the other name hits, else the common names, in file order.
TEST(CatalogueSearch, ShippedCatalogueFirstHitAndCount) {
    catalogue::TObject_list objects =
        catalogue::readCatalogue(QStringLiteral(MR_SOURCE_DIR "/data/objects.lst"));
    ASSERT_EQ(objects.size(), 13419);
    const struct {
        const char *text, *first;
        qsizetype count;
    } cases[] = {
        // M42 itself, then NGC 1976 by its common name "M42 Great Orion Nebula".
        {"m 42", "M42", 2},
        {"M42", "M42", 2},
        {"m_42", "M42", 2},
        // NGC 224, then the nine NGC 2240 to NGC 2249 that start with it.
        {"ngc224", "NGC 224", 10},
        {"NGC 224", "NGC 224", 10},
        // Only inside names: NGC 224 comes first by file order, not by being equal.
        {"224", "NGC 224", 32},
        {"ngc 1", "NGC 1", 1121},
        // Common names only.
        {"orion", "M42", 2},
        {"ORION nebula", "M42", 2},
        {"great orion", "NGC 1976", 1},
        {"andromeda", "M31", 2},
        // M3 and the ten M30 to M39 by name, then eleven NGC objects whose common name starts
        // with their Messier number.
        {"m3", "M3", 22},
        {"", nullptr, 0},
        {" _ ", nullptr, 0},
        {"zzqx", nullptr, 0},
        {"computed", nullptr, 0}, // the planets placeholder line has no name
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        catalogue::TObject_list found = catalogue::search(objects, QString::fromUtf8(c.text));
        EXPECT_EQ(found.size(), c.count);
        if (c.first && !found.isEmpty()) {
            EXPECT_EQ(found.first().NAME, QString::fromUtf8(c.first));
        }
    }
}

} // namespace
