// Guarded handlers: what a handler throws reaches its owner's reporter and never unwinds
// through Qt's signal machinery; the handler may take the signal's arguments or none.
#include "frame/guard.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {
class Receiver : public QObject {
public:
    guard::TReporter report;
    QStringList seen;
    void withArgument(const QString &text) {
        if (text.isEmpty())
            return;
        if (text == "bad")
            throw std::runtime_error("\"bad\" is an invalid float");
        seen << text;
    }
};
// Any signal with an argument will do: the object name's change carries the new name.
struct Sender : QObject {
    void emitText(const QString &text) {
        setObjectName(QString());
        setObjectName(text);
    }
};
} // namespace

TEST(Guard, ExceptionsGoToTheReporterAndTheNextSignalIsServed) {
    Sender sender;
    Receiver receiver;
    QStringList reported;
    receiver.report = [&](const QString &text) { reported << text; };
    guard::connect(&sender, &QObject::objectNameChanged, &receiver, &Receiver::withArgument,
                   &receiver.report);
    int bare = 0; // counts the non-empty names only
    guard::connect(
        &sender, &QObject::objectNameChanged, &receiver,
        [&](const QString &name) {
            if (!name.isEmpty() && ++bare == 2)
                throw 42;
        },
        &receiver.report);

    sender.emitText("one");
    sender.emitText("bad");
    sender.emitText("two");
    EXPECT_EQ(receiver.seen, (QStringList{"one", "two"}));
    EXPECT_EQ(reported, (QStringList{"\"bad\" is an invalid float", "Unknown error"}));
    EXPECT_EQ(bare, 3);

    // A reporter that throws itself is not let through either.
    receiver.report = [](const QString &) { throw std::runtime_error("reporter"); };
    EXPECT_NO_THROW(sender.emitText("bad"));
}
