#pragma once
// Shared set-up of every test program: a private home per process, so that tests never
// touch the real home or documents folder and can run in parallel.
#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>

#include <optional>

namespace mrtest {

// Sets (or, with no value, removes) an environment variable for the lifetime of the object.
class ScopedEnv {
public:
    ScopedEnv(const char *name, const std::optional<QByteArray> &value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    const char *name_;
    std::optional<QByteArray> old_;
};

// Creates a fresh temporary home and points HOME, the XDG folders and XDG_RUNTIME_DIR
// (mode 700) into it; clears the variables that would redirect the program's folders.
// Called by the test mains before the application object exists.
void prepareEnvironment();

// The private home of this test process, without a trailing "/".
QString homeDir();

// A new empty folder inside the private home, without a trailing "/".
QString freshDir(const QString &name);

// This process's environment with HOME, the configuration, data and documents folders in
// `home`: for a program of the build started by a test.
QProcessEnvironment environmentWithHome(const QString &home);

// Writes bytes to a file, creating its folder; returns false on failure.
bool writeFile(const QString &path, const QByteArray &bytes);
QByteArray readFile(const QString &path);

// A FIFO (named pipe) at path: opening it for reading waits for a writer, for ever.
bool makeFifo(const QString &path);
// A file of `size` zero bytes that takes no room on the disk (sparse): a file over a size limit
// costs the test nothing.
bool makeSparseFile(const QString &path, qint64 size);
// What is at path, to tell that it was left untouched: "missing", "folder", "fifo", "link to
// <target>", "other", or "file" with its size and the MD5 of its content.
QString fileStamp(const QString &path);

} // namespace mrtest
