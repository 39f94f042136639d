#pragma once
// Writing a whole file safely. The new content goes to a temporary file in the target's own
// folder, is flushed and synced to the disk, and one atomic rename then puts it in the
// target's place: a reader, a crash or a full disk finds either the old or the new complete
// file, never a part of one. On any failure the target stays as it was, the temporary file is
// removed and the error names the system's reason.
#include <QByteArray>
#include <QString>

#include <functional>

class QFileDevice;

namespace safe_file {

class FileWriter {
public:
    virtual ~FileWriter() = default;

    // Makes `data` the whole content of `path` (a symbolic link has its target replaced); a
    // target that is there and no regular file (a FIFO, a device, a folder) is left alone.
    // `beforeReplace` runs once the new content is complete and synced, just before the
    // rename (the parameter file keeps its backup there). False on failure, with the system's
    // reason (such as "No space left on device") in `error` when given.
    bool save(const QString &path, const QByteArray &data, QString *error = nullptr,
              const std::function<void()> &beforeReplace = {}) const;

protected:
    // The two steps that touch the new content; tests override one to make it fail. Each
    // gives false with the reason in `error` (never null here).
    // Writes, flushes and syncs `data` to the open temporary file.
    virtual bool writeAll(QFileDevice &file, const QByteArray &data, QString *error) const;
    // Renames `temporary` over `target` in one step, replacing a file that is there.
    virtual bool replace(const QString &temporary, const QString &target, QString *error) const;
};

// Why a file cannot be saved at `path`, checked before anything is written; empty when it can
// be tried: "it is a FIFO, not a regular file" (also a device, a folder or a socket: only a
// regular file, or a symbolic link to one, is ever replaced), "the folder /x does not exist",
// "the folder /x cannot be reached (Permission denied)". FileWriter::save refuses a target
// that is there and no regular file with this reason.
// The words of these reasons, English unless a window gives them in the operator's language
// (windows/file_words.h).
struct TTargetWords {
    QString notRegular = QStringLiteral("it is %1, not a regular file"); // %1: a kind
    QString folderMissing = QStringLiteral("the folder %1 does not exist");
    QString folderUnreachable = QStringLiteral("the folder %1 cannot be reached (%2)");
    QString notFolder = QStringLiteral("%1 is %2, not a folder"); // %2: a kind
    // The kinds, separated by ";": a folder, a FIFO, a device, a socket, a file, other.
    QString kinds = QStringLiteral("a folder;a FIFO;a device;a socket;a file;no regular file");
};
QString targetProblem(const QString &path, const TTargetWords &words = {});

// FileWriter().save(path, data, error): the usual way to write a file.
bool saveFile(const QString &path, const QByteArray &data, QString *error = nullptr);

// Reading a whole file that the user names: only a regular file (a symbolic link to one
// included) is opened, so a FIFO cannot block the program and a device such as /dev/zero
// cannot fill its memory, and only up to `maxBytes`.
enum class TReadResult {
    OK,         // `content` holds the whole file
    MISSING,    // nothing at that path (or an empty path)
    NotRegular, // a folder, FIFO, device or socket
    TooLarge,   // more than maxBytes
    UNREADABLE  // it could not be opened or read; the system's reason is in `error`
};
// The words of the reasons, English unless a window gives them in the operator's language
// (windows/file_words.h): %1 is the limit ("4 MB") or the system's reason.
struct TReadWords {
    QString notRegular = QStringLiteral("is not a regular file");
    QString tooLarge = QStringLiteral("is larger than %1");
    QString unreadable = QStringLiteral("cannot be read (%1)");
};
// `content` is emptied unless the result is OK. `error`, when given, gets what is wrong with
// the file for every result but OK and MISSING, to follow its name: "is not a regular file",
// "is larger than 4 MB", "cannot be read (Permission denied)". MISSING means that nothing is
// there: a file in a folder the user cannot enter is UNREADABLE, with the system's reason.
TReadResult readFile(const QString &path, qint64 maxBytes, QByteArray &content,
                     QString *error = nullptr, const TReadWords &words = {});

} // namespace safe_file
