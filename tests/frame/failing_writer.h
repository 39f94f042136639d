#pragma once
// A file writer that fails one of its steps the way the system would, for the tests of safe
// saving.
#include "frame/safe_file.h"

#include <QFileDevice>

namespace mrtest {

class FailingWriter : public safe_file::FileWriter {
public:
    enum Step { WRITE, REPLACE };
    explicit FailingWriter(Step step) : step(step) {}

protected:
    bool writeAll(QFileDevice &file, const QByteArray &data, QString *error) const override {
        if (step != WRITE)
            return FileWriter::writeAll(file, data, error);
        file.write(data.left(data.size() / 2)); // broken off part-way, as on a full disk
        *error = QStringLiteral("No space left on device");
        return false;
    }
    bool replace(const QString &temporary, const QString &target, QString *error) const override {
        if (step != REPLACE)
            return FileWriter::replace(temporary, target, error);
        *error = QStringLiteral("Input/output error");
        return false;
    }

private:
    Step step;
};

} // namespace mrtest
