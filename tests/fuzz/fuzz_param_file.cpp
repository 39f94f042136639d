// The parameter file: read as at every start (LOAD_PARAM), written whole (SAVE_PARAM), read
// again. Properties: reading sets values only, never adds or changes records otherwise (a file
// that is no text is put aside and the defaults are written in its place); the save keeps the
// file it replaces as the backup, byte for byte; the written file consists of section headers
// and "name = value" lines ended by CR LF; what the console wrote reads back to the same
// values, within the format's limits (a value keeps its first 127 characters, a line break
// inside it becomes a blank); and a second round of writing and reading changes nothing.
//
// Input: the parameter file.
#include "frame/params.h"
#include "frame/safe_file.h"
#include "frame/system_init.h"
#include "fuzz_support.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QTemporaryDir>

#include <memory>

using params::PARAM_LIST;
using params::PARAM_LIST_T;

namespace {

// Characters of a value that a written file gives back.
constexpr int VALUE_KEPT = 127;

// A writer without the sync to the disk, which would only make every round slow.
class TQuickWriter : public safe_file::FileWriter {
protected:
    bool writeAll(QFileDevice &file, const QByteArray &data, QString *error) const override {
        if (file.write(data) != data.size() || !file.flush()) {
            *error = file.errorString();
            return false;
        }
        return true;
    }
};

QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

PARAM_LIST_T load() {
    params::clearParams();
    params::INIT_PARAM();
    const PARAM_LIST_T defaults = PARAM_LIST;
    params::LOAD_PARAM(system_init::CONFIGPATH + system_init::CONFIGFILE, QString());
    FUZZ_CHECK(PARAM_LIST.size() == defaults.size() && params::PARAM_LEN == int(defaults.size()));
    for (std::size_t i = 0; i < defaults.size(); ++i) {
        const params::param_t &a = PARAM_LIST[i], &d = defaults[i];
        FUZZ_CHECK(a.NAME == d.NAME && a.SECTION == d.SECTION && a.POS_VAL == d.POS_VAL &&
                   a.UNITS == d.UNITS && a.SOURCE == d.SOURCE && a.VTYPE == d.VTYPE);
        FUZZ_CHECK(a.MODIFIED || a.VALUE == d.VALUE);
        FUZZ_CHECK(a.VALUE.size() <= VALUE_KEPT + 1);
    }
    return PARAM_LIST;
}

// Saves the table whole; the backup must be the file as it was.
QByteArray save(const QString &path, const QString &backup) {
    const QByteArray before = readAll(path);
    params::SAVE_PARAM(QString(), TQuickWriter());
    FUZZ_CHECK(readAll(backup) == before);
    const QByteArray written = readAll(path);
    FUZZ_CHECK(written.endsWith("\r\n"));
    QList<QByteArray> lines = written.split('\n');
    lines.removeLast(); // after the last line end
    for (const QByteArray &line : lines) {
        FUZZ_CHECK(line.endsWith('\r'));
        const QByteArray text = line.chopped(1);
        FUZZ_CHECK_MSG((text.startsWith('[') && text.endsWith(']')) || text.contains(" = "),
                       QString::fromUtf8(text));
    }
    return written;
}

} // namespace

extern "C" int llvmFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const auto folder = std::make_unique<QTemporaryDir>();
    system_init::CONFIGPATH = folder->path() + QLatin1Char('/');
    system_init::CONFIGFILE = QStringLiteral("fuzz.ini");
    const QString path = system_init::CONFIGPATH + system_init::CONFIGFILE;
    const QString backup = system_init::CONFIGPATH + QStringLiteral("fuzz.old");
    // A file that is no text is put aside under a new name each time: a clean folder per input.
    for (const QString &name : QDir(folder->path()).entryList(QDir::Files | QDir::Hidden))
        QFile::remove(folder->path() + QLatin1Char('/') + name);
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(reinterpret_cast<const char *>(data), qsizetype(size));
    }
    const PARAM_LIST_T first = load();
    const QByteArray written = save(path, backup);
    const PARAM_LIST_T second = load();
    bool unchanged = true;
    for (std::size_t i = 0; i < first.size(); ++i) {
        QString value = first[i].VALUE;
        value.replace(QLatin1Char('\r'), QLatin1Char(' '))
            .replace(QLatin1Char('\n'), QLatin1Char(' '));
        const QString &back = second[i].VALUE;
        const QString both = first[i].NAME + QStringLiteral(": ") + value + " / " + back;
        FUZZ_CHECK(second[i].MODIFIED); // every record is in the written file
        if (value.size() <= VALUE_KEPT)
            FUZZ_CHECK_MSG(back == value, both);
        else
            FUZZ_CHECK_MSG(back.size() <= VALUE_KEPT && value.startsWith(back), both);
        unchanged = unchanged && back == first[i].VALUE;
    }
    // A second round: the file written from the values read back reads back to them, and
    // writing them again gives the same file.
    const QByteArray again = save(path, backup);
    FUZZ_CHECK(!unchanged || again == written);
    const PARAM_LIST_T third = load();
    for (std::size_t i = 0; i < second.size(); ++i)
        FUZZ_CHECK(third[i].VALUE == second[i].VALUE);
    params::SAVE_PARAM(QString(), TQuickWriter());
    FUZZ_CHECK(readAll(path) == again);
    return 0;
}
