#include "safe_file.h"

#include "platform.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <filesystem>
#include <system_error>

namespace safe_file {

namespace {

// Where the content really goes: the file a symbolic link points to, else the path itself.
QString resolvedTarget(const QString &path) {
    const QFileInfo info(path);
    return info.isSymLink() ? info.symLinkTarget() : path;
}

// The permissions the new file gets: those of the file it replaces, or read and write for the
// owner and read for the others, as a newly created file has under the usual umask 022.
QFileDevice::Permissions newPermissions(const QString &target) {
    if (QFileInfo::exists(target))
        return QFile::permissions(target);
    return QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
           QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther;
}

} // namespace

bool FileWriter::save(const QString &path, const QByteArray &data, QString *error,
                      const std::function<void()> &beforeReplace) const {
    QString reason;
    const QString target = resolvedTarget(path);
    // Same folder as the target, so that the final rename never crosses file systems.
    QTemporaryFile temporary(target + QStringLiteral(".XXXXXX"));
    bool ok = temporary.open();
    if (!ok)
        reason = temporary.errorString();
    if (ok) {
        temporary.setPermissions(newPermissions(target));
        ok = writeAll(temporary, data, &reason);
    }
    if (ok) {
        temporary.close();
        if (temporary.error() != QFileDevice::NoError) {
            reason = temporary.errorString();
            ok = false;
        }
    }
    if (ok) {
        if (beforeReplace)
            beforeReplace();
        ok = replace(temporary.fileName(), target, &reason);
    }
    if (ok) {
        temporary.setAutoRemove(false); // it is the target now
        return true;
    }
    temporary.remove();
    if (error)
        *error = reason;
    return false;
}

bool FileWriter::writeAll(QFileDevice &file, const QByteArray &data, QString *error) const {
    if (file.write(data) != data.size() || !file.flush()) {
        *error = file.errorString();
        return false;
    }
    return platform::syncToDisk(file, error);
}

bool FileWriter::replace(const QString &temporary, const QString &target, QString *error) const {
    std::error_code failure;
    std::filesystem::rename(QFileInfo(temporary).filesystemFilePath(),
                            QFileInfo(target).filesystemFilePath(), failure);
    if (failure) {
        *error = QString::fromStdString(failure.message());
        return false;
    }
    return true;
}

bool saveFile(const QString &path, const QByteArray &data, QString *error) {
    return FileWriter().save(path, data, error);
}

namespace {

// "4 MB", "512 kB", "100 bytes": a limit as the user reads it.
QString sizeText(qint64 bytes) {
    if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0)
        return QStringLiteral("%1 MB").arg(bytes / (1024 * 1024));
    if (bytes >= 1024 && bytes % 1024 == 0)
        return QStringLiteral("%1 kB").arg(bytes / 1024);
    return QStringLiteral("%1 bytes").arg(bytes);
}

TReadResult failed(TReadResult result, const QString &why, QString *error) {
    if (error)
        *error = why;
    return result;
}

} // namespace

TReadResult readFile(const QString &path, qint64 maxBytes, QByteArray &content, QString *error) {
    content.clear();
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return TReadResult::MISSING;
    if (!info.isFile())
        return failed(TReadResult::NOT_REGULAR, QStringLiteral("is not a regular file"), error);
    const QString tooLarge = QStringLiteral("is larger than %1").arg(sizeText(maxBytes));
    if (info.size() > maxBytes)
        return failed(TReadResult::TOO_LARGE, tooLarge, error);
    QFile file(path);
    const auto unreadable = [&] {
        return failed(TReadResult::UNREADABLE,
                      QStringLiteral("cannot be read (%1)").arg(file.errorString()), error);
    };
    if (!file.open(QIODevice::ReadOnly))
        return unreadable();
    // One byte more than allowed tells a file that grew since it was looked at.
    QByteArray data = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return unreadable();
    if (data.size() > maxBytes)
        return failed(TReadResult::TOO_LARGE, tooLarge, error);
    content = std::move(data);
    return TReadResult::OK;
}

} // namespace safe_file
