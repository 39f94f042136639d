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

} // namespace safe_file
