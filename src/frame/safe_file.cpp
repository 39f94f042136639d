#include "safe_file.h"

#include "platform.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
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

std::filesystem::path fsPath(const QString &path) {
    return QFileInfo(path).filesystemFilePath();
}

// What a path that is there but is no regular file is, for the reason that names it: one of
// the words of TTargetWords::kinds.
QString kindOf(std::filesystem::file_type type, const TTargetWords &words) {
    int index = 5;
    switch (type) {
    case std::filesystem::file_type::directory:
        index = 0;
        break;
    case std::filesystem::file_type::fifo:
        index = 1;
        break;
    case std::filesystem::file_type::character:
    case std::filesystem::file_type::block:
        index = 2;
        break;
    case std::filesystem::file_type::socket:
        index = 3;
        break;
    case std::filesystem::file_type::regular:
        index = 4;
        break;
    default:
        break;
    }
    const QStringList kinds = words.kinds.split(QLatin1Char(';'));
    return index < kinds.size() ? kinds[index] : kinds.value(0);
}

} // namespace

QString targetProblem(const QString &path, const TTargetWords &words) {
    const QString target = resolvedTarget(path);
    const QString folder = QFileInfo(target).absolutePath();
    std::error_code failure;
    const std::filesystem::file_status status = std::filesystem::status(fsPath(target), failure);
    if (status.type() == std::filesystem::file_type::regular)
        return QString();
    if (status.type() != std::filesystem::file_type::not_found && failure)
        return QString(words.folderUnreachable)
            .arg(folder, QString::fromStdString(failure.message()));
    if (status.type() != std::filesystem::file_type::not_found)
        return QString(words.notRegular).arg(kindOf(status.type(), words));
    // Not there yet: it is made in its folder, which must be there and open to the user.
    const std::filesystem::file_status around = std::filesystem::status(fsPath(folder), failure);
    if (around.type() == std::filesystem::file_type::directory)
        return QString();
    if (around.type() == std::filesystem::file_type::not_found)
        return QString(words.folderMissing).arg(folder);
    if (failure)
        return QString(words.folderUnreachable)
            .arg(folder, QString::fromStdString(failure.message()));
    return QString(words.notFolder).arg(folder, kindOf(around.type(), words));
}

bool FileWriter::save(const QString &path, const QByteArray &data, QString *error,
                      const std::function<void()> &beforeReplace) const {
    QString reason = targetProblem(path);
    const QString target = resolvedTarget(path);
    // A FIFO, a device or a folder at the target is never replaced by a regular file: the
    // rename would not care what it replaces (/dev/null, for root).
    if (!reason.isEmpty() && QFileInfo::exists(target)) {
        if (error)
            *error = reason;
        return false;
    }
    reason.clear();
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

TReadResult readFile(const QString &path, qint64 maxBytes, QByteArray &content, QString *error,
                     const TReadWords &words) {
    content.clear();
    if (path.isEmpty())
        return TReadResult::MISSING;
    // Only a path that is not there is missing: one in a folder the user cannot enter is
    // there for all the user knows, and the reason says so.
    std::error_code failure;
    const std::filesystem::file_status status = std::filesystem::status(fsPath(path), failure);
    if (status.type() == std::filesystem::file_type::not_found)
        return TReadResult::MISSING;
    if (failure)
        return failed(TReadResult::UNREADABLE,
                      QString(words.unreadable).arg(QString::fromStdString(failure.message())),
                      error);
    if (status.type() != std::filesystem::file_type::regular)
        return failed(TReadResult::NotRegular, words.notRegular, error);
    const QFileInfo info(path);
    const QString tooLarge = QString(words.tooLarge).arg(sizeText(maxBytes));
    if (info.size() > maxBytes)
        return failed(TReadResult::TooLarge, tooLarge, error);
    QFile file(path);
    const auto unreadable = [&] {
        return failed(TReadResult::UNREADABLE, QString(words.unreadable).arg(file.errorString()),
                      error);
    };
    if (!file.open(QIODevice::ReadOnly))
        return unreadable();
    // One byte more than allowed tells a file that grew since it was looked at.
    QByteArray data = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return unreadable();
    if (data.size() > maxBytes)
        return failed(TReadResult::TooLarge, tooLarge, error);
    content = std::move(data);
    return TReadResult::OK;
}

} // namespace safe_file
